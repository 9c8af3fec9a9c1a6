// The sine warp of scene 0 as its two row kernels share it (internal to the
// scene): the warped window, the column table of 8 sin and 8 cos, the rows
// of one frame, and the exact source of one pixel from the 80-bit sines.
// WarpRowSources (SSE2, scene0.cpp) and WarpRowSourcesAvx2 (scene0_avx2.cpp)
// write the same sources: the same roundings of the same double operations,
// with every value near a rounding boundary taken from ExactWarpSource.
#pragma once

#include <array>
#include <cstdint>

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

// One row of the warp at the AVX2 level: Out[i] := picture index of the
// source of column 12 + i; values within Margin of a rounding boundary are
// taken from ExactWarpSource.
void WarpRowSourcesAvx2(int Y, std::int32_t T, double Margin, const WarpFrameRows& Rows,
                        std::array<std::int32_t, WarpColumns>& Out);

}  // namespace brommel::scene0
