// The conversions to the nearest integer in builds for x86-64 (CMake puts
// this folder on the include path there): SSE2's conversion instructions,
// halves to even in the default rounding mode; NaN and values outside the
// integer's range give its lowest value. One instruction each, for the
// per-pixel roundings of the portable paths.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace brommel::certified {

inline std::int32_t NearestInteger(double Value) {
  return _mm_cvtsd_si32(_mm_set_sd(Value));
}
inline std::int32_t NearestInteger(float Value) {
  return _mm_cvtss_si32(_mm_set_ss(Value));
}
inline std::int64_t NearestInteger64(double Value) {
  return _mm_cvtsd_si64(_mm_set_sd(Value));
}

}  // namespace brommel::certified
