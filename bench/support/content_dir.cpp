// Locates the content pack for the benchmarks (see content_dir.h).
#include "support/content_dir.h"

#include <cstdlib>
#include <filesystem>

namespace brommel::bench {

std::string ContentDir() {
  const char* given = std::getenv("BROMMEL_DATA");
#ifdef BROMMEL_CONTENT_DATA_DIR
  const std::string dir = given != nullptr ? given : BROMMEL_CONTENT_DATA_DIR;
#else
  const std::string dir = given != nullptr ? given : "";
#endif
  std::error_code error;
  return !dir.empty() && std::filesystem::is_directory(dir, error) ? dir : "";
}

}  // namespace brommel::bench
