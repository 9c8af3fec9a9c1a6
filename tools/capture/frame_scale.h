// The frame enlarged by a whole factor for pictures and video: every pixel
// becomes a Scale x Scale block of the same colour (nearest neighbour), so
// edges stay as sharp as in the frame. ScaledFrame is sized once, before the
// first frame, and rewritten in place for each frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "state/frame.h"

namespace brommel::capture {

// The enlarged frame, (512 * Scale) x (384 * Scale) pixels, rows packed.
extern std::vector<Pixel> ScaledFrame;

// Sizes ScaledFrame for Scale (1 needs no copy: it stays empty).
void PrepareScaledFrame(int Scale);
// The pixels to write for Frame at Scale: Frame itself at 1, otherwise Frame
// enlarged into ScaledFrame (PrepareScaledFrame(Scale) must have run).
std::span<const Pixel> ScaleFrame(const FramePixels& Frame, int Scale);

}  // namespace brommel::capture
