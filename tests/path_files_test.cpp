// The camera-path and weight readers: record layout, keys past the count,
// the end of the file and the fixed length of the weight table.
#include "formats/path_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "state/warp.h"
#include "support/temp_dir.h"

namespace brommel {
namespace {

struct Key {
  float X, Y, Z, AngleX, AngleY, AngleZ;
  bool operator==(const Key&) const = default;
};

Key KeyOf(const CameraKey& K) {
  return {K.X, K.Y, K.Z, K.AngleX, K.AngleY, K.AngleZ};
}

void PrintTo(const Key& K, std::ostream* Out) {
  *Out << "(" << K.X << ", " << K.Y << ", " << K.Z << ", " << K.AngleX << ", " << K.AngleY << ", "
       << K.AngleZ << ")";
}

TEST(CameraFile, ReadsCountAndKeys) {
  const testing::TempDir dir;
  auto path = std::make_unique<CameraPath>();
  LoadCameraPath(*path, dir.Write("a.camera",
                                  "3 keys\n"
                                  "1 2 3 0.5 -0.25 1e-1 trailing words\n"
                                  "4 5 6\n"  // a key spread over two lines
                                  "7 8 9\n"
                                  "-1 -2 -3 -4 -5 -6\n"
                                  "99 99 99 99 99 99 a fourth key is never read\n"));
  EXPECT_EQ(path->Count, 3);
  EXPECT_EQ(KeyOf(path->Keys[0]), (Key{1, 2, 3, 0.5f, -0.25f, 0.1f}));
  EXPECT_EQ(KeyOf(path->Keys[1]), (Key{4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(KeyOf(path->Keys[2]), (Key{-1, -2, -3, -4, -5, -6}));
  for (int k = 3; k < MaxCameraKeys; ++k) ASSERT_EQ(KeyOf(path->Keys[k]), (Key{})) << "key " << k;
}

// Keys the file does not hold read as zeros; keys from Count on are not touched.
TEST(CameraFile, ShortFileGivesZeroKeys) {
  const testing::TempDir dir;
  auto path = std::make_unique<CameraPath>();
  path->Keys[1].X = 5;
  path->Keys[4].AngleZ = 3;
  LoadCameraPath(*path, dir.Write("short.camera", "4\n1 1 1 1 1 1\n2 2"));
  EXPECT_EQ(path->Count, 4);
  EXPECT_EQ(KeyOf(path->Keys[1]), (Key{2, 2, 0, 0, 0, 0}));
  EXPECT_EQ(KeyOf(path->Keys[3]), (Key{}));
  EXPECT_EQ(path->Keys[4].AngleZ, 3);
}

// Camera reals pass through the 64-bit-mantissa format on their way to float:
// this decimal, a hair above the midpoint between 1 and the next float, ends
// on 1 (rounded once it would end above).
TEST(CameraFile, RealsAreRoundedThroughExtendedPrecision) {
  const testing::TempDir dir;
  auto path = std::make_unique<CameraPath>();
  LoadCameraPath(*path, dir.Write("r.camera", "2\n1.00000005960464477539062501 0 0 0 0 0\n"));
  EXPECT_EQ(path->Keys[0].X, 1.0f);
}

void FillWarpTables(std::int32_t Value) {
  WarpTargets.fill(Value);
  WarpSources.fill(Value);
  MarkWarpTablesChanged();
}

// The warp tables are shared state: leave them zero, as at program start.
class WeightFile : public ::testing::Test {
 protected:
  void TearDown() override { FillWarpTables(0); }
};

TEST_F(WeightFile, ReadsPairsAndZeroFillsTheRest) {
  const testing::TempDir dir;
  FillWarpTables(9);
  LoadWeights(dir.Write("short.dat", "5 6\n196607 0 a third number is ignored\n1\n2 3\n"));
  EXPECT_EQ(WarpTargets[0], 5);
  EXPECT_EQ(WarpSources[0], 6);
  EXPECT_EQ(WarpTargets[1], 196607);
  EXPECT_EQ(WarpSources[1], 0);
  EXPECT_EQ(WarpTargets[2], 1);  // the source is taken from the next line
  EXPECT_EQ(WarpSources[2], 2);
  EXPECT_EQ(WarpTargets[3], 0);
  EXPECT_EQ(WarpTargets[WarpTableSize - 1], 0);
  EXPECT_EQ(WarpSources[WarpTableSize - 1], 0);
}

TEST_F(WeightFile, MissingFileGivesZeroTables) {
  const testing::TempDir dir;
  FillWarpTables(9);
  LoadWeights(dir.File("missing.dat"));
  for (int i = 0; i < WarpTableSize; ++i) {
    ASSERT_EQ(WarpTargets[i], 0) << i;
    ASSERT_EQ(WarpSources[i], 0) << i;
  }
}

// A full table: record i on line i + 1, and nothing after the last is read.
TEST_F(WeightFile, ReadsExactlyOneRecordPerPixel) {
  const testing::TempDir dir;
  std::string text;
  for (int i = 0; i < WarpTableSize; ++i) {
    text += std::to_string(i) + " " + std::to_string(WarpTableSize - 1 - i) + "\n";
  }
  text += "not a number\n";
  FillWarpTables(-1);
  LoadWeights(dir.Write("full.dat", text));
  for (int i = 0; i < WarpTableSize; ++i) {
    ASSERT_EQ(WarpTargets[i], i);
    ASSERT_EQ(WarpSources[i], WarpTableSize - 1 - i);
  }
}

}  // namespace
}  // namespace brommel
