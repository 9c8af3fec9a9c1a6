// Works out WarpBlend's plan from the warp tables. Every entry that changes a
// pixel becomes part of a unit: a block of eight neighbouring targets (whose
// sources share one offset, or are gathered), a tile whose pixels feed each
// other along the rows, or a lone pair. A unit that must see another unit's
// write, or must read a pixel before another unit rewrites it, or writes a
// pixel after it, gets a later step; units of one step are then independent
// and the steps in order give the bits of the table walk.
#include "effects/warp_plan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "state/frame.h"
#include "state/warp.h"

namespace brommel {

namespace {

constexpr int BlockCount = ScreenPixels / WarpBlockWidth;
static_assert(ScreenPixels % WarpBlockWidth == 0);
static_assert(WarpTileColumns == WarpBlockWidth && ScreenHeight % WarpTileRows == 0);
static_assert(WarpTileRows == 4 && WarpTileColumnKinds == 3 * 3 * 3 * 3);

// A block or tile with fewer changing pixels than these costs more as one
// unit than its entries do among the lone pairs.
constexpr int MinBlockLanes = 3;
constexpr int MinGatheredLanes = 4;
constexpr int MinTileLanes = 12;

constexpr std::int32_t None = -1;  // no entry, unit or list node
constexpr std::int32_t Many = -2;  // a pixel written by more than one entry

WarpPlan Plan;
bool PlanMade = false;
std::uint32_t PlanVersion = 0;

// A few entries the plan was made from, looked at on every use: a cheap
// guard against a writer of the tables that forgot MarkWarpTablesChanged.
constexpr int CheckedEntries = 64;
constexpr int CheckedStride = WarpTableSize / CheckedEntries;
std::array<std::int32_t, CheckedEntries> CheckedTargets;
std::array<std::int32_t, CheckedEntries> CheckedSources;

bool InFrame(std::int32_t Index) {
  return static_cast<std::uint32_t>(Index) < static_cast<std::uint32_t>(ScreenPixels);
}

// What the analysis works on and hands from one stage to the next.
// Frame blocks are the aligned runs of WarpBlockWidth pixels; a tile covers
// WarpTileRows of them, one above the other.
struct Analysis {
  std::vector<std::int32_t> live;     // entries that change a pixel, in table order
  std::vector<std::int32_t> writer;   // per pixel: its one live entry, None or Many
  std::vector<WarpBlock> blocks;      // the candidate blocks, in frame order
  std::vector<bool> gathered;         // per candidate block: sources not at one offset
  std::vector<WarpTile> tiles;        // the candidate tiles, in frame order
  std::vector<std::int32_t> blockOf;  // per frame block: its block, or None
  std::vector<std::int32_t> tileOf;   // per frame block: the tile it is part of, or None
  std::vector<std::int32_t> unitOf;   // per live entry: its unit
  std::int32_t units = 0;             // blocks, then tiles, then the lone pairs
  std::vector<std::int32_t> stepOf;   // per unit
  std::int32_t steps = 0;
};

// Live entries and the pixels they write. An entry with an index outside the
// frame is skipped by the walk; one whose source is its target blends a pixel
// with itself, which leaves it as it was.
void CollectLiveEntries(Analysis& A) {
  A.writer.assign(ScreenPixels, None);
  for (std::int32_t i = 0; i < WarpTableSize; ++i) {
    const std::int32_t t = WarpTargets[i], s = WarpSources[i];
    if (!InFrame(t) || !InFrame(s) || t == s) continue;
    A.live.push_back(i);
    A.writer[t] = A.writer[t] == None ? i : Many;
  }
}

// Whether frame block B may run as one vector step: every pixel written by at
// most one entry, enough of them written, and no lane reading a pixel of the
// block that an earlier entry of the block writes (all lanes are read before
// any is written, so a lane may read one that a later entry writes). Gathered
// is set unless all sources lie at one offset from their targets with the
// eight pixels from First + Offset on in the frame.
bool MakeBlock(const Analysis& A, std::int32_t B, WarpBlock& Block, bool& Gathered) {
  const std::int32_t first = B * WarpBlockWidth;
  Block = {first, 0, 0};
  Gathered = false;
  int lanes = 0;
  for (int k = 0; k < WarpBlockWidth; ++k) {
    const std::int32_t entry = A.writer[first + k];
    if (entry == Many) return false;
    if (entry == None) {
      Block.KeepLanes |= 1u << k;
      continue;
    }
    const std::int32_t source = WarpSources[entry];
    if (source / WarpBlockWidth == B) {
      const std::int32_t earlier = A.writer[source];
      if (earlier != None && earlier < entry) return false;
    }
    const std::int32_t offset = source - (first + k);
    if (lanes == 0) Block.Offset = offset;
    Gathered = Gathered || offset != Block.Offset;
    ++lanes;
  }
  Gathered = Gathered || !InFrame(first + Block.Offset) ||
             !InFrame(first + Block.Offset + WarpBlockWidth - 1);
  return lanes >= (Gathered ? MinGatheredLanes : MinBlockLanes);
}

void FindBlocks(Analysis& A) {
  A.blockOf.assign(BlockCount, None);
  for (std::int32_t b = 0; b < BlockCount; ++b) {
    WarpBlock block;
    bool gathered;
    if (!MakeBlock(A, b, block, gathered)) continue;
    A.blockOf[b] = static_cast<std::int32_t>(A.blocks.size());
    A.blocks.push_back(block);
    A.gathered.push_back(gathered);
  }
}

// Whether the tile with top left pixel First may run as one unit: no pixel
// part of a block or written by more than one entry, enough of them written,
// every written one reading one or two columns before it in its row, all in
// one direction, and none reading, within the tile, a pixel whose entry comes
// later in the table (the walk across the tile gives it the new colour).
bool MakeTile(const Analysis& A, std::int32_t First, WarpTile& Tile) {
  const std::int32_t x = First % ScreenWidth;
  Tile = {First, {}, false};
  int lanes = 0, direction = 0;  // -1: reads to the left, walked rightwards
  for (int r = 0, row_code = 1; r < WarpTileRows; ++r, row_code *= 3) {
    const std::int32_t row_first = First + r * ScreenWidth;
    if (A.blockOf[row_first / WarpBlockWidth] != None) return false;
    for (int c = 0; c < WarpTileColumns; ++c) {
      const std::int32_t entry = A.writer[row_first + c];
      if (entry == Many) return false;
      if (entry == None) {
        Tile.Columns[c] += KeptLane * row_code;
        continue;
      }
      const std::int32_t step = WarpSources[entry] - (row_first + c);
      const int sign = step < 0 ? -1 : 1;
      const std::int32_t source_x = x + c + step;
      if ((step != sign && step != 2 * sign) || source_x < 0 || source_x >= ScreenWidth) {
        return false;
      }
      if (lanes > 0 && sign != direction) return false;
      direction = sign;
      ++lanes;
      if (step == 2 * sign) Tile.Columns[c] += FarLane * row_code;
      if (source_x >= x && source_x < x + WarpTileColumns) {
        const std::int32_t earlier = A.writer[row_first + c + step];
        if (earlier != None && earlier > entry) return false;
      }
    }
  }
  if (lanes < MinTileLanes) return false;
  Tile.Rightwards = direction < 0;
  // The walk loads the four columns before the tile, which must be in the row.
  return Tile.Rightwards ? x >= 4 : x + WarpTileColumns + 4 <= ScreenWidth;
}

void FindTiles(Analysis& A) {
  A.tileOf.assign(BlockCount, None);
  for (std::int32_t y = 0; y < ScreenHeight; y += WarpTileRows) {
    for (std::int32_t x = 0; x < ScreenWidth; x += WarpTileColumns) {
      WarpTile tile;
      if (!MakeTile(A, y * ScreenWidth + x, tile)) continue;
      for (int r = 0; r < WarpTileRows; ++r) {
        A.tileOf[((y + r) * ScreenWidth + x) / WarpBlockWidth] =
            static_cast<std::int32_t>(A.tiles.size());
      }
      A.tiles.push_back(tile);
    }
  }
}

// Units: the blocks and the tiles in frame order, then every live entry
// outside them.
void AssignUnits(Analysis& A) {
  A.unitOf.resize(A.live.size());
  const auto blocks = static_cast<std::int32_t>(A.blocks.size());
  A.units = blocks + static_cast<std::int32_t>(A.tiles.size());
  for (std::size_t k = 0; k < A.live.size(); ++k) {
    const std::int32_t frame_block = WarpTargets[A.live[k]] / WarpBlockWidth;
    if (A.blockOf[frame_block] != None) {
      A.unitOf[k] = A.blockOf[frame_block];
    } else if (A.tileOf[frame_block] != None) {
      A.unitOf[k] = blocks + A.tileOf[frame_block];
    } else {
      A.unitOf[k] = A.units++;
    }
  }
}

// The order constraints between units, as (earlier, later) pairs, from one
// walk of the live entries: an entry comes after the last writer of its
// source and of its target, and after every reader of its target since that
// target was last written.
std::vector<std::pair<std::int32_t, std::int32_t>> CollectOrder(const Analysis& A) {
  std::vector<std::pair<std::int32_t, std::int32_t>> order;
  std::vector<std::int32_t> lastWriter(ScreenPixels, None);
  // Readers of each pixel since its last write, as linked lists in one pool.
  std::vector<std::int32_t> readersHead(ScreenPixels, None);
  std::vector<std::int32_t> readerUnit, readerNext;
  readerUnit.reserve(A.live.size());
  readerNext.reserve(A.live.size());
  const auto follow = [&](std::int32_t Earlier, std::int32_t Later) {
    if (Earlier != None && Earlier != Later) order.emplace_back(Earlier, Later);
  };
  for (std::size_t k = 0; k < A.live.size(); ++k) {
    const std::int32_t unit = A.unitOf[k];
    const std::int32_t t = WarpTargets[A.live[k]], s = WarpSources[A.live[k]];
    follow(lastWriter[s], unit);
    follow(lastWriter[t], unit);
    for (std::int32_t node = readersHead[t]; node != None; node = readerNext[node]) {
      follow(readerUnit[node], unit);
    }
    readersHead[t] = None;
    lastWriter[t] = unit;
    readerUnit.push_back(unit);
    readerNext.push_back(readersHead[s]);
    readersHead[s] = static_cast<std::int32_t>(readerUnit.size()) - 1;
  }
  return order;
}

// Gives every unit the earliest step after all units it must follow. False
// when blocks wait on each other in a circle; those blocks, and any that wait
// on them, are then given up and their entries become lone pairs.
bool RankUnits(Analysis& A) {
  const auto order = CollectOrder(A);
  std::vector<std::int32_t> waiting(A.units, 0), firstNext(A.units + 1, 0);
  for (const auto& [earlier, later] : order) {
    ++waiting[later];
    ++firstNext[earlier + 1];
  }
  for (std::int32_t u = 0; u < A.units; ++u) firstNext[u + 1] += firstNext[u];
  std::vector<std::int32_t> next(order.size());
  std::vector<std::int32_t> filled(firstNext.begin(), firstNext.end() - 1);
  for (const auto& [earlier, later] : order) next[filled[earlier]++] = later;

  A.stepOf.assign(A.units, 0);
  std::vector<std::int32_t> ready;
  ready.reserve(A.units);
  for (std::int32_t u = 0; u < A.units; ++u) {
    if (waiting[u] == 0) ready.push_back(u);
  }
  for (std::size_t r = 0; r < ready.size(); ++r) {
    const std::int32_t u = ready[r];
    for (std::int32_t e = firstNext[u]; e < firstNext[u + 1]; ++e) {
      const std::int32_t v = next[e];
      A.stepOf[v] = std::max(A.stepOf[v], A.stepOf[u] + 1);
      if (--waiting[v] == 0) ready.push_back(v);
    }
  }
  if (ready.size() == static_cast<std::size_t>(A.units)) {
    A.steps = 0;
    for (const std::int32_t step : A.stepOf) A.steps = std::max(A.steps, step + 1);
    return true;
  }
  // Lone pairs follow table order, so every circle runs through a block or
  // a tile.
  const auto blocks = static_cast<std::int32_t>(A.blocks.size());
  std::vector<std::int32_t> keptAs(A.blocks.size() + A.tiles.size(), None);
  std::vector<WarpBlock> keptBlocks;
  std::vector<bool> keptGathered;
  std::vector<WarpTile> keptTiles;
  for (std::int32_t b = 0; b < blocks; ++b) {
    if (waiting[b] > 0) continue;
    keptAs[b] = static_cast<std::int32_t>(keptBlocks.size());
    keptBlocks.push_back(A.blocks[b]);
    keptGathered.push_back(A.gathered[b]);
  }
  for (std::size_t t = 0; t < A.tiles.size(); ++t) {
    if (waiting[blocks + t] > 0) continue;
    keptAs[blocks + t] = static_cast<std::int32_t>(keptTiles.size());
    keptTiles.push_back(A.tiles[t]);
  }
  for (std::int32_t b = 0; b < BlockCount; ++b) {
    if (A.blockOf[b] != None) A.blockOf[b] = keptAs[A.blockOf[b]];
    if (A.tileOf[b] != None) A.tileOf[b] = keptAs[blocks + A.tileOf[b]];
  }
  A.blocks = std::move(keptBlocks);
  A.gathered = std::move(keptGathered);
  A.tiles = std::move(keptTiles);
  return false;
}

// The gathered block of frame pixels First..First+7: each lane's source, or
// its own pixel where no entry changes it.
WarpGatheredBlock GatherBlock(const Analysis& A, std::int32_t First) {
  WarpGatheredBlock block{First, {}};
  for (int k = 0; k < WarpBlockWidth; ++k) {
    const std::int32_t entry = A.writer[First + k];
    block.Sources[k] = entry == None ? First + k : WarpSources[entry];
  }
  return block;
}

// Lays the units out step by step: the blocks, the gathered blocks and the
// tiles in frame order, then the lone pairs in target order, which keeps a
// step's stores close together.
void WritePlan(const Analysis& A) {
  std::vector<std::int32_t> unitStart(A.steps + 1, 0);
  for (const std::int32_t step : A.stepOf) ++unitStart[step + 1];
  for (std::int32_t s = 0; s < A.steps; ++s) unitStart[s + 1] += unitStart[s];
  std::vector<std::int32_t> byStep(A.units);
  std::vector<std::int32_t> filled(unitStart.begin(), unitStart.end() - 1);
  for (std::int32_t u = 0; u < A.units; ++u) byStep[filled[A.stepOf[u]]++] = u;

  // The live entry of each lone pair unit.
  const auto blocks = static_cast<std::int32_t>(A.blocks.size());
  const auto firstPair = blocks + static_cast<std::int32_t>(A.tiles.size());
  std::vector<std::int32_t> pairEntry(A.units - firstPair);
  for (std::size_t k = 0; k < A.live.size(); ++k) {
    if (A.unitOf[k] >= firstPair) pairEntry[A.unitOf[k] - firstPair] = A.live[k];
  }

  Plan = {};
  Plan.Steps.reserve(A.steps);
  Plan.Tiles.reserve(A.tiles.size());
  Plan.PairTargets.reserve(pairEntry.size());
  Plan.PairSources.reserve(pairEntry.size());
  std::vector<std::int32_t> pairs;
  std::vector<WarpGatheredBlock> gatheredBlocks;
  for (std::int32_t s = 0; s < A.steps; ++s) {
    pairs.clear();
    gatheredBlocks.clear();
    // Units are numbered blocks, tiles, pairs: one pass keeps that order.
    for (std::int32_t k = unitStart[s]; k < unitStart[s + 1]; ++k) {
      const std::int32_t u = byStep[k];
      if (u < blocks && !A.gathered[u]) {
        Plan.Blocks.push_back(A.blocks[u]);
      } else if (u < blocks) {
        gatheredBlocks.push_back(GatherBlock(A, A.blocks[u].First));
      } else if (u < firstPair) {
        Plan.Tiles.push_back(A.tiles[u - blocks]);
      } else {
        pairs.push_back(pairEntry[u - firstPair]);
      }
    }
    Plan.GatheredBlocks.insert(Plan.GatheredBlocks.end(), gatheredBlocks.begin(),
                               gatheredBlocks.end());
    std::sort(pairs.begin(), pairs.end(),
              [](std::int32_t X, std::int32_t Y) { return WarpTargets[X] < WarpTargets[Y]; });
    for (const std::int32_t entry : pairs) {
      Plan.PairTargets.push_back(WarpTargets[entry]);
      Plan.PairSources.push_back(WarpSources[entry]);
    }
    Plan.Steps.push_back({static_cast<std::int32_t>(Plan.Blocks.size()),
                          static_cast<std::int32_t>(Plan.GatheredBlocks.size()),
                          static_cast<std::int32_t>(Plan.Tiles.size()),
                          static_cast<std::int32_t>(Plan.PairTargets.size())});
  }
}

}  // namespace

void MakeWarpPlan() {
  Analysis analysis;
  CollectLiveEntries(analysis);
  FindBlocks(analysis);
  FindTiles(analysis);
  do {
    AssignUnits(analysis);
  } while (!RankUnits(analysis));
  WritePlan(analysis);
  for (int k = 0; k < CheckedEntries; ++k) {
    CheckedTargets[k] = WarpTargets[k * CheckedStride];
    CheckedSources[k] = WarpSources[k * CheckedStride];
  }
  PlanVersion = WarpTablesVersion;
  PlanMade = true;
}

bool WarpPlanIsCurrent() {
  if (!PlanMade || PlanVersion != WarpTablesVersion) return false;
  for (int k = 0; k < CheckedEntries; ++k) {
    if (CheckedTargets[k] != WarpTargets[k * CheckedStride] ||
        CheckedSources[k] != WarpSources[k * CheckedStride]) {
      return false;
    }
  }
  return true;
}

const WarpPlan& CurrentWarpPlan() {
  return Plan;
}

}  // namespace brommel
