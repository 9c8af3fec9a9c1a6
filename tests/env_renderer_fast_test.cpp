// The fast span, triangle and mesh draws against their plain 80-bit forms,
// bit for bit in FrameBuffer and DepthBuffer, on seeded random input and on
// values placed at float and map rounding boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/env_renderer.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/mesh.h"
#include "state/pictures.h"
#include "support/simd_levels.h"

namespace brommel {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Depth-buffer contents: a mix of far, near and random depths (smaller is
// nearer), so some pixels pass the test and some do not.
void FillRandomDepth(std::mt19937& Random) {
  std::uniform_real_distribution<float> depth(-0.01f, 0.001f);
  for (float& d : DepthBuffer) d = Random() % 4 == 0 ? 0.0f : depth(Random);
}

struct Buffers {
  FramePixels Frame;
  DepthValues Depth;
};

// Runs Reference, then Fast at every SIMD level, each from the same start,
// and reports the first difference with Context to reproduce it.
template <typename FastDraw, typename ReferenceDraw>
void ExpectSameDraw(FastDraw Fast, ReferenceDraw Reference, const std::string& Context) {
  static Buffers start, expected;
  start.Frame = FrameBuffer;
  start.Depth = DepthBuffer;
  Reference();
  expected.Frame = FrameBuffer;
  expected.Depth = DepthBuffer;
  testing::ForEachSimdLevel([&] {
    FrameBuffer = start.Frame;
    DepthBuffer = start.Depth;
    Fast();
    ASSERT_EQ(testing::FirstDifferentPixel(FrameBuffer, expected.Frame), "") << Context;
    ASSERT_EQ(testing::FirstDifferentDepth(DepthBuffer, expected.Depth), "") << Context;
  });
}

class EnvFastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(5);
    for (Pixel& p : ReflectionMap) p = random();
    FrameBuffer.fill(0);
  }
  void TearDown() override {
    ReflectionMap.fill(0);
    ClearDepth(0.0f);
    ProjectionDistance = -400.0f;
  }
};

// A float a few units in the last place from Value.
float Ulps(float Value, int Count) {
  float result = Value;
  for (int i = 0; i < std::abs(Count); ++i) {
    result = std::nextafter(result, Count > 0 ? std::numeric_limits<float>::infinity()
                                              : -std::numeric_limits<float>::infinity());
  }
  return result;
}

// Depth ends: ordinary depths, ends one or a few float steps apart over an
// even width (so steps land exactly on halfway points between floats), zero,
// opposite signs, tiny and huge values, infinities and NaN.
float RandomDepth(std::mt19937& Random, float Other) {
  std::uniform_real_distribution<float> ordinary(-0.006f, -0.002f);
  switch (Random() % 10) {
    case 0:
      return Ulps(Other, static_cast<int>(Random() % 7) - 3);
    case 1:
      return 0.0f;
    case 2:
      return -Other;
    case 3:
      return std::ldexp(ordinary(Random), -130);
    case 4:
      return std::ldexp(ordinary(Random), 135);
    case 5:
      return Random() % 2 ? std::numeric_limits<float>::infinity()
                          : std::numeric_limits<float>::quiet_NaN();
    default:
      return ordinary(Random);
  }
}

// Cosines anywhere in -1..1, runs of neighbouring floats near 0 and 1, and
// values outside the curve's domain.
TEST(AngleFromCosineFast, MatchesThe80BitCurve) {
  std::mt19937 random(8);
  std::uniform_real_distribution<float> anywhere(-1.0f, 1.0f);
  std::vector<float> cosines = {0.0f,
                                -0.0f,
                                1.0f,
                                -1.0f,
                                Ulps(1.0f, 1),
                                Ulps(-1.0f, -1),
                                std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity()};
  for (int i = 0; i < 300000; ++i) cosines.push_back(anywhere(random));
  for (const float start : {1.0f, 1e-30f, 0.5f}) {
    float c = start;
    for (int i = 0; i < 20000; ++i) {
      cosines.push_back(c);
      cosines.push_back(-c);
      c = std::nextafter(c, 0.0f);
    }
  }
  for (const float c : cosines) {
    const float fast = AngleFromCosine(c), reference = AngleFromCosineReference(c);
    ASSERT_EQ(std::memcmp(&fast, &reference, sizeof(float)), 0)
        << std::hexfloat << "cosine " << c << ": " << fast << " against " << reference;
  }
}

