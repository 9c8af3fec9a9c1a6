// The AVX2 model filler. Edge values are taken four rows at a time and
// pixels eight at a time, every value certified against its bound
// (certified_rounding.h) and what cannot be certified handed to the portable
// per-value code (model_fill.cpp). Triangles whose corners allow it take the
// exact-span rule below, their rows set up four at a time and held, then
// drawn in list order by DrawHeldSpansAvx2 (or by model_fill_avx512.cpp at
// the Avx512 level).
#include "engine/model_fill_avx2.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "engine/certified_avx2.h"
#include "engine/certified_rounding.h"
#include "engine/edge_walk.h"
#include "engine/engine_kernels.h"
#include "engine/model_span_terms.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"
#include "state/simd_targets.h"

namespace brommel::kernels {
namespace model {

// Each thread holds its own rows.
thread_local HeldSpans Held;

namespace {

constexpr int Lanes = 8;

BROMMEL_AVX2 inline __m256i LaneNumbers() {
  return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
}

// Lanes 0..Count-1 set (Count <= 8).
BROMMEL_AVX2 inline __m256i FirstLanes(std::int32_t Count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(Count), LaneNumbers());
}

// Texel index V * Pitch + U clamped to 0..Size-1, for |U|, |V| < 2^20 and
// Pitch <= 1300 (no 32-bit overflow).
BROMMEL_AVX2 inline __m256i ClampedIndex(__m256i U, __m256i V, std::int32_t Pitch,
                                         std::int32_t Size) {
  const __m256i Index = _mm256_add_epi32(_mm256_mullo_epi32(V, _mm256_set1_epi32(Pitch)), U);
  return _mm256_min_epi32(_mm256_max_epi32(Index, _mm256_setzero_si256()),
                          _mm256_set1_epi32(Size - 1));
}

// The texel coordinates of a span, certified per lane against the span's
// threshold (see TexelThreshold).
struct TexelAxis {
  __m256 Left, Delta, Threshold;

  BROMMEL_AVX2 TexelAxis(float Left, float Delta, float Threshold)
      : Left(_mm256_set1_ps(Left)),
        Delta(_mm256_set1_ps(Delta)),
        Threshold(_mm256_set1_ps(Threshold)) {}

  // R(q) per lane, with the lanes where it is certified.
  BROMMEL_AVX2 __m256i Round(__m256 S, __m256 Reciprocal, __m256& Certain) const {
    const __m256 Q = _mm256_mul_ps(_mm256_add_ps(Left, _mm256_mul_ps(Delta, S)), Reciprocal);
    const __m256i Rounded = _mm256_cvtps_epi32(Q);
    const __m256 Off = _mm256_sub_ps(Q, _mm256_cvtepi32_ps(Rounded));
    const __m256 Distance = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), Off);
    Certain = _mm256_and_ps(Certain, _mm256_cmp_ps(Distance, Threshold, _CMP_LT_OQ));
    return Rounded;
  }
};

// The tie rule's terms (see TieTermsOf) in every lane.
struct TieTerms {
  __m256 InputGrain, Reach;

  BROMMEL_AVX2 TieTerms(float LeftW, float RightW, double Bound) {
    const TieScalars Terms = TieTermsOf(LeftW, RightW, Bound);
    InputGrain = _mm256_set1_ps(Terms.InputGrain);
    Reach = _mm256_set1_ps(Terms.Reach);
  }
};

BROMMEL_AVX2 inline void SettleTies(__m256 S, __m256 Below, __m256 Above, const TieTerms& Terms,
                                    __m256& W, __m256& Certain) {
  // A nonzero S is at least 2^-24, so that its grain is a normal float; at
  // S = 0 no tie is taken (the grain 0 refuses every reach).
  const __m256 NonZero = _mm256_cmp_ps(S, _mm256_setzero_ps(), _CMP_GT_OQ);
  const __m256 GrainS = _mm256_set_m128(certified::Grains(_mm256_extractf128_ps(S, 1)),
                                        certified::Grains(_mm256_castps256_ps128(S)));
  const __m256 Grain = _mm256_and_ps(_mm256_mul_ps(Terms.InputGrain, GrainS), NonZero);
  // Certain lanes hold one float, never two adjacent ones: the rule leaves
  // them alone.
  __m128 Low = _mm256_castps256_ps128(W), High = _mm256_extractf128_ps(W, 1);
  const __m128 TieLow =
      certified::RoundTies(_mm256_castps256_ps128(Below), _mm256_castps256_ps128(Above),
                           _mm256_castps256_ps128(Grain), _mm256_castps256_ps128(Terms.Reach), Low);
  const __m128 TieHigh = certified::RoundTies(
      _mm256_extractf128_ps(Below, 1), _mm256_extractf128_ps(Above, 1),
      _mm256_extractf128_ps(Grain, 1), _mm256_extractf128_ps(Terms.Reach, 1), High);
  W = _mm256_set_m128(High, Low);
  Certain = _mm256_or_ps(Certain, _mm256_set_m128(TieHigh, TieLow));
}

}  // namespace
}  // namespace model

using namespace model;

