// The frame filters with 128-bit SSE2 vectors: four pixels per step, two
// rows per smear register, or four lanes of a warp plan step. Built where
// SSE2 is (x86-64, and WebAssembly through emscripten's translation);
// filters.cpp picks these forms below the AVX2 level. Every form gives
// exactly the bits of the plain loops in filters_reference.cpp.
#include "effects/filters_sse2.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <span>

#include "effects/filter_forms.h"
#include "effects/pixel_ops.h"
#include "effects/warp_plan.h"
#include "state/frame.h"
#include "state/warp.h"

namespace brommel::sse2 {

namespace {

using simd::LoadFour;
using simd::MakeStepWeights;
using simd::StepWeights;
using simd::StoreFour;
using simd::WeighLanes;

// Per byte: floor((A + B) / 2). The rounding-up average minus the odd half.
inline __m128i FloorAverage(__m128i A, __m128i B) {
  const __m128i odd = _mm_and_si128(_mm_xor_si128(A, B), _mm_set1_epi8(1));
  return _mm_sub_epi8(_mm_avg_epu8(A, B), odd);
}

// Colour bytes from Colour, top bytes from Top.
inline __m128i KeepTopBytes(__m128i Colour, __m128i Top) {
  const __m128i colour_mask = _mm_set1_epi32(0x00FFFFFF);
  return _mm_or_si128(_mm_and_si128(colour_mask, Colour), _mm_andnot_si128(colour_mask, Top));
}

// The smears run along x within a row but rows are independent: they walk
// the columns of several rows at once, two rows to a register. A column
// register holds pixel (x, y) in its low and (x, y + 1) in its high 64 bits,
// one 16-bit lane per byte. Rows in flight together: enough independent
// chains to hide the multiply latency of each step.
constexpr int SmearRowPairs = 4;
constexpr int SmearRows = 2 * SmearRowPairs;
static_assert(ScreenHeight % SmearRows == 0);

using ColumnBlock = __m128i[4];  // columns X..X+3 of one row pair

// Pixels X..X+3 of rows Y and Y + 1 as four column registers.
inline void LoadColumns(int Y, int X, ColumnBlock& Columns) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i upper = LoadFour(Y * ScreenWidth + X);
  const __m128i lower = LoadFour((Y + 1) * ScreenWidth + X);
  const __m128i upper01 = _mm_unpacklo_epi8(upper, zero), upper23 = _mm_unpackhi_epi8(upper, zero);
  const __m128i lower01 = _mm_unpacklo_epi8(lower, zero), lower23 = _mm_unpackhi_epi8(lower, zero);
  Columns[0] = _mm_unpacklo_epi64(upper01, lower01);
  Columns[1] = _mm_unpackhi_epi64(upper01, lower01);
  Columns[2] = _mm_unpacklo_epi64(upper23, lower23);
  Columns[3] = _mm_unpackhi_epi64(upper23, lower23);
}

inline void StoreColumns(int Y, int X, const ColumnBlock& Columns) {
  const __m128i upper01 = _mm_unpacklo_epi64(Columns[0], Columns[1]);
  const __m128i lower01 = _mm_unpackhi_epi64(Columns[0], Columns[1]);
  const __m128i upper23 = _mm_unpacklo_epi64(Columns[2], Columns[3]);
  const __m128i lower23 = _mm_unpackhi_epi64(Columns[2], Columns[3]);
  StoreFour(Y * ScreenWidth + X, _mm_packus_epi16(upper01, upper23));
  StoreFour((Y + 1) * ScreenWidth + X, _mm_packus_epi16(lower01, lower23));
}

// One rightward step over columns First..3 of a block: each column takes
// its left neighbour's new value, Left carries the chain between blocks.
template <int First>
inline void SmearBlockRight(ColumnBlock& Columns, __m128i& Left, StepWeights W) {
  for (int c = First; c < 4; ++c) Left = Columns[c] = WeighLanes(Columns[c], Left, W);
}

// The leftward counterpart over columns Last..0: Right carries the chain.
template <int Last>
inline void SmearBlockLeft(ColumnBlock& Columns, __m128i& Right, StepWeights W) {
  for (int c = Last; c >= 0; --c) Right = Columns[c] = WeighLanes(Columns[c], Right, W);
}

// The first column, a multiple of four, at or after which some pixel of the
// band's rows has a colour byte set; ScreenWidth when none has.
int FirstColouredColumn(int Y0) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  for (int x = 0; x < ScreenWidth; x += 4) {
    __m128i any = _mm_setzero_si128();
    for (int y = Y0; y < Y0 + SmearRows; ++y)
      any = _mm_or_si128(any, LoadFour(y * ScreenWidth + x));
    const __m128i black = _mm_cmpeq_epi32(_mm_and_si128(any, colour), _mm_setzero_si128());
    if (_mm_movemask_epi8(black) != 0xFFFF) return x;
  }
  return ScreenWidth;
}

