// brommel, the program users run: module initialisation, the window, the
// loading sequence with its hold and the music start, then one frame after
// another until the user leaves. Exit codes: 0 after Esc, Ctrl+C or closing
// the window; 1 when there is no display or the data is missing or bad; 2 for
// arguments it does not understand.
// The program has its own main; SDL must not replace it.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "formats/data_error.h"
#include "player/player_options.h"
#include "player/sdl_platform.h"
#include "shell/loading.h"
#include "shell/platform.h"
#include "shell/startup.h"
#include "shell/timeline.h"
#include "state/simd_level.h"

#ifndef BROMMEL_INSTALLED_DATA_DIR
#define BROMMEL_INSTALLED_DATA_DIR "/usr/local/share/brommel/data"
#endif

namespace brommel {

namespace {

constexpr int ExitStopped = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The soundtrack's file name inside the data directory, for errors about its
// content (which only the audio decoder can judge).
constexpr const char* SoundtrackFile = "kwer_murkel_theme.mp3";

// Makes Target the active platform for the lifetime of the guard.
class ActivePlatformGuard {
 public:
  explicit ActivePlatformGuard(Platform& Target) { SetPlatform(Target); }
  ~ActivePlatformGuard() { ResetPlatform(); }
  ActivePlatformGuard(const ActivePlatformGuard&) = delete;
  ActivePlatformGuard& operator=(const ActivePlatformGuard&) = delete;
};

// Loading, the hold, then frames until StopRequested ends the run.
void PlayDemo(SdlPlatform& Player, const std::string& DataDir) {
  try {
    LoadAssets(DataDir);
    StartTimeline();
    // Every presentation handles the pending events first.
    for (;;) RunFrame(Player.TickCount());
  } catch (const StopRequested&) {
  }
}

int Run(const PlayerOptions& Options) {
  const std::string DataDir = ChooseDataDir(Options.DataDir, BROMMEL_INSTALLED_DATA_DIR);
  std::error_code Ignored;
  if (!std::filesystem::is_directory(DataDir, Ignored)) {
    std::cerr << "brommel: data directory '" << DataDir << "' not found";
    if (Options.DataDir.empty()) std::cerr << " (and there is no ./data here)";
    std::cerr << "; use --data DIR\n";
    return ExitFailed;
  }

  InitialiseModules();
  DisplaySettings Settings;
  Settings.Fullscreen = !Options.Windowed;
  Settings.WindowScale = Options.WindowScale;
  Settings.VSync = Options.VSync;
  int Status = ExitStopped;
  try {
    SdlPlatform Player(Settings, (std::filesystem::path(DataDir) / SoundtrackFile).string());
    ActivePlatformGuard Active(Player);
    PlayDemo(Player, DataDir);
  } catch (const NoDisplay& Failure) {
    std::cerr << "brommel: " << Failure.what()
              << ". It needs a graphical session (DISPLAY or WAYLAND_DISPLAY).\n";
    Status = ExitFailed;
  } catch (const DataError& Failure) {
    std::cerr << "brommel: " << Failure.what() << "\n";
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
  if (const std::string problem = brommel::SelectSimdLevelFromEnvironment(); !problem.empty()) {
    std::cerr << "brommel: " << problem << "\n";
    return brommel::ExitUsage;
  }
  return brommel::Run(Options);
}