BROMMEL_AVX2 void DrawModelSpanAvx2(const ModelSpan& Span, const ModelTexture& Texture) {
  const auto Count = static_cast<std::int32_t>(Span.Last - Span.First + 1);
  const model::SpanScalars Terms = model::SpanScalarsOf(Span);
  if (!Terms.Usable) {
    for (std::int64_t X = Span.First; X <= Span.Last; ++X) DrawModelPixel(Span, X, Texture);
    return;
  }
  const TexelAxis U(Span.LeftA, Span.DeltaA, Terms.ThresholdU);
  const TexelAxis V(Span.LeftB, Span.DeltaB, Terms.ThresholdV);
  const __m256d LeftW = _mm256_set1_pd(Span.LeftW);
  const __m256d DeltaW = _mm256_set1_pd(static_cast<double>(Span.RightW) - Span.LeftW);
  const double Bound = Terms.Bound;
  const __m256d BoundW = _mm256_set1_pd(Bound);
  const __m256 Width = _mm256_set1_ps(static_cast<float>(Span.Width));
  const auto* Texels = reinterpret_cast<const int*>(Texture.data());
  constexpr auto TextureSize = static_cast<std::int32_t>(ModelTextureSize * ModelTextureSize);
  const auto Offset = static_cast<std::int32_t>(Span.First - Span.LeftX);
  const std::int64_t Start = Span.Row * ScreenWidth + Span.First;
  for (std::int32_t i = 0; i < Count; i += Lanes) {
    const __m256i Valid = FirstLanes(Count - i);
    // S = (X - Xl) / Width: one division of exact floats.
    const __m256i Column = _mm256_add_epi32(_mm256_set1_epi32(Offset + i), LaneNumbers());
    const __m256 S = _mm256_div_ps(_mm256_cvtepi32_ps(Column), Width);
    // W, certified per lane by the float bracket of its double estimate.
    const __m256d SLow = _mm256_cvtps_pd(_mm256_castps256_ps128(S));
    const __m256d SHigh = _mm256_cvtps_pd(_mm256_extractf128_ps(S, 1));
    const __m256d WLow = _mm256_add_pd(LeftW, _mm256_mul_pd(DeltaW, SLow));
    const __m256d WHigh = _mm256_add_pd(LeftW, _mm256_mul_pd(DeltaW, SHigh));
    const __m256 Below = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(WHigh, BoundW)),
                                         _mm256_cvtpd_ps(_mm256_sub_pd(WLow, BoundW)));
    const __m256 Above = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_add_pd(WHigh, BoundW)),
                                         _mm256_cvtpd_ps(_mm256_add_pd(WLow, BoundW)));
    __m256 Certain = certified::SameFloats(Below, Above);
    __m256 W = Below;
    if (_mm256_movemask_ps(Certain) != 0xFF) {
      SettleTies(S, Below, Above, TieTerms(Span.LeftW, Span.RightW, Bound), W, Certain);
    }
    // The texel, certified per lane.
    const __m256 Reciprocal = _mm256_div_ps(_mm256_set1_ps(1.0f), W);
    const __m256i Ur = U.Round(S, Reciprocal, Certain);
    const __m256i Vr = V.Round(S, Reciprocal, Certain);
    const __m256i Fast = _mm256_and_si256(Valid, _mm256_castps_si256(Certain));
    // Drawn where certified and strictly nearer than the stored 1/z.
    float* Depth = &InvDepthBuffer[Start + i];
    const __m256 Stored = _mm256_maskload_ps(Depth, Valid);
    const __m256i Draw =
        _mm256_and_si256(Fast, _mm256_castps_si256(_mm256_cmp_ps(Stored, W, _CMP_LT_OQ)));
    if (!_mm256_testz_si256(Draw, Draw)) {
      const __m256i Index = ClampedIndex(Ur, Vr, ModelTextureSize, TextureSize);
      const __m256i Texel =
          _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), Texels, Index, Draw, 4);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(&FrameBuffer[Start + i]), Draw, Texel);
      _mm256_maskstore_ps(Depth, Draw, W);
      if (Span.Covered) {
        MarkEight(*Span.Covered, Span.First + i,
                  static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(Draw))));
      }
    }
    // The lanes left uncertified, one by one.
    auto Rest = static_cast<std::uint32_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(Fast, Valid))));
    while (Rest != 0) {
      const int Lane = std::countr_zero(Rest);
      Rest &= Rest - 1;
      DrawModelPixel(Span, Span.First + i + Lane, Texture);
    }
  }
}

namespace model {
namespace {

// ------------------------------------------------------------ exact spans
//
// Most triangles of a scene are small and far from the viewer, so that their
// corners' 1/z lie within a factor of two of each other. Every span of such a
// triangle draws with a shorter exact rule:
//
// 1/z. Edge values are float roundings of values between the corners', and
// span values of values between the span's ends, so every Wl, Wr and W of the
// triangle lies in [m, 2m], m the least corner 1/z (a normal float). Then
// Wr - Wl is exact in float (Sterbenz), and a multiple of g = ulp(m), as Wl
// is. For a span of Width <= 2^15 columns a nonzero S = (x - xl) / Width is
// at least 2^-15, so a multiple of 2^-38, and (Wr - Wl) S is exact in
// extended precision and a multiple of g 2^-38. The exact sum Wl + (Wr - Wl)
// S is below 2^2 m' (m' = 2^floor(log2 m)) and a multiple of m' 2^-61: it has
// at most 63 significant bits, so the extended evaluation is exact and the
// stored W is that exact sum rounded once to a float, which is what one
// fused multiply-add of floats gives. No bound and no tie rule are needed.
//
// Texel coordinates. q = (Al + dA S) / W is computed as one fused
// multiply-add, a reciprocal and a product: three roundings of 2^-24 relative
// (plus 2^-150 absolute where a result is subnormal, below 2^-89 after the
// scaling by 1/W <= 2^60). The extended value goes through two roundings of
// 2^-64. Edge values lie between the corners', so the exact Al + dA S lies
// between Al and Al + dA, which is Ar up to the rounding of dA (2^-24 of at
// most twice the largest corner |A|): |q| <= Qmax = 1.001 max|A, B| / m.
// Both estimates lie within Bound = 3.1 2^-24 Qmax + 2^-30 of the exact
// quotient; a lane whose q lies within 1/2 - Bound of an integer rounds as
// the extended value does (Qmax is taken as the power of two above it, 2^12
// or 2^14). Qmax < 2^14 keeps the texel coordinates within
// 16 bits for the index product and the float subtraction q - R(q) exact.
constexpr std::int64_t ExactSpanWidthLimit = std::int64_t{1} << 15;

struct ExactSpanTerms {
  float Threshold = 0;  // 1/2 - Bound, rounded down
  bool Usable = false;

