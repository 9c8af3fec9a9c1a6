// brommel-data OUTDIR: writes the demo's complete data set into OUTDIR (made
// if missing). The same program on the same system packages writes the same
// bytes on every run. The soundtrack is made on a second thread while the
// rest is drawn; the two share nothing but the output folder, where each
// writes its own files. Exit codes: 0 written, 1 a file could not be
// written, 2 a command line it does not understand.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "build_info.h"
#include "content.h"

namespace {

constexpr const char* Usage =
    "Usage: brommel-data OUTDIR\n"
    "Writes the demo's content pack (30 files) into OUTDIR, which is made if\n"
    "missing; files of the same names there are replaced.\n"
    "\n"
    "  --help      show this text\n"
    "  --version   print the version\n";

int RefuseArguments(const char* Problem) {
  std::fprintf(stderr, "brommel-data: %s\nTry 'brommel-data --help'.\n", Problem);
  return 2;
}

int WritePack(const std::string& Dir) {
  try {
    std::filesystem::create_directories(Dir);
    std::exception_ptr musicError;
    std::thread music([&] {
      try {
        datagen::WriteMusic(Dir);
      } catch (...) {
        musicError = std::current_exception();
      }
    });
    std::exception_ptr error;
    try {
      datagen::WritePictures(Dir);
      datagen::WriteMirrorObject(Dir);
      datagen::WriteLandscapes(Dir);
      datagen::WriteSky(Dir);
      datagen::WriteWarpField(Dir);
    } catch (...) {
      error = std::current_exception();
    }
    music.join();
    if (error) std::rethrow_exception(error);
    if (musicError) std::rethrow_exception(musicError);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brommel-data: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("brommel-data %s\n", brommel::ProjectVersion);
    return 0;
  }
  if (argc != 2) return RefuseArguments("needs exactly one argument, the output folder");
  // An option it does not know, or a folder name that would read as one.
  if (argv[1][0] == '-') {
    return RefuseArguments(
        (std::string("unknown option '") + argv[1] + "' (a folder name may not begin with '-')")
            .c_str());
  }
  if (argv[1][0] == '\0') return RefuseArguments("the output folder name is empty");
  return WritePack(argv[1]);
}
