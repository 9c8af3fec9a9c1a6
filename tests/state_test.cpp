// Start values and layouts of the shared state.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/pixel_ops.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/init.h"
#include "state/pictures.h"
#include "state/run_state.h"
#include "state/triangles.h"

namespace brommel {
namespace {

TEST(State, InitGlobalsSetsTheEngineStartValues) {
  InitGlobals();
  EXPECT_EQ(Zoom, 1.0f);
  EXPECT_FALSE(SkyEnabled);
  EXPECT_EQ(ProjectionDistance, -400.0f);
  EXPECT_EQ(ScreenCentreX, 256);
  EXPECT_EQ(ScreenCentreY, 192);
}

TEST(State, BuffersHaveTheirFixedSizes) {
  EXPECT_EQ(sizeof(FrameBuffer), 512u * 384 * 4);
  EXPECT_EQ(sizeof(StagingImage), 1281u * 1281 * 4);
  EXPECT_EQ(sizeof(Scene2Texture), 1300u * 1300 * 4);
  EXPECT_EQ(sizeof(Scene4Frames), 6u * 296 * 384 * 4);
  EXPECT_EQ(sizeof(MusicData), 10'000'000u);
  EXPECT_EQ(sizeof(TriangleList), 832004u);
}

}  // namespace
}  // namespace brommel
