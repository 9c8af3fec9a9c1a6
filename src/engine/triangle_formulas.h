// The defining arithmetic of the textured-triangle engine, one inline function
// per stored value, evaluated in extended precision and rounded where the value
// is stored. The plain renderer is built from these; the fast one falls back on
// them wherever its quicker arithmetic cannot prove that it rounds the same way.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "state/engine_state.h"
#include "state/extended.h"
#include "state/frame.h"
#include "state/pictures.h"

namespace brommel::formulas {

using brommel::Extended;

// The focal factor is the screen diagonal over 3: sqrt(512^2 + 384^2) / 3 =
// 640 / 3, kept in extended precision.
constexpr Extended FocalFactor = Extended(640) / 3;
// The focal factor rounded to a double, for the fast paths' estimates (their
// bounds allow for this rounding).
constexpr double FocalFactorEstimate = 640.0 / 3.0;
constexpr Extended CentreColumn = ScreenWidth / 2;
constexpr Extended CentreRow = ScreenHeight / 2;
// A triangle is drawn only when every corner lies strictly beyond this depth.
constexpr float NearLimit = 4.0f;
// Texture coordinates 0..1 map to texels 0..1279.
constexpr Extended TextureScale = TexturePictureSize - 1;
constexpr std::int64_t LastColumn = ScreenWidth - 1;
constexpr std::int64_t LastRow = ScreenHeight - 1;

// R: nearest integer, halves to even (the default rounding mode). NaN and
// values outside the 32-bit range saturate, NaN to the low end as the
// hardware's integer conversion does.
inline std::int32_t RoundSaturated(Extended Value) {
  constexpr std::int32_t Low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t High = std::numeric_limits<std::int32_t>::max();
  if (!(Value >= Low)) return Low;
  if (!(Value <= High)) return High;
  return static_cast<std::int32_t>(RoundToInt64(Value));
}

// Sorts the corners by row with three compare-and-swap steps (corners on one
// row keep their order), then widens a flat top one row up and a flat bottom
// one row down so that every edge spans at least one row. False when all three
// lie on one row: nothing is drawn.
template <class Corner>
inline bool OrderRows(std::array<Corner, 3>& C) {
  if (C[0].Y > C[1].Y) std::swap(C[0], C[1]);
  if (C[0].Y > C[2].Y) std::swap(C[0], C[2]);
  if (C[1].Y > C[2].Y) std::swap(C[1], C[2]);
  if (C[0].Y == C[2].Y) return false;
  if (C[0].Y == C[1].Y) C[0].Y -= 1;
  if (C[1].Y == C[2].Y) C[2].Y += 1;
  return true;
}

inline float Rounded(Extended Value) {
  return static_cast<float>(Value);
}

// Screen column (Centre 256) or row (Centre 192) of a view-space coordinate
// at depth Z: R(((f * Coordinate) * Zoom) / Z + Centre).
inline std::int32_t ProjectedCoordinate(float Coordinate, float Z, Extended Centre) {
  return RoundSaturated(((FocalFactor * Coordinate) * Zoom) / Z + Centre);
}

inline std::int32_t TexelCoordinate(float U) {
  return RoundSaturated(TextureScale * U);
}

// Positive exactly when the view-space corners, in front of the viewer, appear
// counter-clockwise on the screen.
inline float FacingDeterminant(float X1, float Y1, float Z1, float X2, float Y2, float Z2, float X3,
                               float Y3, float Z3) {
  const Extended x1 = X1, y1 = Y1, z1 = Z1, x2 = X2, y2 = Y2, z2 = Z2;
  const Extended x3 = X3, y3 = Y3, z3 = Z3;
  return Rounded((z1 * y2 - y1 * z2) * x3 + (x1 * z2 - z1 * x2) * y3 + (y1 * x2 - x1 * y2) * z3);
}

inline float InverseDepth(float Z) {
  return Rounded(Extended(1) / Z);
}

// Texel coordinate over depth of one model corner, U * W.
inline float CornerOverDepth(std::int32_t U, float W) {
  return Rounded(static_cast<Extended>(U) * W);
}

// (Delta * T) div H with truncation toward zero, for 0 <= T <= H. Exact for
// every edge of 32-bit corners: |Delta| < 2^32 and T < 2^31 + 2^9 (only rows
// up to 383 are visited), so the magnitude product stays below 2^64. Gives
// the 32-bit result wherever 32 bits suffice.
inline std::int64_t EdgeOffset(std::int64_t Delta, std::int64_t T, std::int64_t H) {
  const std::uint64_t Magnitude = static_cast<std::uint64_t>(Delta < 0 ? -Delta : Delta) *
                                  static_cast<std::uint64_t>(T) / static_cast<std::uint64_t>(H);
  return Delta < 0 ? -static_cast<std::int64_t>(Magnitude) : static_cast<std::int64_t>(Magnitude);
}

// From + (To - From) * T / H, stored as a float.
inline float EdgeValue(float From, float To, std::int64_t T, std::int64_t H) {
  return Rounded(From + ((static_cast<Extended>(To) - From) * T) / H);
}

// Texel step of a sky span, (To - From) / Width, stored as a float.
inline float SkyStep(std::int64_t Delta, std::int64_t Width) {
  return Rounded(Delta / static_cast<Extended>(Width));
}

// Sky texel position advanced over the CutOff columns left of the screen.
inline float SkySkipped(float Start, std::int64_t CutOff, float Step) {
  return Rounded(Start + static_cast<Extended>(CutOff) * Step);
}

// Sky texel position of the next column.
inline float SkyStepped(float Position, float Step) {
  return Rounded(static_cast<Extended>(Position) + Step);
}

// Parameter of column X along a model span from Left to Left + Width, taken
// from the unclipped ends.
inline float SpanParameter(std::int64_t X, std::int64_t Left, float Width) {
  return Rounded(static_cast<Extended>(X - Left) / Width);
}

// 1/z of a model pixel at parameter S.
inline float SpanInverseDepth(float Left, float Right, float S) {
  return Rounded(Left + (static_cast<Extended>(Right) - Left) * S);
}

// Texel coordinate of a model pixel: (Left + Delta * S) / W, rounded.
inline std::int32_t SpanTexel(float Left, float Delta, float S, float W) {
  return RoundSaturated((Left + static_cast<Extended>(Delta) * S) / W);
}

inline std::size_t ClampedIndex(std::int64_t Index, std::size_t Size) {
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(Index, 0, static_cast<std::int64_t>(Size) - 1));
}

// Texel (U, V) of a model texture; an index outside it reads the nearest end.
inline Pixel ModelTexel(const ModelTexture& Texture, std::int32_t U, std::int32_t V) {
  return Texture[ClampedIndex(std::int64_t{V} * ModelTextureSize + U, Texture.size())];
}

// Sky texel at the rounded position (U, V). A column of 1280 reads the first
// texel of the next row; an index outside the picture reads the nearest end.
inline Pixel SkyTexel(std::int32_t U, std::int32_t V) {
  return SkyTexture[ClampedIndex(std::int64_t{V} * SkyTextureSize + U, SkyTexture.size())];
}

// View-space coordinate: row Row of ViewMatrix applied to (Dx, Dy, Dz), summed
// left to right.
inline float RotateRow(int Row, Extended Dx, Extended Dy, Extended Dz) {
  const auto& M = ViewMatrix[Row];
  return Rounded(M[0] * Dx + M[1] * Dy + M[2] * Dz);
}

}  // namespace brommel::formulas
