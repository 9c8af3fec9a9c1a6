// The per-span terms of the vector model fillers' certificates, computed
// once per span in scalar code and shared by the 128-bit and AVX2 fillers:
// the threshold that certifies a texel coordinate computed in float
// arithmetic, and the terms of the tie rule for 1/z.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/certified_rounding.h"
#include "engine/engine_kernels.h"

namespace brommel::kernels::model {

// The texel coordinate q = (Al + dA S) / W in float arithmetic: dA S, the
// sum and the reciprocal and product each round once (2^-24), so
// |q - q*| <= 2^-24 (1.01 |dA| / W + 3.01 |q*|) for the exact q*, with
// |q*| <= (|Al| + |dA|) / Wmin < 2^20; the extended value lies within
// 2^-62 |q*| of q*. A lane whose q lies closer than the returned threshold
// to an integer rounds as the extended value does. None when the terms
// leave the ranges this holds for.
inline std::optional<float> TexelThreshold(float Left, float Delta, double InverseMinW) {
  // Zero, or of a magnitude between 2^-90 and 2^100 (by its exponent field):
  // finite, and products and sums stay normal floats (a nonzero value below
  // 2^-90 times S, at least 2^-24 when nonzero, could underflow).
  const auto InRange = [](float Value) {
    const std::uint32_t Bits = std::bit_cast<std::uint32_t>(Value) & 0x7FFFFFFFu;
    return Bits == 0 || (Bits - (37u << 23)) < ((227u - 37u) << 23);
  };
  if (!InRange(Left) || !InRange(Delta)) return std::nullopt;
  const double L = std::fabs(static_cast<double>(Left)), D = std::fabs(static_cast<double>(Delta));
  // 1/Wmin is rounded up by at most 2^-53 relative: the factors below have
  // room for it.
  if (!((L + D) * InverseMinW < 0x1p20)) return std::nullopt;
  const double Bound = 0x1p-24 * (3.1 * L + 4.1 * D) * InverseMinW + 0x1p-30;
  if (!(Bound < 0.25)) return std::nullopt;
  // Rounded down, so that |r| < Threshold implies |r| < 1/2 - Bound.
  return static_cast<float>(0.5 - Bound - 0x1p-25);
}

// The scalars a vector filler starts a span from. 1/z stays between Wl and
// Wr (the exact value does, and both are floats); at S it is
// Wl + (Wr - Wl) S, which the double estimate gives within 2^-51.3
// (|Wl| + |Wr|) of the extended value (three roundings in each), so Bound
// covers it. Usable is false for a span outside the ranges the certificates
// hold for: it goes pixel by pixel.
struct SpanScalars {
  double Bound;
  float ThresholdU, ThresholdV;  // see TexelThreshold
  bool Usable;
};
inline SpanScalars SpanScalarsOf(const ModelSpan& Span) {
  const double minW = std::min(Span.LeftW, Span.RightW);
  const double maxW = std::max(Span.LeftW, Span.RightW);
  SpanScalars terms{};
  terms.Bound = (minW + maxW) * certified::DoubleBound;
  const double inverseMinW = 1 / minW;
  const std::optional<float> u = TexelThreshold(Span.LeftA, Span.DeltaA, inverseMinW);
  const std::optional<float> v = TexelThreshold(Span.LeftB, Span.DeltaB, inverseMinW);
  terms.Usable = minW >= 0x1p-60 && maxW <= 0x1p60 && u && v;
  if (terms.Usable) {
    terms.ThresholdU = *u;
    terms.ThresholdV = *v;
  }
  return terms;
}

// The tie rule for 1/z (see certified::RoundTie): the exact Wl + (Wr - Wl) S
// is a whole multiple of Grain(Wl, Wr) times the grain of S, and lies exactly
// on a midpoint within the bracket when the reach 2 Bound is at most that
// grain and half the float spacing there.
struct TieScalars {
  float InputGrain;  // min(Grain(Wl), Grain(Wr))
  float Reach;       // 2 Bound, rounded up
};
inline TieScalars TieTermsOf(float LeftW, float RightW, double Bound) {
  return {static_cast<float>(std::min(certified::Grain(LeftW), certified::Grain(RightW))),
          static_cast<float>(2 * Bound) * (1 + 0x1p-20f)};
}

}  // namespace brommel::kernels::model
