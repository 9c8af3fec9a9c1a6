// The sky's texel walk along one span in AVX2 (internal to the engine),
// shared by the sky kernel and the AVX2 sky filler: the float sums of the
// walk taken as exact constant steps on the grid of each binade, eight
// columns at a time, with one float sum wherever a walk leaves its binade.
// Writes exactly what the plain column-by-column float walk writes.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "engine/engine_kernels.h"
#include "state/frame.h"
#include "state/pictures.h"
#include "state/simd_targets.h"

namespace brommel::kernels::sky {

// A float walk S, S + D, ... (each sum rounded to a float) within one binade.
// With S = K G, G the spacing of floats in S's binade (|K| in [2^23, 2^24)),
// and D / G = X (exact: G is a power of two) not a half-integer, the exact sum
// (K + X) G lies within G/2 of (K + J) G, J = R(X). When |K + J| is in
// [2^23 + 1, 2^24 - 1] with K's sign, that sum lies inside the binade, where
// the floats are the multiples of G, so the float sum is exactly (K + J) G:
// the walk takes the constant step J G while it stays in the binade. A run
// starts afresh (one float sum) where it leaves.
constexpr std::int32_t GridLow = (1 << 23) + 1;
constexpr std::int32_t GridHigh = (1 << 24) - 1;

// The constants of the walk, read from memory (see Terms): loaded where
// they are used rather than built in registers on every span.
struct alignas(32) WalkConstants {
  float LaneNumbers[8];
  std::int32_t LaneBits[8], LastTexel[8];
  std::int32_t ExponentField[4], SmallestExponent[4], SpacingBias[4], InverseBias[4];
  std::int32_t Low[4], High[4], One[4];
  float SignBit[4], StepLimit[4], Half[4], Eight[8];
};
inline constexpr std::int32_t LastTexel = SkyTextureSize * SkyTextureSize - 1;
inline constexpr WalkConstants Constants = {
    {0, 1, 2, 3, 4, 5, 6, 7},
    {1, 2, 4, 8, 16, 32, 64, 128},
    {LastTexel, LastTexel, LastTexel, LastTexel, LastTexel, LastTexel, LastTexel, LastTexel},
    {0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000},
    {25 << 23, 25 << 23, 25 << 23, 25 << 23},
    {23 << 23, 23 << 23, 23 << 23, 23 << 23},
    {277 << 23, 277 << 23, 277 << 23, 277 << 23},
    {GridLow, GridLow, GridLow, GridLow},
    {GridHigh, GridHigh, GridHigh, GridHigh},
    {1, 1, 1, 1},
    {-0.0f, -0.0f, -0.0f, -0.0f},
    {0x1p21f, 0x1p21f, 0x1p21f, 0x1p21f},
    {0.5f, 0.5f, 0.5f, 0.5f},
    {8, 8, 8, 8, 8, 8, 8, 8}};

// The constants as vectors.
struct WalkTerms {
  const WalkConstants& C;

  BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE static __m128i Load(const std::int32_t (&Lanes)[4]) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(Lanes));
  }
  BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE static __m128 Load(const float (&Lanes)[4]) {
    return _mm_load_ps(Lanes);
  }
  BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE static __m256i Load(const std::int32_t (&Lanes)[8]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(Lanes));
  }
  BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE static __m256 Load(const float (&Lanes)[8]) {
    return _mm256_load_ps(Lanes);
  }
};

// The constants through a pointer the compiler cannot see through, so that
// it reads them from memory.
BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE inline WalkTerms Terms() {
  const WalkConstants* C = &Constants;
  asm("" : "+r"(C));
  return {*C};
}