  BROMMEL_AVX2_FMA explicit ExactSpanTerms(const ModelTriangle& C) {
    // The corners' W, |A| and |B| in lanes 0..2. Tested without early
    // exits: nearly every triangle passes. The comparisons also refuse NaN
    // and infinities.
    const __m128 Magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 W = _mm_setr_ps(C[0].W, C[1].W, C[2].W, C[2].W);
    const __m128 A = _mm_and_ps(_mm_setr_ps(C[0].A, C[1].A, C[2].A, C[2].A), Magnitude);
    const __m128 B = _mm_and_ps(_mm_setr_ps(C[0].B, C[1].B, C[2].B, C[2].B), Magnitude);
    const __m128 Largest = _mm_set1_ps(0x1p100f);
    const __m128 Fine = _mm_and_ps(
        _mm_and_ps(_mm_cmpge_ps(W, _mm_set1_ps(0x1p-60f)), _mm_cmple_ps(W, _mm_set1_ps(0x1p60f))),
        _mm_and_ps(_mm_cmple_ps(A, Largest), _mm_cmple_ps(B, Largest)));
    const bool InRange = _mm_movemask_ps(Fine) == 0xF;
    const __m128 AB = _mm_max_ps(A, B);
    const float MinW = std::min({C[0].W, C[1].W, C[2].W});
    const float MaxW = std::max({C[0].W, C[1].W, C[2].W});
    // max(|A|, |B|) as a float is exact (a NaN has failed InRange already).
    const __m128 Wider = _mm_max_ps(AB, _mm_movehl_ps(AB, AB));
    const double MaxAB = _mm_cvtss_f32(_mm_max_ss(Wider, _mm_shuffle_ps(Wider, Wider, 1)));
    // Qmax below 2^12 (most triangles: texel coordinates up to 1279 and
    // depths within a factor of two) or below 2^14, tested by products
    // without a division (MinW times a power of two is exact in double
    // precision, and 1.001 leaves room for the rounding of the other).
    const bool Small = 1.001 * MaxAB < 0x1p12 * MinW;
    const double Limit = Small ? 0x1p12 : 0x1p14;
    if (!(InRange & (MaxW <= 2 * MinW) & (1.001 * MaxAB < Limit * MinW))) return;
    // Below 0.5 - Bound for Qmax < Limit: the float spacing there is 2^-25.
    constexpr float SmallThreshold =
        static_cast<float>(0.5 - (0x1p-24 * 3.1 * 0x1p12 + 0x1p-30) - 0x1p-25);
    constexpr float LargeThreshold =
        static_cast<float>(0.5 - (0x1p-24 * 3.1 * 0x1p14 + 0x1p-30) - 0x1p-25);
    Threshold = Small ? SmallThreshold : LargeThreshold;
    Usable = true;
  }
};

// The exact span as the portable per-pixel code takes it.
inline ModelSpan MakeModelSpan(const ExactSpan& Span) {
  return {Span.Row,
          Span.LeftX,
          std::max<std::int64_t>(Span.LeftX, 0),
          std::min<std::int64_t>(Span.RightX, ScreenWidth - 1),
          Span.RightX - Span.LeftX,
          Span.LeftA,
          Span.DeltaA,
          Span.LeftB,
          Span.DeltaB,
          Span.LeftW,
          Span.RightW,
          Span.Covered};
}

}  // namespace

// The lanes Lanes of the block at column Block of an exact span, nearer than
// the stored depths but not certified: each pixel by the exact per-pixel
// rules. The caller has already written these lanes' depths (their W, which
// the exact rules give too); each is first put back to Before, the depth the
// pixel had, so that the exact rules meet it as they would have.
[[gnu::noinline]] void DrawExactSpanPixels(const ExactSpan& Span, std::int64_t Block,
                                           std::uint32_t Lanes, float* Depth,
                                           std::span<const float> Before,
                                           const ModelTexture& Texture) {
  const ModelSpan Pixels = MakeModelSpan(Span);
  for (; Lanes != 0; Lanes &= Lanes - 1) {
    const int Lane = std::countr_zero(Lanes);
    Depth[Lane] = Before[static_cast<std::size_t>(Lane)];
    DrawModelPixel(Pixels, Block + Lane, Texture);
  }
}

namespace {

// Eight lanes of AVX2 for the exact span's body (exact_span_lanes.h).
struct EightLanes {
  using Float = __m256;
  using Int = __m256i;
  using Mask = __m256;
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Float Set(float V) { return _mm256_set1_ps(V); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Int SetInt(std::int32_t V) { return _mm256_set1_epi32(V); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Int Numbers() { return LaneNumbers(); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Float ToFloat(Int V) { return _mm256_cvtepi32_ps(V); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Int Nearest(Float V) { return _mm256_cvtps_epi32(V); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Int Add(Int A, Int B) { return _mm256_add_epi32(A, B); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Float Sub(Float A, Float B) { return _mm256_sub_ps(A, B); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Float Mul(Float A, Float B) { return _mm256_mul_ps(A, B); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Float Div(Float A, Float B) { return _mm256_div_ps(A, B); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Float FusedMulAdd(Float A, Float B, Float C) {
    return _mm256_fmadd_ps(A, B, C);
  }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Float Abs(Float V) {
    return _mm256_and_ps(V, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
  }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Mask Less(Float A, Float B) {
    return _mm256_cmp_ps(A, B, _CMP_LT_OQ);
  }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Mask Both(Mask A, Mask B) { return _mm256_and_ps(A, B); }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Int Madd16(Int A, Int B) {
    return _mm256_madd_epi16(A, B);
  }
  BROMMEL_AVX2_FMA static BROMMEL_INLINE Int Clamp(Int V, std::int32_t High) {
    return _mm256_min_epi32(_mm256_max_epi32(V, _mm256_setzero_si256()), _mm256_set1_epi32(High));
  }
};

}  // namespace
}  // namespace model
}  // namespace brommel::kernels

BROMMEL_BEGIN_AVX2_FMA
#include "engine/exact_span_lanes.h"
BROMMEL_END_TARGET

namespace brommel::kernels {
namespace model {
namespace {

// One span of a triangle with usable exact terms, Width <= 2^15.
[[gnu::always_inline]] BROMMEL_AVX2_FMA inline void DrawExactSpan(const ExactSpan& Span,
                                                                  const ModelTexture& Texture) {
  const ExactSpanLanes<EightLanes> Terms(Span);
  const std::int64_t First = std::max<std::int64_t>(Span.LeftX, 0);
  const std::int64_t Last = std::min<std::int64_t>(Span.RightX, ScreenWidth - 1);
  const auto* Texels = reinterpret_cast<const int*>(Texture.data());
  // Whole aligned blocks of eight columns, each read and written whole
  // (the columns outside the span written back as they were). A span of the
  // next triangle on the same row then reads its first block straight from
  // this store: a read that overlaps a pending masked or misaligned store
  // waits until that store has left the processor, and neighbouring
  // triangles meet on every row they share.
  const std::int64_t RowStart = Span.Row * ScreenWidth;
  const __m256i BeforeFirst = _mm256_set1_epi32(static_cast<std::int32_t>(First - 1));
  const __m256i AfterLast = _mm256_set1_epi32(static_cast<std::int32_t>(Last + 1));
  for (std::int64_t Block = First & ~std::int64_t{Lanes - 1}; Block <= Last; Block += Lanes) {
    const __m256i X =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(Block)), LaneNumbers());
    const __m256i Valid =
        _mm256_and_si256(_mm256_cmpgt_epi32(X, BeforeFirst), _mm256_cmpgt_epi32(AfterLast, X));
    const __m256 S = Terms.ParameterAt(Block);
    const __m256 W = Terms.InverseDepthAt(S);
    float* Depth = &InvDepthBuffer[RowStart + Block];
    const __m256 Stored = _mm256_loadu_ps(Depth);
    const __m256i Nearer =
        _mm256_and_si256(Valid, _mm256_castps_si256(_mm256_cmp_ps(Stored, W, _CMP_LT_OQ)));
    if (_mm256_testz_si256(Nearer, Nearer)) continue;
    __m256 Certain;
    const __m256i Index = Terms.TexelIndexAt(S, W, Certain);
    const __m256i Draw = _mm256_and_si256(Nearer, _mm256_castps_si256(Certain));
    const __m256i Texel =
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), Texels, Index, Draw, 4);
    auto* Pixels = reinterpret_cast<__m256i*>(&FrameBuffer[RowStart + Block]);
    _mm256_storeu_si256(Pixels, _mm256_blendv_epi8(_mm256_loadu_si256(Pixels), Texel, Draw));
    // Every nearer lane ends up drawn with this W, by the lanes above or by
    // the exact pixel below: its depth and mark are written now, so that
    // the next span on this block waits only for W, not for the texel.
    _mm256_storeu_ps(Depth, _mm256_blendv_ps(Stored, W, _mm256_castsi256_ps(Nearer)));
    const auto NearerLanes =
        static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(Nearer)));
    if (Span.Covered) MarkEight(*Span.Covered, Block, NearerLanes);
    const auto Drawn = static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(Draw)));
    if (const std::uint32_t Rest = NearerLanes & ~Drawn; Rest != 0) {
      alignas(32) float Before[Lanes];
      _mm256_store_ps(Before, Stored);
      DrawExactSpanPixels(Span, Block, Rest, Depth, Before, Texture);
    }
  }
}

}  // namespace

[[gnu::noinline]] BROMMEL_AVX2_FMA void DrawHeldSpansAvx2(HeldSpans& List) {
  for (int i = 0; i < List.Count; ++i) {
    DrawExactSpan(List.Span(i), *List.Texture[i]);
  }
  List.Count = 0;
}

namespace {

// The routine that draws held rows: the filler's set-up takes it as a
// template argument, so that each kernel set draws with its own.
using HeldDrawer = void (*)(HeldSpans&);

// The rows of a group of four (one per lane) that are set in Lanes, in lane
// order, at the end of the list; the triangle's threshold, marks and texture
// go with each.
struct HeldRows {
  __m128i Row, LeftX, RightX;
  __m128 LeftA, DeltaA, LeftB, DeltaB, LeftW, RightW;
};

// Lane orders that put the lanes of a mask first (must match the bit order
// of _mm_movemask_ps).
constexpr std::int32_t PackedLanes[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0},
    {1, 2, 0, 0}, {0, 1, 2, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
    {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};

BROMMEL_AVX2 inline void PutPacked(std::int32_t* Field, int At, __m128i Value, __m128i Order) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(Field + At),
                   _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(Value), Order)));
}
BROMMEL_AVX2 inline void PutPacked(float* Field, int At, __m128 Value, __m128i Order) {
  _mm_storeu_ps(Field + At, _mm_permutevar_ps(Value, Order));
}

template <HeldDrawer DrawHeld>
BROMMEL_AVX2 inline void HoldRows(const HeldRows& Rows, int Lanes, float Threshold,
                                  CoverageRow* Covered, const ModelTexture& Texture) {
  HeldSpans& List = Held;
  if (List.Count > HeldSpanLimit - 4) DrawHeld(List);
  const int At = List.Count;
  const __m128i Order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PackedLanes[Lanes]));
  PutPacked(List.Row, At, Rows.Row, Order);
  PutPacked(List.LeftX, At, Rows.LeftX, Order);
  PutPacked(List.RightX, At, Rows.RightX, Order);
  PutPacked(List.LeftA, At, Rows.LeftA, Order);
  PutPacked(List.DeltaA, At, Rows.DeltaA, Order);
  PutPacked(List.LeftB, At, Rows.LeftB, Order);
  PutPacked(List.DeltaB, At, Rows.DeltaB, Order);
  PutPacked(List.LeftW, At, Rows.LeftW, Order);
  PutPacked(List.RightW, At, Rows.RightW, Order);
  _mm_storeu_ps(List.Threshold + At, _mm_set1_ps(Threshold));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(List.Covered + At),
                      _mm256_set1_epi64x(reinterpret_cast<std::intptr_t>(Covered)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(List.Texture + At),
                      _mm256_set1_epi64x(reinterpret_cast<std::intptr_t>(&Texture)));
  List.Count = At + std::popcount(static_cast<unsigned>(Lanes));
}

