// The frame filters with 256-bit AVX2 vectors: eight pixels per step, four
// rows per smear register, or eight lanes of a warp plan step. Each function
// carries its own target attribute, so the rest of the build stays x86-64.
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <span>

#include "effects/filter_forms.h"
#include "effects/filters_sse2.h"
#include "effects/pixel_ops.h"
#include "state/frame.h"
#include "state/simd_targets.h"
#include "state/warp.h"

namespace brommel::avx2 {

namespace {

BROMMEL_AVX2 inline __m256i LoadEight(int I) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(FrameBuffer.data() + I));
}
BROMMEL_AVX2 inline void StoreEight(int I, __m256i Pixels) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(FrameBuffer.data() + I), Pixels);
}
BROMMEL_AVX2 inline __m128i LoadFour(int I) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(FrameBuffer.data() + I));
}
BROMMEL_AVX2 inline void StoreFour(int I, __m128i Pixels) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(FrameBuffer.data() + I), Pixels);
}

// Per byte: floor((A + B) / 2). The rounding-up average minus the odd half.
BROMMEL_AVX2 inline __m256i FloorAverage(__m256i A, __m256i B) {
  const __m256i odd = _mm256_and_si256(_mm256_xor_si256(A, B), _mm256_set1_epi8(1));
  return _mm256_sub_epi8(_mm256_avg_epu8(A, B), odd);
}

// Per-lane weights on pixels widened to 16-bit lanes (B, G, R, top): the top
// lane keeps its own value through the weights 256 and 0.
struct StepWeights {
  __m256i own;
  __m256i other;
};

BROMMEL_AVX2 inline StepWeights MakeStepWeights(std::uint32_t Own, std::uint32_t Other) {
  const auto own = static_cast<short>(Own), other = static_cast<short>(Other);
  return {_mm256_setr_epi16(own, own, own, 256, own, own, own, 256, own, own, own, 256, own, own,
                            own, 256),
          _mm256_setr_epi16(other, other, other, 0, other, other, other, 0, other, other, other, 0,
                            other, other, other, 0)};
}

// (own*Own + other*Other) >> 8 per 16-bit lane; exact while the weights add
// up to at most 256.
BROMMEL_AVX2 inline __m256i WeighLanes(__m256i Own, __m256i Other, StepWeights W) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(Own, W.own), _mm256_mullo_epi16(Other, W.other)), 8);
}

// Smears: a column register holds pixel x of four rows, (x, y) and (x, y + 1)
// in its low 128 bits, (x, y + 2) and (x, y + 3) in its high ones, one 16-bit
// lane per byte. SmearRowQuads registers are in flight together.
constexpr int SmearRowQuads = 4;
constexpr int SmearRows = 4 * SmearRowQuads;
static_assert(ScreenHeight % SmearRows == 0);

using ColumnBlock = __m256i[4];  // columns X..X+3 of one row quad

// Pixels X..X+3 of rows Y..Y+3 as four column registers.
BROMMEL_AVX2 inline void LoadColumns(int Y, int X, ColumnBlock& Columns) {
  const __m256i zero = _mm256_setzero_si256();
  const int i = Y * ScreenWidth + X;
  const __m256i even = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadFour(i)),
                                               LoadFour(i + 2 * ScreenWidth), 1);
  const __m256i odd = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadFour(i + ScreenWidth)),
                                              LoadFour(i + 3 * ScreenWidth), 1);
  const __m256i even01 = _mm256_unpacklo_epi8(even, zero),
                even23 = _mm256_unpackhi_epi8(even, zero);
  const __m256i odd01 = _mm256_unpacklo_epi8(odd, zero), odd23 = _mm256_unpackhi_epi8(odd, zero);
  Columns[0] = _mm256_unpacklo_epi64(even01, odd01);
  Columns[1] = _mm256_unpackhi_epi64(even01, odd01);
  Columns[2] = _mm256_unpacklo_epi64(even23, odd23);
  Columns[3] = _mm256_unpackhi_epi64(even23, odd23);
}

