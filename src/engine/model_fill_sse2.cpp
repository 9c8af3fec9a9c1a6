// The 128-bit model filler: the portable filler's row walk, with each span's
// pixels taken four at a time in SSE2 (which x86-64 always has and which
// emscripten translates into WebAssembly's 128-bit vectors). Every value is
// certified as the AVX2 filler certifies it; a pixel whose 1/z or texel
// cannot be certified is drawn by the portable per-pixel rules.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/certified_rounding.h"
#include "engine/certified_sse2.h"
#include "engine/engine_kernels.h"
#include "engine/model_span_terms.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"

namespace brommel::kernels {
namespace {

constexpr int Lanes = 4;

// The texel coordinates of a span, certified per lane against the span's
// threshold (see TexelThreshold).
struct TexelAxis {
  __m128 Left, Delta, Threshold;

  TexelAxis(float Left, float Delta, float Threshold)
      : Left(_mm_set1_ps(Left)), Delta(_mm_set1_ps(Delta)), Threshold(_mm_set1_ps(Threshold)) {}

  // R(q) per lane, with the lanes where it is certified. Every drawn lane
  // has |q| < 2^20 (above), where RoundSmall is exact.
  __m128i Round(__m128 S, __m128 Reciprocal, __m128& Certain) const {
    const __m128 Q = _mm_mul_ps(_mm_add_ps(Left, _mm_mul_ps(Delta, S)), Reciprocal);
    const certified::RoundedLanes Rounded = certified::RoundSmall(Q);
    const __m128 Distance = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(Q, Rounded.Value));
    Certain = _mm_and_ps(Certain, _mm_cmplt_ps(Distance, Threshold));
    return Rounded.Integer;
  }
};

// The tie rule's terms (see TieTermsOf) in every lane.
struct TieTerms {
  __m128 InputGrain, Reach;

  TieTerms(float LeftW, float RightW, double Bound) {
    const model::TieScalars Terms = model::TieTermsOf(LeftW, RightW, Bound);
    InputGrain = _mm_set1_ps(Terms.InputGrain);
    Reach = _mm_set1_ps(Terms.Reach);
  }
};

inline void SettleTies(__m128 S, __m128 Below, __m128 Above, const TieTerms& Terms, __m128& W,
                       __m128& Certain) {
  // A nonzero S is at least 2^-24, so that its grain is a normal float; at
  // S = 0 no tie is taken (the grain 0 refuses every reach).
  const __m128 NonZero = _mm_cmpgt_ps(S, _mm_setzero_ps());
  const __m128 Grain = _mm_and_ps(_mm_mul_ps(Terms.InputGrain, certified::Grains(S)), NonZero);
  // Certain lanes hold one float, never two adjacent ones: the rule leaves
  // them alone.
  Certain = _mm_or_ps(Certain, certified::RoundTies(Below, Above, Grain, Terms.Reach, W));
}

// Lanes 0..Count-1 set.
inline __m128i FirstLanes(std::int32_t Count) {
  return _mm_cmpgt_epi32(_mm_set1_epi32(Count), _mm_setr_epi32(0, 1, 2, 3));
}

// Texel index V * ModelTextureSize + U clamped to the texture, for |U|,
// |V| < 2^20 (no 32-bit overflow). SSE2 has no 32-bit product: the pitch
// 1300 is 1024 + 256 + 16 + 4.
static_assert(ModelTextureSize == 1300);
inline __m128i ClampedIndices(__m128i U, __m128i V) {
  const __m128i Row = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(V, 10), _mm_slli_epi32(V, 8)),
                                    _mm_add_epi32(_mm_slli_epi32(V, 4), _mm_slli_epi32(V, 2)));
  const __m128i Index = _mm_add_epi32(Row, U);
  const __m128i NonNegative = _mm_andnot_si128(_mm_srai_epi32(Index, 31), Index);
  const __m128i Last = _mm_set1_epi32(ModelTextureSize * ModelTextureSize - 1);
  return certified::SelectLanes(_mm_cmpgt_epi32(NonNegative, Last), Last, NonNegative);
}

// Block of four pixels from column X of Row whose lanes Draw are drawn with
// Texels and depths W. Lanes past the span read and write back the row's
// next pixels unchanged (the row is this thread's own); a block that reaches
// past the row is written lane by lane.
inline void StoreBlock(std::int64_t Row, std::int64_t X, __m128i Draw, __m128i Texels, __m128 W) {
  const std::int64_t P = Row * ScreenWidth + X;
  auto* Frame = reinterpret_cast<__m128i*>(&FrameBuffer[P]);
  float* Depth = &InvDepthBuffer[P];
  if (X + Lanes <= ScreenWidth) {
    _mm_storeu_si128(Frame, certified::SelectLanes(Draw, Texels, _mm_loadu_si128(Frame)));
    _mm_storeu_ps(Depth, certified::SelectLanes(_mm_castsi128_ps(Draw), W, _mm_loadu_ps(Depth)));
    return;
  }
  alignas(16) Pixel Pixels[Lanes];
  alignas(16) float Depths[Lanes];
  _mm_store_si128(reinterpret_cast<__m128i*>(Pixels), Texels);
  _mm_store_ps(Depths, W);
  for (auto Rest = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(Draw))); Rest != 0;
       Rest &= Rest - 1) {
    const int Lane = std::countr_zero(Rest);
    FrameBuffer[P + Lane] = Pixels[Lane];
    InvDepthBuffer[P + Lane] = Depths[Lane];
  }
}

