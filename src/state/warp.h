// The warp field: pairs of FrameBuffer pixel indices, target and source,
// walked in table order by WarpBlend. Every entry lies in 0..ScreenPixels-1.
// Whoever writes the tables calls MarkWarpTablesChanged, so that what was
// worked out from them once (WarpBlend's plan) is known to be out of date.
#pragma once

#include <array>
#include <cstdint>

#include "state/frame.h"

namespace brommel {

constexpr int WarpTableSize = ScreenPixels;  // one pair per frame pixel
using WarpTable = std::array<std::int32_t, WarpTableSize>;

extern WarpTable WarpTargets;
extern WarpTable WarpSources;

// Raised by every change of the two tables; never lowered.
extern std::uint32_t WarpTablesVersion;
inline void MarkWarpTablesChanged() {
  ++WarpTablesVersion;
}

}  // namespace brommel
