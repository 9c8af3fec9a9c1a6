// Scene 4: the phase and weight at the phase starts, which frames are shown,
// and where the smear-in and the fade-out begin and end.
#include "scenes/scene4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "state/frame.h"
#include "state/pictures.h"
#include "support/simd_levels.h"

namespace brommel {
namespace {

constexpr int AreaLeft = 216;

Pixel FramePixel(int X, int Y) {
  return FrameBuffer[Y * ScreenWidth + X];
}
Pixel AnimationPixel(int Frame, int X, int Y) {
  return Scene4Frames[Frame * Scene4FramePixels + Y * Scene4FrameWidth + X];
}

class Scene4Test : public ::testing::Test {
 protected:
  void TearDown() override { Scene4Frames.fill(0); }
  void FillRandomFrames() {
    std::mt19937 random(4);
    for (Pixel& p : Scene4Frames) p = random() & 0x00FFFFFFu;
  }
  // The right-hand area shows animation frame Frame exactly and the left is black.
  void ExpectShowing(int Frame) {
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int x = 0; x < AreaLeft; ++x) ASSERT_EQ(FramePixel(x, y), 0u) << x << ", " << y;
      for (int x = 0; x < Scene4FrameWidth; ++x) {
        ASSERT_EQ(FramePixel(AreaLeft + x, y), AnimationPixel(Frame, x, y)) << x << ", " << y;
      }
    }
  }
};

TEST(Scene4, PhasesStartAtTheirTable) {
  const std::int32_t starts[] = {0,     881,   1762,  2642,  3523,  4404,  5284,  6165,
                                 7046,  7926,  8807,  9687,  10568, 11449, 12329, 13210,
                                 14091, 14971, 15852, 16733, 17613, 18494};
  for (int phase = 0; phase < 22; ++phase) {
    EXPECT_EQ(ComputeCrossFade(starts[phase]).Phase, phase) << "T " << starts[phase];
    EXPECT_EQ(ComputeCrossFade(starts[phase]).Weight, 0) << "T " << starts[phase];
    if (phase > 0) {
      EXPECT_EQ(ComputeCrossFade(starts[phase] - 1).Phase, phase - 1) << "T " << starts[phase] - 1;
    }
  }
  EXPECT_EQ(ComputeCrossFade(19373).Phase, 21);
  EXPECT_EQ(ComputeCrossFade(19373).Weight, 256);
  EXPECT_EQ(ComputeCrossFade(9686).Weight, 256);
  EXPECT_EQ(ComputeCrossFade(440).Weight, 128);
}

TEST_F(Scene4Test, ShowsTheLeavingFrameAtAPhaseStartAndTheNextAtItsEnd) {
  FillRandomFrames();
  RenderScene4(9687);  // phase 11: from frame 5 to frame 0, weight 0, no fade
  ExpectShowing(5);
  RenderScene4(9686);  // phase 10: from frame 4 to frame 5, weight 256
  ExpectShowing(5);
  RenderScene4(8807);  // phase 10 starts: frame 4
  ExpectShowing(4);
}

TEST_F(Scene4Test, HalfWayBlendsBothFramesPerByte) {
  for (int i = 0; i < Scene4FramePixels; ++i) {
    Scene4Frames[0 * Scene4FramePixels + i] = 0x00FF0064;
    Scene4Frames[1 * Scene4FramePixels + i] = 0x0001FFC8;
  }
  // Half way through phase 12 (from frame 0 to frame 1), in the fade-out.
  const std::int32_t t = 10568 + 440;
  ASSERT_EQ(ComputeCrossFade(t).Phase, 12);
  ASSERT_EQ(ComputeCrossFade(t).Weight, 128);
  RenderScene4(t);
  const std::uint32_t level = 221;  // 255 - (1321 * 255) div 9687
  const auto faded = [level](std::uint32_t b) { return b * level >> 8; };
  // Red (0x01 + 0xFF) / 2 = 0x80, green 0xFF / 2 = 0x7F, blue (0xC8 + 0x64) / 2 = 0x96.
  const Pixel expected = faded(0x80) << 16 | faded(0x7F) << 8 | faded(0x96);
  EXPECT_EQ(FramePixel(AreaLeft + 10, 10), expected);
  EXPECT_EQ(FramePixel(AreaLeft - 1, 10), 0u);
}

TEST_F(Scene4Test, SmearRunsBefore6458AndFadeAfter9687) {
  for (Pixel& p : Scene4Frames) p = 0x00646464;
  RenderScene4(3000);  // SmearBoth(137) carries colour into the black columns
  EXPECT_NE(FramePixel(AreaLeft - 1, 100), 0u);
  RenderScene4(6457);  // SmearBoth(1): the area's first column loses a step
  EXPECT_EQ(FramePixel(AreaLeft, 100), 0x00636363u);
  RenderScene4(6458);  // no smear
  EXPECT_EQ(FramePixel(AreaLeft, 100), 0x00646464u);
  RenderScene4(9688);  // FadeFrame(255)
  EXPECT_EQ(FramePixel(AreaLeft, 100), 0x00636363u);
  RenderScene4(19373);  // FadeFrame(1): black
  for (Pixel p : FrameBuffer) ASSERT_EQ(p, 0u);
}

// The four-pixels-at-a-time cross-fade against the pixel-by-pixel one, on
// frames with random top bytes, over the scene, at every phase start and end,
// and at times outside it whose weights leave 0..256.
TEST_F(Scene4Test, FastFrameMatchesTheReferenceFrame) {
  std::mt19937 random(44);
  for (Pixel& p : Scene4Frames) p = random();
  std::vector<std::int32_t> times = {
      0, 880, 881, 9687, 9688, 19373, -1, -500, -19374, 2147483647, -2147483647 - 1, 100000};
  for (int i = 0; i < 30; ++i) times.push_back(static_cast<std::int32_t>(random() % 19374));
  for (int i = 0; i < 6; ++i) times.push_back(static_cast<std::int32_t>(random()));
  for (const std::int32_t t : times) {
    RenderScene4Reference(t);
    const FramePixels expected = FrameBuffer;
    RenderScene4(t);
    ASSERT_EQ(testing::FirstDifferentPixel(FrameBuffer, expected), "")
        << "T " << t << " weight " << ComputeCrossFade(t).Weight;
  }
}

}  // namespace
}  // namespace brommel
