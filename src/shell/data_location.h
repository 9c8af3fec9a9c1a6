// Where the data files are: the directory given with --data, else the first
// that exists of ./data, the content pack installed beside the running
// program and the pack under the configured install prefix. The player and
// the capture tool both search this way and word their complaints alike.
#pragma once

#include <string>
#include <vector>

namespace brommel {

struct DataSearch {
  std::string Requested;    // --data DIR; empty when not given
  std::string ProgramDir;   // the running program's folder; empty when unknown
  std::string FromProgram;  // the installed pack relative to ProgramDir
  std::string Configured;   // the installed pack under the configured prefix
};

struct DataLocation {
  std::string Dir;      // the directory to read; empty when none serves
  std::string Problem;  // otherwise one line on why, naming what was tried
};

// The folder of the running program; empty when it cannot be told.
std::string RunningProgramDir();

// The directories tried, in order: Requested alone when given.
std::vector<std::string> DataCandidates(const DataSearch& Search);
DataLocation LocateData(const DataSearch& Search);

}  // namespace brommel
