// The vectorised frame filters against their plain reference loops, with zero
// tolerance, at every vector width the processor runs: seeded random frames,
// every 8-bit argument, and warp tables full of read-after-write hazards,
// walked as they stand and through the plan of PrepareWarpTables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/filters.h"
#include "effects/filters_reference.h"
#include "effects/warp_plan.h"
#include "formats/path_files.h"
#include "state/frame.h"
#include "state/warp.h"
#include "support/simd_levels.h"

namespace brommel {
namespace {

// Frames the filters start from: random words, and frames of extreme bytes
// where a lane overflow or a lost carry would show first.
// DarkLeft: random rows whose first pixels (a random count, the whole row in
// some bands) have black colour bytes under a random top byte, as a frame
// with an object in the middle of a black screen has.
// BlackPatches: random pixels with black colour bytes (top bytes kept) in
// about half of the cells of a 12x10 grid, so that units of the warp plan
// read all-black, partly black and coloured pixels.
enum class FrameKind { Random, ExtremeBytes, White, DarkLeft, BlackPatches };

void FillTestFrame(FrameKind Kind, unsigned Seed) {
  std::mt19937 random(Seed);
  for (Pixel& p : FrameBuffer) {
    switch (Kind) {
      case FrameKind::Random:
        p = random();
        break;
      case FrameKind::ExtremeBytes: {
        // Each byte 0, 1, 254 or 255.
        const std::uint32_t r = random();
        p = 0;
        for (int b = 0; b < 4; ++b) {
          const std::uint32_t pick = (r >> (2 * b)) & 3;
          p |= (pick < 2 ? pick : 252 + pick) << (8 * b);
        }
        break;
      }
      case FrameKind::White:
        p = 0xFFFFFFFFu;
        break;
      case FrameKind::DarkLeft:
      case FrameKind::BlackPatches:
        p = random();
        break;
    }
  }
  if (Kind == FrameKind::BlackPatches) {
    constexpr int CellWidth = 12, CellHeight = 10;
    const int columns = (ScreenWidth + CellWidth - 1) / CellWidth;
    const int rows = (ScreenHeight + CellHeight - 1) / CellHeight;
    std::vector<bool> black(static_cast<std::size_t>(columns * rows));
    for (std::size_t c = 0; c < black.size(); ++c) black[c] = random() % 2 == 0;
    for (int i = 0; i < ScreenPixels; ++i) {
      const int cell = i / ScreenWidth / CellHeight * columns + i % ScreenWidth / CellWidth;
      if (black[static_cast<std::size_t>(cell)]) FrameBuffer[i] &= 0xFF000000u;
    }
  }
  if (Kind != FrameKind::DarkLeft) return;
  for (int y = 0; y < ScreenHeight; ++y) {
    const int band = y / 16;
    const int black = band % 5 == 0 ? ScreenWidth : static_cast<int>(random() % 300);
    for (int x = 0; x < black; ++x) FrameBuffer[y * ScreenWidth + x] &= 0xFF000000u;
  }
}

// Runs Reference once and Fast at every width, each on a copy of the current
// frame; empty when all agree, else the width and first pixel that differ.
std::string CompareFilters(const std::function<void()>& Reference,
                           const std::function<void()>& Fast) {
  const FramePixels before = FrameBuffer;
  Reference();
  const FramePixels expected = FrameBuffer;
  for (const SimdLevel level : testing::AvailableSimdLevels()) {
    const testing::SimdLevelScope scope(level);
    FrameBuffer = before;
    Fast();
    const std::string difference = testing::FirstDifferentPixel(FrameBuffer, expected);
    if (!difference.empty()) return std::string(SimdLevelName(level)) + ": " + difference;
  }
  return {};
}

// Checks one filter call with an 8-bit or 32-bit argument.
template <typename Argument>
void ExpectFilterMatches(const char* Name, void (*Fast)(Argument), void (*Reference)(Argument),
                         Argument Value, FrameKind Kind, unsigned Seed) {
  FillTestFrame(Kind, Seed);
  ASSERT_EQ(CompareFilters([&] { Reference(Value); }, [&] { Fast(Value); }), "")
      << Name << "(" << +Value << ") on frame kind " << static_cast<int>(Kind) << ", seed " << Seed;
}

TEST(FastFilters, ByteArgumentFiltersMatchForEveryValue) {
  for (int value = 0; value < 256; ++value) {
    const auto amount = static_cast<std::uint8_t>(value);
    const unsigned seed = 1000 + value;
    ExpectFilterMatches("FadeFrame", FadeFrame, reference::FadeFrame, amount, FrameKind::Random,
                        seed);
    ExpectFilterMatches("SmearRight", SmearRight, reference::SmearRight, amount, FrameKind::Random,
                        seed);
    ExpectFilterMatches("SmearBoth", SmearBoth, reference::SmearBoth, amount, FrameKind::Random,
                        seed);
  }
  for (const FrameKind kind : {FrameKind::ExtremeBytes, FrameKind::White, FrameKind::DarkLeft}) {
    for (const std::uint8_t amount : {0, 1, 127, 128, 233, 254, 255}) {
      ExpectFilterMatches("FadeFrame", FadeFrame, reference::FadeFrame, amount, kind, 7);
      ExpectFilterMatches("SmearRight", SmearRight, reference::SmearRight, amount, kind, 7);
      ExpectFilterMatches("SmearBoth", SmearBoth, reference::SmearBoth, amount, kind, 7);
    }
  }
}

TEST(FastFilters, ColourArgumentFiltersMatch) {
  std::vector<std::uint32_t> colours = {0,          0x00010101, 0x00FFFFFF,
                                        0xFFFFFFFF, 0x80808080, 0x7F000001};
  std::mt19937 random(77);
  for (int k = 0; k < 24; ++k) colours.push_back(random());
  for (std::size_t k = 0; k < colours.size(); ++k) {
    for (const FrameKind kind : {FrameKind::Random, FrameKind::ExtremeBytes}) {
      const auto seed = static_cast<unsigned>(2000 + k);
      ExpectFilterMatches("BrightenFrame", BrightenFrame, reference::BrightenFrame, colours[k],
                          kind, seed);
      ExpectFilterMatches("FillFrame", FillFrame, reference::FillFrame, colours[k], kind, seed);
    }
  }
}

TEST(FastFilters, SoftenFrameMatches) {
  for (const FrameKind kind : {FrameKind::Random, FrameKind::ExtremeBytes, FrameKind::White}) {
    for (const unsigned seed : {1u, 2u, 3u}) {
      FillTestFrame(kind, seed);
      ASSERT_EQ(CompareFilters(reference::SoftenFrame, SoftenFrame), "")
          << "SoftenFrame on frame kind " << static_cast<int>(kind) << ", seed " << seed;
    }
  }
}

// Warp tables that stress the grouped steps: each kind mixes entries a
// group may take together with entries that must see an earlier entry's
// write within the same group.
enum class WarpKind {
  Ripple,           // target i, source a few pixels and rows away
  LeftChains,       // source one to four pixels left of the target: a chain
  Scattered,        // targets and sources anywhere, repeats likely nearby
  RepeatedTargets,  // a handful of targets written over and over
  SelfPairs,        // many entries with source = target among the others
  OutOfFrame,       // ripple with indices outside the frame sprinkled in
  Permuted,         // every pixel a target once, in shuffled order
  Spiral,           // every pixel once from the centre out, pulled and turned inwards
  CrossingBlocks,   // one source offset per 8-pixel block, entries in shuffled order
  RowRuns,          // sources one or two pixels along the row, walked nearly in order
};

constexpr WarpKind AllWarpKinds[] = {
    WarpKind::Ripple,         WarpKind::LeftChains, WarpKind::Scattered, WarpKind::RepeatedTargets,
    WarpKind::SelfPairs,      WarpKind::OutOfFrame, WarpKind::Permuted,  WarpKind::Spiral,
    WarpKind::CrossingBlocks, WarpKind::RowRuns};

// The content pack's kind of field: each pixel's source a little nearer the
// centre and turned a little about it (with random strength), one pixel in
// twenty its own source, entries ordered by distance from the centre.
void FillSpiralWarp(std::mt19937& Random) {
  struct Entry {
    std::int64_t order;
    int target, source;
  };
  std::vector<Entry> entries;
  entries.reserve(WarpTableSize);
  std::uniform_real_distribution<double> strength(0.5, 1.5);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const double dx = x - 255.5, dy = y - 191.5, k = strength(Random);
      const double pull = 1 - 0.006 * k, turn = 0.003 * k;
      const int sx = std::clamp(static_cast<int>(std::lround(255.5 + pull * (dx - turn * dy))), 0,
                                ScreenWidth - 1);
      const int sy = std::clamp(static_cast<int>(std::lround(191.5 + pull * (dy + turn * dx))), 0,
                                ScreenHeight - 1);
      const int target = y * ScreenWidth + x;
      const bool anchor = Random() % 20 == 0;
      const std::int64_t distance = (2 * x - 511) * (2 * x - 511) + (2 * y - 383) * (2 * y - 383);
      entries.push_back(
          {distance * WarpTableSize + target, target, anchor ? target : sy * ScreenWidth + sx});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& A, const Entry& B) { return A.order < B.order; });
  for (int i = 0; i < WarpTableSize; ++i) {
    WarpTargets[i] = entries[i].target;
    WarpSources[i] = entries[i].source;
  }
}