// Row Row between the ends LeftX < RightX with their values (Left and
// Right: A, B, W): by the exact span where the triangle's terms allow it,
// else by the certified span (or the extended formulas for a width that is
// not an exact float). A single float subtraction rounds as the extended one
// does.
BROMMEL_AVX2_FMA inline void DrawModelRow(std::int64_t Row, std::int64_t LeftX, std::int64_t RightX,
                                          const float (&Left)[3], const float (&Right)[3],
                                          const ExactSpanTerms& Exact, CoverageRow* Covered,
                                          const ModelTexture& Texture) {
  const ExactSpan Span = {
      Row,     LeftX,    RightX,          Left[0], Right[0] - Left[0], Left[1], Right[1] - Left[1],
      Left[2], Right[2], Exact.Threshold, Covered};
  if (Exact.Usable && RightX - LeftX <= ExactSpanWidthLimit) {
    DrawExactSpan(Span, Texture);
    return;
  }
  const ModelSpan Pixels = MakeModelSpan(Span);
  if (Pixels.Width >= certified::FloatExactLimit) {
    DrawWideModelSpan(Pixels, Texture);
  } else {
    DrawModelSpanAvx2(Pixels, Texture);
  }
}

// The A, B and W of one model edge over its rows, in double precision as
// EdgeValueAt estimates them: Start + Slope t within Bound of the extended
// value.
struct EdgeTerms {
  __m256d Start[3], Slope[3], Bound[3];
  float From[3], To[3];
  double Reach[3];  // 2 Bound H, for the tie rule
  std::int64_t H;

