// The two flight landscapes: a height grid per scene, the triangle list with
// its texture map, a painted and lit texture, and a camera path flown through
// a valley carved along the path. Scene 2's list is written turned back by
// the angle the loader turns it with, so that it lies level after the turn;
// scene 3's is written with x and z divided by the loader's stretch of 3.
// Every path is checked before it is written: the camera stays above the
// ground and no triangle that faces it and reaches into the view comes
// closer than the rasteriser's near limit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "common.h"
#include "content.h"
#include "detmath.h"

namespace datagen {
namespace {

constexpr int GridCells = 80;  // 80x80 cells of two triangles: 12800 of a list's 13000
constexpr int GridPoints = GridCells + 1;
constexpr int TextureSize = 1280;
constexpr double Focal = 640.0 / 3.0;  // the rasteriser's screen diagonal over 3
constexpr double NearLimit = 4.0;
constexpr int PathDuration = 19374;  // ms a path is flown in
constexpr int PathKeys = 25;         // 24 segments of 807 ms
// Cosine and sine of the loader's turn of the scene 2 model about the view
// axis (1.0799224 rad), rounded to 32-bit floats as its camera transform
// rounds them.
constexpr float Scene2TurnCos = 0x1.e2b5d6p-2f;
constexpr float Scene2TurnSin = 0x1.c38b2ep-1f;
constexpr double Scene3Stretch = 3.0;  // the loader's stretch of x and z

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double k) {
  return {a.x * k, a.y * k, a.z * k};
}
double Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalise(Vec3 a) {
  return a * (1.0 / std::sqrt(Dot(a, a)));
}

// Heights (upwards) on a square grid in engine x/z; point (i, j) is at
// x = x0 + i*cell, z = z0 + j*cell. Each cell is split along the diagonal
// whose two ends differ less in height, so that ridges and terrace edges run
// along triangle edges instead of zig-zagging across them.
struct Terrain {
  double cell = 10, x0 = 0, z0 = 0;
  std::vector<double> h = std::vector<double>(GridPoints * GridPoints, 0.0);
  double& H(int i, int j) { return h[j * GridPoints + i]; }
  double H(int i, int j) const { return h[j * GridPoints + i]; }
  double Size() const { return cell * GridCells; }
  // Engine-space corner: y grows downwards, so height is -y.
  Vec3 Corner(int i, int j) const { return {x0 + i * cell, -H(i, j), z0 + j * cell}; }
  double HeightAt(double x, double z) const {
    const double gx = Clamp((x - x0) / cell, 0, GridCells - 1e-9);
    const double gz = Clamp((z - z0) / cell, 0, GridCells - 1e-9);
    const int i = static_cast<int>(gx), j = static_cast<int>(gz);
    const double fx = gx - i, fz = gz - j;
    const double a = H(i, j), b = H(i + 1, j), c = H(i, j + 1), d = H(i + 1, j + 1);
    if (Flipped(i, j)) {  // split from (i+1, j) to (i, j+1)
      return fx + fz <= 1 ? a + (b - a) * fx + (c - a) * fz
                          : d + (c - d) * (1 - fx) + (b - d) * (1 - fz);
    }
    return fx >= fz ? a + (b - a) * fx + (d - b) * fz : a + (c - a) * fz + (d - c) * fx;
  }
  bool Flipped(int i, int j) const {
    return std::fabs(H(i + 1, j) - H(i, j + 1)) < std::fabs(H(i, j) - H(i + 1, j + 1));
  }
  // The grid points of the two triangles of cell (i, j).
  void CellTriangles(int i, int j, int (&corners)[2][3][2]) const {
    const int flipped[2][3][2] = {{{i, j}, {i + 1, j}, {i, j + 1}},
                                  {{i + 1, j}, {i + 1, j + 1}, {i, j + 1}}};
    const int plain[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}},
                                {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
    const auto& chosen = Flipped(i, j) ? flipped : plain;
    for (int t = 0; t < 2; ++t)
      for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 2; ++c) corners[t][k][c] = chosen[t][k][c];
  }
};

// A flight: control points of a Catmull-Rom ground track with the camera's
// altitude (above height 0) at each; the first and last points only shape
// the ends. Pitch (downwards, radians) runs from pitch0 to pitch1.
struct FlightPlan {
  std::vector<Vec3> control;  // x, altitude, z
  double pitch0, pitch1;
  double bank;  // roll per radian of heading change over the look-ahead
};