TEST_F(EnvFastTest, SpansMatchThePlainSpan) {
  std::mt19937 random(77);
  for (int run = 0; run < 1200; ++run) {
    if (run % 100 == 0) FillRandomDepth(random);
    const std::int32_t y = static_cast<std::int32_t>(random() % 390) - 3;
    std::int32_t xa = static_cast<std::int32_t>(random() % 700) - 100;
    std::int32_t xb = static_cast<std::int32_t>(random() % 700) - 100;
    std::uniform_real_distribution<float> ordinary(-0.006f, -0.002f);
    const float da = ordinary(random);
    float db = RandomDepth(random, da);
    if (run % 3 == 0) {
      // Ends an odd number of float steps apart over an even width: the
      // middle pixel's depth lies exactly halfway between two floats.
      xa = static_cast<std::int32_t>(random() % 400);
      xb = xa + 2 * static_cast<std::int32_t>(1 + random() % 50);
      db = Ulps(da, 2 * static_cast<int>(random() % 4) - 3);
    }
    const auto mapEnd = [&](int Size) {
      return static_cast<std::int32_t>(random() % (Size + 40)) - 20;
    };
    const std::int32_t ua = mapEnd(ReflectionWidth), ub = mapEnd(ReflectionWidth);
    const std::int32_t va = mapEnd(ReflectionHeight), vb = mapEnd(ReflectionHeight);
    std::ostringstream context;
    context << std::hexfloat << "span y " << y << " x " << xa << ".." << xb << " depth " << da
            << ".." << db << " u " << ua << ".." << ub << " v " << va << ".." << vb;
    ExpectSameDraw([&] { DrawEnvSpan(y, xa, da, ua, va, xb, db, ub, vb); },
                   [&] { DrawEnvSpanReference(y, xa, da, ua, va, xb, db, ub, vb); }, context.str());
    if (HasFatalFailure()) return;
  }
}

// Map angles: anywhere in 0..pi, on the floats nearest to the angles whose
// map position lies exactly halfway between two columns or rows, slightly
// outside 0..pi, and NaN.
float RandomAngle(std::mt19937& Random) {
  std::uniform_real_distribution<float> anywhere(0.0f, Pi);
  switch (Random() % 8) {
    case 0:
      return static_cast<float>((Random() % 1021 + 0.5) * std::numbers::pi / 1021);
    case 1:
      return static_cast<float>((Random() % 765 + 0.5) * std::numbers::pi / 765);
    case 2:
      return Random() % 2 ? Ulps(Pi, 2) : -1e-7f;
    case 3:
      return std::numeric_limits<float>::quiet_NaN();
    default:
      return anywhere(Random);
  }
}

std::string Describe(const EnvCorner& C) {
  std::ostringstream text;
  text << std::hexfloat << "(" << C.X << ", " << C.Y << ", " << C.Depth << ", " << C.H << ", "
       << C.V << ")";
  return text.str();
}

