// brommel, the program users run: module initialisation, the window, the
// loading sequence with its hold and the music start, then one frame after
// another until the user leaves. Exit codes: 0 after Esc, Ctrl+C or closing
// the window; 1 when there is no display or the data is missing or bad; 2 for
// arguments it does not understand. A fatal error goes to standard error and,
// when nobody reads that (it is not a terminal), into a message box as well.
// The program has its own main; SDL must not replace it.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "build_info.h"
#include "formats/data_error.h"
#include "player/player_options.h"
#include "player/quiet_stderr.h"
#include "player/sdl_platform.h"
#include "shell/data_location.h"
#include "shell/loading.h"
#include "shell/platform.h"
#include "shell/startup.h"
#include "shell/timeline.h"
#include "state/simd_level.h"

namespace brommel {

namespace {

constexpr int ExitStopped = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The soundtrack's file name inside the data directory, for errors about its
// content (which only the audio decoder can judge).
constexpr const char* SoundtrackFile = "kwer_murkel_theme.mp3";
// The message box's title; the window's is "Brommel".
constexpr const char* MessageBoxTitle = "Brommel: error";
// Set to anything but empty: no message box, for scripts and tests.
constexpr const char* NoMessageBoxVariable = "BROMMEL_NO_MESSAGE_BOX";

// Makes Target the active platform for the lifetime of the guard.
class ActivePlatformGuard {
 public:
  explicit ActivePlatformGuard(Platform& Target) { SetPlatform(Target); }
  ~ActivePlatformGuard() { ResetPlatform(); }
  ActivePlatformGuard(const ActivePlatformGuard&) = delete;
  ActivePlatformGuard& operator=(const ActivePlatformGuard&) = delete;
};

// Prints Message as a fatal error. Started without a terminal (from a desktop
// launcher) the user would never see that, so it is shown in a message box
// too, on the display that SDL's video opens; without one there is no box.
void ReportFatal(const std::string& Message) {
  std::cerr << "brommel: " << Message << "\n";
  const char* NoBox = std::getenv(NoMessageBoxVariable);
  if (isatty(STDERR_FILENO) || (NoBox != nullptr && *NoBox != '\0')) return;
  {
    QuietStandardError Quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  }
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, MessageBoxTitle, Message.c_str(), nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void ReportFrameRate(const ShownFrames& Shown) {
  if (Shown.Frames < 2 || Shown.Seconds <= 0) return;
  std::fprintf(stderr, "brommel: %lld frames in %.1f s, %.1f frames per second\n",
               static_cast<long long>(Shown.Frames), Shown.Seconds,
               static_cast<double>(Shown.Frames - 1) / Shown.Seconds);
}

// Loading, the hold, then frames until StopRequested ends the run. A data
// error is reported while the display is still open, with its window
// hidden: the message box then comes on the same connection and is not
// hidden behind a fullscreen window (an X server with no other client resets
// itself when the last one leaves, and would turn the box away meanwhile).
int PlayDemo(SdlPlatform& Player, const std::string& DataDir) {
  try {
    LoadAssets(DataDir);
    StartTimeline();
    // Every presentation handles the pending events first.
    for (;;) RunFrame(Player.TickCount());
  } catch (const StopRequested&) {
    return ExitStopped;
  } catch (const DataError& Error) {
    Player.HideWindow();
    ReportFatal(Error.what());
    return ExitFailed;
  }
}

int Run(const PlayerOptions& Options) {
  DataSearch Search;
  Search.Requested = Options.DataDir;
  Search.ProgramDir = RunningProgramDir();
  Search.FromProgram = DataDirFromPrograms;
  Search.Configured = ConfiguredDataDir;
  const DataLocation Data = LocateData(Search);
  if (Data.Dir.empty()) {
    ReportFatal(Data.Problem);
    return ExitFailed;
  }

  InitialiseModules();
  DisplaySettings Settings;
  Settings.Fullscreen = !Options.Windowed;
  Settings.WindowScale = Options.WindowScale;
  Settings.VSync = Options.Paced;
  int Status = ExitStopped;
  try {
    SdlPlatform Player(Settings, (std::filesystem::path(Data.Dir) / SoundtrackFile).string());
    ActivePlatformGuard Active(Player);
    Status = PlayDemo(Player, Data.Dir);
    if (Status == ExitStopped && !Options.Paced) ReportFrameRate(Player.FramesShown());
  } catch (const NoDisplay& Error) {
    // Nowhere to show a box.
    std::cerr << "brommel: " << Error.what() << "\n";
    Status = ExitFailed;
  }
  SDL_Quit();
  return Status;
}

}  // namespace

}  // namespace brommel

int main(int argc, char** argv) {
  const std::vector<std::string> Arguments(argv + 1, argv + argc);
  const brommel::PlayerOptions Options = brommel::ParsePlayerOptions(Arguments);
  if (!Options.Error.empty()) {
    std::cerr << "brommel: " << Options.Error << " (brommel --help lists the options)\n";
    return brommel::ExitUsage;
  }
  if (Options.HelpRequested) {
    std::cout << brommel::PlayerUsage();
    return brommel::ExitStopped;
  }
  if (Options.VersionRequested) {
    std::cout << "brommel " << brommel::ProjectVersion << "\n";
    return brommel::ExitStopped;
  }
  if (const std::string problem = brommel::SelectSimdLevelFromEnvironment(); !problem.empty()) {
    std::cerr << "brommel: " << problem << "\n";
    return brommel::ExitUsage;
  }
  return brommel::Run(Options);
}