// The rightward pass over one band of SmearRows rows, written back. A step
// from a black pixel onto a black pixel stays black, so the black columns at
// the left of the band keep their values and the walk starts at the first
// block with colour, from a black left neighbour.
void SmearBandRight(int Y0, StepWeights W) {
  __m128i left[SmearRowPairs];
  const int start = FirstColouredColumn(Y0);
  if (start == 0) {
    for (int p = 0; p < SmearRowPairs; ++p) {
      ColumnBlock columns;
      LoadColumns(Y0 + 2 * p, 0, columns);
      left[p] = columns[0];  // column 0 is never rewritten
      SmearBlockRight<1>(columns, left[p], W);
      StoreColumns(Y0 + 2 * p, 0, columns);
    }
  } else {
    for (__m128i& l : left) l = _mm_setzero_si128();
  }
  for (int x = start == 0 ? 4 : start; x < ScreenWidth; x += 4) {
    for (int p = 0; p < SmearRowPairs; ++p) {
      ColumnBlock columns;
      LoadColumns(Y0 + 2 * p, x, columns);
      SmearBlockRight<0>(columns, left[p], W);
      StoreColumns(Y0 + 2 * p, x, columns);
    }
  }
}

// The leftward pass over one band: column 511 keeps its value and starts
// the chain, x = 510 down to 0 each take their right neighbour's new value.
void SmearBandLeft(int Y0, StepWeights W) {
  __m128i right[SmearRowPairs];
  constexpr int LastBlock = ScreenWidth - 4;
  for (int p = 0; p < SmearRowPairs; ++p) {
    ColumnBlock columns;
    LoadColumns(Y0 + 2 * p, LastBlock, columns);
    right[p] = columns[3];
    SmearBlockLeft<2>(columns, right[p], W);
    StoreColumns(Y0 + 2 * p, LastBlock, columns);
  }
  for (int x = LastBlock - 4; x >= 0; x -= 4) {
    for (int p = 0; p < SmearRowPairs; ++p) {
      ColumnBlock columns;
      LoadColumns(Y0 + 2 * p, x, columns);
      SmearBlockLeft<3>(columns, right[p], W);
      StoreColumns(Y0 + 2 * p, x, columns);
    }
  }
}

// Four target pixels blended towards their four sources.
inline __m128i BlendFour(__m128i Targets, __m128i Sources, StepWeights W) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low =
      WeighLanes(_mm_unpacklo_epi8(Targets, zero), _mm_unpacklo_epi8(Sources, zero), W);
  const __m128i high =
      WeighLanes(_mm_unpackhi_epi8(Targets, zero), _mm_unpackhi_epi8(Sources, zero), W);
  return _mm_packus_epi16(low, high);
}

// The lanes whose bit is set in Lanes (bit k for lane k) as all-ones lanes.
inline __m128i LaneMask(std::uint32_t Lanes, __m128i Bits) {
  return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(Lanes)), Bits), Bits);
}

// Per lane: Other where Mask is clear, Own where it is set.
inline __m128i KeepMasked(__m128i Other, __m128i Own, __m128i Mask) {
  return _mm_or_si128(_mm_andnot_si128(Mask, Other), _mm_and_si128(Mask, Own));
}

// Frame pixels at four plan indices.
inline __m128i GatherFour(std::span<const std::int32_t, 4> Indices) {
  return _mm_setr_epi32(
      static_cast<int>(FrameBuffer[Indices[0]]), static_cast<int>(FrameBuffer[Indices[1]]),
      static_cast<int>(FrameBuffer[Indices[2]]), static_cast<int>(FrameBuffer[Indices[3]]));
}

// The weights of one tile column in a row pair, for each code of the pair
// (per row, its own pixel's weight and those of the pixels one and two
// columns back), made for one Amount and kept while the next call has the
// same. A tile column code c holds the upper pair's code c % 9 and the lower
// pair's c / 9.
constexpr int RowPairKinds = 9;
struct RowPairWeights {
  __m128i own, near, far;
};
std::array<RowPairWeights, RowPairKinds> TilePairWeights;
std::uint32_t TilePairWeightsAmount = ~0u;

// Four 16-bit lanes B, G, R and top as the 64-bit row of a column register.
constexpr std::uint64_t RowLanes(std::uint64_t Colour, std::uint64_t Top) {
  return Colour | Colour << 16 | Colour << 32 | Top << 48;
}

