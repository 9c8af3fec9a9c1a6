// Scenes 2 and 3 with an empty landscape and sky, so that only their own
// steps change the frame: a warp field that pulls every pixel towards a white
// pixel 0 shows the warp factor, and probe pixels in the overlay pictures
// show the text line, the strip and the order of subtraction and addition.
#include <gtest/gtest.h>

#include "scenes/scene2.h"
#include "scenes/scene3.h"
#include "state/camera_path.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/init.h"
#include "state/pictures.h"
#include "state/triangles.h"
#include "state/warp.h"
#include "support/recording_platform.h"
#include "support/shared_state.h"

namespace brommel {
namespace {

using testing::RecordingPlatform;

// Every pixel but pixel 0 starts as Background; its top byte must survive.
constexpr Pixel Background = 0x5A000000;
constexpr Pixel Source = 0x00FFFFFF;

// The grey level WarpBlend(Amount) gives a black pixel pulled towards white.
constexpr std::uint32_t Pulled(std::uint32_t Amount) {
  return Amount * 255 >> 8;
}
constexpr Pixel Grey(std::uint32_t Level) {
  return Level * 0x00010101u;
}

class FlightSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSharedState();
    InitGlobals();
    for (int i = 0; i < ScreenPixels; ++i) {
      WarpTargets[i] = i;
      WarpSources[i] = 0;
    }
    MarkWarpTablesChanged();
    for (CameraPath* path : {&Scene2Path, &Scene3Path}) {
      path->Count = 3;
      path->Keys[0] = {10, 20, 30, 0.1f, 0.2f, 0.3f};
      path->Keys[1] = {40, 50, 60, 0.4f, 0.5f, 0.6f};
      path->Keys[2] = {70, 80, 90, 0.7f, 0.8f, 0.9f};
    }
  }
  void StartFrame() {
    FrameBuffer.fill(Background);
    FrameBuffer[0] = Source;
  }
  static Pixel At(int X, int Y) { return FrameBuffer[Y * ScreenWidth + X]; }
  void ExpectCameraAtKey0() const {
    const CameraKey& k = Scene2Path.Keys[0];
    EXPECT_EQ(
        std::vector<float>({CameraX, CameraY, CameraZ, CameraAngleX, CameraAngleY, CameraAngleZ}),
        std::vector<float>({k.X, k.Y, k.Z, k.AngleX, k.AngleY, k.AngleZ}));
  }

  RecordingPlatform platform_;
};

