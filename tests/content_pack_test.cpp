// The generated content pack, loaded through the demo's own loading sequence:
// every picture has the size its copy window expects, the lists, mesh, paths
// and warp table are within their buffers, the landscapes face up after the
// load-time turn and stretch, the camera flights never bring a visible
// triangle to the near limit, and the sky covers every view of both flights.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/hermite.h"
#include "engine/rasteriser.h"
#include "shell/loading.h"
#include "state/camera_path.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/mesh.h"
#include "state/pictures.h"
#include "state/triangles.h"
#include "state/warp.h"
#include "support/shared_state.h"

namespace brommel {
namespace {

#ifdef BROMMEL_CONTENT_DIR
const std::string ContentDir = BROMMEL_CONTENT_DIR;
#else
const std::string ContentDir;
#endif

class ContentPack : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (ContentDir.empty()) return;
    testing::ResetSharedState();
    LoadAssets(ContentDir);
  }
  void SetUp() override {
    if (ContentDir.empty()) GTEST_SKIP() << "the content generator is not part of this build";
  }
};

TEST_F(ContentPack, PicturesHaveTheSizesOfTheirCopyWindows) {
  struct Picture {
    const char* file;
    unsigned width, height;
  };
  const Picture pictures[] = {
      {"loadscreen.png", 512, 384},         {"loadscreen2.png", 512, 384},
      {"scene0_tarvel.png", 512, 384},      {"scene0_here.png", 512, 64},
      {"scene1_reflection.png", 1024, 768}, {"scene1_brommel.png", 512, 128},
      {"scene2_text.png", 512, 384},        {"scene2_totalmap.png", 1280, 1280},
      {"scene2_2003.png", 128, 384},        {"scene3_totalmap.png", 1280, 1280},
      {"scene3_new.png", 512, 384},         {"scene3_sub.png", 512, 384},
      {"scene4_fn001.png", 296, 384},       {"scene4_fn002.png", 296, 384},
      {"scene4_fn003.png", 296, 384},       {"scene4_fn004.png", 296, 384},
      {"scene5_back.png", 512, 384},        {"scene5_list.png", 256, 1280},
      {"scene2_sky.png", 1280, 1280}};
  for (const Picture& p : pictures) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string path = ContentDir + "/" + p.file;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << p.file;
    EXPECT_EQ(image.width, p.width) << p.file;
    EXPECT_EQ(image.height, p.height) << p.file;
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << p.file;
    png_image_free(&image);
  }
}

TEST_F(ContentPack, ListsMeshPathsAndMusicFitTheirBuffers) {
  for (const TriangleList* list : {&Scene2Model, &Scene3Model, &SkyList}) {
    EXPECT_GT(list->Count, 0);
    EXPECT_LE(list->Count, MaxTriangles);
    for (int i = 0; i < list->Count; ++i) {
      const Triangle& t = list->Items[i];
      for (float uv : {t.U1, t.V1, t.U2, t.V2, t.U3, t.V3}) {
        ASSERT_TRUE(uv >= 0.0f && uv <= 1.0f) << "triangle " << i << " texture coordinate " << uv;
      }
    }
  }
  EXPECT_GE(Scene1Mesh.LastVertex, 0);
  EXPECT_LT(Scene1Mesh.LastVertex, MaxMeshVertices);
  EXPECT_GE(Scene1Mesh.LastFace, 0);
  EXPECT_LT(Scene1Mesh.LastFace, MaxMeshFaces);
  for (int f = 0; f <= Scene1Mesh.LastFace; ++f) {
    for (int v : {Scene1Mesh.Faces[f].A, Scene1Mesh.Faces[f].B, Scene1Mesh.Faces[f].C}) {
      ASSERT_TRUE(v >= 0 && v <= Scene1Mesh.LastVertex) << "face " << f;
    }
  }
  for (int v = 0; v <= Scene1Mesh.LastVertex; ++v) {  // unit normals, times 1000 at load
    const MeshVector& n = Scene1Mesh.Normals[v];
    ASSERT_NEAR(std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z), 1000.0, 0.01) << "vertex " << v;
  }
  for (const CameraPath* path : {&Scene2Path, &Scene3Path}) {
    EXPECT_GE(path->Count, 2);
    EXPECT_LE(path->Count, MaxCameraKeys - 2);
  }
  const auto music = std::filesystem::file_size(ContentDir + "/kwer_murkel_theme.mp3");
  EXPECT_LE(music, 10000000u);
  EXPECT_GT(music, 1000000u);
}

TEST_F(ContentPack, WarpTableTargetsEveryPixelOnce) {
  std::vector<int> targeted(ScreenPixels, 0);
  for (int i = 0; i < WarpTableSize; ++i) {
    ASSERT_TRUE(WarpTargets[i] >= 0 && WarpTargets[i] < ScreenPixels) << "entry " << i;
    ASSERT_TRUE(WarpSources[i] >= 0 && WarpSources[i] < ScreenPixels) << "entry " << i;
    ++targeted[WarpTargets[i]];
  }
  EXPECT_EQ(std::count(targeted.begin(), targeted.end(), 1), ScreenPixels);
}

// After the turn of the scene 2 model and the stretch of the scene 3 model
// every terrain triangle must face a camera above it (its normal points to
// -y, so that it survives back-face culling), and the land must lie level:
// heights within a few hundred units, not spread over the turned axis.
TEST_F(ContentPack, LandscapesFaceUpAndLieLevelAfterLoading) {
  for (const TriangleList* model : {&Scene2Model, &Scene3Model}) {
    float top = 0, bottom = 0;
    for (int i = 0; i < model->Count; ++i) {
      const Triangle& t = model->Items[i];
      const double ax = t.X2 - t.X1, az = t.Z2 - t.Z1;
      const double bx = t.X3 - t.X1, bz = t.Z3 - t.Z1;
      ASSERT_LT(az * bx - ax * bz, 0.0) << "triangle " << i << " faces down";
      top = std::min({top, t.Y1, t.Y2, t.Y3});
      bottom = std::max({bottom, t.Y1, t.Y2, t.Y3});
    }
    EXPECT_GT(top, -300.0f);
    EXPECT_LT(bottom, 20.0f);
  }
}

