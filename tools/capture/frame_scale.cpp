// Nearest-neighbour enlargement: each frame row is widened once into the
// first of its Scale output rows, which is then copied to the others.
#include "frame_scale.h"

#include <algorithm>
#include <cstddef>

namespace brommel::capture {

std::vector<Pixel> ScaledFrame;

void PrepareScaledFrame(int Scale) {
  const std::size_t pixels = Scale > 1 ? static_cast<std::size_t>(ScreenPixels) * Scale * Scale : 0;
  ScaledFrame.assign(pixels, 0);
}

std::span<const Pixel> ScaleFrame(const FramePixels& Frame, int Scale) {
  if (Scale <= 1) return Frame;
  const std::size_t width = static_cast<std::size_t>(ScreenWidth) * Scale;
  for (int y = 0; y < ScreenHeight; ++y) {
    Pixel* const first = ScaledFrame.data() + static_cast<std::size_t>(y) * Scale * width;
    const Pixel* const source = Frame.data() + static_cast<std::size_t>(y) * ScreenWidth;
    for (int x = 0; x < ScreenWidth; ++x) std::fill_n(first + x * Scale, Scale, source[x]);
    for (int r = 1; r < Scale; ++r) std::copy_n(first, width, first + r * width);
  }
  return ScaledFrame;
}

}  // namespace brommel::capture