// The flight sampled densely along its length.
struct Track {
  std::vector<Vec3> points;  // x, altitude, z
  std::vector<double> arc;   // length from the start
  double Length() const { return arc.back(); }
  Vec3 At(double s) const {
    if (s <= 0) return points.front();
    if (s >= Length()) {  // straight on past the end
      const Vec3 d = points.back() - points[points.size() - 2];
      return points.back() + d * ((s - Length()) / (arc.back() - arc[arc.size() - 2]));
    }
    std::size_t lo = 0, hi = arc.size() - 1;
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      (arc[mid] <= s ? lo : hi) = mid;
    }
    const double t = (s - arc[lo]) / (arc[hi] - arc[lo]);
    return points[lo] + (points[hi] - points[lo]) * t;
  }
  // Ground distance from (x, z) to the track.
  double Distance(double x, double z) const {
    double best = 1e30;
    for (std::size_t k = 0; k + 1 < points.size(); k += 1) {
      const double ax = points[k].x, az = points[k].z;
      const double dx = points[k + 1].x - ax, dz = points[k + 1].z - az;
      const double len2 = dx * dx + dz * dz;
      const double t = len2 > 0 ? Clamp(((x - ax) * dx + (z - az) * dz) / len2, 0, 1) : 0;
      const double ex = ax + dx * t - x, ez = az + dz * t - z;
      best = std::min(best, ex * ex + ez * ez);
    }
    return std::sqrt(best);
  }
};

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, double t) {
  const double t2 = t * t, t3 = t2 * t;
  return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 +
          (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
         0.5;
}

Track TrackOf(const FlightPlan& plan) {
  Track track;
  const auto& c = plan.control;
  for (std::size_t k = 1; k + 2 < c.size(); ++k) {
    for (int step = 0; step < 64; ++step) {
      track.points.push_back(CatmullRom(c[k - 1], c[k], c[k + 1], c[k + 2], step / 64.0));
    }
  }
  track.points.push_back(c[c.size() - 2]);
  track.arc.push_back(0);
  for (std::size_t k = 1; k < track.points.size(); ++k) {
    const Vec3 d = track.points[k] - track.points[k - 1];
    track.arc.push_back(track.arc.back() + std::sqrt(d.x * d.x + d.z * d.z));
  }
  return track;
}

struct Key {
  double x, y, z, ax, ay, az;
};

// SetCamera's angles for a camera with the given heading (from +z towards
// +x), pitch (downwards) and roll: the rows of the view rotation are the
// camera's right, down and forward vectors, and the rotation is split into
// the turns about y, x and z that the camera transform multiplies.
void AnglesOf(double heading, double pitch, double roll, double& ax, double& ay, double& az) {
  const Vec3 f = {dm::Sin(heading) * dm::Cos(pitch), dm::Sin(pitch),
                  dm::Cos(heading) * dm::Cos(pitch)};
  const Vec3 r0 = {dm::Cos(heading), 0, -dm::Sin(heading)};
  const Vec3 d0 = Cross(f, r0);
  const Vec3 r = r0 * dm::Cos(roll) + d0 * dm::Sin(roll);
  const Vec3 d = d0 * dm::Cos(roll) - r0 * dm::Sin(roll);
  // M = Ry(ay) Rx(ax) Rz(az): row 1 is (cx sz, cx cz, -sx); column 2 of rows 0
  // and 2 is (sy cx, cy cx).
  ax = dm::Asin(Clamp(-d.z, -1, 1));
  az = dm::Atan2(d.x, d.y);
  ay = dm::Atan2(r.z, f.z);
}

// The view rotation the camera transform builds from three angles.
void ViewRotation(double ax, double ay, double az, double m[3][3]) {
  const double cx = dm::Cos(ax), sx = dm::Sin(ax), cy = dm::Cos(ay), sy = dm::Sin(ay);
  const double cz = dm::Cos(az), sz = dm::Sin(az);
  const double rows[3][3] = {{cy * cz + sy * sx * sz, -cy * sz + sy * sx * cz, sy * cx},
                             {cx * sz, cx * cz, -sx},
                             {-sy * cz + cy * sx * sz, sy * sz + cy * sx * cz, cy * cx}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = rows[i][j];
}

std::vector<Key> KeysOf(const FlightPlan& plan, const Track& track) {
  std::vector<Key> keys;
  const double lookAhead = 45;
  double previousAy = 0;
  for (int k = 0; k < PathKeys; ++k) {
    const double s = track.Length() * k / (PathKeys - 1);
    const Vec3 p = track.At(s);
    const Vec3 ahead = track.At(s + lookAhead);
    const Vec3 behind = track.At(s - lookAhead);
    const double heading = dm::Atan2(ahead.x - p.x, ahead.z - p.z);
    double turn = heading - dm::Atan2(p.x - behind.x, p.z - behind.z);
    while (turn > Pi) turn -= 2 * Pi;
    while (turn < -Pi) turn += 2 * Pi;
    const double pitch = Mix(plan.pitch0, plan.pitch1, static_cast<double>(k) / (PathKeys - 1));
    Key key{p.x, -p.y, p.z, 0, 0, 0};
    AnglesOf(heading, pitch, plan.bank * turn, key.ax, key.ay, key.az);
    if (k > 0) {  // keep the heading angle continuous
      while (key.ay - previousAy > Pi) key.ay -= 2 * Pi;
      while (key.ay - previousAy < -Pi) key.ay += 2 * Pi;
    }
    previousAy = key.ay;
    keys.push_back(key);
  }
  return keys;
}

// The camera path sampler: key index and segment fraction from the time,
// cubic Hermite with forward-difference tangents, zero keys past the end.
Key SampleKeys(const std::vector<Key>& stored, int tau) {
  const int segment = PathDuration / (PathKeys - 1);
  const int i = tau / segment;
  const double t = static_cast<float>(static_cast<double>(tau - i * segment) / segment);
  auto channel = [&](int n, int c) -> double {
    if (n >= static_cast<int>(stored.size())) return 0;
    const Key& k = stored[n];
    const double v[6] = {k.x, k.y, k.z, k.ax, k.ay, k.az};
    return v[c];
  };
  double out[6];
  for (int c = 0; c < 6; ++c) {
    const double p0 = channel(i, c), p1 = channel(i + 1, c);
    const double t0 = p1 - p0, t1 = channel(i + 2, c) - p1;
    out[c] = p0 * (2 * t * t * t - 3 * t * t + 1) + t0 * (t * t * t - 2 * t * t + t) +
             p1 * (-2 * t * t * t + 3 * t * t) + t1 * (t * t * t - t * t);
  }
  return {out[0], out[1], out[2], out[3], out[4], out[5]};
}

// Keys as the file stores them (32-bit floats after reading).
std::vector<Key> StoredKeys(const std::vector<Key>& keys, std::string& text) {
  std::vector<Key> stored;
  Appendf(text, "%d\n", static_cast<int>(keys.size()));
  for (const Key& k : keys) {
    char line[256];
    std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.6f %.6f %.6f\n", k.x, k.y, k.z, k.ax, k.ay,
                  k.az);
    text += line;
    Key s;
    float v[6];
    std::sscanf(line, "%f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    s = {v[0], v[1], v[2], v[3], v[4], v[5]};
    stored.push_back(s);
  }
  return stored;
}

// True when the portion of the view-space triangle in front of the eye reaches
// into the 512x384 screen.
bool ReachesScreen(const Vec3 (&v)[3]) {
  constexpr double front = 0.01;
  Vec3 poly[4];  // a triangle cut by one plane has at most four corners
  int n = 0;
  for (int k = 0; k < 3; ++k) {
    const Vec3 a = v[k], b = v[(k + 1) % 3];
    if (a.z >= front) poly[n++] = a;
    if ((a.z >= front) != (b.z >= front)) poly[n++] = a + (b - a) * ((front - a.z) / (b.z - a.z));
  }
  if (n < 3) return false;
  double sx[4], sy[4];
  double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
  for (int k = 0; k < n; ++k) {
    sx[k] = Focal * poly[k].x / poly[k].z + 256;
    sy[k] = Focal * poly[k].y / poly[k].z + 192;
    minX = std::min(minX, sx[k]), maxX = std::max(maxX, sx[k]);
    minY = std::min(minY, sy[k]), maxY = std::max(maxY, sy[k]);
  }
  if (maxX < 0 || minX > 512 || maxY < 0 || minY > 384) return false;
  // Separating axes along the polygon's edges.
  const double cornersX[4] = {0, 512, 0, 512}, cornersY[4] = {0, 0, 384, 384};
  double area = 0;
  for (int k = 0; k < n; ++k) area += sx[k] * sy[(k + 1) % n] - sx[(k + 1) % n] * sy[k];
  for (int k = 0; k < n; ++k) {
    const double ex = sx[(k + 1) % n] - sx[k], ey = sy[(k + 1) % n] - sy[k];
    bool allOutside = true;
    for (int c = 0; c < 4; ++c) {
      const double side = ex * (cornersY[c] - sy[k]) - ey * (cornersX[c] - sx[k]);
      if ((area > 0 && side >= 0) || (area <= 0 && side <= 0)) allOutside = false;
    }
    if (allOutside) return false;
  }
  return true;
}

struct FlightCheck {
  double minClearance = 1e30;  // camera height above the ground under it
  double minDepth = 1e30;      // nearest corner of a facing triangle in view
  int violations = 0;
  int firstViolation = -1;
};

// Flies the stored path every 5 ms and checks clearance and the near limit
// against the terrain's triangles around the camera.
FlightCheck CheckFlight(const Terrain& terrain, const std::vector<Key>& stored) {
  FlightCheck check;
  const int reach = static_cast<int>(std::ceil(70 / terrain.cell)) + 1;
  for (int tau = 0; tau < PathDuration; tau += 5) {
    const Key cam = SampleKeys(stored, tau);
    check.minClearance =
        std::min(check.minClearance, -cam.y - std::max(0.0, terrain.HeightAt(cam.x, cam.z)));
    double m[3][3];
    ViewRotation(cam.ax, cam.ay, cam.az, m);
    const int ci = static_cast<int>(std::floor((cam.x - terrain.x0) / terrain.cell));
    const int cj = static_cast<int>(std::floor((cam.z - terrain.z0) / terrain.cell));
    for (int j = std::max(0, cj - reach); j < std::min(GridCells, cj + reach + 1); ++j) {
      for (int i = std::max(0, ci - reach); i < std::min(GridCells, ci + reach + 1); ++i) {
        int corners[2][3][2];
        terrain.CellTriangles(i, j, corners);
        for (const auto& tri : corners) {
          Vec3 v[3];
          for (int k = 0; k < 3; ++k) {
            const Vec3 p = terrain.Corner(tri[k][0], tri[k][1]) - Vec3{cam.x, cam.y, cam.z};
            v[k] = {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z,
                    m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                    m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
          }
          // Facing the camera: the normal points back towards the eye.
          const Vec3 n = Cross(v[1] - v[0], v[2] - v[0]);
          if (Dot(n, v[0]) >= 0) continue;
          if (!ReachesScreen(v)) continue;
          const double zmin = std::min({v[0].z, v[1].z, v[2].z});
          check.minDepth = std::min(check.minDepth, zmin);
          if (zmin <= NearLimit + 0.5) {
            if (check.violations++ == 0) check.firstViolation = tau;
          }
        }
      }
    }
  }
  return check;
}

// Writes the terrain as a triangle list in file axes (x, depth, up) through
// `toFile`, with winding that faces upwards, and the map of grid texture
// coordinates (u across x, v from the far edge).
template <typename ToFile>
void WriteTriangles(const Terrain& terrain, const std::string& rawFile, const std::string& mapFile,
                    ToFile toFile, const char* format) {
  std::string raw, map;
  Appendf(raw, "%d\n", GridCells * GridCells * 2);
  Appendf(map, "%d\n", GridPoints * GridPoints);
  for (int j = 0; j < GridPoints; ++j) {
    for (int i = 0; i < GridPoints; ++i) {
      Appendf(map, "%.6f %.6f\n", static_cast<double>(i) / GridCells,
              1.0 - static_cast<double>(j) / GridCells);
    }
  }
  for (int j = 0; j < GridCells; ++j) {
    for (int i = 0; i < GridCells; ++i) {
      int corners[2][3][2];
      terrain.CellTriangles(i, j, corners);
      for (const auto& tri : corners) {
        int order[3] = {0, 1, 2};
        const Vec3 p0 = terrain.Corner(tri[0][0], tri[0][1]);
        const Vec3 p1 = terrain.Corner(tri[1][0], tri[1][1]);
        const Vec3 p2 = terrain.Corner(tri[2][0], tri[2][1]);
        // The normal must point up (towards -y) to face a camera above.
        if (Cross(p1 - p0, p2 - p0).y > 0) std::swap(order[1], order[2]);
        for (int k = 0; k < 3; ++k) {
          const auto& c = tri[order[k]];
          const Vec3 f = toFile(terrain.Corner(c[0], c[1]));
          Appendf(raw, format, f.x, f.y, f.z);
          raw += k < 2 ? " " : "\n";
        }
        Appendf(map, "%d %d %d\n", tri[order[0]][1] * GridPoints + tri[order[0]][0],
                tri[order[1]][1] * GridPoints + tri[order[1]][0],
                tri[order[2]][1] * GridPoints + tri[order[2]][0]);
      }
    }
  }
  WriteFile(rawFile, raw);
  WriteFile(mapFile, map);
}

// Separable box blur of a square field, `passes` times, edges clamped.
void BoxBlur(std::vector<double>& field, int n, int radius, int passes) {
  std::vector<double> tmp(field.size());
  const double norm = 1.0 / (2 * radius + 1);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < n; ++y) {
      double s = 0;
      for (int k = -radius; k <= radius; ++k) s += field[y * n + std::clamp(k, 0, n - 1)];
      for (int x = 0; x < n; ++x) {
        tmp[y * n + x] = s * norm;
        s +=
            field[y * n + std::min(x + radius + 1, n - 1)] - field[y * n + std::max(x - radius, 0)];
      }
    }
    for (int x = 0; x < n; ++x) {
      double s = 0;
      for (int k = -radius; k <= radius; ++k) s += tmp[std::clamp(k, 0, n - 1) * n + x];
      for (int y = 0; y < n; ++y) {
        field[y * n + x] = s * norm;
        s += tmp[std::min(y + radius + 1, n - 1) * n + x] - tmp[std::max(y - radius, 0) * n + x];
      }
    }
  }
}

// Per-texel data for painting: world position, mesh height, fine height and
// light.
struct TexelField {
  std::vector<double> height, light;
};

// The light on each texel: the mesh height plus fine detail, lit by the sun
// with soft shadows and darkened in hollows.
TexelField LightTexels(const Terrain& terrain, double detailAmplitude, std::uint32_t seed,
                       double waterLevel) {
  const int n = TextureSize;
  const double step = terrain.Size() / (n - 1);
  TexelField f;
  f.height.resize(n * n);
  for (int ty = 0; ty < n; ++ty) {
    for (int tx = 0; tx < n; ++tx) {
      const double x = terrain.x0 + tx * step, z = terrain.z0 + terrain.Size() - ty * step;
      f.height[ty * n + tx] = std::max(terrain.HeightAt(x, z), waterLevel);
    }
  }
  // The mesh is flat per triangle; light a rounded version of it so that the
  // facets do not show, plus fine detail above the water.
  BoxBlur(f.height, n, static_cast<int>(terrain.cell / step / 2), 2);
  for (int ty = 0; ty < n; ++ty) {
    for (int tx = 0; tx < n; ++tx) {
      const double x = terrain.x0 + tx * step, z = terrain.z0 + terrain.Size() - ty * step;
      if (f.height[ty * n + tx] > waterLevel + 0.01) {
        f.height[ty * n + tx] += detailAmplitude * Fbm(x / 22, z / 22, 5, 0.5, seed);
      }
    }
  }
  // Shadows from the mesh heights, on a coarser grid, marched towards the sun.
  const int sn = n / 4;
  std::vector<double> lit(sn * sn);
  const double sunX = dm::Sin(SunAzimuth) * dm::Cos(SunElevation);
  const double sunZ = dm::Cos(SunAzimuth) * dm::Cos(SunElevation);
  const double sunUp = dm::Sin(SunElevation);
  for (int sy = 0; sy < sn; ++sy) {
    for (int sx = 0; sx < sn; ++sx) {
      const double x = terrain.x0 + (sx * 4 + 1.5) * step;
      const double z = terrain.z0 + terrain.Size() - (sy * 4 + 1.5) * step;
      const double h0 = std::max(terrain.HeightAt(x, z), waterLevel) + 0.5;
      double visible = 1;
      for (double d = 3; d < 400; d *= 1.08) {
        const double px = x + sunX * d, pz = z + sunZ * d;
        if (px < terrain.x0 || pz < terrain.z0 || px > terrain.x0 + terrain.Size() ||
            pz > terrain.z0 + terrain.Size())
          break;
        const double above = h0 + sunUp * d - terrain.HeightAt(px, pz);
        visible = std::min(visible, Clamp(0.5 + above / (0.08 * d + 2), 0, 1));
        if (visible <= 0) break;
      }
      lit[sy * sn + sx] = visible;
    }
  }
  // Hollows: how far a texel lies below the mean height around it.
  std::vector<double> mean(f.height);
  BoxBlur(mean, n, 20, 2);
  const Vec3 sun = {sunX, -sunUp, sunZ};
  f.light.resize(n * n);
  for (int ty = 0; ty < n; ++ty) {
    for (int tx = 0; tx < n; ++tx) {
      const int xl = std::max(tx - 1, 0), xr = std::min(tx + 1, n - 1);
      const int yu = std::max(ty - 1, 0), yd = std::min(ty + 1, n - 1);
      // Height slopes along +x and +z (texel rows run towards -z).
      const double hx = (f.height[ty * n + xr] - f.height[ty * n + xl]) / ((xr - xl) * step);
      const double hz = (f.height[yu * n + tx] - f.height[yd * n + tx]) / ((yd - yu) * step);
      const Vec3 normal = Normalise({-hx, -1, -hz});
      const double sx = Clamp((tx - 1.5) / 4, 0, sn - 1.001),
                   sy = Clamp((ty - 1.5) / 4, 0, sn - 1.001);
      const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
      const double fx = sx - ix, fy = sy - iy;
      const double shadow = Mix(Mix(lit[iy * sn + ix], lit[iy * sn + ix + 1], fx),
                                Mix(lit[(iy + 1) * sn + ix], lit[(iy + 1) * sn + ix + 1], fx), fy);
      const double direct = std::max(0.0, Dot(normal, sun)) * shadow;
      const double hollow = Clamp(1 - (mean[ty * n + tx] - f.height[ty * n + tx]) / 60, 0.55, 1);
      const double skyLight = 0.5 + 0.5 * -normal.y;
      f.light[ty * n + tx] = (0.30 * skyLight * hollow + 0.95 * direct);
    }
  }
  return f;
}

// Ground distance from every texel to the track, exact up to `limit`.
std::vector<float> TexelTrackDistance(const Terrain& terrain, const Track& track, double limit) {
  const int n = TextureSize;
  const double step = terrain.Size() / (n - 1);
  std::vector<float> dist(n * n, static_cast<float>(limit));
  for (std::size_t k = 0; k + 1 < track.points.size(); ++k) {
    const Vec3 a = track.points[k], b = track.points[k + 1];
    const double dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
    const int tx0 = std::max(0, static_cast<int>((std::min(a.x, b.x) - limit - terrain.x0) / step));
    const int tx1 =
        std::min(n - 1, static_cast<int>((std::max(a.x, b.x) + limit - terrain.x0) / step) + 1);
    const double top = terrain.z0 + terrain.Size();
    const int ty0 = std::max(0, static_cast<int>((top - std::max(a.z, b.z) - limit) / step));
    const int ty1 =
        std::min(n - 1, static_cast<int>((top - std::min(a.z, b.z) + limit) / step) + 1);
    for (int ty = ty0; ty <= ty1; ++ty) {
      for (int tx = tx0; tx <= tx1; ++tx) {
        const double x = terrain.x0 + tx * step, z = top - ty * step;
        const double t = len2 > 0 ? Clamp(((x - a.x) * dx + (z - a.z) * dz) / len2, 0, 1) : 0;
        const double ex = a.x + dx * t - x, ez = a.z + dz * t - z;
        const float d = static_cast<float>(std::sqrt(ex * ex + ez * ez));
        if (d < dist[ty * n + tx]) dist[ty * n + tx] = d;
      }
    }
  }
  return dist;
}

template <typename Paint>
void PaintTexture(const Terrain& terrain, const TexelField& field, const Track& track,
                  const std::string& file, Paint paint) {
  const std::vector<float> trackDistance = TexelTrackDistance(terrain, track, 16);
  const int n = TextureSize;
  const double step = terrain.Size() / (n - 1);
  Canvas canvas(n, n);
  for (int ty = 0; ty < n; ++ty) {
    for (int tx = 0; tx < n; ++tx) {
      const double x = terrain.x0 + tx * step, z = terrain.z0 + terrain.Size() - ty * step;
      const int xl = std::max(tx - 1, 0), xr = std::min(tx + 1, n - 1);
      const int yu = std::max(ty - 1, 0), yd = std::min(ty + 1, n - 1);
      const double hx =
          (field.height[ty * n + xr] - field.height[ty * n + xl]) / ((xr - xl) * step);
      const double hz =
          (field.height[yu * n + tx] - field.height[yd * n + tx]) / ((yd - yu) * step);
      const double slope = std::sqrt(hx * hx + hz * hz);
      canvas.At(tx, ty) = paint(x, z, terrain.HeightAt(x, z), slope, field.light[ty * n + tx],
                                trackDistance[ty * n + tx]);
    }
  }
  canvas.Save(file);
}

std::string WriteCamera(const Terrain& terrain, const FlightPlan& plan, const Track& track,
                        const std::string& file, const char* name) {
  std::string text;
  const std::vector<Key> stored = StoredKeys(KeysOf(plan, track), text);
  const FlightCheck check = CheckFlight(terrain, stored);
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "%s: path %.0f units, clearance >= %.1f, nearest facing corner in view %.1f", name,
                track.Length(), check.minClearance, check.minDepth);
  if (check.violations > 0 || check.minClearance < 12) {
    throw std::runtime_error(std::string(summary) + ": the flight comes too close at " +
                             std::to_string(check.firstViolation) + " ms");
  }
  WriteFile(file, text);
  return summary;
}

