// brommel-data OUTDIR: writes the demo's complete data set into OUTDIR (made
// if missing). The same program on the same system packages writes the same
// bytes on every run.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "content.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: brommel-data OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  try {
    std::filesystem::create_directories(dir);
    datagen::WritePictures(dir);
    datagen::WriteMirrorObject(dir);
    datagen::WriteLandscapes(dir);
    datagen::WriteSky(dir);
    datagen::WriteWarpField(dir);
    datagen::WriteMusic(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brommel-data: %s\n", e.what());
    return 1;
  }
  return 0;
}
