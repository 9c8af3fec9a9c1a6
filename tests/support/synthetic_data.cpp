// Writes the synthetic data set: patterned pictures (some with zero pixels,
// so the overlays' skipping shows), an octahedron mesh, a wavy landscape
// grid whose triangles face a viewer above it, a sphere for the sky, camera
// paths that fly over the landscape, a small swirl as warp field, and tones.
#include "support/synthetic_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "formats/png_export.h"
#include "state/frame.h"

namespace brommel::testing {

namespace {

struct PictureLayout {
  const char* Name;
  int Width, Height;  // the copy window of its loading step
  bool Sparse;        // many zero pixels
};

// A row's position sets its seed, 1 for the first and 19 for the last, so inserting or moving a
// row changes the pixels of the pictures after it.
constexpr PictureLayout Pictures[] = {
    {"loadscreen.png", 512, 384, false},        {"scene0_tarvel.png", 512, 384, false},
    {"scene0_here.png", 512, 64, true},         {"scene1_reflection.png", 1024, 768, false},
    {"scene1_brommel.png", 512, 128, true},     {"scene2_text.png", 512, 384, true},
    {"scene2_totalmap.png", 1280, 1280, false}, {"scene2_2003.png", 128, 384, true},
    {"scene3_totalmap.png", 1280, 1280, false}, {"scene3_new.png", 512, 384, true},
    {"scene3_sub.png", 512, 384, true},         {"scene4_fn001.png", 296, 384, false},
    {"scene4_fn002.png", 296, 384, false},      {"scene4_fn003.png", 296, 384, false},
    {"scene4_fn004.png", 296, 384, false},      {"scene5_back.png", 512, 384, false},
    {"scene5_list.png", 256, 1280, true},       {"scene2_sky.png", 1280, 1280, false},
    {"loadscreen2.png", 512, 384, false},
};

// The WAV bytes pass through here as well as text, hence the binary mode.
void WriteText(const std::filesystem::path& File, const std::string& Text) {
  std::ofstream out(File, std::ios::binary);
  out << Text;
  if (!out) throw std::runtime_error("cannot write " + File.string());
}

void WritePicture(const std::filesystem::path& Dir, const PictureLayout& Layout, int Seed,
                  const SyntheticDataOptions& Options) {
  const int width = Options.FullSizePictures ? Layout.Width : Options.PictureWidth;
  const int height = Options.FullSizePictures ? Layout.Height : Options.PictureHeight;
  std::vector<Pixel> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Pixel p = 0;
      // The integer divisions make blocks 3 pixels wide and 2 high, of which one in four is drawn.
      // With Seed 3, x 0 to 2 in row 0 gives 3 % 4 and stays zero, while x 3 to 5 gives 4 % 4 and
      // is drawn.
      if (!Layout.Sparse || (x / 3 + y / 2 + Seed) % 4 == 0) {
        // The masks wrap each channel within its byte, so none spills into the next. Pixel (0, 0)
        // with Seed 1 has red 31, green 17 and blue 13, which pack to 0x1F110D.
        const std::uint32_t r = (x * 7 + Seed * 31) & 0xFF;
        const std::uint32_t g = (y * 5 + Seed * 17) & 0xFF;
        const std::uint32_t b = ((x ^ y) + Seed * 13) & 0xFF;
        p = r << 16 | g << 8 | b;
      }
      pixels[static_cast<std::size_t>(y) * width + x] = p;
    }
  }
  SavePng((Dir / Layout.Name).string(), pixels, width, height, width);
}