// Lanes 0 and 1 hold the U and V walks (repeated in lanes 2 and 3).
//
// The walks' grids at the positions S (finite, below 2^20 in magnitude) with
// the steps D: the constant step J G per axis (exact: |J| < 2^21). Returns
// how many sums after S stay on both grids, at most MaxSteps (each further
// sum K + n J, n = 1 .. Steps, lies in [2^23 + 1, 2^24 - 1] with K's sign),
// or -1 when a walk has no grid: S zero, subnormal or too small for G to be
// a normal float, a step of 2^21 grid units or more (or not finite), or a
// step that rounds to the grid as a tie. K = S / G is S's significand with
// its sign, exact.
//
// With K' = |K| and J' = J with K's sign, the sums move away from zero for
// J' > 0 and stay in the binade while K' + n J' <= 2^24 - 1 (K' + J' > 2^23
// already), for n up to (2^24 - 1 - K') div J'; for J' < 0 they stay while
// K' + n J' >= 2^23 + 1, for n up to (K' - 2^23 - 1) div |J'| (none when K' =
// 2^23). For J' = 0 the sums stay at K', counted as K' - 2^23 - 1 sums (fewer
// than the true unlimited number: a run that ends early only starts again).
// Numerators and divisors lie below 2^25, so the double quotient truncates
// to the exact integer quotient: a quotient that is not a whole number lies
// at least 1 / divisor below the next one, far beyond the division's
// rounding (2^-53 of at most 2^25).
BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE inline std::int32_t StartGrids(const WalkTerms& T, __m128 S,
                                                                  __m128 D, std::int32_t MaxSteps,
                                                                  __m128& Step) {
  const __m128i Exponent = _mm_and_si128(_mm_castps_si128(S), WalkTerms::Load(T.C.ExponentField));
  // G = 2^(E - 150) a normal float: E >= 25.
  __m128i Refused = _mm_cmpgt_epi32(WalkTerms::Load(T.C.SmallestExponent), Exponent);
  const __m128 Spacing =
      _mm_castsi128_ps(_mm_sub_epi32(Exponent, WalkTerms::Load(T.C.SpacingBias)));
  // 1 / G: S / G and D / G are exact (the latter unless it underflows, then
  // far below a half).
  const __m128 InverseSpacing =
      _mm_castsi128_ps(_mm_sub_epi32(WalkTerms::Load(T.C.InverseBias), Exponent));
  const __m128i K = _mm_cvtps_epi32(_mm_mul_ps(S, InverseSpacing));
  const __m128 X = _mm_mul_ps(D, InverseSpacing);
  const __m128i J = _mm_cvtps_epi32(X);
  Step = _mm_mul_ps(_mm_cvtepi32_ps(J), Spacing);
  const __m128 Off = _mm_andnot_ps(WalkTerms::Load(T.C.SignBit), _mm_sub_ps(X, _mm_cvtepi32_ps(J)));
  Refused = _mm_or_si128(Refused, _mm_castps_si128(_mm_or_ps(
                                      _mm_cmpnlt_ps(_mm_andnot_ps(WalkTerms::Load(T.C.SignBit), X),
                                                    WalkTerms::Load(T.C.StepLimit)),
                                      _mm_cmpeq_ps(Off, WalkTerms::Load(T.C.Half)))));
  const __m128i Magnitude = _mm_abs_epi32(K);
  const __m128i Outward = _mm_sign_epi32(J, K);
  const __m128i Numerator = _mm_blendv_epi8(_mm_sub_epi32(Magnitude, WalkTerms::Load(T.C.Low)),
                                            _mm_sub_epi32(WalkTerms::Load(T.C.High), Magnitude),
                                            _mm_cmpgt_epi32(Outward, _mm_setzero_si128()));
  const __m128i Divisor = _mm_max_epi32(_mm_abs_epi32(Outward), WalkTerms::Load(T.C.One));
  const __m128i Quotient = _mm_max_epi32(
      _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(Numerator), _mm_cvtepi32_pd(Divisor))),
      _mm_setzero_si128());
  // -1 on a refused axis; the fewer steps of the two.
  const __m128i Steps = _mm_or_si128(Quotient, Refused);
  return std::min(_mm_cvtsi128_si32(_mm_min_epi32(Steps, _mm_shuffle_epi32(Steps, 1))), MaxSteps);
}

// Sky texel index V * 1280 + U clamped to the texture, for |U|, |V| < 2^20
// (1280 V as (V << 10) + (V << 8)).
BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE inline __m256i SkyIndex(const WalkTerms& T, __m256i U,
                                                           __m256i V) {
  static_assert(SkyTextureSize == (1 << 10) + (1 << 8));
  const __m256i Index =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(V, 10), _mm256_slli_epi32(V, 8)), U);
  return _mm256_min_epi32(_mm256_max_epi32(Index, _mm256_setzero_si256()),
                          WalkTerms::Load(T.C.LastTexel));
}

