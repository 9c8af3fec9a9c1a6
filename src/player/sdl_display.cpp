// The window and the presentation of FrameBuffer. Each presentation uploads
// the whole frame, clears the output to black and draws the frame once at a
// whole scale; nothing else is ever drawn.
#include "player/sdl_display.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "player/frame_placement.h"
#include "player/quiet_stderr.h"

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

// True when the current OpenGL context draws on the processor (a display
// without a graphics card, such as a virtual one). Scaling one texture that
// way costs about 80 MB and a good deal of processor time, where SDL's own
// software renderer does the same nearest-neighbour scaling with a small
// fraction of both.
bool GlRendererIsSoftware() {
  using GetStringFunction = const unsigned char* (*)(unsigned int);
  constexpr unsigned int GlRenderer = 0x1F01;  // GL_RENDERER
  const auto GetString = reinterpret_cast<GetStringFunction>(SDL_GL_GetProcAddress("glGetString"));
  if (GetString == nullptr) return false;
  const char* Name = reinterpret_cast<const char*>(GetString(GlRenderer));
  if (Name == nullptr) return false;
  for (const char* Software : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
    if (std::strstr(Name, Software) != nullptr) return true;
  }
  return false;
}

// Asks in a hidden window of its own, with video already initialised.
bool CurrentGlIsSoftware() {
  SDL_Window* Window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
  if (Window == nullptr) return false;
  const SDL_GLContext Context = SDL_GL_CreateContext(Window);
  bool Software = false;
  if (Context != nullptr) {
    Software = GlRendererIsSoftware();
    SDL_GL_DeleteContext(Context);
  }
  SDL_DestroyWindow(Window);
  return Software;
}

// The OpenGL library, once loaded, stays in the process with its memory, so
// the question is put to a short-lived child process before the player's own
// video starts; the answer is one byte through a pipe. False whenever it
// cannot be told, also when the child takes longer than a few seconds.
bool OpenGlRunsOnProcessor() {
  constexpr int AnswerTimeoutMs = 5000;
  int Ends[2];
  if (pipe(Ends) != 0) return false;
  std::fflush(nullptr);
  const pid_t Child = fork();
  if (Child == 0) {
    close(Ends[0]);
    const QuietStandardError Quiet;
    const bool Software = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && CurrentGlIsSoftware();
    const char Answer = Software ? 's' : 'h';
    _exit(write(Ends[1], &Answer, 1) == 1 ? 0 : 1);
  }
  close(Ends[1]);
  char Answer = 'h';
  pollfd Wait{Ends[0], POLLIN, 0};
  if (Child > 0 && (poll(&Wait, 1, AnswerTimeoutMs) != 1 || read(Ends[0], &Answer, 1) != 1)) {
    Answer = 'h';
    kill(Child, SIGKILL);
  }
  close(Ends[0]);
  if (Child > 0) waitpid(Child, nullptr, 0);
  return Answer == 's';
}

// True when the environment names a display for X or Wayland.
bool SessionNamed() {
  const char* Display = std::getenv("DISPLAY");
  const char* Wayland = std::getenv("WAYLAND_DISPLAY");
  return (Display != nullptr && *Display != '\0') || (Wayland != nullptr && *Wayland != '\0');
}

// Starts SDL's video on a visible driver; false, with SDL's error set, when
// none opens. Probing the drivers one by one prints their own complaints (a
// missing session directory for one, for instance); the outcome is reported
// by the caller.
bool OpenVideo() {
  {
    QuietStandardError Quiet;
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  }
  if (!IsInvisibleDriver(SDL_GetCurrentVideoDriver())) return true;
  SDL_SetError("only the invisible '%s' video driver", SDL_GetCurrentVideoDriver());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return false;
}

// Without a session: one plain line. With one that would not open, SDL's
// reason as well.
std::string NoDisplayReason() {
  std::string Reason = "no display found: brommel needs a graphical session";
  const char* Error = SDL_GetError();
  if (SessionNamed() && Error != nullptr && *Error != '\0') {
    Reason += std::string(" (the one named in the environment did not open: ") + Error + ")";
  }
  return Reason;
}

// The window scale that fits the usable area of the first display (the
// desktop less panels and docks), saying so when Requested was lowered.
int FittingWindowScale(int Requested) {
  SDL_Rect Usable;
  if (SDL_GetDisplayUsableBounds(0, &Usable) != 0) return Requested;
  const int Scale = FitWindowScale(Requested, Usable.w, Usable.h);
  if (Scale < Requested) {
    std::cerr << "brommel: --scale " << Requested << " does not fit the screen's usable "
              << Usable.w << "x" << Usable.h << "; using --scale " << Scale << "\n";
  }
  return Scale;
}

}  // namespace

SdlDisplay::SdlDisplay(const DisplaySettings& Settings) {
  if (OpenGlRunsOnProcessor()) {
    // SDL's own software renderer, drawing straight into the window's pixels.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  // An X server that has no other client (a virtual one in a test) resets
  // itself when the probe above leaves and turns connections away for a
  // moment, and SDL then settles for an invisible driver: a session named in
  // the environment is tried a few times before it counts as absent.
  constexpr int OpenAttempts = 4;
  constexpr Uint32 RetryDelayMs = 250;
  for (int Attempt = 1; !OpenVideo(); ++Attempt) {
    if (!SessionNamed() || Attempt == OpenAttempts) throw NoDisplay(NoDisplayReason());
    SDL_Delay(RetryDelayMs);
  }
  // Nearest-neighbour: a scaled pixel stays one flat square.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");

  const int Scale =
      Settings.Fullscreen ? Settings.WindowScale : FittingWindowScale(Settings.WindowScale);
  windowWidth_ = ScreenWidth * Scale;
  windowHeight_ = ScreenHeight * Scale;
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
  const Uint32 RendererFlags = Settings.VSync ? SDL_RENDERER_PRESENTVSYNC : 0;
  OpenWindow(Width, Height, Flags, RendererFlags);
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 ScreenWidth, ScreenHeight);
  }
  if (texture_ == nullptr) {
    const std::string Reason = SDL_GetError();
    Release(SDL_TRUE);
    throw NoDisplay("cannot open a window on the display (" + Reason + ")");
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  SDL_ShowWindow(window_);
}

SdlDisplay::~SdlDisplay() {
  Release(SDL_TRUE);
}

void SdlDisplay::OpenWindow(int Width, int Height, Uint32 WindowFlags, Uint32 RendererFlags) {
  window_ = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width,
                             Height, WindowFlags);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, RendererFlags);
}

void SdlDisplay::Release(SDL_bool QuitVideo) {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (QuitVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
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

int SdlDisplay::RefreshRate() const {
  SDL_DisplayMode Mode;
  const int Index = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetCurrentDisplayMode(Index, &Mode) != 0 || Mode.refresh_rate <= 0) {
    return DefaultRefreshRate;
  }
  return Mode.refresh_rate;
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