void MakeTilePairWeights(std::uint32_t Amount) {
  if (TilePairWeightsAmount == Amount) return;
  TilePairWeightsAmount = Amount;
  // A kept pixel weighs itself 256 and its neighbours nothing.
  const std::uint64_t own = RowLanes(256 - Amount, 256), kept = RowLanes(256, 256);
  const std::uint64_t other = RowLanes(Amount, 0);
  const auto vector = [](std::uint64_t Upper, std::uint64_t Lower) {
    return _mm_set_epi64x(static_cast<long long>(Lower), static_cast<long long>(Upper));
  };
  for (int code = 0; code < RowPairKinds; ++code) {
    const int upper = code % 3, lower = code / 3;
    TilePairWeights[code] = {vector(upper == KeptLane ? kept : own, lower == KeptLane ? kept : own),
                             vector(upper == NearLane ? other : 0, lower == NearLane ? other : 0),
                             vector(upper == FarLane ? other : 0, lower == FarLane ? other : 0)};
  }
}

// One tile of a warp plan, two rows at a time (rows do not feed each other):
// its eight columns and the two before it loaded as smear column registers,
// walked column by column, each pixel blended towards the new colour one or
// two columns back (or kept) through the weights of TilePairWeights, and
// stored.
template <bool Rightwards>
void RunWarpTile(const WarpTile& Tile) {
  static_assert(WarpTileRows == 4 && WarpTileColumns == 8);
  const int top = Tile.First / ScreenWidth, x = Tile.First % ScreenWidth;
  for (int pair = 0; pair < WarpTileRows / 2; ++pair) {
    const int y = top + 2 * pair;
    ColumnBlock columns[2], before;
    LoadColumns(y, x, columns[0]);
    LoadColumns(y, x + 4, columns[1]);
    LoadColumns(y, Rightwards ? x - 4 : x + WarpTileColumns, before);
    __m128i near = Rightwards ? before[3] : before[0];
    __m128i far = Rightwards ? before[2] : before[1];
#pragma GCC unroll 8
    for (int k = 0; k < WarpTileColumns; ++k) {
      const int c = Rightwards ? k : WarpTileColumns - 1 - k;
      __m128i& own = columns[c / 4][c % 4];
      const int code = pair == 0 ? Tile.Columns[c] % RowPairKinds : Tile.Columns[c] / RowPairKinds;
      const RowPairWeights& w = TilePairWeights[code];
      // Each sum is at most 255 * 256: it fits the 16-bit lane.
      const __m128i sum =
          _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(own, w.own), _mm_mullo_epi16(far, w.far)),
                        _mm_mullo_epi16(near, w.near));
      far = near;
      near = own = _mm_srli_epi16(sum, 8);
    }
    StoreColumns(y, x, columns[0]);
    StoreColumns(y, x + 4, columns[1]);
  }
}

}  // namespace

void FadeFrame(std::uint8_t Level) {
  // b*Level >> 8 is the high half of (b << 8)*Level.
  const __m128i level = _mm_set1_epi16(Level);
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < ScreenPixels; i += 4) {
    const __m128i pixels = LoadFour(i);
    const __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, pixels), level);
    const __m128i high = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, pixels), level);
    StoreFour(i, _mm_packus_epi16(low, high));
  }
}

void BrightenFrame(std::uint32_t Colour) {
  const __m128i colour = _mm_set1_epi32(static_cast<int>(Colour));
  for (int i = 0; i < ScreenPixels; i += 4) StoreFour(i, _mm_adds_epu8(LoadFour(i), colour));
}

void SoftenFrame() {
  // (2c + next + below) >> 2 = floor((c + floor((next + below) / 2)) / 2).
  // The walk goes up in address order and every read is at or beyond the
  // four pixels being written, so each step still sees the old frame.
  for (int i = 0; i < ScreenPixels - ScreenWidth; i += 4) {
    const __m128i own = LoadFour(i);
    const __m128i soft =
        FloorAverage(own, FloorAverage(LoadFour(i + 1), LoadFour(i + ScreenWidth)));
    StoreFour(i, KeepTopBytes(soft, own));
  }
}

void SmearRight(std::uint8_t Amount) {
  // Weights add up to 255: every rewritten byte loses a little brightness.
  const StepWeights weights = MakeStepWeights(255u - Amount, Amount);
  for (int y = 0; y < ScreenHeight; y += SmearRows) SmearBandRight(y, weights);
}

void SmearBoth(std::uint8_t Amount) {
  const StepWeights weights = MakeStepWeights(256u - Amount, Amount);
  for (int y = 0; y < ScreenHeight; y += SmearRows) {
    // Rows are independent, so a band may finish both passes before the
    // next band starts; its rows are still in cache for the second pass.
    SmearBandRight(y, weights);
    SmearBandLeft(y, weights);
  }
}

