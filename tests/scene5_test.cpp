// Scene 5: the random generator and the particle tables it fills, where
// particles land (wrapping rows and columns, skipping negative columns), the
// scrolling list, the cut-out picture and the fade-in.
#include "scenes/scene5.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "state/frame.h"
#include "state/particles.h"
#include "state/pictures.h"
#include "state/run_state.h"
#include "support/extended_bits.h"
#include "support/simd_levels.h"

namespace brommel {
namespace {

Pixel FramePixel(int X, int Y) {
  return FrameBuffer[Y * ScreenWidth + X];
}

int CountNonZero() {
  int count = 0;
  for (Pixel p : FrameBuffer) count += p != 0;
  return count;
}

// A particle that stays put at (Column, Row) unless it sways.
Particle StillParticle(std::int32_t Column, double Row) {
  return {Column, Row, 0, 0, 0, 0};
}

// Saves the particle layers and the generator; starts every test with black
// pictures and every particle parked off screen (column -100).
class Scene5Test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved1_ = ParticleLayer1;
    saved2_ = ParticleLayer2;
    saved3_ = ParticleLayer3;
    savedSeed_ = RandomSeed;
    ParticleLayer1.fill(StillParticle(-100, 0));
    ParticleLayer2.fill(StillParticle(-100, 0));
    ParticleLayer3.fill(StillParticle(-100, 0));
    Scene5Back.fill(0);
    Scene3Sub.fill(0);
    Scene5List.fill(0);
  }
  void TearDown() override {
    ParticleLayer1 = saved1_;
    ParticleLayer2 = saved2_;
    ParticleLayer3 = saved3_;
    RandomSeed = savedSeed_;
    Scene5Back.fill(0);
    Scene3Sub.fill(0);
    Scene5List.fill(0);
  }
  std::array<Particle, ParticleLayer1Size> saved1_;
  std::array<Particle, ParticleLayer2Size> saved2_;
  std::array<Particle, ParticleLayer3Size> saved3_;
  std::uint32_t savedSeed_ = 0;
};

// After the fade-in: no fade runs.
constexpr std::int32_t Unfaded = 20000;

TEST_F(Scene5Test, RandomIntFromSeedZero) {
  RandomSeed = 0;
  const std::uint32_t ranges[] = {512, 384, 55000, 100, 1000, 1000};
  const std::uint32_t draws[] = {0, 12, 47357, 20, 272, 671};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RandomInt(ranges[i]), draws[i]) << "draw " << i;
}

TEST_F(Scene5Test, InitScene5FillsTheLayersFromTheFirst36768Draws) {
  RandomSeed = 0;
  InitScene5();
  EXPECT_EQ(RandomSeed, 2546784u);
  const Particle& first = ParticleLayer1[0];
  EXPECT_EQ(first.BaseColumn, 0);
  EXPECT_EQ(first.BaseRow, 12.0);
  EXPECT_EQ(first.FallSpeed, 47.357);
  EXPECT_EQ(first.SwayRate, 0.001);
  EXPECT_DOUBLE_EQ(first.SwayPhase, 272 * 2 * std::numbers::pi / 1000);
  EXPECT_EQ(first.SwayAmplitude, 2.684);
  const auto expectInRange = [](std::span<const Particle> Layer, double MaxFallSpeed) {
    for (const Particle& p : Layer) {
      ASSERT_TRUE(p.BaseColumn >= 0 && p.BaseColumn < 512);
      ASSERT_TRUE(p.BaseRow >= 0 && p.BaseRow < 384);
      ASSERT_TRUE(p.FallSpeed >= 0 && p.FallSpeed < MaxFallSpeed);
    }
  };
  expectInRange(ParticleLayer1, 55);
  expectInRange(ParticleLayer2, 35);
  expectInRange(ParticleLayer3, 15);
}

