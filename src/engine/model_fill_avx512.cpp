// The AVX-512 drawer of the model's held rows: each exact span sixteen
// columns at a time from its first column, with the same values and the same
// certification as the AVX2 drawer, its texels read in runs after many
// blocks are set up. Everything else of the Avx512 level's model filler is
// the AVX2 code of model_fill_avx2.cpp.
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "engine/engine_kernels.h"
#include "engine/model_fill_avx2.h"
#include "state/engine_state.h"
#include "state/simd_targets.h"

// GCC 12 takes the undefined start values inside the AVX-512 conversion
// intrinsics for uninitialised variables.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace brommel::kernels::model {
namespace {

struct PendingBlock {
  Pixel* Pixels;        // the block's first pixel in the frame
  std::int32_t Offset;  // its first texel in PendingTexels
  __mmask16 Draw;       // its lanes to draw
};

// Blocks pending at most: their indices and texels (8 KB each) stay in the
// first-level cache.
constexpr int PendingBlockLimit = 128;
constexpr int PendingLaneLimit = PendingBlockLimit * 16;

struct PendingTexels {
  // Must hold PendingLaneLimit lanes and one more vector: a block's indices
  // are stored as a whole vector at its offset, and its texels read so.
  alignas(64) std::int32_t Index[PendingLaneLimit + 16];
  alignas(64) Pixel Texel[PendingLaneLimit + 16];
  PendingBlock Blocks[PendingBlockLimit];
  int BlockCount, LaneCount;
  const ModelTexture* Texture;  // the texture of every pending block
};
thread_local PendingTexels Pending;

// The texels at the indices of P's pending lanes, four at a time (the
// lanes past the last are read too: every index in the list lies within the
// texture). Plain loads, since gather instructions cost more than the loads
// they stand for on the processors measured. Built without the wide
// instruction sets, so that the compiler does not make gathers of it.
[[gnu::noinline]] void ReadTexels(PendingTexels& P) {
  static_assert((PendingLaneLimit + 16) % 4 == 0);
  const ModelTexture& Texture = *P.Texture;
  for (int n = 0; n < P.LaneCount; n += 4) {
    const std::int32_t I0 = P.Index[n], I1 = P.Index[n + 1], I2 = P.Index[n + 2],
                       I3 = P.Index[n + 3];
    P.Texel[n] = Texture[static_cast<std::size_t>(I0)];
    P.Texel[n + 1] = Texture[static_cast<std::size_t>(I1)];
    P.Texel[n + 2] = Texture[static_cast<std::size_t>(I2)];
    P.Texel[n + 3] = Texture[static_cast<std::size_t>(I3)];
  }
}

// Reads the pending texels and stores every pending block's pixels, in
// order.
[[gnu::noinline]] BROMMEL_AVX512 void StorePendingTexels(PendingTexels& P) {
  if (P.BlockCount == 0) return;
  ReadTexels(P);
  for (int b = 0; b < P.BlockCount; ++b) {
    const PendingBlock& B = P.Blocks[b];
    const __m512i Texel = _mm512_maskz_expand_epi32(B.Draw, _mm512_loadu_si512(&P.Texel[B.Offset]));
    _mm512_mask_storeu_epi32(B.Pixels, B.Draw, Texel);
  }
  P.BlockCount = 0;
  P.LaneCount = 0;
}

// Sixteen lanes of AVX-512 for the exact span's body (exact_span_lanes.h).
struct SixteenLanes {
  using Float = __m512;
  using Int = __m512i;
  using Mask = __mmask16;
  BROMMEL_AVX512 static BROMMEL_INLINE Float Set(float V) { return _mm512_set1_ps(V); }
  BROMMEL_AVX512 static BROMMEL_INLINE Int SetInt(std::int32_t V) { return _mm512_set1_epi32(V); }
  BROMMEL_AVX512 static BROMMEL_INLINE Int Numbers() {
    return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  }
  BROMMEL_AVX512 static BROMMEL_INLINE Float ToFloat(Int V) { return _mm512_cvtepi32_ps(V); }
  BROMMEL_AVX512 static BROMMEL_INLINE Int Nearest(Float V) { return _mm512_cvtps_epi32(V); }
  BROMMEL_AVX512 static BROMMEL_INLINE Int Add(Int A, Int B) { return _mm512_add_epi32(A, B); }
  BROMMEL_AVX512 static BROMMEL_INLINE Float Sub(Float A, Float B) { return _mm512_sub_ps(A, B); }
  BROMMEL_AVX512 static BROMMEL_INLINE Float Mul(Float A, Float B) { return _mm512_mul_ps(A, B); }
  BROMMEL_AVX512 static BROMMEL_INLINE Float Div(Float A, Float B) { return _mm512_div_ps(A, B); }
  BROMMEL_AVX512 static BROMMEL_INLINE Float FusedMulAdd(Float A, Float B, Float C) {
    return _mm512_fmadd_ps(A, B, C);
  }
  BROMMEL_AVX512 static BROMMEL_INLINE Float Abs(Float V) { return _mm512_abs_ps(V); }
  BROMMEL_AVX512 static BROMMEL_INLINE Mask Less(Float A, Float B) {
    return _mm512_cmp_ps_mask(A, B, _CMP_LT_OQ);
  }
  BROMMEL_AVX512 static BROMMEL_INLINE Mask Both(Mask A, Mask B) { return A & B; }
  BROMMEL_AVX512 static BROMMEL_INLINE Int Madd16(Int A, Int B) { return _mm512_madd_epi16(A, B); }
  BROMMEL_AVX512 static BROMMEL_INLINE Int Clamp(Int V, std::int32_t High) {
    return _mm512_min_epi32(_mm512_max_epi32(V, _mm512_setzero_si512()), _mm512_set1_epi32(High));
  }
};

}  // namespace
}  // namespace brommel::kernels::model