// ---- Scene 2: an island with a river valley, a central lake and a peak ----

FlightPlan IslandFlight() {
  FlightPlan plan;
  plan.control = {{-300, 38, -470}, {-250, 36, -370}, {-170, 40, -300}, {-60, 42, -270},
                  {40, 46, -220},   {105, 50, -135},  {85, 52, -60},    {30, 56, -18},
                  {0, 58, 0},       {-10, 60, 60}};
  plan.pitch0 = 0.16;
  plan.pitch1 = 0.22;
  plan.bank = 0.2;
  return plan;
}

Terrain IslandTerrain(const Track& track) {
  Terrain t;
  t.cell = 10;
  t.x0 = -400;
  t.z0 = -400;
  auto bump = [](double x, double z, double cx, double cz, double height, double spread) {
    return height * dm::Exp(-((x - cx) * (x - cx) + (z - cz) * (z - cz)) / spread);
  };
  for (int j = 0; j < GridPoints; ++j) {
    for (int i = 0; i < GridPoints; ++i) {
      const double x = t.x0 + i * t.cell, z = t.z0 + j * t.cell;
      // Island outline: a noisy circle around the centre.
      const double r = std::sqrt(x * x + z * z) * (1 + 0.18 * Fbm(x / 260, z / 260, 3, 0.5, 11));
      const double land = 1 - Smoothstep(240, 370, r);
      // Rolling hills, ridges and three mountains, the highest beyond the lake.
      const double ridge = 1 - std::fabs(Fbm(x / 180, z / 180, 4, 0.5, 23));
      const double hills = 0.5 + 0.5 * Fbm(x / 110, z / 110, 4, 0.5, 37);
      const double peaks = bump(x, z, 30, 270, 165, 7000) + bump(x, z, -240, 40, 95, 6000) +
                           bump(x, z, 230, -150, 85, 5000);
      double h = land * (6 + 30 * hills + 55 * ridge * ridge * ridge * ridge + peaks) - 10;
      // The valley the flight follows, opening onto the lake at its end.
      const double d = track.Distance(x, z);
      const double lake = 1 - Smoothstep(50, 100, std::sqrt(x * x + (z - 75) * (z - 75)));
      const double floor = Mix(6 + 3 * Fbm(x / 60, z / 60, 2, 0.5, 41), -4, lake);
      const double open = Smoothstep(45, 140, d) * (1 - lake);
      h = Mix(std::min(floor, h), h, open);
      t.H(i, j) = std::max(h, 0.0);
    }
  }
  return t;
}

