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
// texture). Plain loads: on the processor measured, gather instructions
// cost more than the loads they stand for (the flight scenes about 1.5%
// faster). Built without the wide instruction sets, so that the compiler
// does not make gathers of it.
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

// One span of an exact triangle as DrawExactSpan draws it, sixteen columns
// at a time from its first column (most spans then take one block, and the
// loop over blocks rarely turns), its texels left pending. Depths are read
// and written in the span's lanes only: a block may reach past the end of
// the buffer on the last row. Must match DrawExactSpan: the same values,
// rounded the same way, with the same lanes left to DrawExactSpanPixels.
[[gnu::always_inline]] BROMMEL_AVX512 inline void DrawExactSpanAvx512(const ExactSpan& Span,
                                                                      const ModelTexture& Texture,
                                                                      PendingTexels& P) {
  const std::int64_t Row = Span.Row, LeftX = Span.LeftX, RightX = Span.RightX;
  const float LeftA = Span.LeftA, DeltaA = Span.DeltaA, LeftB = Span.LeftB, DeltaB = Span.DeltaB;
  const float LeftW = Span.LeftW, RightW = Span.RightW;
  CoverageRow* const Covered = Span.Covered;
  constexpr int Wide = 16;
  if (P.Texture != &Texture) {
    StorePendingTexels(P);
    P.Texture = &Texture;
  }
  const std::int64_t First = std::max<std::int64_t>(LeftX, 0);
  const std::int64_t Last = std::min<std::int64_t>(RightX, ScreenWidth - 1);
  const __m512 Width = _mm512_set1_ps(static_cast<float>(RightX - LeftX));
  const __m512 Wl = _mm512_set1_ps(LeftW);
  const __m512 Dw = _mm512_set1_ps(RightW - LeftW);  // exact
  const __m512 Al = _mm512_set1_ps(LeftA), Da = _mm512_set1_ps(DeltaA);
  const __m512 Bl = _mm512_set1_ps(LeftB), Db = _mm512_set1_ps(DeltaB);
  const __m512 Certified = _mm512_set1_ps(Span.Threshold);
  constexpr auto TextureSize = static_cast<std::int32_t>(ModelTextureSize * ModelTextureSize);
  const std::int64_t RowStart = Row * ScreenWidth;
  const __m512i LaneNumbers =
      _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i FromLeft =
      _mm512_sub_epi32(LaneNumbers, _mm512_set1_epi32(static_cast<std::int32_t>(LeftX)));
  for (std::int64_t Block = First; Block <= Last; Block += Wide) {
    const auto Valid = _cvtu32_mask16(
        static_cast<std::uint32_t>((1u << std::min<std::int64_t>(Last - Block + 1, Wide)) - 1));
    const __m512i Column =
        _mm512_add_epi32(_mm512_set1_epi32(static_cast<std::int32_t>(Block)), FromLeft);
    const __m512 S = _mm512_div_ps(_mm512_cvtepi32_ps(Column), Width);
    const __m512 W = _mm512_fmadd_ps(Dw, S, Wl);
    float* Depth = &InvDepthBuffer[RowStart + Block];
    const __m512 Stored = _mm512_maskz_loadu_ps(Valid, Depth);
    const __mmask16 Nearer = _mm512_mask_cmp_ps_mask(Valid, Stored, W, _CMP_LT_OQ);
    if (Nearer == 0) continue;
    const __m512 Reciprocal = _mm512_div_ps(_mm512_set1_ps(1.0f), W);
    const __m512 Qu = _mm512_mul_ps(_mm512_fmadd_ps(Da, S, Al), Reciprocal);
    const __m512 Qv = _mm512_mul_ps(_mm512_fmadd_ps(Db, S, Bl), Reciprocal);
    const __m512i Ur = _mm512_cvtps_epi32(Qu), Vr = _mm512_cvtps_epi32(Qv);
    const __m512 OffU = _mm512_abs_ps(_mm512_sub_ps(Qu, _mm512_cvtepi32_ps(Ur)));
    const __m512 OffV = _mm512_abs_ps(_mm512_sub_ps(Qv, _mm512_cvtepi32_ps(Vr)));
    const __mmask16 Draw = _mm512_mask_cmp_ps_mask(
        _mm512_mask_cmp_ps_mask(Nearer, OffU, Certified, _CMP_LT_OQ), OffV, Certified, _CMP_LT_OQ);
    const __m512i Index =
        _mm512_add_epi32(_mm512_madd_epi16(Vr, _mm512_set1_epi32(ModelTextureSize)), Ur);
    const __m512i Clamped = _mm512_min_epi32(_mm512_max_epi32(Index, _mm512_setzero_si512()),
                                             _mm512_set1_epi32(TextureSize - 1));
    // The drawn lanes' indices, packed after those pending.
    _mm512_storeu_si512(&P.Index[P.LaneCount], _mm512_maskz_compress_epi32(Draw, Clamped));
    P.Blocks[P.BlockCount++] = {&FrameBuffer[RowStart + Block], P.LaneCount, Draw};
    P.LaneCount += std::popcount(static_cast<unsigned>(Draw));
    // Depths and marks of every nearer lane, as DrawExactSpan writes them.
    _mm512_mask_storeu_ps(Depth, Nearer, W);
    if (Covered) {
      // Sixteen columns meet at most two words of the marks. The second
      // is touched only where a marked column lies in it: past the row's
      // last word it is the next row's, perhaps the other core's, or past
      // the marks.
      const auto Bits = static_cast<unsigned __int128>(Nearer) << (Block & 63);
      (*Covered)[Block >> 6] |= static_cast<std::uint64_t>(Bits);
      if (const auto Next = static_cast<std::uint64_t>(Bits >> 64); Next != 0) {
        (*Covered)[(Block >> 6) + 1] |= Next;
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
