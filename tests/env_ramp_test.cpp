// A ramp's value where its double bracket does not settle the rounding: the
// tie rule must take exact float midpoints only, and leave values a hair off
// a midpoint to the 80-bit formula. Ramps with counts up to 2^26 put values
// within the bracket's margin of a midpoint without reaching it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "engine/env_fill.h"

namespace brommel::env {
namespace {

// A ramp as the renderer builds it (margin 2^-48 (|From| + |To|)).
FloatRamp RampOf(float From, float To, std::int32_t Count) {
  const double from = From, to = To;
  return {From, To, Count, from, (to - from) / Count, 0x1p-48 * (std::fabs(from) + std::fabs(to))};
}

TEST(EnvRamp, SettledValuesAreTheExtendedOnes) {
  std::mt19937_64 random(31);
  std::uniform_real_distribution<float> start(-4.0f, 4.0f);
  long ties = 0;
  for (int i = 0; i < 200000; ++i) {
    const float from = start(random);
    // To a few units in the last place away: midpoints are common.
    const int units = static_cast<int>(random() % 9) - 4;
    const float to = std::bit_cast<float>(std::bit_cast<std::int32_t>(from) + units);
    const std::int32_t half = std::int32_t{1} << (random() % 26);
    const std::int32_t count = 2 * half;
    const std::int32_t step = half + static_cast<std::int32_t>(random() % 3) - 1;
    const FloatRamp ramp = RampOf(from, to, count);
    const float expected = InterpolateEdge(from, to, step, count);
    const float settled = SettleRampValue(ramp, step);
    if (step == half && units % 2 != 0) ++ties;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(settled), std::bit_cast<std::uint32_t>(expected))
        << std::hexfloat << "from " << from << " to " << to << " step " << step << " of " << count;
  }
  EXPECT_GT(ties, 1000);
}

}  // namespace
}  // namespace brommel::env