Rgb PaintIsland(double x, double z, double h, double slope, double light, double trackDistance) {
  const double n1 = Fbm(x / 9, z / 9, 4, 0.55, 71);
  const double n2 = Fbm(x / 40, z / 40, 3, 0.5, 73);
  if (h <= 0.05) {  // sea and lake: depth from the distance to the shore
    const double ripple = 0.04 * Fbm(x / 3, z / 1.5, 2, 0.5, 79);
    const Rgb deep = {0.03, 0.16, 0.34}, shallow = {0.10, 0.45, 0.52};
    const double shore = Smoothstep(-0.2, 0.8, n2);
    Rgb c = Mix(deep, shallow, 0.35 + 0.3 * shore);
    return {c.r + ripple, c.g + ripple, c.b + ripple * 1.5};
  }
  const double river = 1 - Smoothstep(3.5, 6.5, trackDistance + 2.5 * n2);
  Rgb c;
  const Rgb sand = {0.86, 0.78, 0.55};
  const Rgb grass1 = {0.28, 0.52, 0.16}, grass2 = {0.50, 0.62, 0.22};
  const Rgb forest = {0.10, 0.30, 0.10}, rock = {0.48, 0.43, 0.38}, snow = {0.95, 0.96, 1.0};
  c = Mix(grass1, grass2, Smoothstep(-0.4, 0.6, n2 + 0.4 * n1));
  const double woods = Smoothstep(0.05, 0.25, Fbm(x / 30, z / 30, 4, 0.55, 83) + 0.15 * n1) *
                       (1 - Smoothstep(60, 85, h));
  c = Mix(c, Scale(forest, 0.8 + 0.4 * n1), woods);
  c = Mix(c, sand, 1 - Smoothstep(2, 5, h + 2 * n1));
  const double rocky = Smoothstep(0.75, 1.2, slope + 0.3 * n1) + Smoothstep(70, 100, h + 15 * n2);
  c = Mix(c, Scale(rock, 0.85 + 0.3 * n1), Clamp(rocky, 0, 1));
  c = Mix(c, snow, Smoothstep(112, 128, h + 12 * n1) * (1 - Smoothstep(1.4, 1.9, slope)));
  const double lit = Clamp(light, 0, 1.6);
  c = Scale(c, lit);
  if (river > 0) c = Mix(c, Scale(Rgb{0.14, 0.42, 0.55}, 0.7 + 0.4 * lit), river);
  return c;
}

