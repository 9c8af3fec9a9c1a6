// Spawns the child with its output going to two temporary files, which are
// read after it ends, so a chatty child cannot block on a full pipe.
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

// POSIX leaves this declaration to the program; passing it on gives the child this process's
// environment.
extern char** environ;

namespace brommel::testing {

namespace {

// A file that is missing or empty gives an empty string, not an error.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& Arguments) {
  TempDir dir;
  const std::string out = dir.File("stdout"), err = dir.File("stderr");
  std::vector<char*> argv;
  // posix_spawnp wants non-const pointers; they point into Arguments, which outlives the call.
  for (const std::string& a : Arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (error != 0) {
    throw std::runtime_error("cannot start " + Arguments[0] + ": " + std::strerror(error));
  }
  int status = 0;
  // A signal can interrupt the wait before the child has ended, so the call is repeated.
  while (waitpid(child, &status, 0) < 0) {
  }
  ProgramResult result;
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Both files must be read before the return, because dir deletes them when it goes out of scope.
  result.Out = ReadFile(out);
  result.Err = ReadFile(err);
  return result;
}

bool ProgramAvailable(const std::string& Name) {
  try {
    // Name travels as $0 instead of being pasted into the script, so spaces or shell characters in
    // it are not interpreted.
    return RunProgram({"sh", "-c", "command -v \"$0\"", Name}).ExitCode == 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace brommel::testing