  BROMMEL_AVX2 EdgeTerms(const ModelVertex& F, const ModelVertex& T)
      : From{F.A, F.B, F.W}, To{T.A, T.B, T.W}, H(T.Y - F.Y) {
    const double InverseH = 1.0 / static_cast<double>(H);
    for (int v = 0; v < 3; ++v) {
      const double Begin = From[v], End = To[v];
      Start[v] = _mm256_set1_pd(Begin);
      Slope[v] = _mm256_set1_pd((End - Begin) * InverseH);
      const double Margin = (std::fabs(Begin) + std::fabs(End)) * certified::DoubleBound;
      Bound[v] = _mm256_set1_pd(Margin);
      Reach[v] = 2 * Margin * static_cast<double>(H);
    }
  }
};

// An edge's A, B and W on four consecutive rows, with the rows where each is
// certified (bit k for row k).
struct EdgeRows {
  alignas(16) float Value[3][4];
  alignas(16) float Above[3][4];
  int Certain[3];
  std::int64_t FirstT;

  BROMMEL_AVX2 void Evaluate(const EdgeTerms& Edge, std::int64_t T) {
    FirstT = T;
    const __m256d Ts =
        _mm256_add_pd(_mm256_set1_pd(static_cast<double>(T)), _mm256_setr_pd(0, 1, 2, 3));
    for (int v = 0; v < 3; ++v) {
      const __m256d Estimate = _mm256_add_pd(Edge.Start[v], _mm256_mul_pd(Edge.Slope[v], Ts));
      const certified::Bracket4 B = certified::BracketOf(Estimate, Edge.Bound[v]);
      Certain[v] = _mm_movemask_ps(certified::SameFloats(B.Low, B.High));
      _mm_store_ps(Value[v], B.Low);
      _mm_store_ps(Above[v], B.High);
    }
  }
  // Value v on row k of the four, certified or settled exactly: near a float
  // midpoint the exact value times H is a whole multiple of the grains of
  // From and To, and is that midpoint when the reach is small against it
  // (see ValueEdge in model_fill.cpp); otherwise the extended formula.
  float At(const EdgeTerms& Edge, int v, int k) const {
    if ((Certain[v] >> k) & 1) return Value[v][k];
    float Result;
    const double InputGrain =
        std::min(certified::Grain(Edge.From[v]), certified::Grain(Edge.To[v]));
    if (certified::RoundTie(certified::Bracket(Value[v][k], Above[v][k]), InputGrain, Edge.Reach[v],
                            Result)) {
      return Result;
    }
    return formulas::EdgeValue(Edge.From[v], Edge.To[v], FirstT + k, Edge.H);
  }
};

// An edge as FillRows walks it: its value terms, its column walk and the
// row of First counted from its upper corner.
struct WalkedEdge {
  const EdgeTerms& Terms;
  IntegerEdge& X;
  std::int64_t T;
};

// Rows First..Last of a triangle between the long edge and one short edge,
// four rows of edge values at a time.
BROMMEL_AVX2_FMA void FillRows(WalkedEdge LongEdge, WalkedEdge ShortEdge, std::int64_t First,
                               std::int64_t Last, const ExactSpanTerms& Exact,
                               const ModelTexture& Texture, std::span<CoverageRow> Covered) {
  constexpr std::int64_t LastColumn = ScreenWidth - 1;
  const EdgeTerms &Long = LongEdge.Terms, &Short = ShortEdge.Terms;
  IntegerEdge &LongX = LongEdge.X, &ShortX = ShortEdge.X;
  const std::int64_t LongT = LongEdge.T, ShortT = ShortEdge.T;
  EdgeRows LongRows, ShortRows;
  for (std::int64_t Row = First; Row <= Last; Row += 4) {
    const std::int64_t Rows = std::min<std::int64_t>(4, Last - Row + 1);
    LongRows.Evaluate(Long, LongT + (Row - First));
    ShortRows.Evaluate(Short, ShortT + (Row - First));
    for (int k = 0; k < Rows; ++k) {
      std::int64_t LeftX = LongX.Value(), RightX = ShortX.Value();
      LongX.Advance();
      ShortX.Advance();
      const EdgeTerms* LeftEdge = &Long;
      const EdgeTerms* RightEdge = &Short;
      const EdgeRows* LeftRows = &LongRows;
      const EdgeRows* RightRows = &ShortRows;
      if (LeftX > RightX) {
        std::swap(LeftX, RightX);
        std::swap(LeftEdge, RightEdge);
        std::swap(LeftRows, RightRows);
      }
      if (LeftX == RightX || LeftX > LastColumn || RightX < 0) continue;
      const float Left[3] = {LeftRows->At(*LeftEdge, 0, k), LeftRows->At(*LeftEdge, 1, k),
                             LeftRows->At(*LeftEdge, 2, k)};
      const float Right[3] = {RightRows->At(*RightEdge, 0, k), RightRows->At(*RightEdge, 1, k),
                              RightRows->At(*RightEdge, 2, k)};
      DrawModelRow(Row + k, LeftX, RightX, Left, Right, Exact,
                   Covered.empty() ? nullptr : &Covered[Row + k], Texture);
    }
  }
}

