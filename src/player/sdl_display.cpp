// The window and the presentation of FrameBuffer. Each presentation uploads
// the whole frame, clears the output to black and draws the frame once at a
// whole scale; nothing else is ever drawn.
#include "player/sdl_display.h"

#include <algorithm>
#include <cstring>

#include "player/frame_placement.h"

namespace brommel {

namespace {

constexpr const char* WindowTitle = "Brommel";
// FrameBuffer rows are 512 pixels of 4 bytes.
constexpr int FramePitchBytes = ScreenWidth * static_cast<int>(sizeof(Pixel));

// SDL falls back to these when nothing can be shown; a window there would be
// invisible, so they count as no display at all.
bool IsInvisibleDriver(const char* Driver) {
  return Driver == nullptr || std::strcmp(Driver, "offscreen") == 0 ||
         std::strcmp(Driver, "dummy") == 0;
}

}  // namespace

SdlDisplay::SdlDisplay(const DisplaySettings& Settings) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw NoDisplay(std::string("no display available (") + SDL_GetError() + ")");
  }
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (IsInvisibleDriver(Driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw NoDisplay(std::string("no display available (only the invisible '") +
                    (Driver ? Driver : "none") + "' video driver)");
  }
  // Nearest-neighbour: a scaled pixel stays one flat square.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");

  windowWidth_ = ScreenWidth * Settings.WindowScale;
  windowHeight_ = ScreenHeight * Settings.WindowScale;
  int Width = windowWidth_;
  int Height = windowHeight_;
  // Hidden until the renderer is ready: setting up a renderer may replace
  // the window with a new one, which nobody should see come and go.
  Uint32 Flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
  SDL_DisplayMode Desktop;
  if (Settings.Fullscreen) {
    Flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Created at the desktop's size, so that it covers the screen even where
    // no window manager carries out the fullscreen request.
    if (SDL_GetDesktopDisplayMode(0, &Desktop) == 0) {
      Width = Desktop.w;
      Height = Desktop.h;
    }
  }
  window_ = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width,
                             Height, Flags);
  if (window_ != nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, Settings.VSync ? SDL_RENDERER_PRESENTVSYNC : 0);
  }
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 ScreenWidth, ScreenHeight);
  }
  if (texture_ == nullptr) {
    const std::string Reason = SDL_GetError();
    Release();
    throw NoDisplay("cannot open a window on the display (" + Reason + ")");
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  SDL_ShowWindow(window_);
}

SdlDisplay::~SdlDisplay() {
  Release();
}

void SdlDisplay::Release() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlDisplay::Present(const FramePixels& Frame) {
  SDL_UpdateTexture(texture_, nullptr, Frame.data(), FramePitchBytes);
  int Width = 0;
  int Height = 0;
  SDL_GetRendererOutputSize(renderer_, &Width, &Height);
  const FramePlacement Fit = PlaceFrame(Width, Height);
  const SDL_Rect Place{Fit.X, Fit.Y, Fit.Width, Fit.Height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &Place);
  SDL_RenderPresent(renderer_);
}

void SdlDisplay::HidePointer() {
  SDL_ShowCursor(SDL_DISABLE);
}

void SdlDisplay::CentrePointer() {
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) return;
  int Width = 0;
  int Height = 0;
  SDL_GetWindowSize(window_, &Width, &Height);
  SDL_WarpMouseInWindow(window_, Width / 2, Height / 2);
}

void SdlDisplay::ToggleFullscreen() {
  const bool Fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (Fullscreen) {
    SDL_SetWindowFullscreen(window_, 0);
    // Back to the window's own size, whatever size it was created at.
    SDL_SetWindowSize(window_, windowWidth_, windowHeight_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return;
  }
  // Covering the display first makes the window fill it even where no window
  // manager carries out the fullscreen request.
  SDL_Rect Bounds;
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &Bounds) == 0) {
    SDL_SetWindowPosition(window_, Bounds.x, Bounds.y);
    SDL_SetWindowSize(window_, Bounds.w, Bounds.h);
  }
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace brommel
