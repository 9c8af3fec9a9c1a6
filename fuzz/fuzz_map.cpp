// Fuzzes the .map reader. LoadMap needs a filled list: the first two input
// bytes (little-endian, minus 16) give the list's Count, so counts below 0,
// within the capacity and above it are all reached; the rest is the .map text.
// The reader must leave Count and every position as they were.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "formats/data_error.h"
#include "formats/triangle_files.h"
#include "fuzz_support.h"

namespace {

// Bytes of the input that set the list's Count before the .map text.
constexpr std::size_t CountBytes = 2;
// Subtracted from the 16-bit count so that negative counts are reached too.
constexpr int CountBias = 16;
// Marks the positions, which LoadMap must not touch.
constexpr float PositionMark = 7.0f;

brommel::TriangleList List;

bool PositionsUnchanged(const brommel::Triangle& T) {
  for (const float p : {T.X1, T.Y1, T.Z1, T.X2, T.Y2, T.Z2, T.X3, T.Y3, T.Z3}) {
    if (p != PositionMark) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (brommel::Triangle& t : List.Items) {
    t.X1 = t.Y1 = t.Z1 = t.X2 = t.Y2 = t.Z2 = t.X3 = t.Y3 = t.Z3 = PositionMark;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static brommel::fuzz::ScratchFile file(".map");
  if (Size < CountBytes) return 0;
  const int count = (Data[0] | Data[1] << 8) - CountBias;
  const std::string& name = file.Write({Data + CountBytes, Size - CountBytes});
  List.Count = count;
  try {
    brommel::LoadMap(List, name);
  } catch (const brommel::DataError&) {
  }
  brommel::fuzz::Require(List.Count == count, "LoadMap: Count unchanged");
  for (int i = 0; i < count && i < brommel::MaxTriangles; ++i) {
    brommel::fuzz::Require(PositionsUnchanged(List.Items[i]), "LoadMap: positions unchanged");
  }
  return 0;
}