BROMMEL_AVX2 inline void StoreColumns(int Y, int X, const ColumnBlock& Columns) {
  const int i = Y * ScreenWidth + X;
  const __m256i even = _mm256_packus_epi16(_mm256_unpacklo_epi64(Columns[0], Columns[1]),
                                           _mm256_unpacklo_epi64(Columns[2], Columns[3]));
  const __m256i odd = _mm256_packus_epi16(_mm256_unpackhi_epi64(Columns[0], Columns[1]),
                                          _mm256_unpackhi_epi64(Columns[2], Columns[3]));
  StoreFour(i, _mm256_castsi256_si128(even));
  StoreFour(i + ScreenWidth, _mm256_castsi256_si128(odd));
  StoreFour(i + 2 * ScreenWidth, _mm256_extracti128_si256(even, 1));
  StoreFour(i + 3 * ScreenWidth, _mm256_extracti128_si256(odd, 1));
}

template <int First>
BROMMEL_AVX2 inline void SmearBlockRight(ColumnBlock& Columns, __m256i& Left, StepWeights W) {
  for (int c = First; c < 4; ++c) Left = Columns[c] = WeighLanes(Columns[c], Left, W);
}

template <int Last>
BROMMEL_AVX2 inline void SmearBlockLeft(ColumnBlock& Columns, __m256i& Right, StepWeights W) {
  for (int c = Last; c >= 0; --c) Right = Columns[c] = WeighLanes(Columns[c], Right, W);
}

// The first column, a multiple of eight, at or after which some pixel of
// the band's rows has a colour byte set; ScreenWidth when none has.
BROMMEL_AVX2 int FirstColouredColumn(int Y0) {
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  for (int x = 0; x < ScreenWidth; x += 8) {
    __m256i any = _mm256_setzero_si256();
    for (int y = Y0; y < Y0 + SmearRows; ++y) {
      any = _mm256_or_si256(any, LoadEight(y * ScreenWidth + x));
    }
    if (!_mm256_testz_si256(any, colour)) return x;
  }
  return ScreenWidth;
}

// A rightward step from a black pixel onto a black pixel stays black, so the
// black columns at the left of a band keep their values and the walk starts
// at the first block with colour, from a black left neighbour.
BROMMEL_AVX2 void SmearBandRight(int Y0, StepWeights W) {
  __m256i left[SmearRowQuads];
  const int start = FirstColouredColumn(Y0);
  if (start == 0) {
    for (int q = 0; q < SmearRowQuads; ++q) {
      ColumnBlock columns;
      LoadColumns(Y0 + 4 * q, 0, columns);
      left[q] = columns[0];  // column 0 is never rewritten
      SmearBlockRight<1>(columns, left[q], W);
      StoreColumns(Y0 + 4 * q, 0, columns);
    }
  } else {
    for (__m256i& l : left) l = _mm256_setzero_si256();
  }
  for (int x = start == 0 ? 4 : start; x < ScreenWidth; x += 4) {
    for (int q = 0; q < SmearRowQuads; ++q) {
      ColumnBlock columns;
      LoadColumns(Y0 + 4 * q, x, columns);
      SmearBlockRight<0>(columns, left[q], W);
      StoreColumns(Y0 + 4 * q, x, columns);
    }
  }
}

// The leftward pass over one band: column 511 keeps its value and starts
// the chain, x = 510 down to 0 each take their right neighbour's new value.
BROMMEL_AVX2 void SmearBandLeft(int Y0, StepWeights W) {
  __m256i right[SmearRowQuads];
  constexpr int LastBlock = ScreenWidth - 4;
  for (int q = 0; q < SmearRowQuads; ++q) {
    ColumnBlock columns;
    LoadColumns(Y0 + 4 * q, LastBlock, columns);
    right[q] = columns[3];
    SmearBlockLeft<2>(columns, right[q], W);
    StoreColumns(Y0 + 4 * q, LastBlock, columns);
  }
  for (int x = LastBlock - 4; x >= 0; x -= 4) {
    for (int q = 0; q < SmearRowQuads; ++q) {
      ColumnBlock columns;
      LoadColumns(Y0 + 4 * q, x, columns);
      SmearBlockLeft<3>(columns, right[q], W);
      StoreColumns(Y0 + 4 * q, x, columns);
    }
  }
}

BROMMEL_AVX2 inline __m256i BlendEight(__m256i Targets, __m256i Sources, StepWeights W) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low =
      WeighLanes(_mm256_unpacklo_epi8(Targets, zero), _mm256_unpacklo_epi8(Sources, zero), W);
  const __m256i high =
      WeighLanes(_mm256_unpackhi_epi8(Targets, zero), _mm256_unpackhi_epi8(Sources, zero), W);
  return _mm256_packus_epi16(low, high);
}

