// WarpBlend's plan: the entries of the warp tables regrouped, once after the
// tables are loaded, into steps whose entries do not touch each other's
// pixels, so each step may run eight entries at a time in any order. Running
// the steps in order gives exactly the frame of the walk in table order. The
// plan stands only while the tables are as they were when it was made.
#pragma once

#include <array>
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

// Target pixels First..First+7 blended towards the pixels at Sources, each
// in the frame; a lane that no entry changes has its own pixel as source.
struct WarpGatheredBlock {
  std::int32_t First;
  std::array<std::int32_t, WarpBlockWidth> Sources;
};

// A tile of pixels in which colour runs along the rows: every pixel that
// changes takes its colour from the pixel one or two columns before it in its
// row, where "before" is in the direction of the walk across the tile, left
// to right when Rightwards, else right to left. The walk goes column by
// column, so each pixel reads the new colour of the one it follows, as in the
// table walk. The two columns before the tile lie in the frame, in the same
// rows. Columns[c] tells for tile column c (from the left) what each row's
// pixel does: the sum over rows r of its WarpTileLane times 3^r.
constexpr int WarpTileRows = 4;     // rows of one AVX2 smear register
constexpr int WarpTileColumns = 8;  // the width of a block
enum WarpTileLane : std::uint8_t { NearLane = 0, FarLane = 1, KeptLane = 2 };
constexpr int WarpTileColumnKinds = 81;  // 3^WarpTileRows column codes
struct WarpTile {
  std::int32_t First;  // the top left pixel
  std::array<std::uint8_t, WarpTileColumns> Columns;
  bool Rightwards;
};

// One step: its blocks, gathered blocks, tiles and pairs follow the previous
// step's, up to these ends.
struct WarpStep {
  std::int32_t BlocksEnd;
  std::int32_t GatheredBlocksEnd;
  std::int32_t TilesEnd;
  std::int32_t PairsEnd;
};

// Entries of the tables that change a pixel: every index in the frame and
// target != source. Those that make up a block or a tile are kept as such,
// the rest as target/source pairs.
struct WarpPlan {
  std::vector<WarpStep> Steps;
  std::vector<WarpBlock> Blocks;
  std::vector<WarpGatheredBlock> GatheredBlocks;
  std::vector<WarpTile> Tiles;
  std::vector<std::int32_t> PairTargets;
  std::vector<std::int32_t> PairSources;
};

// Makes the plan for the tables as they are now (PrepareWarpTables).
void MakeWarpPlan();
// True when the plan was made from the tables as they are now.
bool WarpPlanIsCurrent();
const WarpPlan& CurrentWarpPlan();

}  // namespace brommel