// Bits of the eight columns X..X+7 of a row (0 <= X <= 511): one shift of
// the two words they lie in. From the row's last word the bits above are its
// own again; they stand for columns past the row's end, which no span has.
BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE inline std::uint32_t CoverageBits(const CoverageRow& Row,
                                                                     std::int32_t X) {
  const std::int32_t Word = X >> 6;
  const unsigned __int128 Both =
      (static_cast<unsigned __int128>(Row[std::min(Word + 1, 7)]) << 64) | Row[Word];
  return static_cast<std::uint32_t>(Both >> (X & 63)) & 0xFFu;
}
static_assert(std::tuple_size_v<CoverageRow> == 8);

// Where a span's columns are covered: the bits of its row (Row), or, for a
// span of at most 64 columns (and where nothing is covered), the bits of its
// own columns from its first one on (Window, 0 where nothing is covered).
struct SpanCoverage {
  const CoverageRow* Row;
  std::uint64_t Window;

  // Bits of the eight columns from screen column Column, Offset columns into
  // the span (below 64 wherever Window has bits).
  BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE std::uint32_t Eight(std::int32_t Column,
                                                         std::int32_t Offset) const {
    if (Row) return CoverageBits(*Row, Column);
    return static_cast<std::uint32_t>(Window >> (Offset & 63)) & 0xFFu;
  }
};

// The texels at eight indices, each within the texture. Plain loads, since a
// gather instruction costs more than the eight loads it stands for on the
// processors measured.
BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE inline __m256i ReadEightTexels(__m256i Indices) {
  alignas(32) std::int32_t Index[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(Index), Indices);
  const auto Texel = [](std::int32_t At) {
    return static_cast<int>(SkyTexture[static_cast<std::size_t>(At)]);
  };
  return _mm256_setr_epi32(Texel(Index[0]), Texel(Index[1]), Texel(Index[2]), Texel(Index[3]),
                           Texel(Index[4]), Texel(Index[5]), Texel(Index[6]), Texel(Index[7]));
}

// Texels of up to eight columns from Target[0] (screen column Column) at the
// rounded positions U and V, where Valid has their bits and Closed has none.
BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE inline void DrawEight(const WalkTerms& T, int* Target,
                                                         std::uint32_t Valid, std::uint32_t Closed,
                                                         __m256i U, __m256i V) {
  const std::uint32_t Open = Valid & ~Closed;
  if (Open == 0) return;
  const __m256i LaneBits = WalkTerms::Load(T.C.LaneBits);
  const __m256i Write = _mm256_cmpeq_epi32(
      _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(Open)), LaneBits), LaneBits);
  _mm256_maskstore_epi32(Target, Write, ReadEightTexels(SkyIndex(T, U, V)));
}

// Pixels columns from Target[0] (screen column Column) whose positions are
// S + n Step, n = 0 .. Pixels - 1, on both grids, Offset columns into its
// span; covered columns are not written. Each such position (K + n J) G is a float, and so is
// n Step = (n J) G (|n J| < 2^23: the sums stay between 2^23 and 2^24 in
// grid units), so every product and sum below is exact on the lanes
// written; lanes past the run hold what they may.
BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE inline void DrawGridRun(const WalkTerms& T, int* Target,
                                                           std::int32_t Column, std::int32_t Offset,
                                                           std::int32_t Pixels,
                                                           const SpanCoverage& Coverage, __m128 S,
                                                           __m128 Step) {
  constexpr std::int32_t Lanes = 8;
  const __m256 Du = _mm256_broadcastss_ps(Step);
  const __m256 Dv = _mm256_broadcastss_ps(_mm_movehdup_ps(Step));
  const __m256 LaneNumbers = WalkTerms::Load(T.C.LaneNumbers);
  __m256 Pu = _mm256_add_ps(_mm256_broadcastss_ps(S), _mm256_mul_ps(LaneNumbers, Du));
  __m256 Pv =
      _mm256_add_ps(_mm256_broadcastss_ps(_mm_movehdup_ps(S)), _mm256_mul_ps(LaneNumbers, Dv));
  const __m256 Eight = WalkTerms::Load(T.C.Eight);
  const __m256 StepU = _mm256_mul_ps(Du, Eight), StepV = _mm256_mul_ps(Dv, Eight);
  for (std::int32_t i = 0; i < Pixels; i += Lanes) {
    const std::uint32_t Valid = Pixels - i >= Lanes ? 0xFFu : (1u << (Pixels - i)) - 1;
    DrawEight(T, Target + i, Valid, Coverage.Eight(Column + i, Offset + i), _mm256_cvtps_epi32(Pu),
              _mm256_cvtps_epi32(Pv));
    Pu = _mm256_add_ps(Pu, StepU);
    Pv = _mm256_add_ps(Pv, StepV);
  }
}