// ---- Scene 3: a plateau cut by a winding canyon with a river ----

FlightPlan CanyonFlight() {
  FlightPlan plan;
  plan.control = {{-250, 34, -560}, {-230, 32, -440}, {-150, 33, -360}, {-150, 34, -260},
                  {-220, 36, -170}, {-170, 40, -80},  {-80, 60, -60},   {-30, 95, -40},
                  {0, 130, 0},      {20, 150, 70}};
  plan.pitch0 = 0.10;
  plan.pitch1 = 0.30;
  plan.bank = 0.2;
  return plan;
}

// The canyon runs on past both ends of the flight.
Track CanyonCourse(const FlightPlan& flight) {
  FlightPlan course = flight;
  course.control.front() = {-260, 0, -700};
  course.control.pop_back();
  for (const Vec3 p :
       {Vec3{20, 0, 140}, Vec3{70, 0, 290}, Vec3{30, 0, 440}, Vec3{0, 0, 600}, Vec3{0, 0, 700}}) {
    course.control.push_back(p);
  }
  return TrackOf(course);
}

Terrain CanyonTerrain(const Track& course) {
  Terrain t;
  t.cell = 12;
  t.x0 = -480;
  t.z0 = -480;
  for (int j = 0; j < GridPoints; ++j) {
    for (int i = 0; i < GridPoints; ++i) {
      const double x = t.x0 + i * t.cell, z = t.z0 + j * t.cell;
      const double plateau = 92 + 14 * Fbm(x / 200, z / 200, 4, 0.5, 91);
      // Terraced walls: the depth below the rim shrinks in steps with the
      // distance from the canyon's centre line.
      const double d = course.Distance(x, z) + 10 * Fbm(x / 70, z / 70, 3, 0.5, 97);
      const double w = Smoothstep(24, 100, d) * 3;
      const double terraced = (std::floor(w) + Smoothstep(0.35, 1.0, w - std::floor(w))) / 3;
      const double floor = 5 + 2 * Fbm(x / 50, z / 50, 2, 0.5, 99);
      double h = Mix(floor, plateau, Clamp(terraced, 0, 1));
      // Mesas standing on the plateau away from the canyon.
      const double mesa = Smoothstep(0.22, 0.34, Fbm(x / 150, z / 150, 3, 0.5, 101));
      h += 45 * mesa * Smoothstep(130, 190, d);
      t.H(i, j) = h;
    }
  }
  return t;
}

