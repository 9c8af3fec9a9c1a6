// Scene 0's warp as its portable file (scene0.cpp) and its AVX2 file
// (scene0_avx2.cpp) share it: the warped window, the table of column sines
// and one frame's row sines. Internal to the scene.
#pragma once

#include <array>
#include <cstdint>

namespace brommel::scene0_warp {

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

// Built once at program start from constants (scene0.cpp).
extern const WarpColumnTable ColumnTable;

// sin and cos of row term + phase for one frame, by angle addition in 80
// bits, rounded to doubles.
struct WarpFrameRows {
  std::array<double, WarpRows> Sin[Displacements];
  std::array<double, WarpRows> Cos[Displacements];
};

// The source index of column X in row Y from the 80-bit sines.
std::int32_t ExactWarpSource(int X, int Y, std::int32_t T);

// One row of the warp, Out[i] := picture index of the source of column
// 12 + i, four columns at a time (scene0_avx2.cpp): the same roundings of
// the same double operations as the portable row, and the 80-bit sine for
// columns whose displacement lies within Margin of a rounding boundary.
void WarpRowSourcesAvx2(int Y, std::int32_t T, double Margin, const WarpFrameRows& Rows,
                        std::array<std::int32_t, WarpColumns>& Out);

}  // namespace brommel::scene0_warp
