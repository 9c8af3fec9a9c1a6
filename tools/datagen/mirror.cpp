// Scene 1's mirror object and what it reflects. The object is a sphere shell
// on a latitude/longitude grid with four slots (bridged in places) and a row
// of six windows cut out of it; each cut has walls down to an inner radius,
// so the cuts read as machined slots. Normals are smooth across each surface
// and split at the creases. The reflection map is read upside down by the
// renderer (normals facing up sample the bottom rows), so the sky is painted
// in the lower half and a chequered floor in the upper half.
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "common.h"
#include "content.h"
#include "detmath.h"

namespace datagen {
namespace {

constexpr int Columns = 48;  // 7.5 degrees of longitude each
constexpr int Rows = 24;     // 7.5 degrees of latitude each
// About half the screen height: the loader scales by 0.5 and the scene by 6,
// and the eye stands 330 units away.
constexpr double OuterRadius = 30;
constexpr double InnerRadius = 26.5;
constexpr int MaxMeshCount = 5000;

struct V3 {
  double x, y, z;
};

V3 Direction(double lon, double lat) {
  return {dm::Cos(lat) * dm::Cos(lon), dm::Sin(lat), dm::Cos(lat) * dm::Sin(lon)};
}
double Lon(int i) {
  return 2 * Pi * i / Columns;
}
double Lat(int j) {
  return -Pi / 2 + Pi * j / Rows;
}

// Cells that stay: four slot rows with a bridge each (offset from row to
// row) and six windows around the equator.
bool Solid(int i, int j) {
  i = ((i % Columns) + Columns) % Columns;
  if (j < 0 || j >= Rows) return true;
  const int slots[4] = {3, 8, 15, 20};
  for (int k = 0; k < 4; ++k) {
    if (j == slots[k]) return i % 12 == (k * 5) % 12;
  }
  if (j >= 10 && j <= 13) return !(i % 8 >= 2 && i % 8 <= 5);
  return true;
}

class MeshBuilder {
 public:
  int Vertex(const std::tuple<int, int, int, int, int>& key, V3 position, V3 normal) {
    const auto found = index_.find(key);
    if (found != index_.end()) return found->second;
    const int n = static_cast<int>(positions_.size());
    index_[key] = n;
    positions_.push_back(position);
    normals_.push_back(normal);
    return n;
  }
  void Face(int a, int b, int c) { faces_.push_back({a, b, c}); }
  void Write(const std::string& file) const {
    if (positions_.size() > MaxMeshCount || faces_.size() > MaxMeshCount) {
      throw std::runtime_error("mirror object exceeds the mesh capacity");
    }
    std::string text;
    Appendf(text, "%d\n", static_cast<int>(positions_.size()));
    for (const V3& p : positions_) Appendf(text, "%.5f %.5f %.5f\n", p.x, p.y, p.z);
    Appendf(text, "%d\n", static_cast<int>(faces_.size()));
    for (const auto& f : faces_) Appendf(text, "3 %d %d %d\n", f[0], f[1], f[2]);
    for (const V3& n : normals_) Appendf(text, "%.6f %.6f %.6f\n", n.x, n.y, n.z);
    WriteFile(file, text);
  }

