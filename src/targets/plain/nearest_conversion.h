// The conversions to the nearest integer in builds for every target but
// x86-64 (CMake puts this folder on the include path there): the rounding
// instruction and a range test, the same integers as x86-64's SSE2
// conversions (halves to even; NaN and values outside the integer's range
// give its lowest value).
#pragma once

#include <cstdint>

#include "engine/nearest_by_rounding.h"

namespace brommel::certified {

inline std::int32_t NearestInteger(double Value) {
  return NearestIntegerByRounding(Value);
}
inline std::int32_t NearestInteger(float Value) {
  return NearestIntegerByRounding(Value);
}
inline std::int64_t NearestInteger64(double Value) {
  return NearestIntegerByRounding<std::int64_t>(Value);
}

}  // namespace brommel::certified