// The four depths of a block from column X of Row on. Lanes past the span
// read the row's next pixels (never drawn); lanes past the row are taken
// as 0.
inline __m128 LoadDepths(std::int64_t Row, std::int64_t X) {
  const float* Depths = &InvDepthBuffer[Row * ScreenWidth + X];
  if (X + Lanes <= ScreenWidth) return _mm_loadu_ps(Depths);
  alignas(16) float Inside[Lanes] = {};
  std::copy(Depths, Depths + (ScreenWidth - X), Inside);
  return _mm_load_ps(Inside);
}

}  // namespace

void DrawModelSpanSse2(const ModelSpan& Span, const ModelTexture& Texture) {
  const auto Count = static_cast<std::int32_t>(Span.Last - Span.First + 1);
  const model::SpanScalars Terms = model::SpanScalarsOf(Span);
  if (!Terms.Usable) {
    DrawModelSpanPortable(Span, Texture);
    return;
  }
  const TexelAxis U(Span.LeftA, Span.DeltaA, Terms.ThresholdU);
  const TexelAxis V(Span.LeftB, Span.DeltaB, Terms.ThresholdV);
  const __m128d LeftW = _mm_set1_pd(Span.LeftW);
  const __m128d DeltaW = _mm_set1_pd(static_cast<double>(Span.RightW) - Span.LeftW);
  const double Bound = Terms.Bound;
  const __m128d BoundW = _mm_set1_pd(Bound);
  const __m128 Width = _mm_set1_ps(static_cast<float>(Span.Width));
  const __m128i LaneNumbers = _mm_setr_epi32(0, 1, 2, 3);
  const auto Offset = static_cast<std::int32_t>(Span.First - Span.LeftX);
  for (std::int32_t i = 0; i < Count; i += Lanes) {
    // S = (X - Xl) / Width: one division of exact floats.
    const __m128i Column = _mm_add_epi32(_mm_set1_epi32(Offset + i), LaneNumbers);
    const __m128 S = _mm_div_ps(_mm_cvtepi32_ps(Column), Width);
    // W, certified per lane by the float bracket of its double estimate.
    const __m128d WLow = _mm_add_pd(LeftW, _mm_mul_pd(DeltaW, _mm_cvtps_pd(S)));
    const __m128d WHigh = _mm_add_pd(LeftW, _mm_mul_pd(DeltaW, _mm_cvtps_pd(_mm_movehl_ps(S, S))));
    const __m128 Below = certified::ToFloats(_mm_sub_pd(WLow, BoundW), _mm_sub_pd(WHigh, BoundW));
    const __m128 Above = certified::ToFloats(_mm_add_pd(WLow, BoundW), _mm_add_pd(WHigh, BoundW));
    __m128 Certain = certified::SameFloats(Below, Above);
    __m128 W = Below;
    if (_mm_movemask_ps(Certain) != 0xF) {
      SettleTies(S, Below, Above, TieTerms(Span.LeftW, Span.RightW, Bound), W, Certain);
    }
    // The texel, certified per lane.
    const __m128 Reciprocal = _mm_div_ps(_mm_set1_ps(1.0f), W);
    const __m128i Ur = U.Round(S, Reciprocal, Certain);
    const __m128i Vr = V.Round(S, Reciprocal, Certain);
    const __m128i Valid = FirstLanes(Count - i);
    const __m128i Fast = _mm_and_si128(Valid, _mm_castps_si128(Certain));
    // Drawn where certified and strictly nearer than the stored 1/z.
    const std::int64_t X = Span.First + i;
    const __m128i Draw =
        _mm_and_si128(Fast, _mm_castps_si128(_mm_cmplt_ps(LoadDepths(Span.Row, X), W)));
    const auto DrawnLanes = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(Draw)));
    if (DrawnLanes != 0) {
      // Lanes not drawn read the first texel, which stays in the cache.
      alignas(16) std::int32_t Index[Lanes];
      _mm_store_si128(reinterpret_cast<__m128i*>(Index),
                      ClampedIndices(_mm_and_si128(Ur, Draw), _mm_and_si128(Vr, Draw)));
      const __m128i Texels =
          _mm_setr_epi32(static_cast<int>(Texture[Index[0]]), static_cast<int>(Texture[Index[1]]),
                         static_cast<int>(Texture[Index[2]]), static_cast<int>(Texture[Index[3]]));
      StoreBlock(Span.Row, X, Draw, Texels, W);
      if (Span.Covered) MarkEight(*Span.Covered, X, DrawnLanes);
    }
    // The lanes left uncertified, one by one.
    const auto Left = static_cast<std::uint32_t>(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(Fast, Valid))));
    for (std::uint32_t Rest = Left; Rest != 0; Rest &= Rest - 1) {
      DrawModelPixel(Span, Span.First + i + std::countr_zero(Rest), Texture);
    }
  }
}

void FillModelSse2(const ModelTriangle& Corners, const ModelTexture& Texture,
                   std::span<CoverageRow> Covered, RowBand Band) {
  FillModelRows(Corners, Texture, Covered, Band, DrawModelSpanSse2);
}

}  // namespace brommel::kernels
