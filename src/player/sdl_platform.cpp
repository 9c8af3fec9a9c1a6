// The player's platform: presentation with event handling, the hold, the
// sound and the clock. The clock is SDL's millisecond counter taken as an
// unsigned 32-bit value, so it wraps like the core expects.
#include "player/sdl_platform.h"

#include <SDL.h>

#include <utility>

#include "player/player_clock.h"
#include "state/frame.h"

namespace brommel {

namespace {

// The keys with an effect; every other key is ignored.
enum class KeyAction { None, Stop, ToggleFullscreen };

KeyAction ActionOfKey(const SDL_Keysym& Key) {
  const bool Alt = (Key.mod & KMOD_ALT) != 0;
  const bool Ctrl = (Key.mod & KMOD_CTRL) != 0;
  if (Key.sym == SDLK_ESCAPE) return KeyAction::Stop;
  if (Key.sym == SDLK_c && Ctrl) return KeyAction::Stop;
  if (Key.sym == SDLK_F11) return KeyAction::ToggleFullscreen;
  if ((Key.sym == SDLK_RETURN || Key.sym == SDLK_KP_ENTER) && Alt) {
    return KeyAction::ToggleFullscreen;
  }
  return KeyAction::None;
}

}  // namespace

SdlPlatform::SdlPlatform(const DisplaySettings& Settings, std::string SoundtrackPath)
    : display_(Settings), soundtrackPath_(std::move(SoundtrackPath)) {}

SdlPlatform::~SdlPlatform() = default;

void SdlPlatform::HandleEvents() {
  SDL_Event Event;
  while (SDL_PollEvent(&Event) != 0) {
    switch (Event.type) {
      case SDL_QUIT:  // the last window closed, or SIGINT / SIGTERM
        throw StopRequested{};
      case SDL_WINDOWEVENT:
        if (Event.window.event == SDL_WINDOWEVENT_CLOSE) throw StopRequested{};
        break;
      case SDL_KEYDOWN:
        if (Event.key.repeat != 0) break;
        switch (ActionOfKey(Event.key.keysym)) {
          case KeyAction::Stop:
            throw StopRequested{};
          case KeyAction::ToggleFullscreen:
            display_.ToggleFullscreen();
            break;
          case KeyAction::None:
            break;
        }
        break;
      default:
        break;
    }
  }
}

void SdlPlatform::PresentFrame() {
  HandleEvents();
  display_.Present(FrameBuffer);
}

void SdlPlatform::HideMousePointer() {
  display_.HidePointer();
}

void SdlPlatform::CentreMouseCursor() {
  display_.CentrePointer();
}

void SdlPlatform::SetUpAudio(const std::string& LoopWavPath) {
  audio_.Open(LoopWavPath);
}

void SdlPlatform::HoldFrame(std::uint32_t Milliseconds) {
  HoldOnClock(
      Milliseconds, [this] { return TickCount(); }, [this] { PresentFrame(); });
}

void SdlPlatform::StartMusic(std::span<const std::uint8_t> Music) {
  audio_.PlayMusic(Music, soundtrackPath_);
}

void SdlPlatform::PlayLoopSample() {
  audio_.PlayLoop();
}

std::uint32_t SdlPlatform::TickCount() {
  return ClockTick(SDL_GetTicks64());
}

}  // namespace brommel