// A sphere of radius 40: a vertex at each pole, Segments vertices on each of
// the Segments inner rings, normals pointing outwards.
std::string WriteSphereMesh(int Segments) {
  constexpr double Radius = 40.0;
  // Rings are counted as steps from pole to pole, which leaves Segments inner rings. That makes
  // Segments * Segments + 2 vertices: 902 for 30 segments, 2502 for 50.
  const int rings = Segments + 1;
  const double pi = std::acos(-1.0);
  // The unit normals double as positions: scaled by Radius they are written as vertices, and
  // unscaled as normals, so both lists have the same order.
  std::vector<std::array<double, 3>> normals;
  normals.push_back({0.0, 1.0, 0.0});
  for (int r = 1; r < rings; ++r) {
    for (int s = 0; s < Segments; ++s) {
      const double polar = pi * r / rings, azimuth = 2 * pi * s / Segments;
      normals.push_back({std::sin(polar) * std::cos(azimuth), std::cos(polar),
                         std::sin(polar) * std::sin(azimuth)});
    }
  }
  normals.push_back({0.0, -1.0, 0.0});
  const int bottom = static_cast<int>(normals.size()) - 1;
  // Index 0 is the top pole, so inner rings start at 1. The remainder closes each ring: with 30
  // segments, ring(2, 30) is 31, the same vertex as ring(2, 0), and no seam vertices are needed.
  auto ring = [Segments](int R, int S) { return 1 + (R - 1) * Segments + S % Segments; };
  std::vector<std::array<int, 3>> faces;
  // All faces, here and below, list their corners so that the right-hand rule gives an outward
  // direction, matching the normals. The two caps give Segments faces each and the bands between
  // them 2 * Segments * (Segments - 1), which adds up to 2 * Segments * Segments.
  for (int s = 0; s < Segments; ++s) faces.push_back({0, ring(1, s + 1), ring(1, s)});
  for (int r = 1; r + 1 < rings; ++r) {
    for (int s = 0; s < Segments; ++s) {
      faces.push_back({ring(r, s), ring(r, s + 1), ring(r + 1, s)});
      faces.push_back({ring(r, s + 1), ring(r + 1, s + 1), ring(r + 1, s)});
    }
  }
  for (int s = 0; s < Segments; ++s)
    faces.push_back({bottom, ring(rings - 1, s), ring(rings - 1, s + 1)});
  std::ostringstream out;
  // Nine significant digits are enough to bring any 32-bit float back exactly.
  out.precision(9);
  // The order is vertex count, positions, face count, faces with their corner count of 3, then one
  // normal per vertex. WriteMesh must keep the same layout for the octahedron.
  out << normals.size() << '\n';
  for (const auto& n : normals) {
    out << n[0] * Radius << ' ' << n[1] * Radius << ' ' << n[2] * Radius << '\n';
  }
  out << faces.size() << '\n';
  for (const auto& f : faces) out << "3 " << f[0] << ' ' << f[1] << ' ' << f[2] << '\n';
  for (const auto& n : normals) out << n[0] << ' ' << n[1] << ' ' << n[2] << '\n';
  return out.str();
}

