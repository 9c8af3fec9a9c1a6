// The certification tests of certified_rounding.h on four float lanes, in
// SSE2 alone (internal to the engine's vector code): whether a float bracket
// settles its value, the grains of floats, the tie rule, and the nearest
// integer of small values. The 128-bit filler certifies through these, and
// the AVX2 and AVX-512 code through these and certified_avx2.h.
#pragma once

#include <emmintrin.h>

#include <limits>

#include "state/simd_targets.h"

namespace brommel::certified {

// Lanes of IfSet where Mask is set, else of IfClear.
BROMMEL_INLINE __m128 SelectLanes(__m128 Mask, __m128 IfSet, __m128 IfClear) {
  return _mm_or_ps(_mm_and_ps(Mask, IfSet), _mm_andnot_ps(Mask, IfClear));
}
BROMMEL_INLINE __m128i SelectLanes(__m128i Mask, __m128i IfSet, __m128i IfClear) {
  return _mm_or_si128(_mm_and_si128(Mask, IfSet), _mm_andnot_si128(Mask, IfClear));
}

// The floats nearest to the two doubles of Low and of High, in that order.
// Joined as integers: WebAssembly's compiler turns the float shuffle of two
// conversions into four scalar conversions.
BROMMEL_INLINE __m128 ToFloats(__m128d Low, __m128d High) {
  return _mm_castsi128_ps(_mm_unpacklo_epi64(_mm_castps_si128(_mm_cvtpd_ps(Low)),
                                             _mm_castps_si128(_mm_cvtpd_ps(High))));
}

// Lanes (all bits set) where both ends of a float bracket are the same float,
// bit for bit and as floats, so that neither zeros of different signs nor a
// NaN pass: every value in between then rounds to Low (see Bracket).
BROMMEL_INLINE __m128 SameFloats(__m128 Low, __m128 High) {
  return _mm_and_ps(_mm_cmpeq_ps(Low, High), _mm_castsi128_ps(_mm_cmpeq_epi32(
                                                 _mm_castps_si128(Low), _mm_castps_si128(High))));
}

// The grain (value of the lowest set bit, see Grain) of each lane's float, as
// a float: infinity for a zero, and 0 (no tie is then ever taken) for a
// magnitude below 2^-103, whose grain a float does not hold.
BROMMEL_INLINE __m128 Grains(__m128 Values) {
  const __m128i Bits = _mm_and_si128(_mm_castps_si128(Values), _mm_set1_epi32(0x7FFFFFFF));
  const __m128i Exponent = _mm_srli_epi32(Bits, 23);
  const __m128i Significand =
      _mm_or_si128(_mm_and_si128(Bits, _mm_set1_epi32(0x7FFFFF)), _mm_set1_epi32(0x800000));
  const __m128i Lowest =
      _mm_and_si128(Significand, _mm_sub_epi32(_mm_setzero_si128(), Significand));
  // 2^(Exponent - 150), a normal float for Exponent >= 24.
  const __m128 Scale =
      _mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(Exponent, _mm_set1_epi32(23)), 23));
  const __m128 Grain = _mm_mul_ps(_mm_cvtepi32_ps(Lowest), Scale);
  const __m128i Small = _mm_cmplt_epi32(Exponent, _mm_set1_epi32(24));
  const __m128 Zero = _mm_castsi128_ps(_mm_cmpeq_epi32(Bits, _mm_setzero_si128()));
  return SelectLanes(Zero, _mm_set1_ps(std::numeric_limits<float>::infinity()),
                     _mm_andnot_ps(_mm_castsi128_ps(Small), Grain));
}

// The tie rule (certified::RoundTie) on four brackets at once: a bracket of
// two adjacent finite nonzero floats of one sign whose reach is within the
// grain G = min(InputGrain, half their spacing) holds the exact value on
// its midpoint, which rounds to the neighbour with the even significand.
// Sets Value there and returns the lanes so settled.
BROMMEL_INLINE __m128 RoundTies(__m128 Low, __m128 High, __m128 InputGrain, __m128 Reach,
                                __m128& Value) {
  const __m128i LowBits = _mm_castps_si128(Low), HighBits = _mm_castps_si128(High);
  const __m128i One = _mm_set1_epi32(1);
  const __m128i Adjacent = _mm_or_si128(_mm_cmpeq_epi32(_mm_add_epi32(LowBits, One), HighBits),
                                        _mm_cmpeq_epi32(_mm_add_epi32(HighBits, One), LowBits));
  const __m128i OneSign = _mm_cmpgt_epi32(_mm_xor_si128(LowBits, HighBits), _mm_set1_epi32(-1));
  const __m128 Magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 Infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
  const __m128 LowAbs = _mm_and_ps(Low, Magnitude), HighAbs = _mm_and_ps(High, Magnitude);
  const __m128 Ordinary = _mm_and_ps(
      _mm_and_ps(_mm_cmpgt_ps(LowAbs, _mm_setzero_ps()), _mm_cmplt_ps(LowAbs, Infinity)),
      _mm_and_ps(_mm_cmpgt_ps(HighAbs, _mm_setzero_ps()), _mm_cmplt_ps(HighAbs, Infinity)));
  // Adjacent floats differ by one spacing exactly; halving it is exact.
  const __m128 HalfSpacing =
      _mm_and_ps(_mm_mul_ps(_mm_sub_ps(HighAbs, LowAbs), _mm_set1_ps(0.5f)), Magnitude);
  const __m128 G = _mm_min_ps(InputGrain, HalfSpacing);
  const __m128 Tie =
      _mm_and_ps(_mm_and_ps(_mm_castsi128_ps(_mm_and_si128(Adjacent, OneSign)), Ordinary),
                 _mm_cmple_ps(Reach, G));
  const __m128 LowEven =
      _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(LowBits, One), _mm_setzero_si128()));
  Value = SelectLanes(Tie, SelectLanes(LowEven, Low, High), Value);
  return Tie;
}

// The nearest integer of each lane (halves to even), for |Value| < 2^22,
// as a float and as an integer: adding 1.5 2^23 leaves no fraction bits,
// so the sum rounds Value to an integer once, halves to even (1.5 2^23 is
// even); taking it off again is exact, and the sum's bits less those of
// 1.5 2^23 count the integer (both lie in [2^23, 2^24), one apart per unit).
// Plain float and integer additions: WebAssembly has them, while its
// translation of SSE2's conversions calls lrint for each lane.
struct RoundedLanes {
  __m128 Value;
  __m128i Integer;
};
BROMMEL_INLINE RoundedLanes RoundSmall(__m128 Value) {
  const __m128 Shift = _mm_set1_ps(0x1.8p23f);
  const __m128 Sum = _mm_add_ps(Value, Shift);
  return {_mm_sub_ps(Sum, Shift), _mm_sub_epi32(_mm_castps_si128(Sum), _mm_castps_si128(Shift))};
}

}  // namespace brommel::certified