// Every pixel once, its source at its 8-pixel block's offset, which reaches
// the same or a neighbouring block; in shuffled order blocks end up waiting
// on each other both ways, and lanes on lanes of their own block.
void FillCrossingBlocksWarp(std::mt19937& Random) {
  constexpr int Offsets[] = {-9, -8, -1, 1, 3, 7, 8, 9, -ScreenWidth, ScreenWidth};
  std::vector<int> order(WarpTableSize);
  for (int i = 0; i < WarpTableSize; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), Random);
  std::vector<int> offset(ScreenPixels / 8);
  for (int& o : offset) o = Offsets[Random() % std::size(Offsets)];
  for (int i = 0; i < WarpTableSize; ++i) {
    const int t = order[i], s = t + offset[t / 8];
    WarpTargets[i] = t;
    WarpSources[i] = s >= 0 && s < ScreenPixels ? s : t;
  }
}

// Colour running along the rows: every pixel reads the one or two before it
// in its row's direction (mostly that of its band of four rows), one in ten
// itself, walked along each row with a little shuffling, so that a few
// pixels are read before the entry that rewrites them.
void FillRowRunsWarp(std::mt19937& Random) {
  struct Entry {
    int order, target, source;
  };
  std::vector<Entry> entries;
  entries.reserve(WarpTableSize);
  int band_direction = 1;
  for (int y = 0; y < ScreenHeight; ++y) {
    if (y % 4 == 0) band_direction = Random() % 2 ? 1 : -1;
    const int direction = Random() % 40 == 0 ? -band_direction : band_direction;
    for (int x = 0; x < ScreenWidth; ++x) {
      const int back = Random() % 4 == 0 ? 2 : 1;
      const int source_x = x - direction * back;
      const int target = y * ScreenWidth + x;
      const bool own = source_x < 0 || source_x >= ScreenWidth || Random() % 10 == 0;
      const int walked = direction > 0 ? x : ScreenWidth - 1 - x;
      const int order = (y * ScreenWidth + walked) * 8 + static_cast<int>(Random() % 12);
      entries.push_back({order, target, own ? target : y * ScreenWidth + source_x});
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& A, const Entry& B) { return A.order < B.order; });
  for (int i = 0; i < WarpTableSize; ++i) {
    WarpTargets[i] = entries[i].target;
    WarpSources[i] = entries[i].source;
  }
}