TEST_F(FlightSceneTest, Scene2WarpsInvertsAndShowsTheTextLineOfItsTime) {
  // Text line k carries 0x010101 * (k + 1) at column 5 of its first row.
  for (int k = 0; k < 16; ++k) Scene2Text[(24 * k) * ScreenWidth + 5] = Grey(k + 1);
  struct Case {
    std::int32_t Time;
    std::uint32_t Warp;
    bool Inverted;
    int Line;
  };
  const Case cases[] = {
      {0, 246, false, 0},      {302, 246, false, 0},        {303, 246, false, 1},
      {605, 246, false, 1},    {606, 205, false, 2},        {9686, 205, false, 15},
      {9687, 246, true, 0},    {10292, 246, true, 1},       {10293, 205, false, 2},
      {19373, 205, false, 15}, {19374 + 606, 205, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("time " + std::to_string(c.Time));
    StartFrame();
    platform_.Calls.clear();
    RenderScene2(c.Time);
    const Pixel warped =
        Background | (c.Inverted ? Grey(255 - Pulled(c.Warp)) : Grey(Pulled(c.Warp)));
    EXPECT_EQ(At(100, 100), warped);
    EXPECT_EQ(At(4, 360), warped);  // a zero text pixel leaves the frame alone
    // The text line is added after the inversion, not inverted itself.
    EXPECT_EQ(At(5, 360), warped + Grey(c.Line + 1));
    EXPECT_EQ(At(0, 0), c.Inverted ? 0u : Source);  // the warp's source, then inverted
    EXPECT_TRUE(platform_.Calls.empty());           // the timeline centres the pointer
  }
}

TEST_F(FlightSceneTest, Scene2AddsTheStripAlongTheRightEdgeWithSaturation) {
  Scene2Strip[100 * Scene2StripWidth + 10] = 0x00010203;
  Scene2Strip[200 * Scene2StripWidth + 0] = 0x00FFFFFF;
  Scene2Text[5] = 0x00FFFFFF;  // line 0, where the strip also lies
  Scene2Strip[360 * Scene2StripWidth + 0] = 0x00010101;
  StartFrame();
  RenderScene2(0);
  const Pixel warped = Background | Grey(Pulled(246));
  EXPECT_EQ(At(394, 100), warped + 0x00010203u);
  EXPECT_EQ(At(384, 200), Background | 0x00FFFFFF);
  EXPECT_EQ(At(383, 200), warped);
  EXPECT_EQ(At(393, 100), warped);
  EXPECT_EQ(At(5, 360), Background | 0x00FFFFFF);
  EXPECT_EQ(At(384, 360), warped + 0x00010101u);
}

TEST_F(FlightSceneTest, Scene2SetsTheEngineAndTheCameraAtKey0) {
  StartFrame();
  Zoom = 3.0f;
  InvDepthBuffer.fill(0.5f);
  RenderScene2(0);
  ExpectCameraAtKey0();
  EXPECT_EQ(Zoom, 1.0f);
  EXPECT_TRUE(SkyEnabled);
  EXPECT_TRUE(std::all_of(InvDepthBuffer.begin(), InvDepthBuffer.end(),
                          [](float w) { return w == -1.0f; }));
  RenderScene2(19374);  // wraps to the start of the flight
  ExpectCameraAtKey0();
}

TEST_F(FlightSceneTest, Scene3FadesInFromWhiteAndWarpsOut) {
  struct Case {
    std::int32_t Time;
    Pixel Expected;  // the colour bytes of a background pixel after the fades
  };
  const Case cases[] = {
      {0, Grey(255)},                          // brighten by 255, warp 255
      {2420, Grey((1 * 255 + 255 * 1) >> 8)},  // brighten by 1, warp 1
      {2421, 0},                               // neither
      {16145, 0},                              // no warp
      {16146, 0},                              // warp 0 changes nothing
      {19373, Grey(Pulled(253))},              // warp 253
      {19374 + 2420, Grey(1)},                 // wraps to 2420
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("time " + std::to_string(c.Time));
    StartFrame();
    platform_.Calls.clear();
    RenderScene3(c.Time);
    EXPECT_EQ(At(300, 200), Background | c.Expected);
    EXPECT_TRUE(platform_.Calls.empty());  // the timeline centres the pointer
  }
}

TEST_F(FlightSceneTest, Scene3SubtractsItsFirstPictureBeforeAddingTheSecond) {
  Scene3Sub[200 * ScreenWidth + 300] = Grey(0x10);
  Scene3New[200 * ScreenWidth + 300] = Grey(0x05);
  Scene3New[200 * ScreenWidth + 301] = 0x01000000;  // the top byte takes part too
  StartFrame();
  RenderScene3(5000);
  EXPECT_EQ(At(300, 200), Background | Grey(0x05));  // 0 - 0x10 stops at 0, then + 5
  EXPECT_EQ(At(301, 200), Background + 0x01000000u);
  EXPECT_EQ(At(302, 200), Background);  // zero pixels leave the frame alone

  StartFrame();
  RenderScene3(0);  // the pictures are applied to the white frame at full strength
  EXPECT_EQ(At(300, 200), Background | Grey(0xFF - 0x10 + 0x05));
  EXPECT_EQ(At(299, 200), Background | Grey(0xFF));
  ExpectCameraAtKey0();
}

}  // namespace
}  // namespace brommel