TEST_F(EnvFastTest, TrianglesMatchThePlainFiller) {
  std::mt19937 random(91);
  std::uniform_real_distribution<float> ordinary(-0.006f, -0.002f);
  for (int run = 0; run < 800; ++run) {
    if (run % 50 == 0) FillRandomDepth(random);
    EnvCorner corners[3];
    const int spread = run % 10 == 0 ? 4000 : 700;
    for (EnvCorner& c : corners) {
      c.X = static_cast<std::int32_t>(random() % spread) - spread / 2 + 256;
      c.Y = static_cast<std::int32_t>(random() % spread) - spread / 2 + 192;
      c.Depth = ordinary(random);
      c.H = RandomAngle(random);
      c.V = RandomAngle(random);
    }
    // Some flat tops and bottoms, shared rows, and ends at float halfway points.
    if (run % 7 == 0) corners[1].Y = corners[0].Y;
    if (run % 11 == 0) corners[2].Y = corners[1].Y;
    if (run % 5 == 0) corners[1].Depth = RandomDepth(random, corners[0].Depth);
    if (run % 13 == 0) {
      corners[0].Y = std::numeric_limits<std::int32_t>::min() + 5;
      corners[2].Y = std::numeric_limits<std::int32_t>::max() - 5;
    }
    const std::string context = "triangle " + Describe(corners[0]) + " " + Describe(corners[1]) +
                                " " + Describe(corners[2]);
    ExpectSameDraw([&] { FillEnvTriangle(corners[0], corners[1], corners[2]); },
                   [&] { FillEnvTriangleReference(corners[0], corners[1], corners[2]); }, context);
    if (HasFatalFailure()) return;
  }
}

// Small triangles like a mesh's (edges of 1 to 12 rows, walked in groups of
// rows), some cut by the top or bottom of the screen, with the corner values
// of an edge a few float steps apart so that rows halfway along it land on
// float ties, and map angles at rounding boundaries.
TEST_F(EnvFastTest, SmallTrianglesMatchThePlainFillerRowByRow) {
  std::mt19937 random(37);
  std::uniform_real_distribution<float> ordinary(-0.006f, -0.002f);
  for (int run = 0; run < 1000; ++run) {
    if (run % 100 == 0) FillRandomDepth(random);
    const std::int32_t top = run % 4 == 0 ? static_cast<std::int32_t>(random() % 12) - 6
                             : run % 4 == 1
                                 ? (ScreenHeight - 1) - static_cast<std::int32_t>(random() % 8)
                                 : static_cast<std::int32_t>(random() % 370);
    const std::int32_t left = static_cast<std::int32_t>(random() % 540) - 14;
    EnvCorner corners[3];
    corners[0] = {left, top, ordinary(random), RandomAngle(random), RandomAngle(random)};
    for (int k = 1; k < 3; ++k) {
      const EnvCorner& from = corners[k - 1];
      corners[k] = {
          left + static_cast<std::int32_t>(random() % 25) - 12,
          top + static_cast<std::int32_t>(random() % 13),
          Ulps(from.Depth, static_cast<int>(random() % 7) - 3),
          random() % 2 ? Ulps(from.H, static_cast<int>(random() % 5) - 2) : RandomAngle(random),
          random() % 2 ? Ulps(from.V, static_cast<int>(random() % 5) - 2) : RandomAngle(random)};
    }
    const std::string context = "seed 37 run " + std::to_string(run) + " triangle " +
                                Describe(corners[0]) + " " + Describe(corners[1]) + " " +
                                Describe(corners[2]);
    ExpectSameDraw([&] { FillEnvTriangle(corners[0], corners[1], corners[2]); },
                   [&] { FillEnvTriangleReference(corners[0], corners[1], corners[2]); }, context);
    if (HasFatalFailure()) return;
  }
}

// A random closed-ish blob: vertices scattered around the origin with
// normals pointing outwards, faces joining random triples.
void BuildRandomMesh(Mesh& Target, std::mt19937& Random) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  Target.LastVertex = 799;
  for (int i = 0; i <= Target.LastVertex; ++i) {
    const double x = unit(Random), y = unit(Random), z = unit(Random);
    const double radius = 15 + 10 * std::fabs(unit(Random));
    Target.Vertices[i] = {x * radius, y * radius, z * radius};
    Target.Normals[i] = {x * 1000, y * 1000, z * 1000};
  }
  Target.LastFace = 1999;
  for (int f = 0; f <= Target.LastFace; ++f) {
    Target.Faces[f] = {static_cast<std::int32_t>(Random() % 800),
                       static_cast<std::int32_t>(Random() % 800),
                       static_cast<std::int32_t>(Random() % 800)};
  }
}