std::string WriteMesh(int Segments) {
  // Zero and negative values both fall through to the octahedron.
  if (Segments > 0) return WriteSphereMesh(Segments);
  // An octahedron: six vertices on the axes, normals pointing outwards.
  constexpr int Radius = 40;
  const int axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // The corner order follows the outward right-hand rule here too: face 0, 2, 4 joins the +x, +y
  // and +z corners and points away from the centre.
  const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                           {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  std::ostringstream out;
  out << "6\n";
  for (const auto& a : axes)
    out << a[0] * Radius << ' ' << a[1] * Radius << ' ' << a[2] * Radius << '\n';
  out << "8\n";
  for (const auto& f : faces) out << "3 " << f[0] << ' ' << f[1] << ' ' << f[2] << '\n';
  for (const auto& a : axes) out << a[0] << ' ' << a[1] << ' ' << a[2] << '\n';
  return out.str();
}

struct FileVertex {
  double A, B, C;  // file axes: a right, b depth, c up
};

// True when corners 1, 2, 3 appear counter-clockwise to a viewer at the
// origin, in the engine's axes (x = a, y = -c, z = b).
bool FacesOrigin(const FileVertex& P, const FileVertex& Q, const FileVertex& R) {
  const double x1 = P.A, y1 = -P.C, z1 = P.B, x2 = Q.A, y2 = -Q.C, z2 = Q.B;
  const double x3 = R.A, y3 = -R.C, z3 = R.B;
  // This is the negated triple product of the three corners. For level ground with file corners
  // (0, 0, -60), (1, 0, -60) and (0, 1, -60), only the last term remains and gives 60, so the
  // result is true. A triangle whose plane passes through the origin gives 0 and counts as false.
  return (z1 * y2 - y1 * z2) * x3 + (x1 * z2 - z1 * x2) * y3 + (y1 * x2 - x1 * y2) * z3 > 0;
}

// A wavy ground 60 units below the origin, 2000 units across; returns the
// .raw text and fills Map with the matching .map text.
std::string WriteLandscape(int Cells, int Seed, std::string& Map) {
  // A row of Cells squares has one more grid point than squares: 24 cells need 25 * 25 = 625
  // vertices.
  const int side = Cells + 1;
  std::vector<FileVertex> vertices;
  std::ostringstream map;
  map << side * side << '\n';
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      const double a = -1000.0 + 2000.0 * i / Cells;
      const double b = -1000.0 + 2000.0 * j / Cells;
      // The wave stays within 25 units of -60, so every vertex lies between -85 and -35, below the
      // viewer. Seed shifts the phase and so gives a different ground.
      const double c = -60.0 + 25.0 * std::sin(a / 170.0 + Seed) * std::cos(b / 130.0);
      vertices.push_back({a, b, c});
      // The casts prevent integer division, and the coordinates run from 0 to exactly 1 at the
      // last column and row.
      map << static_cast<double>(i) / Cells << ' ' << static_cast<double>(j) / Cells << '\n';
    }
  }
  std::ostringstream raw;
  std::ostringstream corners;
  raw << 2 * Cells * Cells << '\n';
  raw.precision(9);
  // The .raw text repeats the coordinates of each corner while the .map text holds vertex indices.
  // Both are written here, after a possible swap, so their triangles and corners stay in the same
  // order.
  auto emit = [&](int p, int q, int r) {
    // On level ground both triangles of a square already face the origin; a slope tilted away from
    // it can need its last two corners exchanged.
    if (!FacesOrigin(vertices[p], vertices[q], vertices[r])) std::swap(q, r);
    for (int k : {p, q, r})
      raw << vertices[k].A << ' ' << vertices[k].B << ' ' << vertices[k].C << ' ';
    raw << '\n';
    corners << p << ' ' << q << ' ' << r << '\n';
  };
  for (int j = 0; j < Cells; ++j) {
    for (int i = 0; i < Cells; ++i) {
      // Vertices are stored row by row, so v + 1 is the neighbour to the right and v + side the
      // one in the next row.
      const int v = j * side + i;
      emit(v, v + 1, v + side);
      emit(v + 1, v + side + 1, v + side);
    }
  }
  // Map is replaced, not appended to, so the caller can use one string for several landscapes if
  // it writes each out first.
  Map = map.str() + corners.str();
  return raw.str();
}

