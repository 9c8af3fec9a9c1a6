// Fuzzes the weight-file reader: whatever the text, every entry of the warp
// tables must stay a FrameBuffer pixel index, since WarpBlend uses them as
// they are.
#include <cstddef>
#include <cstdint>

#include "formats/data_error.h"
#include "formats/path_files.h"
#include "fuzz_support.h"
#include "state/warp.h"

namespace {

// Checks the 393216 entries after every run; kept out of the coverage
// instrumentation, which would otherwise cost more than the reader itself.
__attribute__((no_sanitize("coverage"))) bool AllPixelIndices(const brommel::WarpTable& Table) {
  for (const std::int32_t index : Table) {
    if (index < 0 || index >= brommel::ScreenPixels) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static brommel::fuzz::ScratchFile file(".dat");
  const std::string& name = file.Write({Data, Size});
  try {
    brommel::LoadWeights(name);
  } catch (const brommel::DataError&) {
  }
  brommel::fuzz::Require(
      AllPixelIndices(brommel::WarpTargets) && AllPixelIndices(brommel::WarpSources),
      "LoadWeights: every entry within 0..ScreenPixels-1");
  return 0;
}
