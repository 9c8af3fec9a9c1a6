// The environment renderer's pieces shared by its portable file
// (env_renderer.cpp) and its AVX2 file (env_renderer_avx2.cpp): the map
// coordinates, the double-precision ramps with their error margins, the edge
// rows and the map reads a mesh draw defers. Internal to the renderer.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <numbers>

#include "state/frame.h"
#include "state/pictures.h"

namespace brommel::env_lanes {

// Map coordinates: angle 0..pi spreads over columns 1..1022 and rows 766..1,
// so the outermost column and row on every side are never sampled.
constexpr int MapColumnSteps = 1021;
constexpr int MapRowSteps = 765;
constexpr int MapRowBottom = 766;

// Map column and row from doubles: Steps * H (or V) is within 2^-41 of the
// 80-bit quotient, so a value more than 2^-30 away from a half rounds the
// same; NaN and values beyond the map go to the plain form, which clamps.
constexpr double NearHalf = 0.5 - 0x1p-30;
constexpr double ColumnStepsPerRadian = MapColumnSteps / std::numbers::pi;
constexpr double RowStepsPerRadian = MapRowSteps / std::numbers::pi;

constexpr int MapRowShift = 10;  // map index = v << 10 | u
static_assert(ReflectionWidth == 1 << MapRowShift);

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

// The plain formulas the fast forms fall back on (env_renderer.cpp).
float InterpolateEdge(float From, float To, std::int32_t Step, std::int32_t Rows);
std::int32_t MapColumn(float H);
std::int32_t MapRow(float V);

// Lanes named in Unsure (bit k for step Step + k) := the 80-bit value.
template <std::size_t Lanes>
void RecomputeUnsure(const FloatRamp& Ramp, std::int32_t Step, int Unsure, float (&Values)[Lanes]) {
  for (; Unsure != 0; Unsure &= Unsure - 1) {
    const int k = std::countr_zero(static_cast<unsigned>(Unsure));
    Values[k] = InterpolateEdge(Ramp.From, Ramp.To, Step + k, Ramp.Count);
  }
}

// While a whole mesh is drawn with AVX2 the spans only note, per pixel, which
// map pixel the last passing depth test chose, and the map is read once at
// the end (ResolvePendingMapReadsAvx2). The frame is the same; the depth test of
// the next span no longer waits behind frame writes that wait for the map.
// NoPendingRead marks a pixel without a pending read; outside a mesh draw
// every entry holds it. The bounds cover every pixel with a pending read.
constexpr std::int32_t NoPendingRead = -1;
extern std::array<std::int32_t, ScreenPixels> PendingMapIndex;  // aligned to 32 bytes
extern bool Deferred;
extern std::int32_t PendingTop, PendingBottom, PendingLeft, PendingRight;

// The AVX2 forms (env_renderer_avx2.cpp), used at the AVX2 level and above:
// Rows FirstRow..LastRow (on screen) of Edge into Rows; one span eight
// pixels at a time (noting its map reads while Deferred); the noted map
// reads done.
void WalkEdgeRowsAvx2(const EnvEdge& Edge, std::int32_t FirstRow, std::int32_t LastRow,
                      EdgeRows& Rows);
void DrawSpanAvx2(std::int32_t First, std::int32_t Width, const FloatRamp& Depth,
                  const IntegerRamp& U, const IntegerRamp& V);
void ResolvePendingMapReadsAvx2();

}  // namespace brommel::env_lanes
