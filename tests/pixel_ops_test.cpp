// Saturating pixel arithmetic against a plain byte-by-byte reference.
#include "effects/pixel_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

namespace brommel {
namespace {

// The obvious per-byte forms: four lanes, each clamped on its own.
std::uint32_t ReferenceAdd(std::uint32_t A, std::uint32_t B) {
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t sum = ((A >> shift) & 0xFF) + ((B >> shift) & 0xFF);
    result |= std::min<std::uint32_t>(sum, 255) << shift;
  }
  return result;
}

std::uint32_t ReferenceSub(std::uint32_t A, std::uint32_t B) {
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int difference =
        static_cast<int>((A >> shift) & 0xFF) - static_cast<int>((B >> shift) & 0xFF);
    result |= static_cast<std::uint32_t>(std::max(difference, 0)) << shift;
  }
  return result;
}

// Random words plus words built from the lane values where the bit tricks
// could go wrong (0, 1, 0x7F, 0x80, 0x81, 0xFE, 0xFF), so every lane meets
// every boundary pairing often.
std::uint32_t DrawPixel(std::mt19937& Random) {
  static constexpr std::uint32_t Boundaries[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
  if (Random() % 2 == 0) return Random();
  std::uint32_t p = 0;
  for (int shift = 0; shift < 32; shift += 8) p |= Boundaries[Random() % 7] << shift;
  return p;
}

TEST(PixelOps, MatchPerByteReferenceOnSeededRandomPixels) {
  constexpr unsigned Seed = 20030417;
  std::mt19937 random(Seed);
  for (int i = 0; i < 1'000'000; ++i) {
    const std::uint32_t a = DrawPixel(random);
    const std::uint32_t b = DrawPixel(random);
    ASSERT_EQ(AddSaturated(a, b), ReferenceAdd(a, b))
        << std::hex << "AddSaturated(0x" << a << ", 0x" << b << "), seed " << std::dec << Seed
        << ", draw " << i;
    ASSERT_EQ(SubSaturated(a, b), ReferenceSub(a, b))
        << std::hex << "SubSaturated(0x" << a << ", 0x" << b << "), seed " << std::dec << Seed
        << ", draw " << i;
  }
}

// Words written top byte first: 0xTTRRGGBB.
TEST(PixelOps, LanesSaturateOnTheirOwn) {
  struct Case {
    std::uint32_t a, b, sum, difference;
  };
  const Case cases[] = {
      // Red saturates, blue and green add normally, nothing reaches the top byte.
      {0x00FF8001, 0x00020180, 0x00FF8181, 0x00FD7F00},
      // Green and red clamp at 0 when subtracting.
      {0x00102030, 0x00203010, 0x00305040, 0x00000020},
      // The top byte takes part like the others.
      {0xFF000000, 0x01000000, 0xFF000000, 0xFE000000},
      {0x01000000, 0x02000000, 0x03000000, 0x00000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddSaturated(c.a, c.b), c.sum) << std::hex << c.a << " + " << c.b;
    EXPECT_EQ(AddSaturated(c.b, c.a), c.sum) << std::hex << c.b << " + " << c.a;
    EXPECT_EQ(SubSaturated(c.a, c.b), c.difference) << std::hex << c.a << " - " << c.b;
  }
}

TEST(PixelOps, ZeroIsNeutralAndSelfSubtractionIsZero) {
  for (const std::uint32_t a : {0x00000000u, 0x00123456u, 0x80808080u, 0xFFFFFFFFu, 0x7F01FE80u}) {
    EXPECT_EQ(AddSaturated(a, 0), a);
    EXPECT_EQ(SubSaturated(a, 0), a);
    EXPECT_EQ(SubSaturated(a, a), 0u);
  }
}

}  // namespace
}  // namespace brommel