void FillWarpTables(WarpKind Kind, unsigned Seed) {
  std::mt19937 random(Seed);
  const auto below = [&](int Limit) { return static_cast<int>(random() % Limit); };
  if (Kind == WarpKind::Spiral || Kind == WarpKind::CrossingBlocks || Kind == WarpKind::RowRuns) {
    if (Kind == WarpKind::Spiral) FillSpiralWarp(random);
    if (Kind == WarpKind::CrossingBlocks) FillCrossingBlocksWarp(random);
    if (Kind == WarpKind::RowRuns) FillRowRunsWarp(random);
    MarkWarpTablesChanged();
    return;
  }
  std::vector<int> shuffled(WarpTableSize);
  for (int i = 0; i < WarpTableSize; ++i) shuffled[i] = i;
  if (Kind == WarpKind::Permuted) std::shuffle(shuffled.begin(), shuffled.end(), random);
  for (int i = 0; i < WarpTableSize; ++i) {
    int t = i, s = i;
    switch (Kind) {
      case WarpKind::Ripple:
      case WarpKind::OutOfFrame: {
        const int x = i % ScreenWidth, y = i / ScreenWidth;
        const int sx = std::clamp(x + below(9) - 4, 0, ScreenWidth - 1);
        const int sy = std::clamp(y + below(3) - 1, 0, ScreenHeight - 1);
        s = sy * ScreenWidth + sx;
        if (Kind == WarpKind::OutOfFrame && below(16) == 0) {
          const int outside[] = {-1, ScreenPixels, INT_MIN, INT_MAX, -ScreenPixels};
          (below(2) ? t : s) = outside[below(5)];
        }
        break;
      }
      case WarpKind::LeftChains:
        s = std::max(0, i - 1 - below(4));
        break;
      case WarpKind::Scattered: {
        // Indices drawn from a small window that slides along the table,
        // so a group of eight often names the same pixel twice.
        const int base = std::min(i, ScreenPixels - 16);
        t = base + below(16);
        s = base + below(16);
        break;
      }
      case WarpKind::RepeatedTargets:
        t = below(8) * 4099;
        s = below(2) ? t + 1 : below(ScreenPixels);
        break;
      case WarpKind::SelfPairs:
        s = below(2) ? t : below(ScreenPixels);
        break;
      case WarpKind::Permuted:
        // Sources often name a target a few entries back.
        t = shuffled[i];
        s = below(4) ? below(ScreenPixels) : shuffled[std::max(0, i - 1 - below(8))];
        break;
      case WarpKind::Spiral:
      case WarpKind::CrossingBlocks:
      case WarpKind::RowRuns:
        break;
    }
    WarpTargets[i] = t;
    WarpSources[i] = s;
  }
  MarkWarpTablesChanged();
}

