// Frame filters on small fixtures drawn into FrameBuffer: the values of the
// recursive smears, the soften neighbourhood, the warp table order and which
// bytes each filter touches.
#include "effects/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "state/frame.h"
#include "state/warp.h"
#include "support/simd_levels.h"

namespace brommel {
namespace {

constexpr int Blue = 0, Green = 8, Red = 16, Top = 24;

constexpr int At(int X, int Y) {
  return Y * ScreenWidth + X;
}

std::uint32_t ByteOf(Pixel P, int Shift) {
  return (P >> Shift) & 0xFF;
}

// One byte lane of row Y, columns 0..Count-1.
std::vector<std::uint32_t> RowBytes(int Y, int Shift, int Count) {
  std::vector<std::uint32_t> bytes;
  for (int x = 0; x < Count; ++x) bytes.push_back(ByteOf(FrameBuffer[At(x, Y)], Shift));
  return bytes;
}

void FillRandomFrame(unsigned Seed) {
  std::mt19937 random(Seed);
  for (Pixel& p : FrameBuffer) p = random();
}

// Every pair a no-op (source = target), so a test only sets the entries it
// is about.
void ResetWarpTables() {
  for (int i = 0; i < WarpTableSize; ++i) WarpTargets[i] = WarpSources[i] = i;
  MarkWarpTablesChanged();
}

TEST(SmearRight, UniformWhiteRowSettlesBelowWhite) {
  struct Case {
    std::uint8_t amount;
    int settled_from;  // first column that holds the settled value
    std::uint32_t settled;
  };
  for (const Case c : {Case{233, 12, 243}, Case{255, 255, 0}}) {
    SCOPED_TRACE(::testing::Message() << "Amount " << int(c.amount));
    FillFrame(0xAAFFFFFF);
    SmearRight(c.amount);
    for (const int shift : {Blue, Green, Red}) {
      const auto row = RowBytes(200, shift, ScreenWidth);
      for (int x = 0; x < ScreenWidth; ++x) {
        const std::uint32_t expected = x < c.settled_from ? 255u - x : c.settled;
        ASSERT_EQ(row[x], expected) << "column " << x << " lane " << shift;
      }
    }
    EXPECT_EQ(RowBytes(383, Top, ScreenWidth), std::vector<std::uint32_t>(ScreenWidth, 0xAA));
  }
}

TEST(SmearRight, AmountZeroLowersEveryNonZeroColourByteByOne) {
  FillRandomFrame(7);
  const FramePixels before = FrameBuffer;
  SmearRight(0);
  for (int i = 0; i < ScreenPixels; ++i) {
    for (const int shift : {Blue, Green, Red}) {
      const std::uint32_t old = ByteOf(before[i], shift);
      const std::uint32_t expected = (i % ScreenWidth == 0 || old == 0) ? old : old - 1;
      ASSERT_EQ(ByteOf(FrameBuffer[i], shift), expected) << "pixel " << i << " lane " << shift;
    }
    ASSERT_EQ(ByteOf(FrameBuffer[i], Top), ByteOf(before[i], Top)) << "pixel " << i;
  }
}

// A single bright byte in an otherwise black frame: the trail it leaves, and
// that it stays in its row and its lane.
TEST(Smears, SingleByteLeavesItsTrailInItsRowAndLaneOnly) {
  struct Case {
    const char* name;
    void (*smear)(std::uint8_t);
    std::uint8_t amount;
    int column;
    std::vector<std::uint32_t> trail;  // columns 0.., zero after it
  };
  const Case cases[] = {
      {"SmearRight", SmearRight, 233, 2, {0, 0, 17, 15, 13, 11, 10, 9, 8, 7, 6, 5}},
      {"SmearBoth", SmearBoth, 200, 3, {9, 12, 16, 21, 15, 11, 8, 5, 3, 2, 1}},
  };
  constexpr int Row = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillFrame(0);
    FrameBuffer[At(c.column, Row)] = 200u << Green;
    c.smear(c.amount);
    const auto row = RowBytes(Row, Green, ScreenWidth);
    const std::vector<std::uint32_t> head(row.begin(), row.begin() + c.trail.size());
    EXPECT_EQ(head, c.trail);
    for (int i = 0; i < ScreenPixels; ++i) {
      if (i / ScreenWidth == Row && i % ScreenWidth < static_cast<int>(c.trail.size())) continue;
      if (i / ScreenWidth == Row && c.smear == SmearRight) {
        // SmearRight's trail fades on towards the right edge, never growing.
        ASSERT_LE(ByteOf(FrameBuffer[i], Green), c.trail.back()) << "pixel " << i;
        ASSERT_EQ(FrameBuffer[i] & ~(0xFFu << Green), 0u) << "pixel " << i;
        continue;
      }
      ASSERT_EQ(FrameBuffer[i], 0u) << "pixel " << i;
    }
  }
}

TEST(SmearBoth, AmountZeroAndUniformRowsChangeNothing) {
  FillRandomFrame(11);
  const FramePixels before = FrameBuffer;
  SmearBoth(0);
  EXPECT_TRUE(FrameBuffer == before);

  for (const std::uint8_t amount : {1, 128, 200, 255}) {
    FillFrame(0x5A80FF01);
    SmearBoth(amount);
    EXPECT_EQ(std::count(FrameBuffer.begin(), FrameBuffer.end(), 0x5A80FF01u), ScreenPixels)
        << "Amount " << int(amount);
  }
}

TEST(FadeFrame, ScalesEveryByteTopIncluded) {
  struct Case {
    std::uint8_t level;
    Pixel before, after;
  };
  const Case cases[] = {
      {128, 0xFFFFFFFF, 0x7F7F7F7F}, {255, 0xFFFFFFFF, 0xFEFEFEFE}, {255, 0x01020380, 0x0001027F},
      {0, 0xFFFFFFFF, 0x00000000},   {100, 0x80402010, 0x32190C06},
  };
  for (const Case& c : cases) {
    FillFrame(c.before);
    FadeFrame(c.level);
    EXPECT_EQ(std::count(FrameBuffer.begin(), FrameBuffer.end(), c.after), ScreenPixels)
        << std::hex << "Level " << int(c.level) << " on 0x" << c.before;
  }
}

TEST(BrightenFrame, AddsWithSaturationTopByteIncluded) {
  FillFrame(0x01FF7F00);
  FrameBuffer[5] = 0xFE000080;
  BrightenFrame(0x02018080);
  EXPECT_EQ(FrameBuffer[0], 0x03FFFF80u);
  EXPECT_EQ(FrameBuffer[5], 0xFF0180FFu);
  EXPECT_EQ(FrameBuffer[ScreenPixels - 1], 0x03FFFF80u);
}

TEST(FillFrame, StoresAllFourBytes) {
  FillRandomFrame(3);
  FillFrame(0xC0FFEE42);
  EXPECT_EQ(std::count(FrameBuffer.begin(), FrameBuffer.end(), 0xC0FFEE42u), ScreenPixels);
}

// Black frame, white pixels at the listed places: every pixel whose value
// changes, and to what (in each colour byte). The top byte of the white pixel
// is set to show it is kept.
TEST(SoftenFrame, WhitePixelFeedsOnlyItsLeftAndUpperNeighbours) {
  struct Case {
    const char* name;
    std::vector<int> white;
    std::vector<std::pair<int, std::uint32_t>> changed;
  };
  const Case cases[] = {
      {"inside", {At(20, 10)}, {{At(20, 10), 127}, {At(19, 10), 63}, {At(20, 9), 63}}},
      // The first pixel of a row is the "next" pixel of the last one above.
      {"row start", {At(0, 11)}, {{At(0, 11), 127}, {At(511, 10), 63}, {At(0, 10), 63}}},
      // Row 383 is never rewritten; only the row above sees the pixel.
      {"last row", {At(7, 383)}, {{At(7, 382), 63}}},
      {"top left", {At(0, 0)}, {{At(0, 0), 127}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillFrame(0);
    for (const int i : c.white) FrameBuffer[i] = 0xEEFFFFFF;
    FramePixels expected = FrameBuffer;
    for (const auto& [i, value] : c.changed) {
      expected[i] = (expected[i] & 0xFF000000u) | value * 0x010101u;
    }
    SoftenFrame();
    ASSERT_EQ(testing::FirstDifferentPixel(FrameBuffer, expected), "");
  }
}

TEST(SoftenFrame, EqualsFilteringACopy) {
  FillRandomFrame(5);
  const FramePixels before = FrameBuffer;
  SoftenFrame();
  for (int i = 0; i < ScreenPixels; ++i) {
    Pixel expected = before[i];
    if (i < ScreenPixels - ScreenWidth) {
      expected &= 0xFF000000u;
      for (const int shift : {Blue, Green, Red}) {
        const std::uint32_t sum = 2 * ByteOf(before[i], shift) + ByteOf(before[i + 1], shift) +
                                  ByteOf(before[i + ScreenWidth], shift);
        expected |= (sum >> 2) << shift;
      }
    }
    ASSERT_EQ(FrameBuffer[i], expected) << "pixel " << i << ", frame seed 5";
  }
}

TEST(WarpBlend, AmountZeroKeepsAndFullAmountCopiesColourBytes) {
  FillRandomFrame(9);
  ResetWarpTables();
  // A reversed table: every pixel takes the colour of its mirror image.
  for (int i = 0; i < WarpTableSize; ++i) WarpSources[i] = ScreenPixels - 1 - i;
  MarkWarpTablesChanged();
  const FramePixels before = FrameBuffer;
  WarpBlend(0);
  EXPECT_TRUE(FrameBuffer == before);

  WarpBlend(256);
  for (int t = 0; t < ScreenPixels; ++t) {
    // Entries walk t upwards, so the upper half reads sources the lower half
    // already rewrote: those are their own old colours coming back.
    const int s = ScreenPixels - 1 - t;
    const Pixel source = s < t ? FrameBuffer[s] : before[s];
    ASSERT_EQ(FrameBuffer[t], (before[t] & 0xFF000000u) | (source & 0x00FFFFFFu)) << "pixel " << t;
  }
  ResetWarpTables();
}

TEST(WarpBlend, EntriesChainInTableOrder) {
  constexpr int A = At(1, 1), B = At(2, 2), C = At(3, 3);
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> entries;  // (target, source) from entry 0 on
    std::int32_t amount;
    Pixel a, c;
  };
  // A starts 0x00000000, B 0x00FF8040, C 0x11102030.
  const Case cases[] = {
      // C reads A after A took B's colour.
      {"A then C", {{A, B}, {C, A}}, 256, 0x00FF8040, 0x11FF8040},
      // C reads A's old colour, then A takes B's.
      {"C then A", {{C, A}, {A, B}}, 256, 0x00FF8040, 0x11000000},
      {"half", {{A, B}, {C, A}}, 128, 0x007F4020, 0x11473028},
      {"self", {{C, C}, {C, C}}, 77, 0x00000000, 0x11102030},
  };
  for (const Case& c : cases) {
    // Walked as they stand, and through the plan PrepareWarpTables makes.
    for (const bool prepared : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (prepared ? ", prepared" : ""));
      FillFrame(0);
      FrameBuffer[B] = 0x00FF8040;
      FrameBuffer[C] = 0x11102030;
      ResetWarpTables();
      for (std::size_t i = 0; i < c.entries.size(); ++i) {
        WarpTargets[i] = c.entries[i].first;
        WarpSources[i] = c.entries[i].second;
      }
      MarkWarpTablesChanged();
      if (prepared) PrepareWarpTables();
      WarpBlend(c.amount);
      EXPECT_EQ(FrameBuffer[A], c.a);
      EXPECT_EQ(FrameBuffer[B], 0x00FF8040u);
      EXPECT_EQ(FrameBuffer[C], c.c);
    }
  }
  ResetWarpTables();
}

TEST(WarpBlend, SkipsEntriesOutsideTheFrame) {
  FillRandomFrame(13);
  ResetWarpTables();
  const std::int32_t outside[] = {-1, ScreenPixels, INT_MIN, INT_MAX};
  for (int i = 0; i < 4; ++i) {
    WarpTargets[2 * i] = outside[i];
    WarpSources[2 * i + 1] = outside[i];
  }
  MarkWarpTablesChanged();
  const FramePixels before = FrameBuffer;
  WarpBlend(256);
  EXPECT_TRUE(FrameBuffer == before);
  ResetWarpTables();
}

}  // namespace
}  // namespace brommel