// ------------------------------------------------------- exact triangles
//
// A triangle with usable exact terms is small in practice (a few rows of a
// few pixels each), so its cost lies in setting up rows rather than in its
// pixels. Its rows are set up four at a time, one row per lane: the two edge
// columns, the six edge values with their certificates, the choice of left
// and right and the span terms. Rows whose values are all certified go
// straight to the exact span; any other row is settled value by value.

// Rows a lane set-up covers.
constexpr int RowLanes = 4;

// The grains of a corner's A, B and W (see certified::Grains).
BROMMEL_AVX2 inline __m128 CornerGrains(const ModelVertex& V) {
  return certified::Grains(_mm_setr_ps(V.A, V.B, V.W, 0));
}

// One edge of an exact triangle as the row lanes take it: its column walk
// From + (Delta t) div H and, for A, B and W (lanes 0, 1, 2), the estimate
// Start + Slope t with its Bound, computed as EdgeTerms computes them, and
// the terms of the tie rule: the lesser grain of the two ends and the reach
// 2 Bound H rounded up to a float.
//
// Where H = 2^h and a value's ends have M = max(|From|, |To|) < 2^(40 - h) G,
// G the lesser grain of the two, the estimate is exact and its Bound zero:
// every term is a whole multiple of G 2^-h, and on rows t <= H + 3 <= 4H
// none exceeds 9M, so none needs more than 44 bits; the extended formula's
// terms (To - From) t <= 8M and the quotient by 2^h are exact as well. A
// value on a float midpoint then rounds to even as the extended value does,
// with no tie rule.
struct LaneEdge {
  alignas(32) double Start[4], Slope[4], Bound[4];
  alignas(16) float Grain[4], Reach[4];
  double FromX, DeltaX, H, FromY;

  BROMMEL_AVX2 LaneEdge(const ModelVertex& F, const ModelVertex& T, __m128 FromGrains,
                        __m128 ToGrains)
      : FromX(static_cast<double>(F.X)),
        DeltaX(static_cast<double>(T.X - F.X)),
        H(static_cast<double>(T.Y - F.Y)),
        FromY(static_cast<double>(F.Y)) {
    const __m256d Begin = _mm256_cvtps_pd(_mm_setr_ps(F.A, F.B, F.W, 0));
    const __m256d End = _mm256_cvtps_pd(_mm_setr_ps(T.A, T.B, T.W, 0));
    const __m256d Sign = _mm256_set1_pd(-0.0);
    __m256d Margin =
        _mm256_mul_pd(_mm256_add_pd(_mm256_andnot_pd(Sign, Begin), _mm256_andnot_pd(Sign, End)),
                      _mm256_set1_pd(certified::DoubleBound));
    const __m128 Grains = _mm_min_ps(FromGrains, ToGrains);
    if (const std::int64_t Rows = T.Y - F.Y; (Rows & (Rows - 1)) == 0) {
      // 2^40 / H is exact (H <= 2^20); a zero end's grain is infinite, a
      // grain below 2^-103 is zero and refuses.
      const __m128 Magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
      const __m128 Largest = _mm_max_ps(_mm_and_ps(_mm_setr_ps(F.A, F.B, F.W, 0), Magnitude),
                                        _mm_and_ps(_mm_setr_ps(T.A, T.B, T.W, 0), Magnitude));
      const __m128 Exact = _mm_cmplt_ps(
          Largest, _mm_mul_ps(Grains, _mm_set1_ps(0x1p40f / static_cast<float>(Rows))));
      Margin = _mm256_andnot_pd(_mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(Exact))),
                                Margin);
    }
    _mm256_store_pd(Start, Begin);
    _mm256_store_pd(Slope, _mm256_mul_pd(_mm256_sub_pd(End, Begin), _mm256_set1_pd(1.0 / H)));
    _mm256_store_pd(Bound, Margin);
    _mm_store_ps(Grain, Grains);
    // The float rounding of 2 Bound H loses at most 2^-24 of it.
    const __m128 Reach2 = _mm256_cvtpd_ps(_mm256_mul_pd(Margin, _mm256_set1_pd(2 * H)));
    _mm_store_ps(Reach, _mm_mul_ps(Reach2, _mm_set1_ps(1 + 0x1p-20f)));
  }
};

// An edge's values on four rows (one per lane): per value the float bracket
// of its estimate, the value where it is certified or settled as a tie, and
// those lanes (bit k for lane k).
struct LaneValues {
  __m128 Low[3], High[3];
  int Certain[3];
};

// The column of lane rows: From + (Delta t) div H, truncated toward zero.
// Delta t is exact in double precision, and so is the truncated quotient:
// for a = |Delta| t and b = H with a + b < 2^53 and n = floor(a / b), a
// quotient that is not whole lies at most n + 1 - 1/b, and its double
// rounding at most (n + 1) 2^-53 above that, which stays below n + 1 since
// b (n + 1) <= a + b; it is at least n, a double below it. The callers keep
// |Delta| < 2^32 and t, H < 2^20.
BROMMEL_AVX2 inline __m128i LaneColumns(const LaneEdge& E, __m256d Rows) {
  const __m256d T = _mm256_sub_pd(Rows, _mm256_set1_pd(E.FromY));
  const __m256d Quotient =
      _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(E.DeltaX), T), _mm256_set1_pd(E.H));
  const __m256d Offset = _mm256_round_pd(Quotient, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_set1_pd(E.FromX), Offset));
}

// Values of edge E on the rows Rows. The tie rule runs only where a lane in
// Needed (the drawn rows that take this edge) is not yet certified: the other
// lanes' values are never used.
[[gnu::always_inline]] BROMMEL_AVX2 inline LaneValues EvaluateValues(const LaneEdge& E,
                                                                     __m256d Rows, int Needed) {
  const __m256d T = _mm256_sub_pd(Rows, _mm256_set1_pd(E.FromY));
  LaneValues Out;
  for (int v = 0; v < 3; ++v) {
    const __m256d Estimate =
        _mm256_add_pd(_mm256_set1_pd(E.Start[v]), _mm256_mul_pd(_mm256_set1_pd(E.Slope[v]), T));
    const __m256d Bound = _mm256_set1_pd(E.Bound[v]);
    const certified::Bracket4 B = certified::BracketOf(Estimate, Bound);
    Out.Low[v] = B.Low;
    Out.High[v] = B.High;
    Out.Certain[v] = _mm_movemask_ps(certified::SameFloats(B.Low, B.High));
  }
  // Ties come in no pattern a branch predictor could follow: one test for
  // all three values, and then the rule on all three (in every lane).
  if ((Out.Certain[0] & Out.Certain[1] & Out.Certain[2] & Needed) != Needed) {
    for (int v = 0; v < 3; ++v) {
      const __m128 Tie = certified::RoundTies(Out.Low[v], Out.High[v], _mm_set1_ps(E.Grain[v]),
                                              _mm_set1_ps(E.Reach[v]), Out.Low[v]);
      Out.Certain[v] |= _mm_movemask_ps(Tie);
    }
  }
  return Out;
}

