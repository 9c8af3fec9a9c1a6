// The warp field: every frame pixel is a target once, and its source is the
// pixel a little nearer the screen centre and turned a little about it. The
// table is ordered from the centre outwards, so the in-place blend carries
// colour along each spiral ray within one pass and leaves trails that fade
// outwards; one pixel in twenty is its own source and ends the trails
// through it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common.h"
#include "content.h"
#include "detmath.h"

namespace datagen {
namespace {

constexpr int Width = 512, Height = 384;
constexpr double CentreX = 255.5, CentreY = 191.5;
constexpr double Pull = 0.005;        // fraction of the distance to the centre per step
constexpr double Twist = 0.0025;      // radians turned per step
constexpr double AnchorShare = 0.05;  // pixels that are their own source

}  // namespace

void WriteWarpField(const std::string& dir) {
  struct Entry {
    std::int64_t order;
    int target, source;
  };
  std::vector<Entry> entries;
  entries.reserve(Width * Height);
  const double c = dm::Cos(Twist) * (1 - Pull), s = dm::Sin(Twist) * (1 - Pull);
  Rng dither(0x5EED);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const double dx = x - CentreX, dy = y - CentreY;
      const int sx =
          std::clamp(static_cast<int>(std::nearbyint(CentreX + c * dx - s * dy)), 0, Width - 1);
      const int sy =
          std::clamp(static_cast<int>(std::nearbyint(CentreY + s * dx + c * dy)), 0, Height - 1);
      // Squared distance in quarter pixels decides the order; the pixel index
      // breaks ties, so the order is total.
      const std::int64_t d2 = static_cast<std::int64_t>((2 * x - 511) * (2 * x - 511)) +
                              static_cast<std::int64_t>((2 * y - 383) * (2 * y - 383));
      const int target = y * Width + x;
      // A few pixels keep their own colour and so end the trails through
      // them: the trails stay a few dozen pixels long even under the
      // strongest blend, instead of reaching across the screen.
      const bool anchor = dither.Uniform() < AnchorShare;
      entries.push_back(
          {d2 * (Width * Height) + target, target, anchor ? target : sy * Width + sx});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.order < b.order; });
  std::string text;
  text.reserve(entries.size() * 14);
  for (const Entry& e : entries) Appendf(text, "%d %d\n", e.target, e.source);
  WriteFile(dir + "/weight.dat", text);
}

}  // namespace datagen