Rgb PaintCanyon(double x, double z, double h, double slope, double light, double trackDistance) {
  const double n1 = Fbm(x / 8, z / 8, 4, 0.55, 111);
  const double n2 = Fbm(x / 45, z / 45, 3, 0.5, 113);
  static const Rgb strata[6] = {{0.90, 0.74, 0.54}, {0.74, 0.34, 0.18}, {0.62, 0.24, 0.13},
                                {0.86, 0.52, 0.26}, {0.50, 0.28, 0.24}, {0.80, 0.44, 0.22}};
  const double layer = (h + 2.5 * n2 + 0.6 * n1) / 10.0;
  const int band = static_cast<int>(std::floor(layer)) % 6;
  Rgb wall =
      Mix(strata[band], strata[(band + 1) % 6], Smoothstep(0.8, 1.0, layer - std::floor(layer)));
  wall = Scale(wall, 0.88 + 0.25 * n1);
  const Rgb top = Mix(Rgb{0.80, 0.56, 0.32}, Rgb{0.70, 0.46, 0.26}, Smoothstep(-0.3, 0.5, n2));
  const double scrub = Smoothstep(0.45, 0.6, Fbm(x / 3, z / 3, 2, 0.5, 117));
  Rgb ground = Mix(top, Rgb{0.32, 0.30, 0.14}, 0.8 * scrub);
  Rgb c = Mix(ground, wall, Smoothstep(0.35, 0.7, slope));
  const double bottom = 1 - Smoothstep(12, 20, h);
  const Rgb sandFloor = {0.82, 0.64, 0.44}, green = {0.30, 0.44, 0.18};
  Rgb base = Mix(sandFloor, green, Smoothstep(-0.1, 0.4, n2 + 0.3 * n1) * 0.8);
  c = Mix(c, base, bottom * (1 - Smoothstep(0.5, 0.9, slope)));
  c = Scale(c, Clamp(light, 0, 1.6));
  const double river = 1 - Smoothstep(4, 7, trackDistance + 2 * n2);
  if (river > 0 && h < 15) c = Mix(c, Scale(Rgb{0.16, 0.45, 0.48}, 0.6 + 0.35 * light), river);
  return c;
}

}  // namespace

