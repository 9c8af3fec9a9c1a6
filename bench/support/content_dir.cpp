// Locates the content pack for the benchmarks (see content_dir.h).
#include "support/content_dir.h"

#include <cstdlib>
#include <filesystem>

#include "shell/loading.h"
#include "shell/startup.h"

namespace brommel::bench {

// A set BROMMEL_DATA replaces the built-in directory outright: if it names no directory, the
// result is empty, with no fallback.
std::string ContentDir() {
  const char* given = std::getenv("BROMMEL_DATA");
#ifdef BROMMEL_CONTENT_DATA_DIR
  const std::string dir = given != nullptr ? given : BROMMEL_CONTENT_DATA_DIR;
#else
  const std::string dir = given != nullptr ? given : "";
#endif
  // With an error code, a failed lookup counts as no directory instead of throwing.
  std::error_code error;
  return !dir.empty() && std::filesystem::is_directory(dir, error) ? dir : "";
}

bool LoadContentPack(benchmark::State& State) {
  static const std::string dir = ContentDir();
  static bool loaded = false;
  if (dir.empty()) {
    State.SkipWithError("no content pack (set BROMMEL_DATA or build it)");
    return false;
  }
  // Later calls skip the load, so benchmarks in one process share the loaded state.
  if (!loaded) {
    InitialiseModules();
    LoadAssets(dir);
    loaded = true;
  }
  return true;
}

}  // namespace brommel::bench
