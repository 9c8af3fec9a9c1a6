// Roundings of a value known only to within an error bound: the fast engine
// computes in double precision, bounds its distance from the extended-precision
// result, and keeps its own answer only when every value within that bound
// rounds the same way. Callers fall back on the extended formula otherwise.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace brommel::certified {

// The float nearest to every value within Bound of Estimate. False when a
// float rounding boundary (or the sign of a zero) lies within reach, or for a
// NaN. Bound must also cover the rounding of Estimate -/+ Bound itself, which
// is at most 2^-53 (|Estimate| + Bound).
inline bool RoundToFloat(double Estimate, double Bound, float& Out) {
  const float Low = static_cast<float>(Estimate - Bound);
  const float High = static_cast<float>(Estimate + Bound);
  Out = Low;
  return Low == High && std::bit_cast<std::uint32_t>(Low) == std::bit_cast<std::uint32_t>(High);
}

// Largest estimate RoundToInteger accepts: far inside the 32-bit range, so
// that no saturation rule applies.
constexpr double IntegerLimit = 0x1p30;

// Nearest integer (halves to even) of the current rounding mode.
inline std::int32_t NearestInteger(double Value) {
  return _mm_cvtsd_si32(_mm_set_sd(Value));
}
inline std::int32_t NearestInteger(float Value) {
  return _mm_cvtss_si32(_mm_set_ss(Value));
}

// R(t) for every t within Bound of Estimate, |Estimate| < 2^30. False when a
// half-integer lies within reach or Estimate is out of range or NaN. Bound
// must include an absolute slack of 2^-50 for the comparison's own rounding.
inline bool RoundToInteger(double Estimate, double Bound, std::int32_t& Out) {
  if (!(std::fabs(Estimate) < IntegerLimit)) return false;
  Out = NearestInteger(Estimate);
  return std::fabs(Estimate - Out) < 0.5 - Bound;
}

}  // namespace brommel::certified
