// The conversions to the nearest integer (certified_rounding.h) and toward
// zero on the two double lanes of a 128-bit register, for the files built with SSE2
// (*_sse2.cpp) alone.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "engine/certified_rounding.h"
#include "state/simd_level.h"

namespace brommel::certified {

// The nearest integers of both lanes in the low two lanes (_mm_cvtpd_epi32).
// Through emscripten's translation the conversion would call lrint per lane;
// there each lane takes the scalar conversion (WebAssembly's rounding
// instruction) instead.
inline __m128i NearestIntegers(__m128d Values) {
  if constexpr (Sse2Translated) {
    return _mm_setr_epi32(NearestInteger(_mm_cvtsd_f64(Values)),
                          NearestInteger(_mm_cvtsd_f64(_mm_unpackhi_pd(Values, Values))), 0, 0);
  }
  return _mm_cvtpd_epi32(Values);
}

// The integers toward zero of both lanes in the low two lanes
// (_mm_cvttpd_epi32), for lanes within the 32-bit range. Through emscripten's
// translation the conversion would call lrint per lane; there each lane
// takes WebAssembly's truncating conversion instead.
inline __m128i TruncatedIntegers(__m128d Values) {
  if constexpr (Sse2Translated) {
    return _mm_setr_epi32(static_cast<std::int32_t>(_mm_cvtsd_f64(Values)),
                          static_cast<std::int32_t>(_mm_cvtsd_f64(_mm_unpackhi_pd(Values, Values))),
                          0, 0);
  }
  return _mm_cvttpd_epi32(Values);
}

}  // namespace brommel::certified
