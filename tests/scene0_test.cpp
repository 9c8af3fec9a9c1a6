// Scene 0: the fade and band tables, where the warp reads the picture, the
// vertical column smear and darkening, the band's extent, the black top rows,
// the caption and the final black frame.
#include "scenes/scene0.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "state/frame.h"
#include "state/pictures.h"
#include "support/extended_bits.h"
#include "support/simd_levels.h"

namespace brommel {
namespace {

Pixel& FramePixel(int X, int Y) {
  return FrameBuffer[Y * ScreenWidth + X];
}

// Picture pixel (x, y) holds y * 512 + x + 1, so a frame pixel names its source.
void FillPictureWithCoordinates() {
  for (int i = 0; i < ScreenPixels; ++i) Scene0Picture[i] = static_cast<Pixel>(i + 1);
}

void FillRandomPictures(unsigned Seed) {
  std::mt19937 random(Seed);
  for (Pixel& p : Scene0Picture) p = random() & 0x00FFFFFFu;
  for (Pixel& p : Scene0Here) p = random() & 0x00FFFFFFu;
}

class Scene0Test : public ::testing::Test {
 protected:
  void TearDown() override {
    Scene0Picture.fill(0);
    Scene0Here.fill(0);
  }
};

TEST(Scene0, FadeLevelFollowsAHalfSine) {
  const std::int32_t times[] = {0, 4843, 4844, 6000, 7265, 8000, 9000, 9500, 9686};
  const int levels[] = {0, 255, 255, 237, 180, 133, 56, 15, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(FadeLevel(times[i]), levels[i]) << "T " << times[i];
}

TEST(Scene0, BarSweepsFromTheLeftEdgeToTheRight) {
  const std::int32_t times[] = {0, 18, 19, 190, 4844, 7265, 9686};
  const int columns[] = {0, 0, 1, 10, 255, 383, 510};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(BarX(times[i]), columns[i]) << "T " << times[i];
}

TEST_F(Scene0Test, WarpReadsThePictureWithinEightPixels) {
  FillPictureWithCoordinates();
  FrameBuffer.fill(0xDEADBEEF);
  CopyWarpedPicture(0);
  EXPECT_EQ(FramePixel(12, 102), static_cast<Pixel>(97 * ScreenWidth + 6 + 1));
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const Pixel p = FramePixel(x, y);
      if (y < 102 || y > 281 || x < 12 || x > 499) {
        ASSERT_EQ(p, 0xDEADBEEF) << "(" << x << ", " << y << ") outside the window";
        continue;
      }
      const int sx = static_cast<int>(p - 1) % ScreenWidth;
      const int sy = static_cast<int>(p - 1) / ScreenWidth;
      ASSERT_LE(std::abs(sx - x), 8) << "(" << x << ", " << y << ")";
      ASSERT_LE(std::abs(sy - y), 8) << "(" << x << ", " << y << ")";
    }
  }
}

// The table-driven warp must give the reference frame bit for bit: at
// times across and beyond the scene, at negative times and past the limit
// where it hands over to the reference.
TEST_F(Scene0Test, FastWarpMatchesTheReference) {
  FillPictureWithCoordinates();
  std::mt19937 random(4711);
  std::vector<std::int32_t> times = {
      0, 1, 4843, 9686, -1, -9686, 999999, 1000000, 1000001, -1000001, 2147483647, -2147483647 - 1};
  for (int i = 0; i < 24; ++i) times.push_back(static_cast<std::int32_t>(random() % 9687));
  for (int i = 0; i < 4; ++i) times.push_back(static_cast<std::int32_t>(random()));
  for (const std::int32_t t : times) {
    FrameBuffer.fill(0);
    CopyWarpedPictureReference(t);
    const FramePixels expected = FrameBuffer;
    testing::ForEachSimdLevel([&] {
      FrameBuffer.fill(0);
      CopyWarpedPictureGuarded(t, 0x1p-32);
      ASSERT_EQ(testing::FirstDifferentPixel(FrameBuffer, expected), "") << "T " << t;
    });
    if (HasFatalFailure()) return;
  }
}

// With a wide margin most values take the 80-bit path; the frame must not
// change, with SSE2 or AVX2. Over the scene's own times no value comes within 2e-7 of a
// rounding boundary, so the normal margin never falls back there.
TEST_F(Scene0Test, WarpFallbackGivesTheSameFrame) {
  FillPictureWithCoordinates();
  for (const std::int32_t t : {0, 3333, 9686}) {
    CopyWarpedPictureReference(t);
    const FramePixels expected = FrameBuffer;
    testing::ForEachSimdLevel([&] {
      for (const double margin : {0x1p-32, 0.1, 0.45, 0.5}) {
        FrameBuffer.fill(0);
        CopyWarpedPictureGuarded(t, margin);
        ASSERT_EQ(testing::FirstDifferentPixel(FrameBuffer, expected), "")
            << "T " << t << " margin " << margin;
      }
    });
    if (HasFatalFailure()) return;
  }
}

// Every frame of the scene, fast against reference; takes minutes, run by hand.
TEST_F(Scene0Test, DISABLED_FastWarpMatchesTheReferenceInEveryFrame) {
  FillPictureWithCoordinates();
  for (std::int32_t t = 0; t < 9687; ++t) {
    CopyWarpedPictureReference(t);
    const FramePixels expected = FrameBuffer;
    CopyWarpedPicture(t);
    ASSERT_TRUE(FrameBuffer == expected) << "T " << t;
  }
}

TEST_F(Scene0Test, WarpedCopyMatchesTheReferenceWarp) {
  FillPictureWithCoordinates();
  constexpr long double pi = std::numbers::pi_v<long double>;
  std::mt19937 random(99);
  for (int run = 0; run < 3; ++run) {
    const std::int32_t t = static_cast<std::int32_t>(random() % 9687);
    CopyWarpedPicture(t);
    for (int y = 102; y <= 281; ++y) {
      for (int x = 12; x <= 499; ++x) {
        const long double ax = x * (10 * pi) / 512 + y * (4 * pi) / 384 + t / 1700.0L;
        const long double ay = y * (6 * pi) / 384 + x * (8 * pi) / 512 + t / 1200.0L;
        const int sx = DisplacedCoordinateReference(testing::AsExtended(ax), x);
        const int sy = DisplacedCoordinateReference(testing::AsExtended(ay), y);
        ASSERT_EQ(FramePixel(x, y), static_cast<Pixel>(sy * ScreenWidth + sx + 1))
            << "T " << t << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(Scene0, DarkenColumnDividesColourBytesInRows40To343) {
  FrameBuffer.fill(0);
  for (int y : {39, 40, 200, 343, 344}) FramePixel(5, y) = 0xFFFFFFFF;
  FramePixel(5, 100) = 0x00F80801;
  DarkenColumn(5);
  EXPECT_EQ(FramePixel(5, 39), 0xFFFFFFFFu);
  EXPECT_EQ(FramePixel(5, 40), 0xFF1F1F1Fu);
  EXPECT_EQ(FramePixel(5, 200), 0xFF1F1F1Fu);
  EXPECT_EQ(FramePixel(5, 343), 0xFF1F1F1Fu);
  EXPECT_EQ(FramePixel(5, 344), 0xFFFFFFFFu);
  EXPECT_EQ(FramePixel(5, 100), 0x001F0100u);
}

TEST(Scene0, SmearColumnRunsDownThenUp) {
  // Red 200 at row 100 with weight 127: the downward pass halves it and
  // leaves a trail below, the upward pass pulls the trail back up past it.
  FrameBuffer.fill(0);
  FramePixel(7, 100) = 0x00C80000;
  SmearColumn(7, 0);
  const std::vector<std::uint32_t> expected = {0, 0, 1, 3, 7, 15, 32, 65, 31, 14, 6, 2, 1, 0, 0};
  for (int i = 0; i < 15; ++i) {
    const Pixel p = FramePixel(7, 93 + i);
    EXPECT_EQ(p >> 16, expected[i]) << "row " << 93 + i;
    EXPECT_EQ(p & 0xFFFFu, 0u) << "row " << 93 + i;
  }
}

TEST(Scene0, SmearColumnSkipsPairsWhoseWordsAddUpToZero) {
  FrameBuffer.fill(0);
  for (int y = 40; y <= 343; ++y) FramePixel(9, y) = y % 2 ? 0xFFFFFFFFu : 0x00000001u;
  const FramePixels before = FrameBuffer;
  SmearColumn(9, 100);
  EXPECT_TRUE(FrameBuffer == before);
}

TEST_F(Scene0Test, BandStreaksNearBarXAndDarkensTheRest) {
  Scene0Picture.fill(0x00FFFFFF);
  for (std::int32_t t : {0, 190}) {  // BarX 0 and 10
    RenderScene0(t);
    const int lastStreaked = BarX(t) + 62;
    for (int x = 12; x <= 499; ++x) {
      const Pixel p = FramePixel(x, 200);
      // A darkened white column holds at most 255 >> 3 in each byte.
      if (x <= lastStreaked) {
        EXPECT_GT(p & 0xFF, 0x1Fu) << "T " << t << " column " << x;
      } else {
        EXPECT_LE(p & 0xFF, 0x1Fu) << "T " << t << " column " << x;
        EXPECT_GT(p & 0xFF, 0u) << "T " << t << " column " << x;
      }
    }
  }
}

TEST_F(Scene0Test, TopRowsStayBlackAndTheCaptionIsExact) {
  FillRandomPictures(7);
  for (std::int32_t t : {0, 2500, 4843}) {
    RenderScene0(t);
    for (int i = 0; i < 40 * ScreenWidth; ++i) ASSERT_EQ(FrameBuffer[i], 0u) << "T " << t;
    for (int i = 0; i < ScreenWidth * Scene0HereHeight; ++i) {
      ASSERT_EQ(FrameBuffer[320 * ScreenWidth + i], Scene0Here[i]) << "T " << t;
    }
  }
}

TEST_F(Scene0Test, FadeStartsAfter4843AndEndsInBlack) {
  Scene0Picture.fill(0x00FFFFFF);
  Scene0Here.fill(0xFFFFFFFF);
  RenderScene0(4843);
  EXPECT_EQ(FramePixel(0, 383), 0xFFFFFFFFu);
  RenderScene0(4844);
  EXPECT_EQ(FramePixel(0, 383), 0xFEFEFEFEu);  // FadeFrame(255)
  RenderScene0(9686);
  for (Pixel p : FrameBuffer) ASSERT_EQ(p, 0u);
}

// Frame contents that reach every branch of the column pass: zero pixels,
// pairs of neighbours whose words add up to 0, set top bytes, random colour.
void FillColumnPassFrame(std::mt19937& Random) {
  for (Pixel& p : FrameBuffer) {
    switch (Random() % 6) {
      case 0:
        p = 0;
        break;
      case 1:
        p = 1;
        break;
      case 2:
        p = 0xFFFFFFFFu;
        break;
      default:
        p = Random();
        break;
    }
  }
}

TEST(Scene0, FastColumnPassMatchesTheReference) {
  std::mt19937 random(1234);
  std::vector<std::int32_t> bars = {-600, -511, -66, -65, -64, -63, -62, -61, -60, -59,
                                    -58,  0,    1,   2,   3,   60,  61,  62,  63,  64,
                                    65,   255,  446, 447, 448, 449, 450, 509, 510, 511,
                                    570,  571,  572, 573, 574, 575, 576, 600};
  for (int i = 0; i < 20; ++i) bars.push_back(static_cast<std::int32_t>(random() % 1200) - 600);
  for (const std::int32_t bar : bars) {
    const unsigned seed = random();
    std::mt19937 content(seed);
    FillColumnPassFrame(content);
    const FramePixels start = FrameBuffer;
    StreakAndDarkenColumnsReference(bar);
    const FramePixels expected = FrameBuffer;
    FrameBuffer = start;
    StreakAndDarkenColumns(bar);
    ASSERT_EQ(testing::FirstDifferentPixel(FrameBuffer, expected), "")
        << "BarX " << bar << " content seed " << seed;
  }
}

TEST_F(Scene0Test, FastFrameMatchesTheReferenceFrame) {
  FillRandomPictures(31);
  for (const std::int32_t t : {0, 190, 2500, 4844, 7265, 9686}) {
    RenderScene0Reference(t);
    const FramePixels expected = FrameBuffer;
    RenderScene0(t);
    ASSERT_EQ(testing::FirstDifferentPixel(FrameBuffer, expected), "") << "T " << t;
  }
}

}  // namespace
}  // namespace brommel