BROMMEL_BEGIN_AVX512
#include "engine/exact_span_lanes.h"
BROMMEL_END_TARGET

namespace brommel::kernels::model {
namespace {

// One span of an exact triangle as DrawExactSpan draws it (the same values,
// rounded the same way, with the same lanes left to DrawExactSpanPixels),
// sixteen columns at a time from its first column (most spans then take one
// block, and the loop over blocks rarely turns), its texels left pending.
// Depths are read and written in the span's lanes only: a block may reach
// past the end of the buffer on the last row.
[[gnu::always_inline]] BROMMEL_AVX512 inline void DrawExactSpanAvx512(const ExactSpan& Span,
                                                                      const ModelTexture& Texture,
                                                                      PendingTexels& P) {
  constexpr int Wide = 16;
  if (P.Texture != &Texture) {
    StorePendingTexels(P);
    P.Texture = &Texture;
  }
  const ExactSpanLanes<SixteenLanes> Terms(Span);
  const std::int64_t First = std::max<std::int64_t>(Span.LeftX, 0);
  const std::int64_t Last = std::min<std::int64_t>(Span.RightX, ScreenWidth - 1);
  const std::int64_t RowStart = Span.Row * ScreenWidth;
  for (std::int64_t Block = First; Block <= Last; Block += Wide) {
    const auto Valid = _cvtu32_mask16(
        static_cast<std::uint32_t>((1u << std::min<std::int64_t>(Last - Block + 1, Wide)) - 1));
    const __m512 S = Terms.ParameterAt(Block);
    const __m512 W = Terms.InverseDepthAt(S);
    float* Depth = &InvDepthBuffer[RowStart + Block];
    const __m512 Stored = _mm512_maskz_loadu_ps(Valid, Depth);
    const __mmask16 Nearer = _mm512_mask_cmp_ps_mask(Valid, Stored, W, _CMP_LT_OQ);
    if (Nearer == 0) continue;
    __mmask16 Certain;
    const __m512i Index = Terms.TexelIndexAt(S, W, Certain);
    const __mmask16 Draw = Nearer & Certain;
    // The drawn lanes' indices, packed after those pending.
    _mm512_storeu_si512(&P.Index[P.LaneCount], _mm512_maskz_compress_epi32(Draw, Index));
    P.Blocks[P.BlockCount++] = {&FrameBuffer[RowStart + Block], P.LaneCount, Draw};
    P.LaneCount += std::popcount(static_cast<unsigned>(Draw));
    // Depths and marks of every nearer lane, as DrawExactSpan writes them.
    _mm512_mask_storeu_ps(Depth, Nearer, W);
    if (Span.Covered) {
      // Sixteen columns meet at most two words of the marks. The second
      // is touched only where a marked column lies in it: past the row's
      // last word it is the next row's, perhaps the other core's, or past
      // the marks.
      const auto Bits = static_cast<unsigned __int128>(Nearer) << (Block & 63);
      (*Span.Covered)[Block >> 6] |= static_cast<std::uint64_t>(Bits);
      if (const auto Next = static_cast<std::uint64_t>(Bits >> 64); Next != 0) {
        (*Span.Covered)[(Block >> 6) + 1] |= Next;
      }
    }
    if (const auto Rest = static_cast<std::uint32_t>(Nearer & ~Draw); Rest != 0) {
      StorePendingTexels(P);
      alignas(64) float Before[Wide];
      _mm512_store_ps(Before, Stored);
      DrawExactSpanPixels(Span, Block, Rest, Depth, Before, Texture);
    } else if (P.BlockCount == PendingBlockLimit) {
      StorePendingTexels(P);
    }
  }
}

}  // namespace

[[gnu::noinline]] BROMMEL_AVX512 void DrawHeldSpansAvx512(HeldSpans& List) {
  PendingTexels& P = Pending;
  for (int i = 0; i < List.Count; ++i) {
    DrawExactSpanAvx512(List.Span(i), *List.Texture[i], P);
  }
  StorePendingTexels(P);
  List.Count = 0;
}

}  // namespace brommel::kernels::model