// A sphere of radius 20 (2000 after the loader's scale of 100).
std::string WriteSky() {
  constexpr int Rings = 6, Segments = 12;
  constexpr double Radius = 20.0;
  const double pi = std::acos(-1.0);
  std::ostringstream out;
  out.precision(9);
  // There is one more column than segments: the last lies where the first does but carries texture
  // coordinate 1 instead of 0, so the picture does not run backwards across the seam. This gives 7
  // * 13 = 91 vertices.
  out << "dome\n" << (Rings + 1) * (Segments + 1) << '\n';
  for (int r = 0; r <= Rings; ++r) {
    for (int s = 0; s <= Segments; ++s) {
      const double theta = pi * r / Rings, phi = 2 * pi * s / Segments;
      out << Radius * std::sin(theta) * std::cos(phi) << ' '
          << Radius * std::sin(theta) * std::sin(phi) << ' ' << Radius * std::cos(theta) << '\n';
    }
  }
  // The count of 144 includes triangles with practically no area at the poles, where all vertices
  // of a ring coincide.
  out << 2 * Rings * Segments << '\n';
  for (int r = 0; r < Rings; ++r) {
    for (int s = 0; s < Segments; ++s) {
      // A ring holds Segments + 1 = 13 vertices. For r 1 and s 0, v is 13 and the square becomes
      // triangles 13 14 26 and 14 27 26.
      const int v = r * (Segments + 1) + s;
      out << "3 " << v << ' ' << v + 1 << ' ' << v + Segments + 1 << '\n';
      out << "3 " << v + 1 << ' ' << v + Segments + 2 << ' ' << v + Segments + 1 << '\n';
    }
  }
  // Texture coordinates follow the faces and must run in the same order as the vertices above.
  for (int r = 0; r <= Rings; ++r) {
    for (int s = 0; s <= Segments; ++s) {
      out << static_cast<double>(s) / Segments << ' ' << static_cast<double>(r) / Rings << '\n';
    }
  }
  return out.str();
}

// Keys along the depth axis; scene 2's model was turned about that axis at
// load, so its camera rolls back by the same angle to see the ground below.
std::string WriteCamera(int Keys, double Step, double Roll) {
  // The stream's default precision of six digits applies, so a roll of -1.0799224 is written as
  // -1.07992.
  std::ostringstream out;
  out << Keys << " keys\n";
  for (int k = 0; k < Keys; ++k) {
    out << 10.0 * k << ' ' << -5.0 * k << ' ' << -600.0 + Step * k << ' ' << 0.05 * k << ' '
        << 0.3 * std::sin(k) << ' ' << Roll << '\n';
  }
  return out.str();
}

// Each pixel blends towards a neighbour a few pixels away, in a pattern of
// 16-pixel blocks.
std::string WriteWeights() {
  std::string out;
  // Fourteen bytes hold two six-digit indices, the space and the newline, which avoids repeated
  // growth; longer lines would still fit, since this is only a reservation.
  out.reserve(static_cast<std::size_t>(ScreenPixels) * 14);
  for (int i = 0; i < ScreenPixels; ++i) {
    const int x = i % ScreenWidth, y = i / ScreenWidth;
    // The shift is -2 to 2 pixels, set across by the block row and down by the block column. At x
    // 100, y 48 it is 3 - 2 = 1 across and 1 - 2 = -1 down, so the neighbour is (101, 47).
    // Clamping keeps edge pixels inside the screen.
    const int sx = std::clamp(x + (y / 16) % 5 - 2, 0, ScreenWidth - 1);
    const int sy = std::clamp(y + (x / 16) % 5 - 2, 0, ScreenHeight - 1);
    out += std::to_string(i) + ' ' + std::to_string(sy * ScreenWidth + sx) + '\n';
  }
  return out;
}

}  // namespace

// Changing any value here changes the bytes of the data set, and with them whatever output was
// pinned from it.
SyntheticDataOptions PinnedSyntheticDataOptions() {
  SyntheticDataOptions options;
  options.FullSizePictures = true;
  options.GridCells = 24;
  options.MeshSegments = 30;
  return options;
}

SyntheticDataOptions FullSizeSyntheticDataOptions() {
  SyntheticDataOptions options;
  options.FullSizePictures = true;
  options.GridCells = 77;
  options.MeshSegments = 50;
  return options;
}

