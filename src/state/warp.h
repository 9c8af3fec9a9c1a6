// The warp field: pairs of FrameBuffer pixel indices, target and source,
// walked in table order by WarpBlend. Every entry lies in 0..ScreenPixels-1.
#pragma once

#include <array>
#include <cstdint>

#include "state/frame.h"

namespace brommel {

constexpr int WarpTableSize = ScreenPixels;  // one pair per frame pixel
using WarpTable = std::array<std::int32_t, WarpTableSize>;

extern WarpTable WarpTargets;
extern WarpTable WarpSources;

}  // namespace brommel
