/*
 * Lists the SIMD levels the processor can run, switches between them for the length of a scope,
 * and describes the first mismatch between two buffers. Pixel and depth comparisons share one
 * template that works on integer words; depths are first turned into their bit patterns. An empty
 * string means equal, so a test can print the result directly as its failure message.
 */
#include "support/simd_levels.h"

#include <bit>
#include <cstdint>
#include <sstream>

namespace brommel::testing {

std::vector<SimdLevel> AvailableSimdLevels() {
  std::vector<SimdLevel> levels;
  for (int i = 0; i <= static_cast<int>(HighestSimdLevel()); ++i) {
    levels.push_back(static_cast<SimdLevel>(i));
  }
  return levels;
}

SimdLevelScope::SimdLevelScope(SimdLevel Level) {
  // ASSERT_TRUE cannot be used in a constructor because it returns a value, so a refused level is
  // recorded as a failure and the test goes on.
  EXPECT_TRUE(SelectSimdLevel(Level)) << SimdLevelName(Level);
}

SimdLevelScope::~SimdLevelScope() {
  SelectSimdLevel(HighestSimdLevel());
}

namespace {

template <class Word>
std::string FirstDifference(std::span<const Word> Actual, std::span<const Word> Expected,
                            const char* What) {
  std::ostringstream out;
  if (Actual.size() != Expected.size()) {
    out << What << " count " << Actual.size() << ", expected " << Expected.size();
    return out.str();
  }
  for (std::size_t i = 0; i < Actual.size(); ++i) {
    if (Actual[i] == Expected[i]) continue;
    out << What << " " << i;
    // Column and row are added only when the length is a whole number of screen rows; otherwise
    // the index alone is given.
    if (Actual.size() % ScreenWidth == 0) {
      out << " (x " << i % ScreenWidth << ", y " << i / ScreenWidth << ")";
    }
    out << ": 0x" << std::hex << Actual[i] << ", expected 0x" << Expected[i];
    return out.str();
  }
  return {};
}

// Comparing bits tells -0.0 from 0.0 and lets a NaN equal an identical NaN, which float comparison
// would not do.
std::vector<std::uint32_t> Bits(std::span<const float> Values) {
  std::vector<std::uint32_t> bits(Values.size());
  for (std::size_t i = 0; i < Values.size(); ++i) bits[i] = std::bit_cast<std::uint32_t>(Values[i]);
  return bits;
}

}  // namespace

std::string FirstDifferentPixel(std::span<const Pixel> Actual, std::span<const Pixel> Expected) {
  return FirstDifference(Actual, Expected, "pixel");
}

std::string FirstDifferentDepth(std::span<const float> Actual, std::span<const float> Expected) {
  const std::vector<std::uint32_t> actual = Bits(Actual), expected = Bits(Expected);
  return FirstDifference(std::span<const std::uint32_t>(actual),
                         std::span<const std::uint32_t>(expected), "depth");
}

}  // namespace brommel::testing
