// The player's platform: presentation with event handling and pacing, the
// hold, the sound and the clock. The clock is SDL's millisecond counter taken
// as an unsigned 32-bit value, so it wraps like the core expects; pacing
// measures on the steady nanosecond clock.
#include "player/sdl_platform.h"

#include <SDL.h>

#include <chrono>
#include <utility>

#include "state/frame.h"

namespace brommel {

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t NanosecondsPerMillisecond = 1'000'000;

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

// Window events after which the window shows nothing sensible until drawn.
bool NeedsRedraw(const SDL_WindowEvent& Event) {
  switch (Event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return true;
    default:
      return false;
  }
}

std::int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SdlPlatform::SdlPlatform(const DisplaySettings& Settings, std::string SoundtrackPath)
    : display_(Settings), soundtrackPath_(std::move(SoundtrackPath)), paced_(Settings.VSync) {
  if (paced_) pacing_.Period = NanosecondsPerSecond / display_.RefreshRate();
}

SdlPlatform::~SdlPlatform() = default;

bool SdlPlatform::HandleEvent(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_QUIT:  // the last window closed, or SIGINT / SIGTERM
      throw StopRequested{};
    case SDL_WINDOWEVENT:
      if (Event.window.event == SDL_WINDOWEVENT_CLOSE) throw StopRequested{};
      return NeedsRedraw(Event.window);
    case SDL_KEYDOWN:
      if (Event.key.repeat != 0) return false;
      switch (ActionOfKey(Event.key.keysym)) {
        case KeyAction::Stop:
          throw StopRequested{};
        case KeyAction::ToggleFullscreen:
          display_.ToggleFullscreen();
          return true;
        case KeyAction::None:
          return false;
      }
      return false;
    default:
      return false;
  }
}

bool SdlPlatform::HandleEvents() {
  bool Redraw = false;
  SDL_Event Event;
  while (SDL_PollEvent(&Event) != 0) Redraw = HandleEvent(Event) || Redraw;
  return Redraw;
}

void SdlPlatform::WaitAnswering(std::int64_t Nanoseconds) {
  const std::int64_t End = NowNanoseconds() + Nanoseconds;
  for (;;) {
    // Whole milliseconds, rounded down: the pacer's schedule makes up for
    // the fraction cut off.
    const std::int64_t Left = (End - NowNanoseconds()) / NanosecondsPerMillisecond;
    if (Left <= 0) return;
    SDL_Event Event;
    if (SDL_WaitEventTimeout(&Event, static_cast<int>(Left)) == 0) continue;
    bool Redraw = HandleEvent(Event);
    Redraw = HandleEvents() || Redraw;
    if (Redraw) display_.Present(FrameBuffer);
  }
}

void SdlPlatform::PresentFrame() {
  HandleEvents();
  display_.Present(FrameBuffer);
  if (!playing_) return;
  const std::int64_t Now = NowNanoseconds();
  if (frames_++ == 0) firstFrame_ = Now;
  lastFrame_ = Now;
  if (paced_) WaitAnswering(PaceAfterPresent(pacing_, Now));
}

ShownFrames SdlPlatform::FramesShown() const {
  ShownFrames Count;
  Count.Frames = frames_;
  Count.Seconds = static_cast<double>(lastFrame_ - firstFrame_) / NanosecondsPerSecond;
  return Count;
}

void SdlPlatform::HideWindow() {
  display_.Hide();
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
  // Loading has succeeded: a missing sound device is now worth a line.
  audio_.ReportSilence();
  PresentFrame();
  HoldOnClock(
      Milliseconds, [this] { return TickCount(); },
      [this](std::uint32_t Left) {
        WaitAnswering(static_cast<std::int64_t>(Left) * NanosecondsPerMillisecond);
      });
}

void SdlPlatform::StartMusic(std::span<const std::uint8_t> Music) {
  audio_.PlayMusic(Music, soundtrackPath_);
  playing_ = true;
}

void SdlPlatform::PlayLoopSample() {
  audio_.PlayLoop();
}

std::uint32_t SdlPlatform::TickCount() {
  return ClockTick(SDL_GetTicks64());
}

}  // namespace brommel