TEST_F(EnvFastTest, MeshDrawMatchesThePlainDraw) {
  auto mesh = std::make_unique<Mesh>();
  std::mt19937 random(2024);
  BuildRandomMesh(*mesh, random);
  ProjectionDistance = -330.0f;
  for (int run = 0; run < 6; ++run) {
    const float ax = static_cast<float>(random() % 1000) / 1000;
    const float ay = static_cast<float>(random() % 1000) / 1000;
    const float az = static_cast<float>(random() % 1000) / 1000;
    const float scale = run == 5 ? 14.0f : 6.0f;  // the last one reaches past the eye
    SetObjectMatrix(ax, ay, az, scale, scale, scale);
    TransformMesh(*mesh);
    ClearDepth(0.0f);
    FrameBuffer.fill(0);
    std::ostringstream context;
    context << "mesh seed 2024 run " << run << " angles " << ax << " " << ay << " " << az;
    ExpectSameDraw([&] { DrawEnvMesh(*mesh); }, [&] { DrawEnvMeshReference(*mesh); },
                   context.str());
    if (HasFatalFailure()) return;
  }
}

// A face taller than 2^31 rows (corners almost on the eye plane) takes the
// plain filler, which writes the frame at once, after an ordinary face has
// drawn the same pixels: the later face, nearer everywhere, must keep them.
TEST_F(EnvFastTest, TallFaceOverAnEarlierFaceKeepsItsPixels) {
  auto mesh = std::make_unique<Mesh>();
  constexpr double NearEye = 329.999;  // 0.001 in front of the eye at 330
  mesh->LastVertex = 5;
  mesh->Vertices[0] = {-300, -300, 1};  // corner A in front of Z = 0
  mesh->Vertices[1] = {300, -300, 1};
  mesh->Vertices[2] = {0, 300, 1};
  mesh->Vertices[3] = {0, -6060, NearEye};                        // projects to row -2e9
  mesh->Vertices[4] = {200 * (330 - NearEye) / 330, 0, NearEye};  // column 456, row 192
  mesh->Vertices[5] = {0, 6060, NearEye};                         // projects to row 2e9
  // The two faces read different map pixels.
  for (int i = 0; i <= mesh->LastVertex; ++i) mesh->Normals[i] = {i < 3 ? 0.0 : 0.5, 0, 1};
  mesh->LastFace = 1;
  mesh->Faces[0] = {0, 1, 2};
  mesh->Faces[1] = {3, 4, 5};
  ProjectionDistance = -330.0f;
  SetObjectMatrix(0, 0, 0, 1, 1, 1);
  TransformMesh(*mesh);
  ClearDepth(0.0f);
  FrameBuffer.fill(0);
  ExpectSameDraw([&] { DrawEnvMesh(*mesh); }, [&] { DrawEnvMeshReference(*mesh); },
                 "tall face over an ordinary one");
  // The tall face did cover pixels the first face had drawn.
  FrameBuffer.fill(0);
  ClearDepth(0.0f);
  mesh->LastFace = 0;
  DrawEnvMesh(*mesh);
  const FramePixels first = FrameBuffer;
  FrameBuffer.fill(0);
  ClearDepth(0.0f);
  mesh->Faces[0] = {3, 4, 5};
  DrawEnvMesh(*mesh);
  int shared = 0;
  for (int i = 0; i < ScreenPixels; ++i) {
    shared += first[i] != 0 && FrameBuffer[i] != 0 && first[i] != FrameBuffer[i];
  }
  EXPECT_GT(shared, 100);
}

}  // namespace
}  // namespace brommel
