// The warp field: every frame pixel is a target once, and its source is the
// pixel a little nearer the screen centre and turned a little about it. The
// table is ordered from the centre outwards, so the in-place blend carries
// colour along each spiral ray within one pass and leaves trails that fade
// outwards.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common.h"
#include "content.h"

namespace datagen {
namespace {

constexpr int Width = 512, Height = 384;
constexpr double CentreX = 255.5, CentreY = 191.5;
constexpr double Pull = 0.012;   // fraction of the distance to the centre per step
constexpr double Twist = 0.005;  // radians turned per step

}  // namespace

void WriteWarpField(const std::string& dir) {
  struct Entry {
    std::int64_t order;
    int target, source;
  };
  std::vector<Entry> entries;
  entries.reserve(Width * Height);
  const double c = std::cos(Twist) * (1 - Pull), s = std::sin(Twist) * (1 - Pull);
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
      entries.push_back({d2 * (Width * Height) + target, target, sy * Width + sx});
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
