// The sky dome: a latitude/longitude sphere around the viewer and its
// equirectangular picture (u = longitude from +z towards +x, v = angle from
// the zenith). The sphere is fine enough that every triangle touching the
// view keeps all corners far in front of the near limit, and the seam and
// pole vertices are duplicated so that no triangle's texture coordinates
// wrap. The picture is a function of direction only, so it joins without a
// seam at u = 0 and u = 1.
#include <algorithm>
#include <cmath>
#include <string>

#include "common.h"
#include "content.h"
#include "detmath.h"

namespace datagen {
namespace {

constexpr int SkyColumns = 64;    // 5.6 degrees per column
constexpr int SkyRows = 32;       // 5.6 degrees per row
constexpr double SkyRadius = 10;  // file units; the loader scales by 100
constexpr int SkySize = 1280;

struct Dir {
  double x, z, up;  // right, forward, up
};

Dir DirectionOf(double u, double v) {
  const double azimuth = 2 * Pi * u, polar = Pi * v;
  return {dm::Sin(polar) * dm::Sin(azimuth), dm::Sin(polar) * dm::Cos(azimuth), dm::Cos(polar)};
}

Rgb SkyColour(const Dir& d) {
  const Dir sun = {dm::Sin(SunAzimuth) * dm::Cos(SunElevation),
                   dm::Cos(SunAzimuth) * dm::Cos(SunElevation), dm::Sin(SunElevation)};
  const double cosSun = Clamp(d.x * sun.x + d.z * sun.z + d.up * sun.up, -1, 1);
  const double toSun = dm::Acos(cosSun);
  const double elevation = dm::Asin(Clamp(d.up, -1, 1));
  const Rgb haze = {0.72, 0.80, 0.88};
  if (elevation >= 0) {
    const Rgb zenith = {0.09, 0.22, 0.55}, mid = {0.32, 0.52, 0.82};
    Rgb c = Mix(mid, zenith, Smoothstep(0.15, 1.4, elevation));
    c = Mix(haze, c, Smoothstep(0.0, 0.22, elevation));
    // Clouds on a flat layer overhead: smaller and thinner towards the horizon.
    const double k = 1.0 / (d.up + 0.12);
    const double px = d.x * k, pz = d.z * k;
    const double density = Fbm(px * 0.9, pz * 0.9, 5, 0.55, 201) + 0.25;
    const double cover = Smoothstep(0.15, 0.55, density) * Smoothstep(0.02, 0.14, elevation);
    const double shade =
        0.72 +
        0.28 * Smoothstep(-0.2, 0.6,
                          Fbm(px * 0.9 + 0.07, pz * 0.9 + 0.05, 5, 0.55, 201) - density + 0.3);
    const Rgb cloud = Mix(Rgb{0.62, 0.64, 0.70}, Rgb{1.0, 0.97, 0.93}, shade);
    c = Mix(c, cloud, cover * 0.92);
    // The sun: a white disc in a warm glow.
    const double glow = 0.55 * dm::Exp(-toSun * toSun / 0.012) + 0.22 * dm::Exp(-toSun / 0.35);
    c = Add(c, Scale(Rgb{1.0, 0.86, 0.62}, glow * (1 - 0.6 * cover)));
    if (toSun < 0.04) c = Mix(c, Rgb{1.2, 1.2, 1.15}, Smoothstep(0.04, 0.03, toSun));
    return c;
  }
  // Below the horizon: open sea fading from the haze to deep water, with a
  // glitter path under the sun.
  const double down = -elevation;
  const Rgb sea = {0.06, 0.25, 0.41}, deep = {0.02, 0.10, 0.24};
  Rgb c = Mix(haze, sea, Smoothstep(0.0, 0.07, down));
  c = Mix(c, deep, Smoothstep(0.3, 1.4, down));
  const double k = 1.0 / (down + 0.03);
  const double ripple = Fbm(d.x * k * 6, d.z * k * 2, 3, 0.5, 211);
  c = Add(c, Scale(Rgb{0.03, 0.05, 0.06}, ripple * Smoothstep(0.0, 0.2, down)));
  const double mirrored = dm::Acos(Clamp(d.x * sun.x + d.z * sun.z - d.up * sun.up, -1, 1));
  const double glitter = dm::Exp(-mirrored * mirrored / 0.03) * Smoothstep(0.1, 0.7, ripple + 0.3);
  return Add(c, Scale(Rgb{1.0, 0.9, 0.7}, 0.5 * glitter));
}

void WriteSkyObject(const std::string& file) {
  std::string text = "sky\n";
  const int points = (SkyRows + 1) * (SkyColumns + 1);
  Appendf(text, "%d\n", points);
  for (int j = 0; j <= SkyRows; ++j) {
    for (int i = 0; i <= SkyColumns; ++i) {
      const Dir d =
          DirectionOf(static_cast<double>(i) / SkyColumns, static_cast<double>(j) / SkyRows);
      Appendf(text, "%.5f %.5f %.5f\n", SkyRadius * d.x, SkyRadius * d.z, SkyRadius * d.up);
    }
  }
  // Pole rows have one triangle per column (their other triangle would be a
  // line); the rest two.
  auto index = [](int i, int j) { return j * (SkyColumns + 1) + i; };
  std::string faces;
  int count = 0;
  for (int j = 0; j < SkyRows; ++j) {
    for (int i = 0; i < SkyColumns; ++i) {
      if (j == SkyRows - 1) {  // closes on the bottom pole vertex of column i
        Appendf(faces, "3 %d %d %d\n", index(i, j), index(i + 1, j), index(i, j + 1));
        ++count;
      } else if (j != 0) {
        Appendf(faces, "3 %d %d %d\n", index(i, j), index(i + 1, j), index(i + 1, j + 1));
        ++count;
      }
      if (j != SkyRows - 1) {
        Appendf(faces, "3 %d %d %d\n", index(i, j), index(i + 1, j + 1), index(i, j + 1));
        ++count;
      }
    }
  }
  Appendf(text, "%d\n", count);
  text += faces;
  for (int j = 0; j <= SkyRows; ++j) {
    for (int i = 0; i <= SkyColumns; ++i) {
      // A pole vertex carries the u of the middle of the column it closes.
      const bool pole = j == 0 || j == SkyRows;
      const double u = pole ? (std::min(i, SkyColumns - 1) + 0.5) / SkyColumns
                            : static_cast<double>(i) / SkyColumns;
      Appendf(text, "%.6f %.6f\n", u, static_cast<double>(j) / SkyRows);
    }
  }
  WriteFile(file, text);
}

}  // namespace

void WriteSky(const std::string& dir) {
  WriteSkyObject(dir + "/sky.object");
  Canvas sky(SkySize, SkySize);
  for (int ty = 0; ty < SkySize; ++ty) {
    for (int tx = 0; tx < SkySize; ++tx) {
      sky.At(tx, ty) = SkyColour(DirectionOf(tx / (SkySize - 1.0), ty / (SkySize - 1.0)));
    }
  }
  sky.Save(dir + "/scene2_sky.png");
}

}  // namespace datagen
