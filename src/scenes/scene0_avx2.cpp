// The sine warp's row kernel at the AVX2 level: four columns at a time, the
// same roundings of the same double operations as the SSE2 kernel.
#include <immintrin.h>

#include "scenes/scene0_parts.h"
#include "state/frame.h"
#include "state/simd_targets.h"

namespace brommel::scene0 {

// Rebuilds both displacements of each column in row Y from the column table and the frame's row
// values, rounds them and writes picture indices to Out. Rows must have been computed for the same
// T, because T itself reaches only ExactWarpSource.
BROMMEL_AVX2 void WarpRowSourcesAvx2(int Y, std::int32_t T, double Margin,
                                     const WarpFrameRows& Rows,
                                     std::array<std::int32_t, WarpColumns>& Out) {
  // 488 is 4 * 122, so the loop fills Out exactly and needs no tail.
  static_assert(WarpColumns % 4 == 0);
  const WarpColumnTable& table = WarpColumnSines;
  const int r = Y - WarpTop;
  const __m256d sinRowX = _mm256_set1_pd(Rows.Sin[0][r]);
  const __m256d cosRowX = _mm256_set1_pd(Rows.Cos[0][r]);
  const __m256d sinRowY = _mm256_set1_pd(Rows.Sin[1][r]);
  const __m256d cosRowY = _mm256_set1_pd(Rows.Cos[1][r]);
  const __m256d signBit = _mm256_set1_pd(-0.0);
  // A value lies at most 0.5 from its nearest integer, so a distance above 0.5 - Margin means a
  // rounding boundary is within Margin.
  const __m256d nearBoundary = _mm256_set1_pd(0.5 - Margin);
  const __m128i rowBase =
      _mm_add_epi32(_mm_set1_epi32(Y * ScreenWidth + WarpLeft), _mm_setr_epi32(0, 1, 2, 3));
  for (int i = 0; i < WarpColumns; i += 4) {
    // Unaligned loads, since the table is only guaranteed 16-byte alignment.
    const __m256d tx = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(&table.Sin8[0][i]), cosRowX),
                                     _mm256_mul_pd(_mm256_loadu_pd(&table.Cos8[0][i]), sinRowX));
    const __m256d ty = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(&table.Sin8[1][i]), cosRowY),
                                     _mm256_mul_pd(_mm256_loadu_pd(&table.Cos8[1][i]), sinRowY));
    const __m128i dx = _mm256_cvtpd_epi32(tx);  // nearest, ties to even
    const __m128i dy = _mm256_cvtpd_epi32(ty);
    const __m256d offX = _mm256_andnot_pd(signBit, _mm256_sub_pd(tx, _mm256_cvtepi32_pd(dx)));
    const __m256d offY = _mm256_andnot_pd(signBit, _mm256_sub_pd(ty, _mm256_cvtepi32_pd(dy)));
    const int near =
        _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(offX, nearBoundary, _CMP_GT_OQ),
                                        _mm256_cmp_pd(offY, nearBoundary, _CMP_GT_OQ)));
    // The shift multiplies by the row width 512, negative dy included: Y = 102, i = 0, dx = 2, dy
    // = -3 gives 52236 + 2 - 1536 = 50702, row 99, column 14.
    const __m128i index = _mm_add_epi32(_mm_add_epi32(rowBase, _mm_set1_epi32(i)),
                                        _mm_add_epi32(dx, _mm_slli_epi32(dy, 9)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&Out[i]), index);
    if (near == 0) continue;
    // One flagged column recomputes all four, overwriting the indices just stored.
    for (int k = 0; k < 4; ++k) Out[i + k] = ExactWarpSource(WarpLeft + i + k, Y, T);
  }
}

}  // namespace brommel::scene0