const std::vector<std::string>& SyntheticDataFiles() {
  // The list is separate from what WriteSyntheticData writes, so a file added there or to Pictures
  // needs an entry here too. It is built on the first call, and the returned reference stays valid
  // afterwards.
  static const std::vector<std::string> files = {"loadscreen.png",
                                                 "scene0_tarvel.png",
                                                 "scene0_here.png",
                                                 "scene1_cutsphere.mesh",
                                                 "scene1_reflection.png",
                                                 "scene1_brommel.png",
                                                 "scene2_text.png",
                                                 "scene2_bublo.raw",
                                                 "scene2.map",
                                                 "scene2_totalmap.png",
                                                 "scene2_2003.png",
                                                 "scene2.camera",
                                                 "scene3_canava.raw",
                                                 "scene3.map",
                                                 "scene3_totalmap.png",
                                                 "scene3.camera",
                                                 "scene3_new.png",
                                                 "scene3_sub.png",
                                                 "scene4_fn001.png",
                                                 "scene4_fn002.png",
                                                 "scene4_fn003.png",
                                                 "scene4_fn004.png",
                                                 "scene5_back.png",
                                                 "scene5_list.png",
                                                 "sky.object",
                                                 "scene2_sky.png",
                                                 "weight.dat",
                                                 "loop.wav",
                                                 "kwer_murkel_theme.mp3",
                                                 "loadscreen2.png"};
  return files;
}

void WriteToneWav(const std::filesystem::path& File, double Seconds, double Frequency) {
  constexpr std::uint32_t Rate = 22050;
  // The fraction is dropped: 0.5 seconds gives 11025 samples.
  const auto samples = static_cast<std::uint32_t>(Seconds * Rate);
  std::string data;
  // RIFF stores the low byte first; shifting and masking gives that order on any host.
  auto put16 = [&data](std::uint32_t v) {
    data += static_cast<char>(v & 0xFF);
    data += static_cast<char>(v >> 8 & 0xFF);
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  data += "RIFF";
  // The size leaves out the first 8 bytes of the 44-byte header, hence 36. For 11025 samples it is
  // 36 + 22050 = 22086.
  put32(36 + samples * 2);
  data += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(Rate);
  // Bytes per second, then bytes per sample, then bits per sample; all three must agree with
  // 16-bit mono.
  put32(Rate * 2);
  put16(2);
  put16(16);
  data += "data";
  put32(samples * 2);
  const double pi = std::acos(-1.0);
  for (std::uint32_t i = 0; i < samples; ++i) {
    // A peak of 8000 stays well inside the 16-bit range. Negative values become two's complement
    // in the cast below, so -1 is stored as FF FF.
    const auto v = static_cast<std::int16_t>(8000.0 * std::sin(2 * pi * Frequency * i / Rate));
    put16(static_cast<std::uint16_t>(v));
  }
  WriteText(File, data);
}

void WriteSyntheticData(const std::filesystem::path& Dir, const SyntheticDataOptions& Options) {
  std::filesystem::create_directories(Dir);
  int seed = 0;
  for (const PictureLayout& layout : Pictures) WritePicture(Dir, layout, ++seed, Options);
  WriteText(Dir / "scene1_cutsphere.mesh", WriteMesh(Options.MeshSegments));
  std::string map;
  // The map text belongs to the landscape just generated, so it must be written before the next
  // WriteLandscape call replaces it.
  WriteText(Dir / "scene2_bublo.raw", WriteLandscape(Options.GridCells, 0, map));
  WriteText(Dir / "scene2.map", map);
  WriteText(Dir / "scene3_canava.raw", WriteLandscape(Options.GridCells, 1, map));
  WriteText(Dir / "scene3.map", map);
  WriteText(Dir / "sky.object", WriteSky());
  // The third value of the keys runs from -600 to 400 here and from -600 to 900 for scene 3.
  WriteText(Dir / "scene2.camera", WriteCamera(5, 250.0, -1.0799224));
  WriteText(Dir / "scene3.camera", WriteCamera(4, 500.0, 0.0));
  WriteText(Dir / "weight.dat", WriteWeights());
  // Half a second at 660 Hz is exactly 330 cycles, so the end joins the start without a jump when
  // looped.
  WriteToneWav(Dir / "loop.wav", 0.5, 660.0);
  WriteToneWav(Dir / "kwer_murkel_theme.mp3", Options.SoundtrackSeconds, 440.0);
}

}  // namespace brommel::testing