// The portion of a view-space triangle in front of the eye, projected: does it
// reach into the 512x384 screen? (Clipped at z = 0.01, tested by separating
// axes.)
bool ReachesScreen(const Triangle& t) {
  struct P {
    double x, y, z;
  };
  const P v[3] = {{t.X1, t.Y1, t.Z1}, {t.X2, t.Y2, t.Z2}, {t.X3, t.Y3, t.Z3}};
  P poly[4];
  int n = 0;
  for (int k = 0; k < 3; ++k) {
    const P a = v[k], b = v[(k + 1) % 3];
    if (a.z >= 0.01) poly[n++] = a;
    if ((a.z >= 0.01) != (b.z >= 0.01)) {
      const double s = (0.01 - a.z) / (b.z - a.z);
      poly[n++] = {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, 0.01};
    }
  }
  if (n < 3) return false;
  double sx[4], sy[4], area = 0;
  for (int k = 0; k < n; ++k) {
    sx[k] = 640.0 / 3 * poly[k].x / poly[k].z + 256;
    sy[k] = 640.0 / 3 * poly[k].y / poly[k].z + 192;
  }
  if (*std::max_element(sx, sx + n) < 0 || *std::min_element(sx, sx + n) > 512 ||
      *std::max_element(sy, sy + n) < 0 || *std::min_element(sy, sy + n) > 384)
    return false;
  for (int k = 0; k < n; ++k) area += sx[k] * sy[(k + 1) % n] - sx[(k + 1) % n] * sy[k];
  const double cx[4] = {0, 512, 0, 512}, cy[4] = {0, 0, 384, 384};
  for (int k = 0; k < n; ++k) {
    const double ex = sx[(k + 1) % n] - sx[k], ey = sy[(k + 1) % n] - sy[k];
    bool outside = true;
    for (int c = 0; c < 4; ++c) {
      const double side = ex * (cy[c] - sy[k]) - ey * (cx[c] - sx[k]);
      if (area > 0 ? side >= 0 : side <= 0) outside = false;
    }
    if (outside) return false;
  }
  return true;
}

TEST_F(ContentPack, FlightsNeverDropAVisibleTriangleAtTheNearLimit) {
  const struct {
    const char* name;
    const CameraPath& path;
    const TriangleList& model;
  } flights[] = {{"scene 2", Scene2Path, Scene2Model}, {"scene 3", Scene3Path, Scene3Model}};
  for (const auto& flight : flights) {
    SkyEnabled = false;
    for (int tau = 0; tau < PathDuration; tau += 20) {
      const CameraKey c = SampleCameraPath(flight.path, tau);
      SetCamera(c.X, c.Y, c.Z, c.AngleX, c.AngleY, c.AngleZ);
      TransformTriangles(flight.model);
      for (int i = 0; i < ViewList.Count; ++i) {
        const Triangle& t = ViewList.Items[i];
        const float d = static_cast<float>((t.Z1 * t.Y2 - t.Y1 * t.Z2) * t.X3 +
                                           (t.X1 * t.Z2 - t.Z1 * t.X2) * t.Y3 +
                                           (t.Y1 * t.X2 - t.X1 * t.Y2) * t.Z3);
        if (!(d > 0) || (t.Z1 > 4 && t.Z2 > 4 && t.Z3 > 4)) continue;
        ASSERT_FALSE(ReachesScreen(t)) << flight.name << " at " << tau << " ms: triangle " << i
                                       << " is in view with a corner at the near limit";
      }
    }
  }
}

// Draws the sky alone over a frame marked in its top bytes (which no sky
// texel has), from cameras all along both flights. The filler's integer edges
// leave a few isolated one-pixel cracks on shared edges (those pixels keep
// the previous frame); a missing or dropped triangle would leave a hole of
// touching pixels, so no unpainted pixel may touch another.
TEST_F(ContentPack, SkyCoversEveryViewOfBothFlights) {
  static TriangleList nothing{};
  for (const CameraPath* path : {&Scene2Path, &Scene3Path}) {
    for (int tau = 0; tau < PathDuration; tau += 250) {
      const CameraKey c = SampleCameraPath(*path, tau);
      FrameBuffer.fill(0xFF000000u);
      InvDepthBuffer.fill(-1.0f);
      Zoom = 1.0f;
      SkyEnabled = true;
      SetCamera(c.X, c.Y, c.Z, c.AngleX, c.AngleY, c.AngleZ);
      TransformTriangles(nothing);
      DrawTriangles(nothing, Scene2Texture);
      auto gap = [](int x, int y) {
        return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight &&
               (FrameBuffer[y * ScreenWidth + x] >> 24) != 0;
      };
      int gaps = 0;
      for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
          if (!gap(x, y)) continue;
          ++gaps;
          ASSERT_FALSE(gap(x + 1, y) || gap(x, y + 1))
              << "sky hole at (" << x << ", " << y << "), " << tau << " ms of path "
              << (path == &Scene2Path ? 2 : 3);
        }
      }
      ASSERT_LE(gaps, 32) << tau << " ms of path " << (path == &Scene2Path ? 2 : 3);
    }
  }
  SkyEnabled = false;
}

}  // namespace
}  // namespace brommel
