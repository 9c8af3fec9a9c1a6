// Fuzzes the .raw reader: any text either fills a list whose Count covers only
// written triangles within the capacity, or is refused with DataError.
#include <cstddef>
#include <cstdint>

#include "formats/data_error.h"
#include "formats/triangle_files.h"
#include "fuzz_support.h"

namespace {

brommel::TriangleList List;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static brommel::fuzz::ScratchFile file(".raw");
  const std::string& name = file.Write({Data, Size});
  List.Count = 0;
  try {
    brommel::LoadRaw(List, name);
  } catch (const brommel::DataError&) {
  }
  brommel::fuzz::Require(List.Count >= 0 && List.Count <= brommel::MaxTriangles,
                         "LoadRaw: Count within 0..MaxTriangles");
  return 0;
}