void WriteLandscapes(const std::string& dir) {
  {  // Scene 2: written turned back about the view axis by the loader's angle.
    const FlightPlan plan = IslandFlight();
    const Track track = TrackOf(plan);
    const Terrain terrain = IslandTerrain(track);
    const float c = Scene2TurnCos, s = Scene2TurnSin;
    auto toFile = [c, s](Vec3 p) {
      // The loader maps (x, y) to (c x - s y, s x + c y); write the inverse.
      const double x = c * p.x + s * p.y, y = -s * p.x + c * p.y;
      return Vec3{x, p.z, -y};
    };
    WriteTriangles(terrain, dir + "/scene2_bublo.raw", dir + "/scene2.map", toFile,
                   "%.4f %.4f %.4f");
    const TexelField field = LightTexels(terrain, 2.0, 61, 0.0);
    PaintTexture(terrain, field, track, dir + "/scene2_totalmap.png", PaintIsland);
    std::printf("%s\n",
                WriteCamera(terrain, plan, track, dir + "/scene2.camera", "scene 2").c_str());
  }
  {  // Scene 3: written with x and z divided by the loader's stretch.
    const FlightPlan plan = CanyonFlight();
    const Track track = TrackOf(plan);
    const Track course = CanyonCourse(plan);
    const Terrain terrain = CanyonTerrain(course);
    auto toFile = [](Vec3 p) { return Vec3{p.x / Scene3Stretch, p.z / Scene3Stretch, -p.y}; };
    WriteTriangles(terrain, dir + "/scene3_canava.raw", dir + "/scene3.map", toFile,
                   "%.5f %.5f %.4f");
    const TexelField field = LightTexels(terrain, 1.5, 131, -1e9);
    PaintTexture(terrain, field, course, dir + "/scene3_totalmap.png", PaintCanyon);
    std::printf("%s\n",
                WriteCamera(terrain, plan, track, dir + "/scene3.camera", "scene 3").c_str());
  }
}

}  // namespace datagen