// The lanes whose bit is set in Lanes (bit k for lane k) as all-ones lanes.
BROMMEL_AVX2 inline __m256i LaneMask(std::uint32_t Lanes) {
  const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(Lanes)), bits),
                            bits);
}

// Eight plan pairs at once: both pixels of every pair gathered before any
// target is written, which the plan allows within a step.
BROMMEL_AVX2 inline void BlendPairs(std::span<const std::int32_t, 8> Targets,
                                    std::span<const std::int32_t, 8> Sources, StepWeights W) {
  const auto* frame = reinterpret_cast<const int*>(FrameBuffer.data());
  const __m256i target_indices =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Targets.data()));
  const __m256i source_indices =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Sources.data()));
  const __m256i blended = BlendEight(_mm256_i32gather_epi32(frame, target_indices, 4),
                                     _mm256_i32gather_epi32(frame, source_indices, 4), W);
  const __m128i low = _mm256_castsi256_si128(blended);
  const __m128i high = _mm256_extracti128_si256(blended, 1);
  FrameBuffer[Targets[0]] = static_cast<Pixel>(_mm_cvtsi128_si32(low));
  FrameBuffer[Targets[1]] = static_cast<Pixel>(_mm_extract_epi32(low, 1));
  FrameBuffer[Targets[2]] = static_cast<Pixel>(_mm_extract_epi32(low, 2));
  FrameBuffer[Targets[3]] = static_cast<Pixel>(_mm_extract_epi32(low, 3));
  FrameBuffer[Targets[4]] = static_cast<Pixel>(_mm_cvtsi128_si32(high));
  FrameBuffer[Targets[5]] = static_cast<Pixel>(_mm_extract_epi32(high, 1));
  FrameBuffer[Targets[6]] = static_cast<Pixel>(_mm_extract_epi32(high, 2));
  FrameBuffer[Targets[7]] = static_cast<Pixel>(_mm_extract_epi32(high, 3));
}

// The weights of one tile column for each column code (per row, its own
// pixel's weight and those of the pixels one and two columns back), made for
// one Amount and kept while the next call has the same.
struct TileColumnWeights {
  __m256i own, near, far;
};
std::array<TileColumnWeights, WarpTileColumnKinds> TileWeights;
std::uint32_t TileWeightsAmount = ~0u;

// Four 16-bit lanes B, G, R and top as the 64-bit row of a column register.
constexpr std::uint64_t RowLanes(std::uint64_t Colour, std::uint64_t Top) {
  return Colour | Colour << 16 | Colour << 32 | Top << 48;
}

// The four rows as one column register.
BROMMEL_AVX2 inline __m256i RowVector(const std::uint64_t (&Rows)[WarpTileRows]) {
  return _mm256_setr_epi64x(static_cast<long long>(Rows[0]), static_cast<long long>(Rows[1]),
                            static_cast<long long>(Rows[2]), static_cast<long long>(Rows[3]));
}

BROMMEL_AVX2 void MakeTileWeights(std::uint32_t Amount) {
  if (TileWeightsAmount == Amount) return;
  TileWeightsAmount = Amount;
  // A kept pixel weighs itself 256 and its neighbours nothing.
  const std::uint64_t own = RowLanes(256 - Amount, 256), kept = RowLanes(256, 256);
  const std::uint64_t other = RowLanes(Amount, 0);
  for (int code = 0; code < WarpTileColumnKinds; ++code) {
    std::uint64_t row_own[WarpTileRows], row_near[WarpTileRows], row_far[WarpTileRows];
    for (int r = 0, rest = code; r < WarpTileRows; ++r, rest /= 3) {
      const int lane = rest % 3;
      row_own[r] = lane == KeptLane ? kept : own;
      row_near[r] = lane == NearLane ? other : 0;
      row_far[r] = lane == FarLane ? other : 0;
    }
    TileWeights[code] = {RowVector(row_own), RowVector(row_near), RowVector(row_far)};
  }
}