TEST_F(Scene5Test, ParticlesWrapRowsAndColumnsAndSkipNegativeColumns) {
  struct Case {
    const char* What;
    Particle P;
    int X, Y;  // where it lands; X = -1 for nowhere
  };
  const Case cases[] = {
      {"still", StillParticle(100, 50), 100, 50},
      {"column -1 is not drawn", StillParticle(-1, 50), -1, 0},
      {"column 512 wraps to 0", StillParticle(512, 50), 0, 50},
      // (20000 * 1000 / 1000 + 383) mod 384 = 31
      {"falling past the bottom", {100, 383, 1000, 0, 0, 0}, 100, 31},
      // sin(pi/2) * 9 + 100
      {"swayed", {100, 50, 0, 0, std::numbers::pi / 2, 9}, 109, 50},
      // nearest(-1 * 0.5 + 301) = nearest(300.5) = 300, half to even
      {"rounded half to even", {301, 50, 0, 0, -std::numbers::pi / 2, 0.5}, 300, 50},
  };
  for (const Case& c : cases) {
    SetUp();
    ParticleLayer3[0] = c.P;
    RenderScene5(Unfaded);
    if (c.X < 0) {
      EXPECT_EQ(CountNonZero(), 0) << c.What;
    } else {
      // Softened: (2 * 255) >> 2 on each colour byte.
      EXPECT_EQ(FramePixel(c.X, c.Y), 0x007F7F7Fu) << c.What;
    }
  }
}

TEST_F(Scene5Test, LaterLayersCoverEarlierOnes) {
  ParticleLayer1[0] = StillParticle(10, 10);
  ParticleLayer1[1] = StillParticle(20, 10);
  ParticleLayer3[0] = StillParticle(10, 10);
  RenderScene5(Unfaded);
  EXPECT_EQ(FramePixel(10, 10), 0x007F7F7Fu);  // white from layer 3
  EXPECT_EQ(FramePixel(20, 10), 0x00334455u);  // 0x6688AA softened
}

// List row L has one pixel, in column L mod 256.
void FillListDiagonal() {
  for (int row = 0; row < Scene5ListHeight; ++row) {
    Scene5List[row * Scene5ListWidth + row % Scene5ListWidth] = 0x00000001;
  }
}

TEST_F(Scene5Test, ListRisesOneRowEvery200Milliseconds) {
  FillListDiagonal();
  // Before 15000 ms the fade-in scales white down: level 3 gives 2 per byte.
  RenderScene5(199);
  EXPECT_EQ(FramePixel(255, 383), 0x00020202u);  // list row 0
  EXPECT_EQ(CountNonZero(), 1);
  RenderScene5(200);
  EXPECT_EQ(FramePixel(255, 382), 0x00020202u);  // list row 0
  EXPECT_EQ(FramePixel(256, 383), 0x00020202u);  // list row 1
  EXPECT_EQ(CountNonZero(), 2);
  // 1663 steps: screen row y shows list row (1663 - 383 + y) mod 1280 = y.
  RenderScene5(1663 * 200);
  for (int y = 0; y < ScreenHeight; ++y) {
    ASSERT_EQ(FramePixel(255 + y % 256, y), 0x00FFFFFFu) << "row " << y;
  }
  EXPECT_EQ(CountNonZero(), ScreenHeight);
}

TEST_F(Scene5Test, ListCoversColumns255To510Only) {
  Scene5List.fill(0x00000001);
  Scene5Back.fill(0x00102030);
  RenderScene5(383 * 200);  // every screen row shows a list row
  for (int y = 0; y < ScreenHeight; ++y) {
    EXPECT_EQ(FramePixel(254, y), 0x00102030u);
    EXPECT_EQ(FramePixel(255, y), 0x00FFFFFFu);
    EXPECT_EQ(FramePixel(510, y), 0x00FFFFFFu);
    EXPECT_EQ(FramePixel(511, y), 0x00102030u);
  }
}

TEST_F(Scene5Test, CutOutSubtractsOnlyWhereItIsNotBlack) {
  Scene5Back.fill(0x00808080);
  Scene3Sub[5 * ScreenWidth + 5] = 0x00109000;
  RenderScene5(Unfaded);
  EXPECT_EQ(FramePixel(5, 5), 0x00700080u);
  EXPECT_EQ(FramePixel(6, 5), 0x00808080u);
}

