// Works out WarpBlend's plan from the warp tables. Every entry that changes a
// pixel becomes part of a unit: a block of eight neighbouring targets that
// share one source offset, or a lone pair. A unit that must see another
// unit's write, or must read a pixel before another unit rewrites it, or
// writes a pixel after it, gets a later step; units of one step are then
// independent and the steps in order give the bits of the table walk.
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

// A block with fewer changing lanes than this costs more as one vector step
// than its entries do among the lone pairs.
constexpr int MinBlockLanes = 3;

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
struct Analysis {
  std::vector<std::int32_t> live;       // entries that change a pixel, in table order
  std::vector<std::int32_t> writer;     // per pixel: its one live entry, None or Many
  std::vector<WarpBlock> blocks;        // the candidate blocks
  std::vector<std::int32_t> blockUnit;  // per frame block: its unit among blocks, or None
  std::vector<std::int32_t> unitOf;     // per live entry: its unit
  std::int32_t units = 0;               // blocks first, then the lone pairs
  std::vector<std::int32_t> stepOf;     // per unit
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
// most one entry, enough of them written, one source offset for all, the
// eight sources in the frame, and no lane reading a pixel of the block that
// an earlier entry of the block writes (all lanes are read before any is
// written, so a lane may read one that a later entry writes).
bool MakeBlock(const Analysis& A, std::int32_t B, WarpBlock& Block) {
  const std::int32_t first = B * WarpBlockWidth;
  Block = {first, 0, 0};
  int lanes = 0;
  for (int k = 0; k < WarpBlockWidth; ++k) {
    const std::int32_t entry = A.writer[first + k];
    if (entry == Many) return false;
    if (entry == None) {
      Block.KeepLanes |= 1u << k;
      continue;
    }
    const std::int32_t offset = WarpSources[entry] - (first + k);
    if (lanes > 0 && offset != Block.Offset) return false;
    Block.Offset = offset;
    ++lanes;
  }
  if (lanes < MinBlockLanes) return false;
  if (!InFrame(first + Block.Offset) || !InFrame(first + Block.Offset + WarpBlockWidth - 1)) {
    return false;
  }
  for (int k = 0; k < WarpBlockWidth; ++k) {
    const std::int32_t entry = A.writer[first + k];
    if (entry == None) continue;
    const std::int32_t source = first + k + Block.Offset;
    if (source / WarpBlockWidth != B) continue;
    const std::int32_t earlier = A.writer[source];
    if (earlier != None && earlier < entry) return false;
  }
  return true;
}

void FindBlocks(Analysis& A) {
  A.blockUnit.assign(BlockCount, None);
  for (std::int32_t b = 0; b < BlockCount; ++b) {
    WarpBlock block;
    if (!MakeBlock(A, b, block)) continue;
    A.blockUnit[b] = static_cast<std::int32_t>(A.blocks.size());
    A.blocks.push_back(block);
  }
}

// Units: the blocks in frame order, then every live entry outside a block.
void AssignUnits(Analysis& A) {
  A.unitOf.resize(A.live.size());
  A.units = static_cast<std::int32_t>(A.blocks.size());
  for (std::size_t k = 0; k < A.live.size(); ++k) {
    const std::int32_t block = A.blockUnit[WarpTargets[A.live[k]] / WarpBlockWidth];
    A.unitOf[k] = block != None ? block : A.units++;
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
  // Lone pairs follow table order, so every circle runs through a block.
  std::vector<WarpBlock> kept;
  for (std::int32_t b = 0; b < BlockCount; ++b) {
    const std::int32_t unit = A.blockUnit[b];
    if (unit == None) continue;
    if (waiting[unit] > 0) {
      A.blockUnit[b] = None;
      continue;
    }
    A.blockUnit[b] = static_cast<std::int32_t>(kept.size());
    kept.push_back(A.blocks[unit]);
  }
  A.blocks = std::move(kept);
  return false;
}

// Lays the units out step by step: the blocks in frame order, then the lone
// pairs in target order, which keeps a step's stores close together.
void WritePlan(const Analysis& A) {
  std::vector<std::int32_t> unitStart(A.steps + 1, 0);
  for (const std::int32_t step : A.stepOf) ++unitStart[step + 1];
  for (std::int32_t s = 0; s < A.steps; ++s) unitStart[s + 1] += unitStart[s];
  std::vector<std::int32_t> byStep(A.units);
  std::vector<std::int32_t> filled(unitStart.begin(), unitStart.end() - 1);
  for (std::int32_t u = 0; u < A.units; ++u) byStep[filled[A.stepOf[u]]++] = u;

  // The live entry of each lone pair unit.
  const auto blockUnits = static_cast<std::int32_t>(A.blocks.size());
  std::vector<std::int32_t> pairEntry(A.units - blockUnits);
  for (std::size_t k = 0; k < A.live.size(); ++k) {
    if (A.unitOf[k] >= blockUnits) pairEntry[A.unitOf[k] - blockUnits] = A.live[k];
  }

  Plan = {};
  Plan.Steps.reserve(A.steps);
  Plan.Blocks.reserve(A.blocks.size());
  Plan.PairTargets.reserve(pairEntry.size());
  Plan.PairSources.reserve(pairEntry.size());
  std::vector<std::int32_t> pairs;
  for (std::int32_t s = 0; s < A.steps; ++s) {
    pairs.clear();
    for (std::int32_t k = unitStart[s]; k < unitStart[s + 1]; ++k) {
      const std::int32_t u = byStep[k];
      if (u < blockUnits) {
        Plan.Blocks.push_back(A.blocks[u]);
      } else {
        pairs.push_back(pairEntry[u - blockUnits]);
      }
    }
    std::sort(pairs.begin(), pairs.end(),
              [](std::int32_t X, std::int32_t Y) { return WarpTargets[X] < WarpTargets[Y]; });
    for (const std::int32_t entry : pairs) {
      Plan.PairTargets.push_back(WarpTargets[entry]);
      Plan.PairSources.push_back(WarpSources[entry]);
    }
    Plan.Steps.push_back({static_cast<std::int32_t>(Plan.Blocks.size()),
                          static_cast<std::int32_t>(Plan.PairTargets.size())});
  }
}

}  // namespace

void MakeWarpPlan() {
  Analysis analysis;
  CollectLiveEntries(analysis);
  FindBlocks(analysis);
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
