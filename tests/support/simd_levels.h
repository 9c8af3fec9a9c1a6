// Runs a check at every SIMD level this processor has, and compares whole
// frames pixel by pixel. Every level must draw the same bits as the plain
// reference, so the fast paths' tests run their checks once per level.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "state/frame.h"
#include "state/simd_level.h"

namespace brommel::testing {

// The levels this processor runs, lowest first.
std::vector<SimdLevel> AvailableSimdLevels();

// Makes Level active for its lifetime, then the highest level again (even
// when the test fails on the way).
class SimdLevelScope {
 public:
  explicit SimdLevelScope(SimdLevel Level);
  ~SimdLevelScope();
  SimdLevelScope(const SimdLevelScope&) = delete;
  SimdLevelScope& operator=(const SimdLevelScope&) = delete;
};

// Runs Check() once with each available level active, lowest first, each
// under a trace that names the level; stops at a fatal failure.
template <class Check>
void ForEachSimdLevel(Check&& Run) {
  for (const SimdLevel level : AvailableSimdLevels()) {
    const SimdLevelScope scope(level);
    SCOPED_TRACE(std::string("SIMD level ") + SimdLevelName(level));
    Run();
    if (::testing::Test::HasFatalFailure()) break;
  }
}

// Empty when Actual equals Expected word for word; else the first pixel that
// differs, with its column, row and both values, for a failure message.
std::string FirstDifferentPixel(std::span<const Pixel> Actual, std::span<const Pixel> Expected);

// The same for 32-bit floats (a depth buffer), compared as bit patterns.
std::string FirstDifferentDepth(std::span<const float> Actual, std::span<const float> Expected);

}  // namespace brommel::testing
