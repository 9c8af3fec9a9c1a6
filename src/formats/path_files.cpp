// The camera-path and weight readers. Reals go through extended precision,
// and numbers missing at the end of a file read as 0. Key counts and pixel indices are
// checked before they are stored, so the path sampler and WarpBlend stay
// inside their buffers.
#include "formats/path_files.h"

#include <algorithm>

#include "formats/file_limits.h"
#include "formats/text_reader.h"
#include "state/warp.h"

namespace brommel {

namespace {

// The sampler divides by Count - 1 (and reads up to key Count + 1).
constexpr int MinPathKeys = 2;

float ReadPathReal(TextInput& In) {
  return In.ReadFloatViaExtended();
}

std::int32_t ReadPixelIndex(TextInput& In) {
  const std::int32_t index = In.ReadInteger();
  if (index < 0 || index >= WarpTableSize) {
    In.FailValue("pixel index " + std::to_string(index) + " is outside 0.." +
                 std::to_string(WarpTableSize - 1));
  }
  return index;
}

}  // namespace

void LoadCameraPath(CameraPath& Path, const std::string& FileName) {
  TextInput in;
  in.OpenOrFail(FileName, CameraFileBytes);
  if (in.Text.empty()) in.Fail(0, "the file is empty");
  const int count = in.ReadInteger();
  if (count < MinPathKeys || count > MaxPathKeys) {
    in.FailValue("key count " + std::to_string(count) + " is outside " +
                 std::to_string(MinPathKeys) + ".." + std::to_string(MaxPathKeys));
  }
  in.SkipLine();
  Path.Count = count;
  for (int k = 0; k < count; ++k) {
    CameraKey& key = Path.Keys[k];
    key.X = ReadPathReal(in);
    key.Y = ReadPathReal(in);
    key.Z = ReadPathReal(in);
    key.AngleX = ReadPathReal(in);
    key.AngleY = ReadPathReal(in);
    key.AngleZ = ReadPathReal(in);
    in.SkipLine();
  }
}

void LoadWeights(const std::string& FileName) {
  MarkWarpTablesChanged();
  TextInput in;
  // A missing file reads as an empty one: every pair becomes pixel 0 twice.
  in.Open(FileName, WeightFileBytes);
  for (int i = 0; i < WarpTableSize; ++i) {
    if (in.Position == in.Text.size()) {
      // Every number past the end reads as 0: fill the rest at once rather
      // than reading each missing pair.
      std::fill(WarpTargets.begin() + i, WarpTargets.end(), 0);
      std::fill(WarpSources.begin() + i, WarpSources.end(), 0);
      return;
    }
    WarpTargets[i] = ReadPixelIndex(in);
    WarpSources[i] = ReadPixelIndex(in);
    in.SkipLine();
  }
}

}  // namespace brommel
