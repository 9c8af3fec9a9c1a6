// WarpBlend's plan: the entries of the warp tables regrouped, once after the
// tables are loaded, into steps whose entries do not touch each other's
// pixels, so each step may run eight entries at a time in any order. Running
// the steps in order gives exactly the frame of the walk in table order. The
// plan stands only while the tables are as they were when it was made.
#pragma once

#include <cstdint>
#include <vector>

namespace brommel {

// Lanes of one block: one AVX2 register of pixels, two SSE2 ones.
constexpr int WarpBlockWidth = 8;

// Target pixels First..First+7, each blended towards the pixel Offset places
// away, except the lanes set in KeepLanes (bit k for pixel First+k), which no
// entry changes and which are stored back as they are. The eight source
// pixels First+Offset..First+Offset+7 all lie in the frame.
struct WarpBlock {
  std::int32_t First;
  std::int32_t Offset;
  std::uint32_t KeepLanes;
};

// One step: its blocks and pairs follow the previous step's, up to these ends.
struct WarpStep {
  std::int32_t BlocksEnd;
  std::int32_t PairsEnd;
};

// Entries of the tables that change a pixel: every index in the frame and
// target != source. Those that make up a block are kept as blocks, the rest
// as target/source pairs.
struct WarpPlan {
  std::vector<WarpStep> Steps;
  std::vector<WarpBlock> Blocks;
  std::vector<std::int32_t> PairTargets;
  std::vector<std::int32_t> PairSources;
};

// Makes the plan for the tables as they are now (PrepareWarpTables).
void MakeWarpPlan();
// True when the plan was made from the tables as they are now.
bool WarpPlanIsCurrent();
const WarpPlan& CurrentWarpPlan();

}  // namespace brommel
