// The search for the data directory. Candidates are tried in a fixed order;
// the first directory that exists wins, and a path that exists but is a file
// is named as such rather than as missing.
#include "shell/data_location.h"

#include <filesystem>
#include <system_error>

namespace brommel {

namespace {

namespace fs = std::filesystem;

constexpr const char* LocalDataDir = "data";

bool IsDirectory(const std::string& Path) {
  std::error_code Ignored;
  return fs::is_directory(Path, Ignored);
}

bool Exists(const std::string& Path) {
  std::error_code Ignored;
  return fs::exists(Path, Ignored);
}

// "'a', 'b' or 'c'"
std::string ListOf(const std::vector<std::string>& Paths) {
  std::string Text;
  for (std::size_t i = 0; i < Paths.size(); ++i) {
    if (i > 0) Text += i + 1 == Paths.size() ? " or " : ", ";
    Text += "'" + Paths[i] + "'";
  }
  return Text;
}

}  // namespace

std::string RunningProgramDir() {
  std::error_code Error;
  const fs::path Program = fs::read_symlink("/proc/self/exe", Error);
  return Error ? std::string() : Program.parent_path().string();
}

std::vector<std::string> DataCandidates(const DataSearch& Search) {
  if (!Search.Requested.empty()) return {Search.Requested};
  std::vector<std::string> Candidates = {LocalDataDir};
  if (!Search.ProgramDir.empty() && !Search.FromProgram.empty()) {
    Candidates.push_back(
        (fs::path(Search.ProgramDir) / Search.FromProgram).lexically_normal().string());
  }
  if (!Search.Configured.empty() && Search.Configured != Candidates.back()) {
    Candidates.push_back(Search.Configured);
  }
  return Candidates;
}

DataLocation LocateData(const DataSearch& Search) {
  const std::vector<std::string> Candidates = DataCandidates(Search);
  for (const std::string& Dir : Candidates) {
    if (IsDirectory(Dir)) return {Dir, ""};
  }
  if (!Search.Requested.empty()) {
    const std::string& Dir = Search.Requested;
    if (Exists(Dir)) return {"", "'" + Dir + "' is not a directory; --data needs the data folder"};
    return {"", "data directory '" + Dir + "' not found"};
  }
  return {"", "no data directory found (looked for " + ListOf(Candidates) + "); use --data DIR"};
}

}  // namespace brommel