// The columns of Valid's bits and not Closed's among the eight from Target[0]
// by float sums,
// the first at S, each next one a float sum with D (lanes 0 and 1: u and v):
// the sums of both axes at once, then gathered into eight u and eight v
// lanes. Returns the position after the eighth column (columns outside Valid
// are summed but not written).
BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE inline __m128 DrawSums(const WalkTerms& T, int* Target,
                                                          std::uint32_t Valid, std::uint32_t Closed,
                                                          __m128 S, __m128 D) {
  const __m128 P1 = _mm_add_ps(S, D), P2 = _mm_add_ps(P1, D), P3 = _mm_add_ps(P2, D);
  const __m128 P4 = _mm_add_ps(P3, D), P5 = _mm_add_ps(P4, D), P6 = _mm_add_ps(P5, D);
  const __m128 P7 = _mm_add_ps(P6, D);
  // [u0 v0 u1 v1 | u4 v4 u5 v5] and [u2 v2 u3 v3 | u6 v6 u7 v7].
  const __m256 Low = _mm256_set_m128(_mm_movelh_ps(P4, P5), _mm_movelh_ps(S, P1));
  const __m256 High = _mm256_set_m128(_mm_movelh_ps(P6, P7), _mm_movelh_ps(P2, P3));
  const __m256i U = _mm256_cvtps_epi32(_mm256_shuffle_ps(Low, High, 0x88));
  const __m256i V = _mm256_cvtps_epi32(_mm256_shuffle_ps(Low, High, 0xDD));
  DrawEight(T, Target, Valid, Closed, U, V);
  return _mm_add_ps(P7, D);
}

// Spans of up to this many columns, and the last columns of a span, go by
// float sums: setting up the grids costs more than the sums save there.
constexpr std::int32_t SumsLimit = 32;

// Count columns of row Row from column First, the first at the position S
// (lanes U, V, U, V), each next one stepped by D with float sums; columns
// covered are stepped over but not written. The walk
// must stay below 2^20 in magnitude (see SkyWalkStartLimit), finite.
BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE inline void WalkSpan(std::int64_t Row, std::int32_t First,
                                                        std::int32_t Count, __m128 S, __m128 D,
                                                        const SpanCoverage& Coverage) {
  int* Target = reinterpret_cast<int*>(&FrameBuffer[Row * ScreenWidth + First]);
  const WalkTerms T = Terms();
  std::int32_t i = 0;
  while (Count - i > SumsLimit) {
    __m128 Step;
    const std::int32_t Steps = StartGrids(T, S, D, Count - i - 1, Step);
    if (Steps >= 0) {
      DrawGridRun(T, Target + i, First + i, i, Steps + 1, Coverage, S, Step);
      i += Steps + 1;
      if (i == Count) return;
      // The last position drawn (exact, as in the run), then one float sum.
      S = _mm_add_ps(_mm_add_ps(S, _mm_mul_ps(_mm_set1_ps(static_cast<float>(Steps)), Step)), D);
    } else {
      // Eight columns by float sums where a walk has no grid.
      S = DrawSums(T, Target + i, 0xFFu, Coverage.Eight(First + i, i), S, D);
      i += 8;
    }
  }
  // The last columns by float sums.
  for (; Count - i > 8; i += 8) {
    S = DrawSums(T, Target + i, 0xFFu, Coverage.Eight(First + i, i), S, D);
  }
  DrawSums(T, Target + i, 0xFFu >> (8 - (Count - i)), Coverage.Eight(First + i, i), S, D);
}

}  // namespace brommel::kernels::sky
