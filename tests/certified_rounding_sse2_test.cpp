// The plain form of the nearest-integer conversions (the rounding
// instruction and a range test), which builds without SSE2's conversions
// take (other processors, WebAssembly), against those conversions: halves,
// the ends of the integer ranges, NaN and infinities, and random values of
// every magnitude, in double and in float; and the two-lane conversion of
// the SSE2 paths.
#include <emmintrin.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>

#include "engine/nearest_sse2.h"
#include "engine/nearest_by_rounding.h"

namespace brommel {
namespace {

template <typename Real>
void ExpectSameAsSse2(Real Value) {
  std::int32_t expected;
  if constexpr (sizeof(Real) == sizeof(double)) {
    expected = _mm_cvtsd_si32(_mm_set_sd(Value));
    ASSERT_EQ(certified::NearestIntegerByRounding<std::int64_t>(Value),
              _mm_cvtsd_si64(_mm_set_sd(Value)))
        << std::hexfloat << Value;
  } else {
    expected = _mm_cvtss_si32(_mm_set_ss(Value));
  }
  ASSERT_EQ(certified::NearestIntegerByRounding(Value), expected) << std::hexfloat << Value;
}

TEST(CertifiedRounding, NearestIntegerByRoundingMatchesTheSse2Conversion) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  const double cases[] = {0.0,           -0.0,          0.5,           -0.5,          1.5,
                          2.5,           -2.5,          0.49999999999, 1e-300,        -1e-300,
                          0x1p31,        -0x1p31,       0x1p31 - 0.5,  0x1p31 - 1,    -0x1p31 - 0.5,
                          -0x1p31 - 1,   0x1p31 - 0.75, 0x1p52 + 1,    -0x1p63,       1e300,
                          Inf,           -Inf,          NaN,           -0x1p31 + 0.5, 0x1p63,
                          0x1p63 - 1024, -0x1p63 - 2048};
  for (const double value : cases) {
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsSse2(value));
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsSse2(static_cast<float>(value)));
  }
  std::mt19937_64 random(17);
  for (int i = 0; i < 200000; ++i) {
    // Every exponent from tiny to beyond the 64-bit range, both signs.
    const std::uint64_t bits = random();
    const double value = std::bit_cast<double>((bits & 0x800fffffffffffffu) |
                                               ((1023 - 30 + (bits >> 52) % 100) << 52));
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsSse2(value));
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsSse2(static_cast<float>(value)));
  }
}

TEST(CertifiedRounding, NearestIntegersFillsTheLowTwoLanes) {
  alignas(16) std::int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                  certified::NearestIntegers(_mm_setr_pd(-2.5, 3.5)));
  EXPECT_EQ(lanes[0], -2);
  EXPECT_EQ(lanes[1], 4);
  EXPECT_EQ(lanes[2], 0);
  EXPECT_EQ(lanes[3], 0);
}

}  // namespace
}  // namespace brommel
