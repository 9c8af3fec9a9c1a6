// The platform of the player: the SDL display and sound behind the core's
// Platform calls, the window's events and the pace of the frames. Events are
// handled at every presentation and while the player waits (the hold, the
// pause between paced frames), so Esc, closing the window or Ctrl+C stop the
// program at any moment: the call then throws StopRequested, which unwinds
// to main. A still picture is presented again only when the window needs it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "player/player_clock.h"
#include "player/sdl_audio.h"
#include "player/sdl_display.h"
#include "shell/platform.h"

namespace brommel {

// Thrown out of a presentation once the user has asked to leave.
struct StopRequested {};

// The frames drawn since the music started and the time they took.
struct ShownFrames {
  std::int64_t Frames = 0;
  double Seconds = 0;
};

class SdlPlatform final : public Platform {
 public:
  // Opens the display (throws NoDisplay); SoundtrackPath names the soundtrack
  // in errors about it.
  SdlPlatform(const DisplaySettings& Settings, std::string SoundtrackPath);
  // Releases the display, then the sound.
  ~SdlPlatform() override;

  void PresentFrame() override;
  void HideMousePointer() override;
  void CentreMouseCursor() override;
  void SetUpAudio(const std::string& LoopWavPath) override;
  // Presents FrameBuffer once and waits for Milliseconds, answering events.
  void HoldFrame(std::uint32_t Milliseconds) override;
  // Starts the music; from here on every presentation is a frame of the demo,
  // paced when the settings ask for it.
  void StartMusic(std::span<const std::uint8_t> Music) override;
  void PlayLoopSample() override;
  std::uint32_t TickCount() override;

  ShownFrames FramesShown() const;
  // Takes the window off the screen (before a message box).
  void HideWindow();

 private:
  // Handles one event; throws StopRequested on Esc, Ctrl+C or a close
  // request. True when the window must be drawn again.
  bool HandleEvent(const SDL_Event& Event);
  // Handles every pending event (see HandleEvent).
  bool HandleEvents();
  // Waits up to Nanoseconds, handling events as they come; presents
  // FrameBuffer again when the window needs it.
  void WaitAnswering(std::int64_t Nanoseconds);

  // Members go in reverse order: the display is released first, then the
  // sound.
  SdlAudio audio_;
  SdlDisplay display_;
  std::string soundtrackPath_;
  bool paced_;
  bool playing_ = false;  // the music has started: presentations are frames
  FramePacing pacing_;
  std::int64_t firstFrame_ = 0;  // ns, when the first frame was presented
  std::int64_t lastFrame_ = 0;
  std::int64_t frames_ = 0;
};

}  // namespace brommel
