// The environment renderer's filler pieces shared by its portable code
// (env_renderer.cpp) and its vector code (env_renderer_sse2.cpp,
// env_renderer_avx2.cpp), internal to the three: the wrapping edge
// arithmetic, the map coordinates, the certified ramps and the deferred map
// reads.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "engine/certified_rounding.h"
#include "engine/env_renderer.h"
#include "state/extended.h"
#include "state/frame.h"
#include "state/pictures.h"

namespace brommel::env {

// Map coordinates: angle 0..pi spreads over columns 1..1022 and rows 766..1,
// so the outermost column and row on every side are never sampled.
constexpr int MapColumnSteps = 1021;
constexpr int MapRowSteps = 765;
constexpr int MapRowBottom = 766;

// 32-bit integer arithmetic with wrap-around, as the edge walker's integers
// behave; only triangles thousands of pixels across ever wrap.
inline std::int32_t Wrap(std::int64_t Value) {
  return static_cast<std::int32_t>(Value);
}
inline std::int32_t WrapAdd(std::int32_t A, std::int32_t B) {
  return Wrap(std::int64_t{A} + B);
}
inline std::int32_t WrapSub(std::int32_t A, std::int32_t B) {
  return Wrap(std::int64_t{A} - B);
}
inline std::int32_t WrapMul(std::int32_t A, std::int32_t B) {
  return Wrap(std::int64_t{A} * B);
}
// Truncating division; the one overflowing quotient (min / -1) wraps too.
inline std::int32_t WrapDiv(std::int32_t A, std::int32_t B) {
  return B == -1 ? WrapSub(0, A) : A / B;
}

inline float RoundToFloat(Extended Value) {
  return static_cast<float>(Value);
}

// Map column u = nearest(1021 H / pi) + 1. The clamp only matters for a NaN
// angle (from a NaN normal), which reads column 1; angles in 0..pi round to
// the same column with or without it.
inline std::int32_t MapColumn(float H) {
  Extended steps = MapColumnSteps * static_cast<Extended>(H) / Pi;
  if (!(steps >= 0)) steps = 0;
  if (steps > MapColumnSteps) steps = MapColumnSteps;
  return static_cast<std::int32_t>(RoundToInt64(steps)) + 1;
}

// Map row v = 766 - nearest(765 V / pi), clamped like MapColumn (NaN reads row 766).
inline std::int32_t MapRow(float V) {
  Extended steps = MapRowSteps * static_cast<Extended>(V) / Pi;
  if (!(steps >= 0)) steps = 0;
  if (steps > MapRowSteps) steps = MapRowSteps;
  return MapRowBottom - static_cast<std::int32_t>(RoundToInt64(steps));
}

// The value an edge carries at row Row, from corner From (at row FromRow)
// towards corner To over Rows rows: From + (To - From) * step / Rows.
inline float InterpolateEdge(float From, float To, std::int32_t Step, std::int32_t Rows) {
  return RoundToFloat(static_cast<Extended>(From) +
                      (static_cast<Extended>(To) - From) * Step / Rows);
}

// A float that the plain formula From + (To - From) * Step / Count gives in
// 80 bits, taken from doubles instead: From + Step * Slope, with Slope from a
// division or a product with 1 / Count, is within 2^-50.6 (|From| + |To|) of
// the 80-bit value for 0 <= Step <= Count, so where
// the value minus and plus Margin = 2^-48 (|From| + |To|) round to the same
// float, that float is the result; elsewhere the 80-bit formula decides.
struct FloatRamp {
  float From, To;
  std::int32_t Count;
  double Start, Slope, Margin;
};

// Map column and row from doubles: Steps * H (or V) is within 2^-41 of the
// 80-bit quotient, so a value more than 2^-30 away from a half rounds the
// same; NaN and values beyond the map go to the plain form, which clamps.
constexpr double NearHalf = 0.5 - 0x1p-30;
constexpr double ColumnStepsPerRadian = MapColumnSteps / std::numbers::pi;
constexpr double RowStepsPerRadian = MapRowSteps / std::numbers::pi;

// (Rise * Step) div Count + From for 0 <= Step <= Count <= 511 and |Rise| <=
// 1023, from doubles: the product with Rise times the rounded 1 / Count is
// within 2^-40 of the quotient, whose distance from the next integer towards zero is
// at least 1/511 unless it is one; a nudge of 2^-20 away from zero makes the
// truncation land on the exact quotient's.
struct IntegerRamp {
  std::int32_t From;
  double Slope, Nudge;
};

// One edge of a triangle from corner A down to corner B, walked row by row.
struct EnvEdge {
  std::int32_t X, Y, Rise, Rows;  // A.X, A.Y, B.X - A.X, B.Y - A.Y (wrapping)
  FloatRamp Depth, H, V;
};

constexpr int MapRowShift = 10;  // map index = v << 10 | u
static_assert(ReflectionWidth == 1 << MapRowShift);

// An edge's values on the screen rows it covers, worked out four rows at a
// time with AVX2 before the spans are drawn: the column, the depth and the
// map column and row, the same values EdgeColumn, RampAt, MapColumnFast and
// MapRowFast give for each row.
constexpr int RowGroup = 4;
// A group starting at the last row writes up to three rows past it.
constexpr int PaddedRows = ScreenHeight + RowGroup;
struct EdgeRows {
  alignas(16) std::int32_t X[PaddedRows];
  alignas(16) float Depth[PaddedRows];
  alignas(16) std::int32_t U[PaddedRows];
  alignas(16) std::int32_t V[PaddedRows];
};

// The 80-bit value of a ramp at Step (0..Count) whose bracket did not settle
// it. Most such values are float midpoints exactly (half a step along a
// count of two, say), where the 80-bit steps are exact too: the tie rule
// (certified::RoundTie, with the exact value times Count a whole multiple of
// the grains of From and To) settles those, the 80-bit formula the rest.
inline float SettleRampValue(const FloatRamp& Ramp, std::int32_t Step) {
  const certified::Bracket bracket(Ramp.Start + Step * Ramp.Slope, Ramp.Margin);
  const double grain = std::min(certified::Grain(Ramp.From), certified::Grain(Ramp.To));
  float value;
  if (Ramp.Count > 0 && certified::RoundTie(bracket, grain, 2 * Ramp.Margin * Ramp.Count, value)) {
    return value;
  }
  return InterpolateEdge(Ramp.From, Ramp.To, Step, Ramp.Count);
}

// Lanes named in Unsure (bit k for step Step + k) := the 80-bit value.
template <std::size_t Lanes>
void RecomputeUnsure(const FloatRamp& Ramp, std::int32_t Step, int Unsure, float (&Values)[Lanes]) {
  for (; Unsure != 0; Unsure &= Unsure - 1) {
    const int k = std::countr_zero(static_cast<unsigned>(Unsure));
    Values[k] = SettleRampValue(Ramp, Step + k);
  }
}

// While a whole mesh is drawn with AVX2 the spans only note, per pixel, which
// map pixel the last passing depth test chose, and the map is read once at
// the end (ResolvePendingMapReadsAvx2). The frame is the same; the depth test
// of the next span no longer waits behind frame writes that wait for the map.
// NoPendingRead marks a pixel without a pending read; outside a mesh draw
// every entry holds it. The bounds cover every pixel with a pending read.
constexpr std::int32_t NoPendingRead = -1;
alignas(32) extern std::array<std::int32_t, ScreenPixels> PendingMapIndex;
extern bool Deferred;
extern std::int32_t PendingTop, PendingBottom, PendingLeft, PendingRight;

// The span of Width + 1 pixels from pixel First, one pixel at a time from
// the certified ramps (env_renderer.cpp): the plain form of the span loops
// below, and theirs for a short span at the end of the buffers.
void DrawSpanOneByOne(std::int32_t First, std::int32_t Width, const FloatRamp& Depth,
                      const IntegerRamp& U, const IntegerRamp& V);

// SSE2 (env_renderer_sse2.cpp), in builds with the 128-bit forms (Sse2Built),
// below the Avx2 level:
// The same span four pixels at a time.
void DrawSpanSse2(std::int32_t First, std::int32_t Width, const FloatRamp& Depth,
                  const IntegerRamp& U, const IntegerRamp& V);

// AVX2 (env_renderer_avx2.cpp), at the Avx2 level and above:
// Rows FirstRow..LastRow (on screen) of Edge into Rows.
void WalkEdgeRowsAvx2(const EnvEdge& Edge, std::int32_t FirstRow, std::int32_t LastRow,
                      EdgeRows& Rows);
// The span of Width + 1 pixels from pixel First, eight at a time; its map
// reads are left pending while Deferred.
void DrawSpanAvx2(std::int32_t First, std::int32_t Width, const FloatRamp& Depth,
                  const IntegerRamp& U, const IntegerRamp& V);
// Reads the pending map pixels into the frame and clears the pending marks.
void ResolvePendingMapReadsAvx2();

}  // namespace brommel::env
