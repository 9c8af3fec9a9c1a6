// Creates a unique directory under the system temporary directory.
#include "support/temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace brommel::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brommel-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern must be writable and holds the real
  // name only after this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& Name, const std::string& Contents) const {
  const auto full = path_ / Name;
  // Name may contain subdirectories, which are created first; an existing file is overwritten.
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out << Contents;
  if (!out) throw std::runtime_error("cannot write " + full.string());
  return full.string();
}

}  // namespace brommel::testing
