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

}  // namespace
}  // namespace brommel