 private:
  std::map<std::tuple<int, int, int, int, int>, int> index_;
  std::vector<V3> positions_, normals_;
  std::vector<std::array<int, 3>> faces_;
};

V3 Scaled(V3 d, double r) {
  return {d.x * r, d.y * r, d.z * r};
}

void WriteMesh(const std::string& file) {
  MeshBuilder mesh;
  enum Kind { Surface, LatWall, LonWall };
  // Outer surface; the poles are single vertices.
  auto outer = [&](int i, int j) {
    if (j == 0 || j == Rows) {
      const V3 d = Direction(0, Lat(j));
      return mesh.Vertex({Surface, 0, j, 0, 0}, Scaled(d, OuterRadius), d);
    }
    i %= Columns;
    const V3 d = Direction(Lon(i), Lat(j));
    return mesh.Vertex({Surface, i, j, 0, 0}, Scaled(d, OuterRadius), d);
  };
  for (int j = 0; j < Rows; ++j) {
    for (int i = 0; i < Columns; ++i) {
      if (!Solid(i, j)) continue;
      const int a = outer(i, j), b = outer(i + 1, j), c = outer(i + 1, j + 1), d = outer(i, j + 1);
      if (j != 0) mesh.Face(a, c, b);
      if (j != Rows - 1) mesh.Face(a, d, c);
    }
  }
  // Walls between a solid cell and a removed one, facing into the cut.
  auto wallVertex = [&](Kind kind, int line, int along, int side, bool inner, V3 dir, V3 normal) {
    return mesh.Vertex({kind, line, along, side, inner ? 1 : 0},
                       Scaled(dir, inner ? InnerRadius : OuterRadius), normal);
  };
  for (int j = 0; j <= Rows; ++j) {  // walls along a latitude line j
    for (int i = 0; i < Columns; ++i) {
      const bool below = Solid(i, j - 1), above = Solid(i, j);
      if (below == above) continue;
      const int side = above ? -1 : 1;  // normal towards the removed cell
      int v[4];
      for (int k = 0; k < 2; ++k) {
        const int ii = (i + k) % Columns;
        const V3 d = Direction(Lon(ii), Lat(j));
        const V3 t = {-dm::Sin(Lat(j)) * dm::Cos(Lon(ii)), dm::Cos(Lat(j)),
                      -dm::Sin(Lat(j)) * dm::Sin(Lon(ii))};
        const V3 n = Scaled(t, side);
        v[k] = wallVertex(LatWall, j, ii, side, false, d, n);
        v[k + 2] = wallVertex(LatWall, j, ii, side, true, d, n);
      }
      mesh.Face(v[0], v[1], v[3]);
      mesh.Face(v[0], v[3], v[2]);
    }
  }
  for (int i = 0; i < Columns; ++i) {  // walls along a longitude line i
    for (int j = 0; j < Rows; ++j) {
      const bool left = Solid(i - 1, j), right = Solid(i, j);
      if (left == right) continue;
      const int side = right ? -1 : 1;
      const V3 n = Scaled(V3{-dm::Sin(Lon(i)), 0, dm::Cos(Lon(i))}, side);
      int v[4];
      for (int k = 0; k < 2; ++k) {
        const V3 d = Direction(Lon(i), Lat(j + k));
        v[k] = wallVertex(LonWall, i, j + k, side, false, d, n);
        v[k + 2] = wallVertex(LonWall, i, j + k, side, true, d, n);
      }
      mesh.Face(v[0], v[1], v[3]);
      mesh.Face(v[0], v[3], v[2]);
    }
  }
  mesh.Write(file);
}

// The environment as the renderer reads it: columns left to right are
// normals facing left to right; rows bottom to top are normals facing up
// to down. Middle row: the horizon behind the viewer.
void WriteReflection(const std::string& file) {
  constexpr int W = 1024, H = 768;
  Canvas map(W, H);
  const double horizon = 383;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double azimuth = (x - 511.5) / 1021.0 * Pi;  // -pi/2 .. pi/2 around the front
      Rgb c;
      if (y >= horizon) {  // sky: warm at the horizon, deep blue overhead
        const double up = (y - horizon) / (H - horizon);
        const Rgb glow = {1.0, 0.78, 0.50}, light = {0.62, 0.76, 1.0}, deep = {0.08, 0.16, 0.45};
        c = Mix(glow, light, Smoothstep(0.0, 0.18, up));
        c = Mix(c, deep, Smoothstep(0.2, 0.85, up));
        // Soft box lights and a sun.
        auto box = [&](double cx, double cy, double w, double h) {
          const double dx = std::fabs(x - cx) / w, dy = std::fabs(y - cy) / h;
          return Smoothstep(1.0, 0.8, std::max(dx, dy));
        };
        const double boxes = box(250, 560, 70, 40) + box(780, 540, 90, 30) + box(520, 690, 140, 18);
        c = Mix(c, Rgb{1.0, 1.0, 1.0}, Clamp(boxes, 0, 1));
        const double sx = x - 640, sy = y - 450;
        const double r2 = (sx * sx + sy * sy) / 900.0;
        c = Add(c, Scale(Rgb{1.0, 0.9, 0.7}, 1.2 * dm::Exp(-r2) + 0.25 * dm::Exp(-r2 / 12)));
      } else {  // floor: a chequer seen in perspective, darker towards the bottom
        const double down = (horizon - y + 2) / horizon * (Pi / 2);
        const double distance = 1.0 / dm::Tan(down);
        const double fx = azimuth * distance * 3, fz = distance * 3;
        const bool dark = (static_cast<int>(std::floor(fx)) + static_cast<int>(std::floor(fz))) & 1;
        const double fade = Smoothstep(0.0, 0.5, down);
        const Rgb tile = dark ? Rgb{0.05, 0.05, 0.08} : Rgb{0.55, 0.52, 0.50};
        const Rgb haze = {0.35, 0.32, 0.35};
        c = Mix(haze, tile, fade);
        c = Scale(c, 1.0 - 0.5 * Smoothstep(0.6, 1.5, down));
      }
      // A bright rim along the horizon.
      c = Add(c, Scale(Rgb{1.0, 0.85, 0.6}, dm::Exp(-dm::Pow((y - horizon) / 3.0, 2))));
      map.At(x, y) = c;
    }
  }
  map.Save(file);
}

}  // namespace

void WriteMirrorObject(const std::string& dir) {
  WriteMesh(dir + "/scene1_cutsphere.mesh");
  WriteReflection(dir + "/scene1_reflection.png");
}

}  // namespace datagen
