// The names of the SIMD levels as --simd and BROMMEL_SIMD take them: the
// lowest level is named for what this build runs there (sse2 with the
// 128-bit forms, plain without), and a level the build or the processor
// lacks is refused with a message that says which.
#include "state/simd_level.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/simd_levels.h"

namespace brommel {
namespace {

TEST(SimdLevel, TheLowestLevelIsNamedForTheFormsThisBuildHolds) {
  const char* const lowest = Sse2Built ? "sse2" : "plain";
  const char* const other = Sse2Built ? "plain" : "sse2";
  EXPECT_STREQ(SimdLevelName(SimdLevel::Sse2), lowest);
  EXPECT_EQ(SimdLevelChoices(), std::string(lowest) + ", avx2 or avx512");
  for (const SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2, SimdLevel::Avx512}) {
    EXPECT_EQ(ParseSimdLevel(SimdLevelName(level)), std::optional(level)) << SimdLevelName(level);
  }
  EXPECT_EQ(ParseSimdLevel(other), std::nullopt);
  EXPECT_NE(SelectSimdLevelByName(other).find("unknown SIMD level '" + std::string(other) + "'"),
            std::string::npos);
}

TEST(SimdLevel, ALevelAboveTheBuildOrTheProcessorIsRefusedSayingWhich) {
  const testing::SimdLevelScope restore(HighestSimdLevel());
  EXPECT_EQ(SelectSimdLevelByName(SimdLevelName(SimdLevel::Sse2)), "");
  EXPECT_EQ(ActiveSimdLevel(), SimdLevel::Sse2);
  for (const SimdLevel level : {SimdLevel::Avx2, SimdLevel::Avx512}) {
    const std::string problem = SelectSimdLevelByName(SimdLevelName(level));
    if (!WideSimdBuilt) {
      EXPECT_EQ(problem, std::string("this build lacks the SIMD level ") + SimdLevelName(level) +
                             " (it has only " + SimdLevelName(SimdLevel::Sse2) + ")");
    } else if (level > HighestSimdLevel()) {
      EXPECT_NE(problem.find("this processor lacks the SIMD level"), std::string::npos) << problem;
    } else {
      EXPECT_EQ(problem, "");
      EXPECT_EQ(ActiveSimdLevel(), level);
    }
  }
}

}  // namespace
}  // namespace brommel