// An edge value neither its bracket [Low, High] nor the tie rule settled:
// the extended formula.
[[gnu::noinline]] float SettleEdgeValue(float From, float To, std::int64_t T, std::int64_t H) {
  return formulas::EdgeValue(From, To, T, H);
}

// The values of one lane, the unsettled ones by the extended formula; From
// and To are the corners of the lane's edge.
inline void SettleLane(const LaneValues& Values, int Lane, const ModelVertex& From,
                       const ModelVertex& To, std::int64_t Row, float (&Out)[3]) {
  alignas(16) float Low[4];
  const float Begin[3] = {From.A, From.B, From.W}, End[3] = {To.A, To.B, To.W};
  for (int v = 0; v < 3; ++v) {
    _mm_store_ps(Low, Values.Low[v]);
    Out[v] = (Values.Certain[v] >> Lane) & 1
                 ? Low[Lane]
                 : SettleEdgeValue(Begin[v], End[v], Row - From.Y, To.Y - From.Y);
  }
}

// A row of an exact triangle from its settled ends (in either order).
[[gnu::noinline]] BROMMEL_AVX2_FMA void DrawExactTriangleRow(
    std::int64_t Row, std::int64_t LeftX, std::int64_t RightX, const float (&LeftValue)[3],
    const float (&RightValue)[3], const ExactSpanTerms& Exact, const ModelTexture& Texture,
    CoverageRow* Covered) {
  const float(*Left)[3] = &LeftValue;
  const float(*Right)[3] = &RightValue;
  if (LeftX > RightX) {
    std::swap(LeftX, RightX);
    std::swap(Left, Right);
  }
  DrawModelRow(Row, LeftX, RightX, *Left, *Right, Exact, Covered, Texture);
}

// Whether the lane set-up's integer quotients are exact for the triangle
// (see LaneColumns): every t and H below 2^20.
inline bool FitsRowLanes(const ModelTriangle& C) {
  constexpr std::int64_t Limit = std::int64_t{1} << 20;
  return C[2].Y - C[0].Y < Limit;
}

// The values of Upper in the lanes clear in Take and of Lower where set.
BROMMEL_AVX2 inline LaneValues BlendValues(const LaneValues& Upper, const LaneValues& Lower,
                                           __m128i Take) {
  const __m128 Mask = _mm_castsi128_ps(Take);
  const int Lanes = _mm_movemask_ps(Mask);
  LaneValues Out;
  for (int v = 0; v < 3; ++v) {
    Out.Low[v] = _mm_blendv_ps(Upper.Low[v], Lower.Low[v], Mask);
    Out.High[v] = _mm_blendv_ps(Upper.High[v], Lower.High[v], Mask);
    Out.Certain[v] = (Upper.Certain[v] & ~Lanes) | (Lower.Certain[v] & Lanes);
  }
  return Out;
}