// Every pair a no-op, as the other filter tests expect to find the tables.
void ResetWarpTables() {
  for (int i = 0; i < WarpTableSize; ++i) WarpTargets[i] = WarpSources[i] = i;
  MarkWarpTablesChanged();
}

// Empty when every pixel a plan loads or stores lies in the frame (for a tile
// also the columns before it, which it loads from the same rows), else the
// first part that does not.
std::string PlanLeavesFrame(const WarpPlan& Plan) {
  const auto in_frame = [](std::int64_t First, std::int64_t Count) {
    return First >= 0 && First + Count <= ScreenPixels;
  };
  for (const WarpBlock& b : Plan.Blocks) {
    if (b.First % WarpBlockWidth != 0 || !in_frame(b.First, WarpBlockWidth) ||
        !in_frame(std::int64_t{b.First} + b.Offset, WarpBlockWidth)) {
      return "block at " + std::to_string(b.First) + " offset " + std::to_string(b.Offset);
    }
  }
  for (const WarpGatheredBlock& b : Plan.GatheredBlocks) {
    const bool sources_inside = std::all_of(b.Sources.begin(), b.Sources.end(),
                                            [&](std::int32_t S) { return in_frame(S, 1); });
    if (b.First % WarpBlockWidth != 0 || !in_frame(b.First, WarpBlockWidth) || !sources_inside) {
      return "gathered block at " + std::to_string(b.First);
    }
  }
  for (const WarpTile& t : Plan.Tiles) {
    const int x = t.First % ScreenWidth, y = t.First / ScreenWidth;
    const int left = t.Rightwards ? x - 4 : x, right = t.Rightwards ? x + 8 : x + 12;
    if (x % WarpTileColumns != 0 || y % WarpTileRows != 0 || y + WarpTileRows > ScreenHeight ||
        left < 0 || right > ScreenWidth) {
      return "tile at " + std::to_string(t.First);
    }
  }
  for (std::size_t k = 0; k < Plan.PairTargets.size(); ++k) {
    if (!in_frame(Plan.PairTargets[k], 1) || !in_frame(Plan.PairSources[k], 1)) {
      return "pair " + std::to_string(k);
    }
  }
  return {};
}

