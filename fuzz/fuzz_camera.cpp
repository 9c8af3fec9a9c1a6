// Fuzzes the camera-path reader: a path it accepts holds a key count the
// sampler can use (it divides by Count - 1 and reads two keys past the last).
#include <cstddef>
#include <cstdint>

#include "formats/data_error.h"
#include "formats/path_files.h"
#include "fuzz_support.h"

namespace {

brommel::CameraPath Path;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static brommel::fuzz::ScratchFile file(".camera");
  const std::string& name = file.Write({Data, Size});
  Path.Count = 0;
  try {
    brommel::LoadCameraPath(Path, name);
    brommel::fuzz::Require(Path.Count >= 2 && Path.Count <= brommel::MaxCameraKeys - 2,
                           "LoadCameraPath: Count within 2..MaxCameraKeys-2");
  } catch (const brommel::DataError&) {
  }
  return 0;
}