// Rows First..Last of an exact triangle, four at a time: between the long
// edge (from corner 0 to corner 2) and, on the rows down to the middle
// corner, the upper short edge, on the rows below it the lower one. A group
// of rows that meets the middle corner evaluates both short edges and takes
// each row's values from its own.
template <HeldDrawer DrawHeld>
BROMMEL_AVX2_FMA void FillExactTriangle(const ModelTriangle& C, std::int64_t First,
                                        std::int64_t Last, const ExactSpanTerms& Exact,
                                        const ModelTexture& Texture,
                                        std::span<CoverageRow> Covered) {
  const __m128 Grains[3] = {CornerGrains(C[0]), CornerGrains(C[1]), CornerGrains(C[2])};
  const LaneEdge Long(C[0], C[2], Grains[0], Grains[2]);
  const std::int64_t Middle = C[1].Y;  // the upper edge's last row
  // Each short edge only where some row takes it.
  const LaneEdge Upper = First <= Middle ? LaneEdge(C[0], C[1], Grains[0], Grains[1]) : Long;
  const LaneEdge Lower = Last > Middle ? LaneEdge(C[1], C[2], Grains[1], Grains[2]) : Long;
  const __m128i LastColumn = _mm_set1_epi32(ScreenWidth - 1);
  const __m128i WidthBeyond = _mm_set1_epi32(static_cast<std::int32_t>(ExactSpanWidthLimit) + 1);
  for (std::int64_t Row = First; Row <= Last; Row += RowLanes) {
    const __m256d Rows =
        _mm256_add_pd(_mm256_set1_pd(static_cast<double>(Row)), _mm256_setr_pd(0, 1, 2, 3));
    const int Count = static_cast<int>(std::min<std::int64_t>(RowLanes, Last - Row + 1));
    const int Rows4 = (1 << Count) - 1;  // the lanes of rows First..Last
    const bool Straddles = Row <= Middle && std::min(Row + RowLanes - 1, Last) > Middle;
    // Where the group straddles the middle corner's row, the lanes past it
    // (Middle - Row is 0..2 then).
    const auto Above = static_cast<std::int32_t>(Straddles ? Middle - Row : 0);
    const int UpperLanes = (2 << Above) - 1;
    const __m128i Take = _mm_cmpgt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(Above));
    const LaneEdge& Short = Row > Middle ? Lower : Upper;
    // The columns first: the values only where some row has pixels.
    const __m128i LongX = LaneColumns(Long, Rows);
    const __m128i ShortX =
        Straddles ? _mm_blendv_epi8(LaneColumns(Upper, Rows), LaneColumns(Lower, Rows), Take)
                  : LaneColumns(Short, Rows);
    // The long edge is on the left unless its column is the larger.
    const __m128 Swap = _mm_castsi128_ps(_mm_cmpgt_epi32(LongX, ShortX));
    const __m128i LeftX = _mm_min_epi32(LongX, ShortX), RightX = _mm_max_epi32(LongX, ShortX);
    const __m128i Width = _mm_sub_epi32(RightX, LeftX);
    // Rows with pixels on the screen: not empty, not wholly beside it.
    const __m128i Empty = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(Width, _mm_setzero_si128()),
                                                    _mm_cmpgt_epi32(LeftX, LastColumn)),
                                       _mm_cmplt_epi32(RightX, _mm_setzero_si128()));
    const int Drawn = ~_mm_movemask_ps(_mm_castsi128_ps(Empty)) & Rows4;
    if (Drawn == 0) continue;
    const LaneValues L = EvaluateValues(Long, Rows, Drawn);
    const LaneValues S = Straddles
                             ? BlendValues(EvaluateValues(Upper, Rows, Drawn & UpperLanes),
                                           EvaluateValues(Lower, Rows, Drawn & ~UpperLanes), Take)
                             : EvaluateValues(Short, Rows, Drawn);
    // Rows that go straight to the exact span: all six values settled and
    // the width within its limit (Width >= 0 here).
    const int Narrow = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(WidthBeyond, Width)));
    const int Straight = L.Certain[0] & L.Certain[1] & L.Certain[2] & S.Certain[0] & S.Certain[1] &
                         S.Certain[2] & Narrow & Drawn;
    __m128 LeftV[3], RightV[3];
    for (int v = 0; v < 3; ++v) {
      LeftV[v] = _mm_blendv_ps(L.Low[v], S.Low[v], Swap);
      RightV[v] = _mm_blendv_ps(S.Low[v], L.Low[v], Swap);
    }
    // A single float subtraction rounds as the extended one does.
    const HeldRows Group = {
        _mm_add_epi32(_mm_set1_epi32(static_cast<std::int32_t>(Row)), _mm_setr_epi32(0, 1, 2, 3)),
        LeftX,
        RightX,
        LeftV[0],
        _mm_sub_ps(RightV[0], LeftV[0]),
        LeftV[1],
        _mm_sub_ps(RightV[1], LeftV[1]),
        LeftV[2],
        RightV[2]};
    CoverageRow* Marks = Covered.empty() ? nullptr : Covered.data();
    if (Straight == Drawn) {
      HoldRows<DrawHeld>(Group, Straight, Exact.Threshold, Marks, Texture);
      continue;
    }
    for (int Rest = Drawn; Rest != 0; Rest &= Rest - 1) {
      const int k = std::countr_zero(static_cast<unsigned>(Rest));
      if ((Straight >> k) & 1) {
        HoldRows<DrawHeld>(Group, 1 << k, Exact.Threshold, Marks, Texture);
        continue;
      }
      // The row's values one by one (its columns are exact), after the rows
      // held before it.
      DrawHeld(Held);
      float LongValue[3], ShortValue[3];
      SettleLane(L, k, C[0], C[2], Row + k, LongValue);
      const bool Below = Row + k > Middle;
      SettleLane(S, k, C[Below ? 1 : 0], C[Below ? 2 : 1], Row + k, ShortValue);
      alignas(16) std::int32_t Lc[RowLanes], Sc[RowLanes];
      _mm_store_si128(reinterpret_cast<__m128i*>(Lc), LongX);
      _mm_store_si128(reinterpret_cast<__m128i*>(Sc), ShortX);
      DrawExactTriangleRow(Row + k, Lc[k], Sc[k], LongValue, ShortValue, Exact, Texture,
                           Marks ? &Marks[Row + k] : nullptr);
    }
  }
}

template <HeldDrawer DrawHeld>
BROMMEL_AVX2_FMA void FillModel(const ModelTriangle& C, const ModelTexture& Texture,
                                std::span<CoverageRow> Covered, RowBand Band) {
  const ExactSpanTerms Exact(C);
  const std::int64_t First = std::max<std::int64_t>(C[0].Y, Band.Top);
  const std::int64_t Last = std::min<std::int64_t>(C[2].Y, Band.Bottom);
  if (Exact.Usable && FitsRowLanes(C)) {
    FillExactTriangle<DrawHeld>(C, First, Last, Exact, Texture, Covered);
    return;
  }
  // These rows are drawn as they are set up, after the rows held before them.
  DrawHeld(Held);
  const EdgeTerms Long(C[0], C[2]);
  IntegerEdge LongX(C[0].X, C[2].X, C[2].Y - C[0].Y, First - C[0].Y);
  std::int64_t Row = First;
  if (Row <= C[1].Y) {
    const std::int64_t End = std::min(C[1].Y, Last);
    const EdgeTerms Short(C[0], C[1]);
    IntegerEdge ShortX(C[0].X, C[1].X, C[1].Y - C[0].Y, Row - C[0].Y);
    FillRows({Long, LongX, Row - C[0].Y}, {Short, ShortX, Row - C[0].Y}, Row, End, Exact, Texture,
             Covered);
    Row = End + 1;
  }
  if (Row <= Last) {
    const EdgeTerms Short(C[1], C[2]);
    IntegerEdge ShortX(C[1].X, C[2].X, C[2].Y - C[1].Y, Row - C[1].Y);
    FillRows({Long, LongX, Row - C[0].Y}, {Short, ShortX, Row - C[1].Y}, Row, Last, Exact, Texture,
             Covered);
  }
}

}  // namespace
}  // namespace model

void FillModelAvx2(const ModelTriangle& C, const ModelTexture& Texture,
                   std::span<CoverageRow> Covered, RowBand Band) {
  model::FillModel<model::DrawHeldSpansAvx2>(C, Texture, Covered, Band);
}
void FinishModelAvx2() {
  model::DrawHeldSpansAvx2(model::Held);
}
void FillModelAvx512(const ModelTriangle& C, const ModelTexture& Texture,
                     std::span<CoverageRow> Covered, RowBand Band) {
  model::FillModel<model::DrawHeldSpansAvx512>(C, Texture, Covered, Band);
}
void FinishModelAvx512() {
  model::DrawHeldSpansAvx512(model::Held);
}

}  // namespace brommel::kernels
