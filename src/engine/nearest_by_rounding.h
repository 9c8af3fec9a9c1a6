// The conversion to the nearest integer from the rounding instruction of any
// processor and a range test: halves to even (the default rounding mode);
// NaN and values outside the integer's range give its lowest value, as the
// SSE2 conversions do. Builds without those conversions (other processors,
// WebAssembly) take this form (targets/plain/nearest_conversion.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace brommel::certified {

// Int is std::int32_t or std::int64_t, Real float or double.
template <typename Int = std::int32_t, typename Real>
Int NearestIntegerByRounding(Real Value) {
  const Real rounded = std::nearbyint(Value);
  // -2^31 (or -2^63) and 2^31 are exact in both types; NaN fails both tests.
  constexpr Real Limit = -static_cast<Real>(std::numeric_limits<Int>::min());
  if (rounded >= -Limit && rounded < Limit) return static_cast<Int>(rounded);
  return std::numeric_limits<Int>::min();
}

}  // namespace brommel::certified