// WarpBlend(Amount) against the table walk on one random frame, through the
// plan of PrepareWarpTables when Prepared, else (tables changed since the
// plan) by the walk itself.
std::string CompareWarpBlend(std::int32_t Amount, unsigned FrameSeed, bool Prepared,
                             FrameKind Kind = FrameKind::Random) {
  if (WarpPlanIsCurrent() != Prepared) return "the plan is not used as it should be";
  FillTestFrame(Kind, FrameSeed);
  const std::string mismatch =
      CompareFilters([&] { reference::WarpBlend(Amount); }, [&] { WarpBlend(Amount); });
  return mismatch.empty() ? mismatch : (Prepared ? "plan, " : "no plan, ") + mismatch;
}

TEST(FastFilters, WarpBlendMatchesOnHazardousTables) {
  std::vector<std::int32_t> amounts = {0,   1,   2,   127, 128, 205,     245,
                                       246, 255, 256, -1,  257, INT_MIN, INT_MAX};
  std::mt19937 random(99);
  for (int k = 0; k < 6; ++k) amounts.push_back(static_cast<std::int32_t>(random() % 257));
  for (const WarpKind kind : AllWarpKinds) {
    const auto table_seed = 300 + static_cast<unsigned>(kind);
    FillWarpTables(kind, table_seed);
    for (const bool prepared : {false, true}) {
      if (prepared) {
        PrepareWarpTables();
        ASSERT_EQ(PlanLeavesFrame(CurrentWarpPlan()), "")
            << "table kind " << static_cast<int>(kind) << " seed " << table_seed;
      }
      for (std::size_t k = 0; k < amounts.size(); ++k) {
        const auto frame_seed = static_cast<unsigned>(400 + k);
        for (const FrameKind frame : {FrameKind::Random, FrameKind::BlackPatches}) {
          ASSERT_EQ(CompareWarpBlend(amounts[k], frame_seed, prepared, frame), "")
              << "WarpBlend(" << amounts[k] << "), table kind " << static_cast<int>(kind)
              << " seed " << table_seed << ", frame kind " << static_cast<int>(frame) << " seed "
              << frame_seed;
        }
      }
    }
  }
  ResetWarpTables();
}

TEST(FastFilters, WarpPlanHasEveryKindOfUnit) {
  // The spiral table has regions of each kind, so every part of a step runs
  // in the comparisons above, in both directions of the tiles.
  FillWarpTables(WarpKind::Spiral, 1);
  PrepareWarpTables();
  const WarpPlan& plan = CurrentWarpPlan();
  EXPECT_GT(plan.Blocks.size(), 1000u);
  EXPECT_GT(plan.GatheredBlocks.size(), 100u);
  EXPECT_GT(plan.PairTargets.size(), 1000u);
  EXPECT_GT(plan.Steps.size(), 10u);
  const auto rightwards = std::count_if(plan.Tiles.begin(), plan.Tiles.end(),
                                        [](const WarpTile& T) { return T.Rightwards; });
  EXPECT_GT(rightwards, 100);
  EXPECT_GT(static_cast<std::ptrdiff_t>(plan.Tiles.size()) - rightwards, 100);
  ResetWarpTables();
}

TEST(FastFilters, WarpPlanIsDroppedWhenTheTablesChange) {
  FillWarpTables(WarpKind::Ripple, 5);
  PrepareWarpTables();
  EXPECT_TRUE(WarpPlanIsCurrent());
  MarkWarpTablesChanged();
  EXPECT_FALSE(WarpPlanIsCurrent());
  PrepareWarpTables();
  EXPECT_TRUE(WarpPlanIsCurrent());
  // A writer that forgets to say so is still caught when it rewrites the
  // whole table, as tests that fill the tables do.
  for (std::int32_t& t : WarpTargets) t = static_cast<std::int32_t>(&t - WarpTargets.data()) ^ 1;
  EXPECT_FALSE(WarpPlanIsCurrent());
  ResetWarpTables();
  EXPECT_FALSE(WarpPlanIsCurrent());
}

