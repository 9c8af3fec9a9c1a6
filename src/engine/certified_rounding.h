// Roundings of a value known only to within an error bound: the fast engine
// computes in double precision, bounds its distance from the extended-precision
// result, and keeps its own answer only when every value within that bound
// rounds the same way. Callers fall back on the extended formula otherwise.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// NearestInteger(double), NearestInteger(float), NearestInteger64(double):
// nearest, halves to even; NaN and values outside the integer's range give
// its lowest value. The target's own conversion: SSE2's on x86-64
// (targets/x86), the rounding instruction and a range test elsewhere
// (targets/plain); CMake picks the folder.
#include "nearest_conversion.h"

namespace brommel::certified {

// ------------------------------------------------------------ named bounds

// Integers below 2^24 in magnitude are exact floats, so one float operation on
// them rounds once, as the extended operation rounded to a float does.
constexpr std::int64_t FloatExactLimit = std::int64_t{1} << 24;
// An integer below 2^29 in magnitude times a float is an exact double (29 + 24
// bits), so its rounding to a float is the one rounding of the extended product.
constexpr std::int64_t DoubleProductLimit = std::int64_t{1} << 29;
// The relative bound of a double evaluation against the extended evaluation of
// the same short formula: each term passes through at most four roundings, of
// 2^-53 in double and 2^-64 in extended precision, so the two differ by less
// than 2^-50.99 times the sum of the terms' magnitudes; 2^-49 leaves room for
// the rounding of the check itself. Every double estimate of the engine that
// is certified by a Bracket uses this factor.
constexpr double DoubleBound = 0x1p-49;
// The absolute slack RoundToInteger asks of its bound for the rounding of its
// own comparison.
constexpr double IntegerSlack = 0x1p-50;

// The floats nearest to the two ends of [Estimate - Bound, Estimate + Bound].
// Rounding is monotonic, so when they agree bit for bit every value in between
// rounds to that float. Bound must also cover the rounding of Estimate -/+
// Bound itself, at most 2^-53 (|Estimate| + Bound).
struct Bracket {
  float Low, High;

  Bracket(double Estimate, double Bound)
      : Low(static_cast<float>(Estimate - Bound)), High(static_cast<float>(Estimate + Bound)) {}
  Bracket(float Low, float High) : Low(Low), High(High) {}
  // True when both ends round to the same float (not a NaN, and not zeros of
  // different signs).
  bool Certain() const {
    return Low == High && std::bit_cast<std::uint32_t>(Low) == std::bit_cast<std::uint32_t>(High);
  }
};

// The float nearest to every value within Bound of Estimate, or false.
inline bool RoundToFloat(double Estimate, double Bound, float& Out) {
  const Bracket B(Estimate, Bound);
  Out = B.Low;
  return B.Certain();
}

// The value of the lowest set bit of a float: the float is a whole multiple of
// it. Infinity for a zero (a multiple of everything), NaN for an infinity or
// a NaN.
inline double Grain(float F) {
  const std::uint32_t Bits = std::bit_cast<std::uint32_t>(F) & 0x7FFFFFFFu;
  if (Bits == 0) return INFINITY;
  const std::uint32_t Exponent = Bits >> 23;
  if (Exponent == 0xFF) return NAN;
  std::uint32_t Significand = Bits & 0x7FFFFFu;
  int Scale = -149;  // subnormal: Significand * 2^-149
  if (Exponent != 0) {
    Significand |= 0x800000u;
    Scale = static_cast<int>(Exponent) - 150;
  }
  // 2^(Scale + trailing zeros) lies within -149..104: a normal double.
  const auto Power = static_cast<std::uint64_t>(Scale + std::countr_zero(Significand) + 1023);
  return std::bit_cast<double>(Power << 52);
}

// Decides a bracket that holds a float midpoint m, for an exact value R with
// R H and m H whole multiples of G = min(InputGrain, half the float spacing at
// m), H a positive integer, and |R - Estimate| < Bound. Reach = 2 Bound H. If
// Reach <= G, then |R - m| H < G forces R = m: R is that tie, and the result
// is the neighbour with the even significand. The caller must know that the
// extended evaluation is exact for such an R (it is for the formulas here:
// their values then have at most 50 significant bits). False when the bracket
// is not two adjacent finite floats of one sign or the grain is too fine.
inline bool RoundTie(const Bracket& B, double InputGrain, double Reach, float& Out) {
  const auto LowBits = std::bit_cast<std::uint32_t>(B.Low);
  const auto HighBits = std::bit_cast<std::uint32_t>(B.High);
  if (!std::isfinite(B.Low) || !std::isfinite(B.High) || B.Low == 0 || B.High == 0) return false;
  if (LowBits + 1 != HighBits && HighBits + 1 != LowBits) return false;
  if ((LowBits ^ HighBits) & 0x80000000u) return false;
  const double HalfSpacing = std::fabs(static_cast<double>(B.High) - B.Low) / 2;
  const double G = InputGrain < HalfSpacing ? InputGrain : HalfSpacing;
  if (!(Reach <= G)) return false;
  Out = (LowBits & 1) == 0 ? B.Low : B.High;
  return true;
}

// Largest estimate RoundToInteger accepts: far inside the 32-bit range, so
// that no saturation rule applies.
constexpr double IntegerLimit = 0x1p30;

// R(t) for every t within Bound of Estimate, |Estimate| < 2^30. False when a
// half-integer lies within reach or Estimate is out of range or NaN. Bound
// must include an absolute slack of 2^-50 for the comparison's own rounding.
inline bool RoundToInteger(double Estimate, double Bound, std::int32_t& Out) {
  if (!(std::fabs(Estimate) < IntegerLimit)) return false;
  Out = NearestInteger(Estimate);
  return std::fabs(Estimate - Out) < 0.5 - Bound;
}

}  // namespace brommel::certified
