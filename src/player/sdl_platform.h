// The platform of the player: the SDL display and sound behind the core's
// Platform calls, and the window's events. Events are handled at every
// presentation (each progress display, the whole hold, every frame), so Esc,
// closing the window or Ctrl+C stop the program at any moment: the
// presentation then throws StopRequested, which unwinds to main.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "player/sdl_audio.h"
#include "player/sdl_display.h"
#include "shell/platform.h"

namespace brommel {

// Thrown out of a presentation once the user has asked to leave.
struct StopRequested {};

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
  void HoldFrame(std::uint32_t Milliseconds) override;
  void StartMusic(std::span<const std::uint8_t> Music) override;
  void PlayLoopSample() override;
  std::uint32_t TickCount() override;

 private:
  // Handles every pending event; throws StopRequested on Esc, Ctrl+C or a
  // close request.
  void HandleEvents();

  // Members go in reverse order: the display is released first, then the
  // sound.
  SdlAudio audio_;
  SdlDisplay display_;
  std::string soundtrackPath_;
};

}  // namespace brommel