void RunWarpPlan(const WarpPlan& Plan, std::uint32_t Amount) {
  static_assert(WarpBlockWidth == 8);
  const StepWeights weights = MakeStepWeights(256u - Amount, Amount);
  const __m128i low_bits = _mm_setr_epi32(1, 2, 4, 8), high_bits = _mm_setr_epi32(16, 32, 64, 128);
  const std::span<const std::int32_t> targets(Plan.PairTargets), sources(Plan.PairSources);
  if (!Plan.Tiles.empty()) MakeTilePairWeights(Amount);
  std::int32_t block = 0, gathered = 0, tile = 0, pair = 0;
  for (const WarpStep& step : Plan.Steps) {
    for (; block < step.BlocksEnd; ++block) {
      // All eight lanes are read before either half is written: a lane may
      // read a pixel of its own block. Kept lanes blend with themselves.
      const WarpBlock& b = Plan.Blocks[block];
      const __m128i own_low = LoadFour(b.First), own_high = LoadFour(b.First + 4);
      const __m128i other_low =
          KeepMasked(LoadFour(b.First + b.Offset), own_low, LaneMask(b.KeepLanes, low_bits));
      const __m128i other_high =
          KeepMasked(LoadFour(b.First + b.Offset + 4), own_high, LaneMask(b.KeepLanes, high_bits));
      StoreFour(b.First, BlendFour(own_low, other_low, weights));
      StoreFour(b.First + 4, BlendFour(own_high, other_high, weights));
    }
    for (; gathered < step.GatheredBlocksEnd; ++gathered) {
      // Kept lanes have their own pixel as source.
      const WarpGatheredBlock& b = Plan.GatheredBlocks[gathered];
      const std::span<const std::int32_t, WarpBlockWidth> block_sources(b.Sources);
      const __m128i own_low = LoadFour(b.First), own_high = LoadFour(b.First + 4);
      const __m128i other_low = GatherFour(block_sources.first<4>());
      const __m128i other_high = GatherFour(block_sources.last<4>());
      StoreFour(b.First, BlendFour(own_low, other_low, weights));
      StoreFour(b.First + 4, BlendFour(own_high, other_high, weights));
    }
    for (; tile < step.TilesEnd; ++tile) {
      const WarpTile& t = Plan.Tiles[tile];
      if (t.Rightwards) {
        RunWarpTile<true>(t);
      } else {
        RunWarpTile<false>(t);
      }
    }
    for (; pair + 4 <= step.PairsEnd; pair += 4) {
      const auto pair_targets = targets.subspan(pair).first<4>();
      const __m128i blended = BlendFour(GatherFour(pair_targets),
                                        GatherFour(sources.subspan(pair).first<4>()), weights);
      FrameBuffer[pair_targets[0]] = static_cast<Pixel>(_mm_cvtsi128_si32(blended));
      FrameBuffer[pair_targets[1]] =
          static_cast<Pixel>(_mm_cvtsi128_si32(_mm_shuffle_epi32(blended, 1)));
      FrameBuffer[pair_targets[2]] =
          static_cast<Pixel>(_mm_cvtsi128_si32(_mm_shuffle_epi32(blended, 2)));
      FrameBuffer[pair_targets[3]] =
          static_cast<Pixel>(_mm_cvtsi128_si32(_mm_shuffle_epi32(blended, 3)));
    }
    simd::WarpPairsOneByOne(Plan, pair, step.PairsEnd, weights);
    pair = step.PairsEnd;
  }
}

// One picture row added onto one frame row of the same length, four pixels
// at a time, the last few one by one.
void AddPictureRow(std::span<Pixel> Target, std::span<const Pixel> Source) {
  std::size_t x = 0;
  for (; x + 4 <= Target.size(); x += 4) {
    auto* frame = reinterpret_cast<__m128i*>(&Target[x]);
    const __m128i picture = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&Source[x]));
    _mm_storeu_si128(frame, _mm_adds_epu8(_mm_loadu_si128(frame), picture));
  }
  for (; x < Target.size(); ++x) Target[x] = AddSaturated(Target[x], Source[x]);
}

void SubtractThenAddPictures(const FramePixels& Cut, const FramePixels& Added) {
  for (int i = 0; i < ScreenPixels; i += 4) {
    const __m128i cut = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&Cut[i]));
    const __m128i added = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&Added[i]));
    StoreFour(i, _mm_adds_epu8(_mm_subs_epu8(LoadFour(i), cut), added));
  }
}

void InvertFrame() {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  for (int i = 0; i < ScreenPixels; i += 4) StoreFour(i, _mm_xor_si128(LoadFour(i), colour));
}

}  // namespace brommel::sse2