// One tile of a warp plan: its eight columns and the two before it loaded as
// smear column registers, then walked column by column, each pixel blended
// towards the new colour one or two columns back (or kept), and stored. The
// choice is made by the weights of TileWeights, (own*Own + near*Near +
// far*Far) >> 8 with one of Near and Far zero (both for a kept pixel, whose
// Own is 256), so the chain from column to column is one multiply, two adds
// and a shift.
// Every colour byte zero in the pixels a tile reads: its eight columns and
// the four before it in walking direction (at column BeforeX), four rows.
// A blend of black with black is black and top bytes are kept, so such a
// tile leaves the frame as it is.
BROMMEL_AVX2 inline bool AllBlack(int Y, int X, int BeforeX) {
  __m256i any = _mm256_setzero_si256();
  __m128i anyBefore = _mm_setzero_si128();
  for (int r = 0; r < WarpTileRows; ++r) {
    any = _mm256_or_si256(any, LoadEight((Y + r) * ScreenWidth + X));
    anyBefore = _mm_or_si128(anyBefore, LoadFour((Y + r) * ScreenWidth + BeforeX));
  }
  any = _mm256_or_si256(any, _mm256_castsi128_si256(anyBefore));
  return _mm256_testz_si256(any, _mm256_set1_epi32(0x00FFFFFF)) != 0;
}

template <bool Rightwards>
BROMMEL_AVX2 inline void RunWarpTile(const WarpTile& Tile) {
  static_assert(WarpTileRows == 4 && WarpTileColumns == 8);
  const int y = Tile.First / ScreenWidth, x = Tile.First % ScreenWidth;
  const int beforeX = Rightwards ? x - 4 : x + WarpTileColumns;
  if (AllBlack(y, x, beforeX)) return;
  ColumnBlock columns[2], before;
  LoadColumns(y, x, columns[0]);
  LoadColumns(y, x + 4, columns[1]);
  LoadColumns(y, Rightwards ? x - 4 : x + WarpTileColumns, before);
  __m256i near = Rightwards ? before[3] : before[0];
  __m256i far = Rightwards ? before[2] : before[1];
  // Unrolled, the columns stay in registers.
#pragma GCC unroll 8
  for (int k = 0; k < WarpTileColumns; ++k) {
    const int c = Rightwards ? k : WarpTileColumns - 1 - k;
    __m256i& own = columns[c / 4][c % 4];
    const TileColumnWeights& w = TileWeights[Tile.Columns[c]];
    // Each sum is at most 255 * 256: it fits the 16-bit lane.
    const __m256i sum = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(own, w.own), _mm256_mullo_epi16(far, w.far)),
        _mm256_mullo_epi16(near, w.near));
    far = near;
    near = own = _mm256_srli_epi16(sum, 8);
  }
  StoreColumns(y, x, columns[0]);
  StoreColumns(y, x + 4, columns[1]);
}

}  // namespace

BROMMEL_AVX2 void FadeFrame(std::uint8_t Level) {
  // b*Level >> 8 is the high half of (b << 8)*Level.
  const __m256i level = _mm256_set1_epi16(Level);
  const __m256i zero = _mm256_setzero_si256();
  for (int i = 0; i < ScreenPixels; i += 8) {
    const __m256i pixels = LoadEight(i);
    const __m256i low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, pixels), level);
    const __m256i high = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, pixels), level);
    StoreEight(i, _mm256_packus_epi16(low, high));
  }
}

BROMMEL_AVX2 void BrightenFrame(std::uint32_t Colour) {
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(Colour));
  for (int i = 0; i < ScreenPixels; i += 8) StoreEight(i, _mm256_adds_epu8(LoadEight(i), colour));
}

BROMMEL_AVX2 void SoftenFrame() {
  // As the SSE2 version: every read is at or beyond the pixels written, so
  // each step still sees the old frame.
  const __m256i colour_mask = _mm256_set1_epi32(0x00FFFFFF);
  for (int i = 0; i < ScreenPixels - ScreenWidth; i += 8) {
    const __m256i own = LoadEight(i);
    const __m256i soft =
        FloorAverage(own, FloorAverage(LoadEight(i + 1), LoadEight(i + ScreenWidth)));
    StoreEight(i, _mm256_blendv_epi8(own, soft, colour_mask));
  }
}

