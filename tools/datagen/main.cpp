// brommel-data OUTDIR: writes the demo's complete data set into OUTDIR (made
// if missing). The same program on the same system packages writes the same
// bytes on every run. The soundtrack is made on a second thread while the
// rest is drawn; the two share nothing but the output folder, where each
// writes its own files.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "content.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: brommel-data OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  try {
    std::filesystem::create_directories(dir);
    std::exception_ptr musicError;
    std::thread music([&] {
      try {
        datagen::WriteMusic(dir);
      } catch (...) {
        musicError = std::current_exception();
      }
    });
    std::exception_ptr error;
    try {
      datagen::WritePictures(dir);
      datagen::WriteMirrorObject(dir);
      datagen::WriteLandscapes(dir);
      datagen::WriteSky(dir);
      datagen::WriteWarpField(dir);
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
