// Scene 0's pixel loops with 128-bit SSE2 vectors, below the AVX2 level in
// builds that have them: the warp's row kernel two columns at a time, and
// the column pass (the darkened columns and the smeared band) four pixels at
// a time. The same roundings of the same operations as the plain forms in
// scene0.cpp.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "engine/nearest_sse2.h"
#include "scenes/scene0.h"
#include "scenes/scene0_parts.h"
#include "state/frame.h"

namespace brommel::scene0 {

namespace {

std::span<Pixel, ScreenWidth> FrameRow(int Y) {
  return std::span<Pixel, ScreenWidth>(FrameBuffer.data() + Y * ScreenWidth, ScreenWidth);
}

// Four adjacent columns of the band smeared together: per-lane weights and
// which lanes belong to this group (the last group of a band may overlap the
// one before it; its overlapping lanes are left alone).
struct SmearGroup {
  int First;          // leftmost column of the four
  __m128i Weight[2];  // W for the bytes of pixels 0-1 and 2-3, as 16-bit lanes
  __m128i Own[2];     // 255 - W likewise
  __m128i Skip;       // all ones in lanes this group must not change
};

constexpr int MaxSmearGroups = (2 * BandHalfWidth + 1 + 3) / 4;  // 32 for 125 columns

// One smear step for four columns: (W * from + (255 - W) * own) >> 8 per
// colour byte, top byte kept; lanes whose two words add up to 0, and lanes
// outside the group, keep their own pixel.
__m128i SmearFour(__m128i Own, __m128i From, const SmearGroup& Group) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(From, zero), Group.Weight[0]),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(Own, zero), Group.Own[0])),
                     8);
  const __m128i high =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(From, zero), Group.Weight[1]),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(Own, zero), Group.Own[1])),
                     8);
  const __m128i topByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i blended = _mm_or_si128(_mm_andnot_si128(topByte, _mm_packus_epi16(low, high)),
                                       _mm_and_si128(Own, topByte));
  const __m128i keep = _mm_or_si128(_mm_cmpeq_epi32(_mm_add_epi32(Own, From), zero), Group.Skip);
  return _mm_or_si128(_mm_and_si128(keep, Own), _mm_andnot_si128(keep, blended));
}

// Columns First..Last of rows 40..343 darkened, four pixels at a time.
void DarkenColumnRange(int First, int Last) {
  const __m128i topByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i colourBits = _mm_set1_epi32(0x001F1F1F);
  for (int y = ColumnTop; y <= ColumnBottom; ++y) {
    const auto row = FrameRow(y);
    int x = First;
    for (; x + 3 <= Last; x += 4) {
      auto* at = reinterpret_cast<__m128i*>(&row[x]);
      const __m128i p = _mm_loadu_si128(at);
      _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(p, topByte),
                                        _mm_and_si128(_mm_srli_epi32(p, 3), colourBits)));
    }
    for (; x <= Last; ++x) row[x] = DarkenPixel(row[x]);
  }
}

// The band columns First..Last (at least four) smeared down, then up, four
// columns at a time; columns are independent, so doing every column's
// downward pass before any upward pass changes nothing.
void SmearColumnRange(int First, int Last, std::int32_t BarX) {
  std::array<SmearGroup, MaxSmearGroups> groups;
  int count = 0;
  for (int start = First; start <= Last; start += 4) {
    SmearGroup& group = groups[count++];
    group.First = std::min(start, Last - 3);
    std::int32_t weight[4], skip[4];
    for (int k = 0; k < 4; ++k) {
      const int x = group.First + k;
      weight[k] = (SmearSpread(x, BarX) + 255) / 2;
      skip[k] = x < start ? -1 : 0;
    }
    for (int half = 0; half < 2; ++half) {
      const auto w0 = static_cast<short>(weight[2 * half]);
      const auto w1 = static_cast<short>(weight[2 * half + 1]);
      group.Weight[half] = _mm_setr_epi16(w0, w0, w0, w0, w1, w1, w1, w1);
      group.Own[half] = _mm_sub_epi16(_mm_set1_epi16(255), group.Weight[half]);
    }
    group.Skip = _mm_setr_epi32(skip[0], skip[1], skip[2], skip[3]);
  }
  const auto step = [&](int Y, int Neighbour) {
    const auto row = FrameRow(Y);
    const auto from = FrameRow(Neighbour);
    for (int g = 0; g < count; ++g) {
      const SmearGroup& group = groups[g];
      auto* at = reinterpret_cast<__m128i*>(&row[group.First]);
      const __m128i own = _mm_loadu_si128(at);
      const __m128i neighbour =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&from[group.First]));
      _mm_storeu_si128(at, SmearFour(own, neighbour, group));
    }
  };
  for (int y = ColumnTop + 1; y <= ColumnBottom; ++y) step(y, y - 1);
  for (int y = ColumnBottom - 1; y >= ColumnTop; --y) step(y, y + 1);
}

}  // namespace

