// A temporary directory for the fixture files a test writes, removed with
// everything in it when the object goes out of scope.
#pragma once

#include <filesystem>
#include <string>

namespace brommel::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes Contents (bytes, as given) to Name inside the directory and
  // returns the full path.
  std::string Write(const std::string& Name, const std::string& Contents) const;
  std::string File(const std::string& Name) const { return (path_ / Name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace brommel::testing
