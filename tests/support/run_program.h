// Runs a program as a child process with an argument vector (no shell) and
// collects its exit code, standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace brommel::testing {

struct ProgramResult {
  int ExitCode = -1;  // -1 when the program did not exit normally
  std::string Out;
  std::string Err;
};

// Arguments[0] is the program (searched on PATH when it has no slash).
// Throws std::runtime_error when it cannot be started.
ProgramResult RunProgram(const std::vector<std::string>& Arguments);

// True when Name is found on PATH.
bool ProgramAvailable(const std::string& Name);

}  // namespace brommel::testing