TEST_F(Scene5Test, FadesInOverTheFirst15Seconds) {
  Scene5Back.fill(0x00FFFFFF);
  struct Case {
    std::int32_t T;
    Pixel Expected;
  };
  for (const Case& c : {Case{0, 0}, Case{14999, 0x00FDFDFD}, Case{15000, 0x00FFFFFF}}) {
    RenderScene5(c.T);
    for (Pixel p : FrameBuffer) ASSERT_EQ(p, c.Expected) << "T " << c.T;
  }
}

// The double estimates of a particle's place must round exactly as the
// 80-bit formulas: times over the scene's range and far beyond it (negative
// too), parameters beyond the generator's ranges, and particles placed a
// few units in the last place from a rounding boundary of the row or the
// column.
TEST(Scene5, FastParticlePlaceMatchesTheReference) {
  std::mt19937_64 random(555);
  std::uniform_int_distribution<std::int32_t> scene(0, 400000);
  std::uniform_int_distribution<std::int32_t> time(-2147483647 - 1, 2147483647);
  std::uniform_real_distribution<double> speed(0, 60), rate(0, 0.01), phase(0, 6.3);
  std::uniform_real_distribution<double> amplitude(-9.0, 9.0);
  std::uniform_int_distribution<std::int32_t> base(-600, 600);
  const auto check = [](const Particle& P, std::int32_t T) {
    const ParticlePlace fast = PlaceParticle(P, T), exact = PlaceParticleReference(P, T);
    ASSERT_TRUE(fast.Row == exact.Row && fast.Column == exact.Column)
        << std::hexfloat << "T " << T << " speed " << P.FallSpeed << " row " << P.BaseRow
        << " rate " << P.SwayRate << " phase " << P.SwayPhase << " amplitude " << P.SwayAmplitude
        << " column " << P.BaseColumn;
  };
  for (int i = 0; i < 200000; ++i) {
    const Particle p{i % 100 == 0 ? static_cast<std::int32_t>(random()) : base(random),
                     static_cast<double>(random() % 384),
                     speed(random),
                     rate(random),
                     phase(random),
                     amplitude(random)};
    check(p, i % 4 == 0 ? time(random) : scene(random));
    if (HasFailure()) return;
  }
  for (int i = 0; i < 4000; ++i) {
    const std::int32_t t = 1 + scene(random);
    const int step = static_cast<int>(random() % 7) - 3;
    // The row: a speed that puts T F / 1000 + B on a half, give or take.
    const double row = static_cast<double>(random() % 384), half = 0.5 + random() % 1000;
    const double onHalf = half * 1000 / t;
    // The column: a phase that puts the sine's value on a half.
    const double a = std::fabs(amplitude(random)) + 0.5, r = rate(random);
    const std::int32_t b = base(random);
    const double ratio = (b + static_cast<int>(random() % 8) - 4 + 0.5 - b) / a;
    const double target = std::fabs(ratio) <= 1
                              ? std::asin(ratio) + 2 * std::numbers::pi * (random() % 50)
                              : phase(random);
    const Particle p{
        b, row, onHalf * (1 + step * 0x1p-52), r, target - t * r + step * 0x1p-50 * (1 + target),
        a};
    check(p, t);
    if (HasFailure()) return;
  }
}

TEST_F(Scene5Test, FastFrameMatchesTheReferenceFrame) {
  RandomSeed = 0;
  InitScene5();
  std::mt19937 random(56);
  for (Pixel& p : Scene5Back) p = random();
  for (Pixel& p : Scene3Sub) p = random() % 3 == 0 ? random() : 0;
  for (Pixel& p : Scene5List) p = random() % 2 == 0 ? random() : 0;
  std::vector<std::int32_t> times = {0,      200, 14999, 15000,      76600,
                                     256000, -1,  -5000, 2147483647, -2147483647 - 1};
  for (int i = 0; i < 10; ++i) times.push_back(static_cast<std::int32_t>(random() % 600000));
  for (const std::int32_t t : times) {
    RenderScene5Reference(t);
    const FramePixels expected = FrameBuffer;
    RenderScene5(t);
    ASSERT_EQ(testing::FirstDifferentPixel(FrameBuffer, expected), "") << "T " << t;
  }
}

}  // namespace
}  // namespace brommel
