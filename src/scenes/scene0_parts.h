// The pieces of scene 0 that its plain code (scene0.cpp) and its vector
// loops (scene0_sse2.cpp, scene0_avx2.cpp) share, internal to the scene: the
// sine warp (the warped window, the column table of 8 sin and 8 cos, the
// rows of one frame, the exact source of one pixel from the 80-bit sines)
// and the column pass's rows and band. Every form of the warp's row kernel
// writes the same sources: the same roundings of the same double
// operations, with every value near a rounding boundary taken from
// ExactWarpSource.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "state/frame.h"

namespace brommel::scene0 {

// The warped window; the displacement keeps its sources inside the picture.
constexpr int WarpTop = 102, WarpBottom = 281;
constexpr int WarpLeft = 12, WarpRight = 499;
constexpr int WarpColumns = WarpRight - WarpLeft + 1;  // 488, an even count
constexpr int WarpRows = WarpBottom - WarpTop + 1;     // 180

// Index 0: the horizontal displacement (sx), index 1: the vertical one (sy).
constexpr int Displacements = 2;

// 8 sin and 8 cos of the column terms, rounded to doubles, for columns 12..499.
struct WarpColumnTable {
  alignas(16) std::array<double, WarpColumns> Sin8[Displacements];
  alignas(16) std::array<double, WarpColumns> Cos8[Displacements];
};
extern const WarpColumnTable WarpColumnSines;

// sin and cos of row term + phase for one frame, by angle addition in 80
// bits, rounded to doubles.
struct WarpFrameRows {
  std::array<double, WarpRows> Sin[Displacements];
  std::array<double, WarpRows> Cos[Displacements];
};

// The picture index of the source of column X in row Y at time T, from the
// 80-bit sines.
std::int32_t ExactWarpSource(int X, int Y, std::int32_t T);

// One row of the warp: Out[i] := picture index of the source of column
// 12 + i; values within Margin of a rounding boundary are taken from
// ExactWarpSource. At the AVX2 level four columns at a time; below it two at
// a time with SSE2 where that is built (Sse2Built).
void WarpRowSourcesAvx2(int Y, std::int32_t T, double Margin, const WarpFrameRows& Rows,
                        std::array<std::int32_t, WarpColumns>& Out);
void WarpRowSourcesSse2(int Y, std::int32_t T, double Margin, const WarpFrameRows& Rows,
                        std::array<std::int32_t, WarpColumns>& Out);

// The column pass works on rows 40..343; rows above stay black. The band is
// the 125 columns within 62 of the bar's column.
constexpr int ColumnTop = 40, ColumnBottom = 343;
constexpr std::int32_t BandHalfWidth = 62;

// The smear spread of band column X.
inline std::int32_t SmearSpread(std::int32_t X, std::int32_t BarX) {
  return 4 * std::abs(X - BarX);
}

// Colour bytes shifted right by 3, top byte kept. A pixel of 0 stays 0, so
// the darkening needs no test for it.
inline Pixel DarkenPixel(Pixel P) {
  return (P & 0xFF000000u) | ((P & 0x00FFFFFFu) >> 3 & 0x001F1F1Fu);
}

// StreakAndDarkenColumns with SSE2, in builds that have it (Sse2Built): the
// darkened columns four pixels at a time, the band four columns at a time.
void StreakAndDarkenColumnsSse2(std::int32_t BarX);

}  // namespace brommel::scene0
