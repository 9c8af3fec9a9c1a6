// Scene 1: the object's start orientation, the logo over black, and the logo
// added over the drawn object without hiding it under black logo pixels.
#include "scenes/scene1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>

#include "state/engine_state.h"
#include "state/frame.h"
#include "state/init.h"
#include "state/mesh.h"
#include "state/pictures.h"
#include "state/warp.h"
#include "support/simd_levels.h"

namespace brommel {
namespace {

constexpr int LogoTop = 128, LogoBottom = 255;

// Saves the mesh and the pictures the scene reads, and gives the scene a
// no-op warp (every entry its own source), an empty mesh and a grey map.
class Scene1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    InitGlobals();
    savedMesh_ = std::make_unique<Mesh>(Scene1Mesh);
    Scene1Mesh.LastVertex = -1;
    Scene1Mesh.LastFace = -1;
    for (int i = 0; i < WarpTableSize; ++i) WarpTargets[i] = WarpSources[i] = i;
    MarkWarpTablesChanged();
    ReflectionMap.fill(0x00808080);
    Scene1Logo.fill(0);
  }
  void TearDown() override {
    Scene1Mesh = *savedMesh_;
    ReflectionMap.fill(0);
    Scene1Logo.fill(0);
    WarpTargets.fill(0);
    WarpSources.fill(0);
    MarkWarpTablesChanged();
    InitGlobals();
  }
  // A triangle facing the eye around the screen centre, in model space.
  void AddFacingTriangle() {
    Scene1Mesh.LastVertex = 2;
    Scene1Mesh.LastFace = 0;
    Scene1Mesh.Vertices[0] = {-10, -10, 5};
    Scene1Mesh.Vertices[1] = {10, -10, 5};
    Scene1Mesh.Vertices[2] = {0, 10, 5};
    for (int i = 0; i < 3; ++i) Scene1Mesh.Normals[i] = {0, 0, 1000};
    Scene1Mesh.Faces[0] = {0, 1, 2};
  }
  std::unique_ptr<Mesh> savedMesh_;
};

TEST_F(Scene1Test, StartsUnturnedAtScaleSix) {
  RenderScene1(0);
  const Matrix4 expected = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {6, 6, 6, 0}}};
  EXPECT_EQ(ObjectMatrix, expected);
  EXPECT_EQ(ProjectionDistance, -330.0f);
}

TEST_F(Scene1Test, LogoOverAnEmptyFrameShowsOnBlack) {
  for (int i = 0; i < ScreenWidth * Scene1LogoHeight; ++i) {
    Scene1Logo[i] = static_cast<Pixel>(i * 2654435761u) & 0x00FFFFFFu;
  }
  FrameBuffer.fill(0x00FFFFFF);
  RenderScene1(4000);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const Pixel expected =
          y >= LogoTop && y <= LogoBottom ? Scene1Logo[(y - LogoTop) * ScreenWidth + x] : 0u;
      ASSERT_EQ(FrameBuffer[y * ScreenWidth + x], expected) << "(" << x << ", " << y << ")";
    }
  }
}

TEST_F(Scene1Test, LogoIsAddedOverTheObject) {
  AddFacingTriangle();
  RenderScene1(0);
  const FramePixels object = FrameBuffer;
  // The scaled triangle spans rows of the logo band around the centre.
  EXPECT_NE(object[180 * ScreenWidth + 256], 0u);

  // White logo pixels in every other column, black in the rest.
  for (int y = 0; y < Scene1LogoHeight; ++y) {
    for (int x = 0; x < ScreenWidth; x += 2) Scene1Logo[y * ScreenWidth + x] = 0x00FFFFFF;
  }
  RenderScene1(0);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const int i = y * ScreenWidth + x;
      const bool white = y >= LogoTop && y <= LogoBottom && x % 2 == 0;
      ASSERT_EQ(FrameBuffer[i], white ? 0x00FFFFFFu : object[i]) << "(" << x << ", " << y << ")";
    }
  }
}

// The frame with the fast mesh draw and logo against the plain ones, for a
// random blob of 1500 faces, a random map and logo, at several times.
TEST_F(Scene1Test, FastFrameMatchesTheReferenceFrame) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  Scene1Mesh.LastVertex = 599;
  for (int i = 0; i <= Scene1Mesh.LastVertex; ++i) {
    const double x = unit(random), y = unit(random), z = unit(random);
    Scene1Mesh.Vertices[i] = {x * 20, y * 20, z * 20};
    Scene1Mesh.Normals[i] = {x * 1000, y * 1000, z * 1000};
  }
  Scene1Mesh.LastFace = 1499;
  for (int f = 0; f <= Scene1Mesh.LastFace; ++f) {
    Scene1Mesh.Faces[f] = {static_cast<std::int32_t>(random() % 600),
                           static_cast<std::int32_t>(random() % 600),
                           static_cast<std::int32_t>(random() % 600)};
  }
  for (Pixel& p : ReflectionMap) p = random() & 0x00FFFFFFu;
  for (Pixel& p : Scene1Logo) p = random() % 2 ? random() : 0;
  for (const std::int32_t t : {0, 1234, 5000, 9686}) {
    RenderScene1Reference(t);
    const FramePixels expected = FrameBuffer;
    RenderScene1(t);
    ASSERT_EQ(testing::FirstDifferentPixel(FrameBuffer, expected), "") << "T " << t;
  }
}

}  // namespace
}  // namespace brommel
