// The certification tests of certified_rounding.h on 256-bit lanes and
// double brackets (internal to the engine's AVX2 and AVX-512 code); the
// four-lane tests they share with the 128-bit code are in certified_sse2.h.
// Every vector kernel certifies through these.
#pragma once

#include <immintrin.h>

#include <limits>

#include "engine/certified_sse2.h"
#include "state/simd_targets.h"

namespace brommel::certified {

// Lanes (all bits set) where both ends of a float bracket are the same float
// (see the four-lane SameFloats in certified_sse2.h).
BROMMEL_AVX2 BROMMEL_INLINE __m256 SameFloats(__m256 Low, __m256 High) {
  return _mm256_and_ps(
      _mm256_cmp_ps(Low, High, _CMP_EQ_OQ),
      _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(Low), _mm256_castps_si256(High))));
}

// The float bracket [Estimate - Bound, Estimate + Bound] of four double
// estimates: Low and High as certified::Bracket rounds them.
struct Bracket4 {
  __m128 Low, High;
};
BROMMEL_AVX2 BROMMEL_INLINE Bracket4 BracketOf(__m256d Estimate, __m256d Bound) {
  return {_mm256_cvtpd_ps(_mm256_sub_pd(Estimate, Bound)),
          _mm256_cvtpd_ps(_mm256_add_pd(Estimate, Bound))};
}

}  // namespace brommel::certified
