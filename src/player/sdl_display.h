// The window and the presentation of FrameBuffer: a 512x384 streaming texture
// drawn at the largest whole scale that fits the window, centred on black,
// nearest-neighbour, so every pixel is shown unchanged, only larger. The
// display exists from construction to destruction; it never draws by itself.
#pragma once

#include <SDL.h>

#include <stdexcept>
#include <string>

#include "state/frame.h"

namespace brommel {

// No real display could be opened (none reachable, or only an invisible
// offscreen or dummy driver), or no window could be opened on it.
class NoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DisplaySettings {
  bool Fullscreen = true;  // at the desktop's resolution
  int WindowScale = 1;     // window size in multiples of 512x384, lowered to fit the screen
  bool VSync = true;       // ask the renderer to wait for the display's refresh
};

// Assumed where the display does not tell its refresh rate.
constexpr int DefaultRefreshRate = 60;

class SdlDisplay {
 public:
  // Initialises SDL's video and opens the window; throws NoDisplay.
  explicit SdlDisplay(const DisplaySettings& Settings);
  ~SdlDisplay();
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  void Present(const FramePixels& Frame);
  // The refresh rate of the display the window is on (Hz).
  int RefreshRate() const;
  void HidePointer();
  void Hide() { SDL_HideWindow(window_); }
  // Puts the pointer in the middle of the window while fullscreen; a window
  // on a desktop leaves the pointer to the user.
  void CentrePointer();
  void ToggleFullscreen();
  std::uint32_t WindowId() const { return SDL_GetWindowID(window_); }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int windowWidth_ = ScreenWidth;  // the size out of fullscreen
  int windowHeight_ = ScreenHeight;

  // Creates the window and its renderer (either may stay null).
  void OpenWindow(int Width, int Height, Uint32 WindowFlags, Uint32 RendererFlags);
  // Destroys what exists; QuitVideo also ends SDL's video.
  void Release(SDL_bool QuitVideo);
};

}  // namespace brommel