BROMMEL_AVX2 void SmearRight(std::uint8_t Amount) {
  const StepWeights weights = MakeStepWeights(255u - Amount, Amount);
  for (int y = 0; y < ScreenHeight; y += SmearRows) SmearBandRight(y, weights);
}

BROMMEL_AVX2 void SmearBoth(std::uint8_t Amount) {
  const StepWeights weights = MakeStepWeights(256u - Amount, Amount);
  for (int y = 0; y < ScreenHeight; y += SmearRows) {
    // Rows are independent, so a band may finish both passes before the
    // next band starts; its rows are still in cache for the second pass.
    SmearBandRight(y, weights);
    SmearBandLeft(y, weights);
  }
}

BROMMEL_AVX2 void RunWarpPlan(const WarpPlan& Plan, std::uint32_t Amount) {
  static_assert(WarpBlockWidth == 8);
  const StepWeights weights = MakeStepWeights(256u - Amount, Amount);
  const simd::StepWeights one_by_one = simd::MakeStepWeights(256u - Amount, Amount);
  const std::span<const std::int32_t> targets(Plan.PairTargets), sources(Plan.PairSources);
  if (!Plan.Tiles.empty()) MakeTileWeights(Amount);
  const auto* frame = reinterpret_cast<const int*>(FrameBuffer.data());
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  std::int32_t block = 0, gathered = 0, tile = 0, pair = 0;
  for (const WarpStep& step : Plan.Steps) {
    for (; block < step.BlocksEnd; ++block) {
      // Kept lanes blend with themselves, which leaves them as they are.
      const WarpBlock& b = Plan.Blocks[block];
      const __m256i own = LoadEight(b.First);
      const __m256i source = LoadEight(b.First + b.Offset);
      // Black blended with black stays black (top bytes are kept).
      if (_mm256_testz_si256(_mm256_or_si256(own, source), colour)) continue;
      const __m256i other = _mm256_blendv_epi8(source, own, LaneMask(b.KeepLanes));
      StoreEight(b.First, BlendEight(own, other, weights));
    }
    for (; gathered < step.GatheredBlocksEnd; ++gathered) {
      // Kept lanes have their own pixel as source.
      const WarpGatheredBlock& b = Plan.GatheredBlocks[gathered];
      const __m256i source_indices =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.Sources.data()));
      StoreEight(b.First, BlendEight(LoadEight(b.First),
                                     _mm256_i32gather_epi32(frame, source_indices, 4), weights));
    }
    for (; tile < step.TilesEnd; ++tile) {
      const WarpTile& t = Plan.Tiles[tile];
      if (t.Rightwards) {
        RunWarpTile<true>(t);
      } else {
        RunWarpTile<false>(t);
      }
    }
    for (; pair + 8 <= step.PairsEnd; pair += 8) {
      BlendPairs(targets.subspan(pair).first<8>(), sources.subspan(pair).first<8>(), weights);
    }
    simd::WarpPairsOneByOne(Plan, pair, step.PairsEnd, one_by_one);
    pair = step.PairsEnd;
  }
}

BROMMEL_AVX2 void AddPictureRow(std::span<Pixel> Target, std::span<const Pixel> Source) {
  std::size_t x = 0;
  for (; x + 8 <= Target.size(); x += 8) {
    auto* frame = reinterpret_cast<__m256i*>(&Target[x]);
    const __m256i picture = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&Source[x]));
    _mm256_storeu_si256(frame, _mm256_adds_epu8(_mm256_loadu_si256(frame), picture));
  }
  for (; x + 4 <= Target.size(); x += 4) {
    auto* frame = reinterpret_cast<__m128i*>(&Target[x]);
    const __m128i picture = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&Source[x]));
    _mm_storeu_si128(frame, _mm_adds_epu8(_mm_loadu_si128(frame), picture));
  }
  for (; x < Target.size(); ++x) Target[x] = AddSaturated(Target[x], Source[x]);
}

BROMMEL_AVX2 void SubtractThenAddPictures(const FramePixels& Cut, const FramePixels& Added) {
  static_assert(ScreenPixels % 8 == 0);
  for (int i = 0; i < ScreenPixels; i += 8) {
    const __m256i cut = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&Cut[i]));
    const __m256i added = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&Added[i]));
    StoreEight(i, _mm256_adds_epu8(_mm256_subs_epu8(LoadEight(i), cut), added));
  }
}

}  // namespace brommel::avx2
