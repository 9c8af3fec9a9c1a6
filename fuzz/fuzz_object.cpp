// Fuzzes the .object reader with the sky's scale: any text either fills a list
// whose Count stays within the capacity, or is refused with DataError.
#include <cstddef>
#include <cstdint>

#include "formats/data_error.h"
#include "formats/triangle_files.h"
#include "fuzz_support.h"

namespace {

constexpr float SkyScale = 100.0f;  // the scale the sky dome is loaded with

brommel::TriangleList List;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static brommel::fuzz::ScratchFile file(".object");
  const std::string& name = file.Write({Data, Size});
  try {
    brommel::LoadObject(List, name, SkyScale);
  } catch (const brommel::DataError&) {
  }
  brommel::fuzz::Require(List.Count >= 0 && List.Count <= brommel::MaxTriangles,
                         "LoadObject: Count within 0..MaxTriangles");
  for (int i = 0; i < List.Count; ++i) {
    brommel::fuzz::Require(List.Items[i].Reserved == 0, "LoadObject: Reserved written as 0");
  }
  return 0;
}
