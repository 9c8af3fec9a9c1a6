// The target's conversions to the nearest integer (SSE2's on x86-64, the
// rounding instruction and a range test elsewhere), which every certified
// rounding rests on: halves to even, the ends of the integer ranges, and
// the lowest integer for NaN, infinities and values outside the range.
#include "engine/certified_rounding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace brommel {
namespace {

constexpr std::int32_t Lowest32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Lowest64 = std::numeric_limits<std::int64_t>::min();

TEST(CertifiedRounding, NearestIntegerRoundsHalvesToEvenAndMarksValuesOutOfRange) {
  constexpr double Inf = std::numeric_limits<double>::infinity();
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double Value;
    std::int32_t Nearest;
    std::int64_t Nearest64;
  };
  const Case cases[] = {
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {0.5, 0, 0},
      {-0.5, 0, 0},
      {1.5, 2, 2},
      {2.5, 2, 2},
      {-2.5, -2, -2},
      {-3.5, -4, -4},
      {0.49999999999999994, 0, 0},
      {0x1p31 - 1, 2147483647, 2147483647},
      {0x1p31 - 0.75, 2147483647, 2147483647},
      {0x1p31 - 0.5, Lowest32, 2147483648},  // the even neighbour is 2^31
      {0x1p31, Lowest32, 2147483648},
      {-0x1p31, Lowest32, -2147483648},  // the lowest integer itself
      {-0x1p31 - 0.5, Lowest32, -2147483648},
      {-0x1p31 - 1, Lowest32, -2147483649},
      {0x1p52 + 1, Lowest32, 4503599627370497},
      {0x1p63 - 1024, Lowest32, 9223372036854774784},
      {0x1p63, Lowest32, Lowest64},
      {-0x1p63, Lowest32, Lowest64},
      {-0x1p63 - 2048, Lowest32, Lowest64},
      {1e300, Lowest32, Lowest64},
      {Inf, Lowest32, Lowest64},
      {-Inf, Lowest32, Lowest64},
      {NaN, Lowest32, Lowest64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(certified::NearestInteger(c.Value), c.Nearest) << std::hexfloat << c.Value;
    EXPECT_EQ(certified::NearestInteger64(c.Value), c.Nearest64) << std::hexfloat << c.Value;
  }
}

TEST(CertifiedRounding, NearestIntegerOfFloats) {
  struct Case {
    float Value;
    std::int32_t Nearest;
  };
  const Case cases[] = {
      {2.5f, 2},
      {-2.5f, -2},
      {3.5f, 4},
      {8388607.5f, 8388608},
      {0x1p31f, Lowest32},
      {-0x1p31f, Lowest32},
      {0x1.fffffep30f, 2147483520},
      {std::numeric_limits<float>::quiet_NaN(), Lowest32},
      {-std::numeric_limits<float>::infinity(), Lowest32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(certified::NearestInteger(c.Value), c.Nearest) << std::hexfloat << c.Value;
  }
}

}  // namespace
}  // namespace brommel