// The content pack's own table, where its target has written the pack.
TEST(FastFilters, WarpBlendMatchesOnTheContentPackTable) {
#ifdef BROMMEL_CONTENT_DATA_DIR
  const std::filesystem::path file = std::filesystem::path(BROMMEL_CONTENT_DATA_DIR) / "weight.dat";
  if (!std::filesystem::is_regular_file(file)) {
    GTEST_SKIP() << "no content pack at " << BROMMEL_CONTENT_DATA_DIR;
  }
  LoadWeights(file.string());
  PrepareWarpTables();
  for (const std::int32_t amount : {0, 1, 128, 200, 245, 255, 256}) {
    const auto frame_seed = static_cast<unsigned>(500 + amount);
    for (const FrameKind frame : {FrameKind::Random, FrameKind::BlackPatches}) {
      ASSERT_EQ(CompareWarpBlend(amount, frame_seed, true, frame), "")
          << "WarpBlend(" << amount << ") on " << file << ", frame kind " << static_cast<int>(frame)
          << " seed " << frame_seed;
    }
  }
  ResetWarpTables();
#else
  GTEST_SKIP() << "built without the content pack";
#endif
}

// ------------------------------------------------------------ overlays

// Random words; about a quarter of them 0 and a quarter made of the bytes
// 0, 1, 254 and 255 only.
Pixel RandomPixel(std::mt19937& Random) {
  const std::uint32_t r = Random();
  switch (r & 3) {
    case 0:
      return 0;
    case 1: {
      Pixel p = 0;
      for (int b = 0; b < 4; ++b) {
        const std::uint32_t pick = (r >> (2 + 2 * b)) & 3;
        p |= (pick < 2 ? pick : 252 + pick) << (8 * b);
      }
      return p;
    }
    default:
      return Random();
  }
}

void FillRandom(std::span<Pixel> Pixels, std::mt19937& Random) {
  for (Pixel& p : Pixels) p = RandomPixel(Random);
}

FramePixels PictureA, PictureB;

TEST(FastOverlays, PicturesMatchTheReferenceInEveryWindow) {
  struct Window {
    const char* Name;
    int Width, Height, Pitch, Left, Top;
  };
  const Window windows[] = {
      {"whole screen", 512, 384, 512, 0, 0},
      {"text line", 512, 24, 512, 0, 360},
      {"right strip", 128, 384, 128, 384, 0},
      {"odd window with a wider pitch", 13, 7, 21, 3, 5},
      {"three pixels at the last column", 3, 2, 3, 509, 382},
  };
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 random(seed);
    FillRandom(FrameBuffer, random);
    FillRandom(PictureA, random);
    for (const Window& w : windows) {
      const auto run = [&](auto Overlay) {
        return [&, Overlay] { Overlay(PictureA, w.Width, w.Height, w.Pitch, w.Left, w.Top); };
      };
      EXPECT_EQ(CompareFilters(run(reference::AddPicture), run(AddPicture)), "")
          << "add, " << w.Name << ", seed " << seed;
    }
  }
}

TEST(FastOverlays, SubtractThenAddMatchesTheTwoPasses) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 random(seed);
    FillRandom(FrameBuffer, random);
    FillRandom(PictureA, random);
    FillRandom(PictureB, random);
    EXPECT_EQ(CompareFilters(
                  [] {
                    reference::SubtractPicture(PictureA, ScreenWidth, ScreenHeight, ScreenWidth, 0,
                                               0);
                    reference::AddPicture(PictureB, ScreenWidth, ScreenHeight, ScreenWidth, 0, 0);
                  },
                  [] { SubtractThenAddPictures(PictureA, PictureB); }),
              "")
        << "seed " << seed;
  }
}

TEST(FastOverlays, InvertFrameMatches) {
  std::mt19937 random(7);
  FillRandom(FrameBuffer, random);
  EXPECT_EQ(CompareFilters(reference::InvertFrame, InvertFrame), "") << "seed 7";
}

TEST(FastOverlays, WindowOutsideTheScreenIsRefused) {
  EXPECT_THROW(AddPicture(PictureA, 8, 8, 8, 508, 0), std::out_of_range);
  EXPECT_THROW(reference::SubtractPicture(PictureA, 8, 8, 8, 0, 380), std::out_of_range);
}

}  // namespace
}  // namespace brommel
