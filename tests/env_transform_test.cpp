// The vertex transform's pairs of doubles against the 80-bit formula: every
// value they certify must be the 80-bit one, bit for bit, over random
// vectors and rotations, sums that cancel, values placed on and beside
// double rounding boundaries, and magnitudes outside the certified range;
// and they must certify nearly every ordinary vertex, or the fast form
// would be dead weight.
#include "engine/env_transform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace brommel::env {
namespace {

TEST(EnvTransform, CertifiedValuesAreTheExtendedOnes) {
  std::mt19937_64 random(808);
  std::uniform_real_distribution<double> coordinate(-2.0, 2.0), cosine(-1.0, 1.0);
  std::uniform_real_distribution<float> scale(0.1f, 300.0f);
  long certified = 0, ordinary = 0;
  for (int i = 0; i < 300000; ++i) {
    const int kind = i % 6;
    MeshVector p{coordinate(random), coordinate(random), coordinate(random)};
    std::array<float, 4> row{static_cast<float>(cosine(random)), static_cast<float>(cosine(random)),
                             static_cast<float>(cosine(random)), 0};
    float s = scale(random);
    if (kind == 1) {
      // A sum that cancels: Z R2 close to -(X R0 + Y R1).
      p.Z = -(p.X * row[0] + p.Y * row[1]) / row[2] * (1 + (random() % 5 - 2) * 0x1p-50);
    } else if (kind == 2) {
      // Mesh-like values: short binary fractions, zeros, exact sums.
      p = {std::ldexp(static_cast<double>(random() % 2048) - 1024, -10), 0,
           std::ldexp(static_cast<double>(random() % 64), -5)};
      row = {1, 0, 0.5f, 0};
      if (random() % 2 == 0) row[0] = -row[0];
    } else if (kind == 3) {
      // A result next to a double rounding boundary: X with its last bits
      // set so that X R0 S lands a fraction of a unit from a midpoint.
      row = {1, 0, 0, 0};
      s = 1.5f;
      p = {std::bit_cast<double>(std::bit_cast<std::uint64_t>(1.0 + coordinate(random) / 4) | 1), 0,
           0};
    } else if (kind == 4) {
      // Magnitudes far from 1 (never certified) and special values.
      const double far[] = {0x1p-500, 0x1p500, 0, -0.0, INFINITY, NAN, 0x1p-1074};
      p.X = far[random() % 7];
      p.Y = far[random() % 7];
    }
    const double exact = TurnAndScaleExtended(p, row, s);
    const std::optional<double> fast = TurnAndScaleCertified(p, row, s);
    if (kind == 0) ++ordinary;
    if (!fast) continue;
    if (kind == 0) ++certified;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*fast), std::bit_cast<std::uint64_t>(exact))
        << std::hexfloat << "vector " << p.X << ' ' << p.Y << ' ' << p.Z << " row " << row[0] << ' '
        << row[1] << ' ' << row[2] << " scale " << s;
  }
  EXPECT_GT(certified, ordinary * 9 / 10);
}

}  // namespace
}  // namespace brommel::env