// One row of the warp: Out[i] := picture index of the source of column
// 12 + i. Pairs of columns whose displacement lies near a rounding boundary
// are recomputed with the 80-bit sine.
void WarpRowSourcesSse2(int Y, std::int32_t T, double Margin, const WarpFrameRows& Rows,
                        std::array<std::int32_t, WarpColumns>& Out) {
  const WarpColumnTable& table = WarpColumnSines;
  const int r = Y - WarpTop;
  const __m128d sinRowX = _mm_set1_pd(Rows.Sin[0][r]), cosRowX = _mm_set1_pd(Rows.Cos[0][r]);
  const __m128d sinRowY = _mm_set1_pd(Rows.Sin[1][r]), cosRowY = _mm_set1_pd(Rows.Cos[1][r]);
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128d nearBoundary = _mm_set1_pd(0.5 - Margin);
  const __m128i rowBase = _mm_set1_epi32(Y * ScreenWidth + WarpLeft);
  const __m128i pairOffsets = _mm_setr_epi32(0, 1, 0, 0);
  for (int i = 0; i < WarpColumns; i += 2) {
    // 8 sin(column + row) = 8 sin(column) cos(row) + 8 cos(column) sin(row).
    const __m128d tx = _mm_add_pd(_mm_mul_pd(_mm_load_pd(&table.Sin8[0][i]), cosRowX),
                                  _mm_mul_pd(_mm_load_pd(&table.Cos8[0][i]), sinRowX));
    const __m128d ty = _mm_add_pd(_mm_mul_pd(_mm_load_pd(&table.Sin8[1][i]), cosRowY),
                                  _mm_mul_pd(_mm_load_pd(&table.Cos8[1][i]), sinRowY));
    const __m128i dx = certified::NearestIntegers(tx);  // nearest, ties to even
    const __m128i dy = certified::NearestIntegers(ty);
    const __m128d offX = _mm_andnot_pd(signBit, _mm_sub_pd(tx, _mm_cvtepi32_pd(dx)));
    const __m128d offY = _mm_andnot_pd(signBit, _mm_sub_pd(ty, _mm_cvtepi32_pd(dy)));
    const int near = _mm_movemask_pd(
        _mm_or_pd(_mm_cmpgt_pd(offX, nearBoundary), _mm_cmpgt_pd(offY, nearBoundary)));
    // Source index (Y + dy) * 512 + 12 + i + dx, for both columns of the pair.
    const __m128i index =
        _mm_add_epi32(_mm_add_epi32(rowBase, _mm_add_epi32(pairOffsets, _mm_set1_epi32(i))),
                      _mm_add_epi32(dx, _mm_slli_epi32(dy, 9)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&Out[i]), index);
    if (near == 0) continue;
    for (int k = 0; k < 2; ++k) Out[i + k] = ExactWarpSource(WarpLeft + i + k, Y, T);
  }
}

void StreakAndDarkenColumnsSse2(std::int32_t BarX) {
  // The band is the columns within 62 of BarX that lie on screen; it may be
  // empty (BarX is negative for negative T).
  const int first = std::max(BarX - BandHalfWidth, 0);
  const int last = std::min(BarX + BandHalfWidth, ScreenWidth - 1);
  if (first > last) {
    DarkenColumnRange(0, ScreenWidth - 1);
    return;
  }
  DarkenColumnRange(0, first - 1);
  DarkenColumnRange(last + 1, ScreenWidth - 1);
  if (last - first + 1 >= 4) {
    SmearColumnRange(first, last, BarX);
  } else {
    for (int x = first; x <= last; ++x) SmearColumn(x, SmearSpread(x, BarX));
  }
}

}  // namespace brommel::scene0
