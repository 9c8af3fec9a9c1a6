// Sin, Cos and Atan of SoftExtended against the native ones (the C library's
// sinl and cosl, and atanl, which is the x87 FPATAN instruction) on random
// arguments over each function's range and on the arguments the demo passes
// them: the camera angles of both flights over the content pack and the
// synthetic data set, the mirror object's turn angles, the warp, phase and
// fade angles of scene 0, the sway angles of scene 5 and the map angles of
// the mirror object. The software functions are correctly rounded; the
// native ones are not always (about 0.1% to 3% of results lie one unit off),
// so each result is held to one unit in the last place of the native one,
// and every value the demo derives from it (a float, an integer, a picture
// index) must be the same. BROMMEL_FULL_FUNCTION_SWEEP=1 walks every time
// step and every float cosine instead of a spread sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/hermite.h"
#include "formats/path_files.h"
#include "scenes/scene5.h"
#include "state/camera_path.h"
#include "state/extended.h"
#include "state/particles.h"
#include "state/run_state.h"
#include "support/extended_bits.h"
#include "support/synthetic_data.h"
#include "support/temp_dir.h"

namespace brommel {
namespace {

using testing::Bits;
using testing::NativeFromSoft;
using testing::SameBits;
using testing::SoftFromNative;
using testing::UlpDistance;

#ifdef BROMMEL_CONTENT_DIR
const std::string ContentDir = BROMMEL_CONTENT_DIR;
#else
const std::string ContentDir;
#endif

// Sanitizer builds compare a quarter of the arguments.
#if defined(__SANITIZE_ADDRESS__)
constexpr int Thinning = 4;
#else
constexpr int Thinning = 1;
#endif

bool FullSweep() {
  const char* full = std::getenv("BROMMEL_FULL_FUNCTION_SWEEP");
  return full != nullptr && std::string(full) == "1";
}

enum class Function { Sine, Cosine, Arctangent };
const char* Name(Function F) {
  return F == Function::Sine ? "sin" : F == Function::Cosine ? "cos" : "atan";
}

template <typename E>
E Evaluate(Function F, E X) {
  return F == Function::Sine ? Sin(X) : F == Function::Cosine ? Cos(X) : Atan(X);
}

// Tallies one set of arguments: how many results agree bit for bit, and the
// failures (more than one unit apart, or a derived value that differs).
struct Tally {
  std::string Set;
  long Arguments = 0;
  long SameResults = 0;
  int Failures = 0;

  void Fail(const std::string& What) {
    if (++Failures <= 10) ADD_FAILURE() << Set << ": " << What;
  }
  // Compares the two results of F at X; true when they are within one unit.
  bool Compare(Function F, long double X, long double Native, SoftExtended Soft) {
    ++Arguments;
    if (SameBits(Native, Soft)) {
      ++SameResults;
      return true;
    }
    const SoftExtended native = SoftFromNative(Native);
    if ((native.SignExponentBits() & 0x8000) != (Soft.SignExponentBits() & 0x8000) ||
        UlpDistance(native, Soft) > 1) {
      Fail(std::string(Name(F)) + "(" + Bits(X) + "): native " + Bits(Native) + ", soft " +
           Bits(Soft));
      return false;
    }
    return true;
  }
  ~Tally() {
    std::cout << "[ info ] " << Set << ": " << Arguments << " arguments, " << SameResults
              << " results bit for bit the same, " << Arguments - SameResults
              << " one unit apart\n";
  }
};

// Both results of F at X, compared, and the floats they round to.
void CompareRoundedToFloat(Tally& T, Function F, float Angle) {
  const long double x = Angle;
  const long double native = Evaluate<long double>(F, x);
  const SoftExtended soft = Evaluate<SoftExtended>(F, SoftExtended(Angle));
  T.Compare(F, x, native, soft);
  if (static_cast<float>(native) != static_cast<float>(soft)) {
    T.Fail(std::string(Name(F)) + "(" + Bits(x) + ") rounds to different floats");
  }
}

TEST(ExtendedFunctions, AgreeWithTheNativeOnesOnRandomArguments) {
  std::mt19937_64 random(4);
  struct Range {
    Function F;
    long double Low, High;
  };
  const Range ranges[] = {
      {Function::Sine, 0, 0.8L},          {Function::Sine, 0.78L, 10},
      {Function::Sine, 10, 1e5L},         {Function::Sine, 1e5L, 1e19L},
      {Function::Cosine, 0, 0.8L},        {Function::Cosine, 0.78L, 10},
      {Function::Cosine, 10, 1e5L},       {Function::Cosine, 1e5L, 1e19L},
      {Function::Arctangent, 0, 1},       {Function::Arctangent, 1, 100},
      {Function::Arctangent, 100, 1e30L},
  };
  for (const Range& range : ranges) {
    Tally tally{std::string(Name(range.F)) + " on [" +
                std::to_string(static_cast<double>(range.Low)) + ", " +
                std::to_string(static_cast<double>(range.High)) + "]"};
    for (int i = 0; i < 20000 / Thinning; ++i) {
      // Uniform over the range with all 64 mantissa bits random, either sign.
      long double x = range.Low + (range.High - range.Low) *
                                      std::ldexp(static_cast<long double>(random()), -64);
      x = NativeFromSoft(SoftExtended::FromBits(random() % 2 == 0,
                                                SoftFromNative(x).SignExponentBits() & 0x7FFF,
                                                random() | std::uint64_t{1} << 63));
      tally.Compare(range.F, x, Evaluate<long double>(range.F, x),
                    Evaluate<SoftExtended>(range.F, SoftFromNative(x)));
    }
  }
  // Arguments within a few units of multiples of pi/2, where the reduction
  // cancels most of the argument's bits.
  Tally nearQuarterTurns{"sin and cos near multiples of pi/2"};
  const long double halfPi = std::numbers::pi_v<long double> / 2;
  for (int k = 1; k <= 20000; k += Thinning) {
    const long double multiple =
        (k <= 10000 ? k : static_cast<long double>(random() >> 20)) * halfPi;
    const SoftExtended centre = SoftFromNative(multiple);
    for (int step = -3; step <= 3; ++step) {
      const long double x = NativeFromSoft(
          SoftExtended::FromBits(false, centre.SignExponentBits(),
                                 centre.MantissaBits() + static_cast<std::uint64_t>(step)));
      for (Function f : {Function::Sine, Function::Cosine}) {
        nearQuarterTurns.Compare(f, x, Evaluate<long double>(f, x),
                                 Evaluate<SoftExtended>(f, SoftFromNative(x)));
      }
    }
  }
  // Whole exponent range, tiny and huge arguments, and the special values.
  Tally tally{"all exponents and special values"};
  for (int i = 0; i < 20000 / Thinning; ++i) {
    const auto exponent = static_cast<std::uint16_t>(random() % 0x7FFF);
    const long double x = NativeFromSoft(
        SoftExtended::FromBits(random() % 2 == 0, exponent,
                               exponent == 0 ? random() >> 1 : random() | std::uint64_t{1} << 63));
    for (Function f : {Function::Sine, Function::Cosine, Function::Arctangent}) {
      tally.Compare(f, x, Evaluate<long double>(f, x),
                    Evaluate<SoftExtended>(f, SoftFromNative(x)));
    }
  }
  const long double nan = std::nanl("1");
  for (long double x : {0.0L, -0.0L, HUGE_VALL, -HUGE_VALL, nan, -nan}) {
    for (Function f : {Function::Sine, Function::Cosine, Function::Arctangent}) {
      const long double native = Evaluate<long double>(f, x);
      const SoftExtended soft = Evaluate<SoftExtended>(f, SoftFromNative(x));
      EXPECT_TRUE(SameBits(native, soft))
          << Name(f) << "(" << Bits(x) << "): native " << Bits(native) << ", soft " << Bits(soft);
    }
  }
}

// The camera angles of both flights at every millisecond, as the flight
// scenes sample them, on the data sets the tests have.
TEST(ExtendedFunctions, CameraAnglesOfBothFlightsGiveTheSameFloats) {
  testing::TempDir synthetic;
  testing::WriteSyntheticData(synthetic.Path(), testing::PinnedSyntheticDataOptions());
  std::vector<std::string> directories = {synthetic.Path().string()};
  if (!ContentDir.empty()) directories.push_back(ContentDir);
  std::unordered_set<std::uint32_t> angles;
  static CameraPath path;
  for (const std::string& directory : directories) {
    for (const char* file : {"/scene2.camera", "/scene3.camera"}) {
      LoadCameraPath(path, directory + file);
      for (std::int32_t t = 0; t < PathDuration; ++t) {
        const CameraKey key = SampleCameraPath(path, t);
        for (float angle : {key.AngleX, key.AngleY, key.AngleZ}) {
          angles.insert(std::bit_cast<std::uint32_t>(angle));
        }
      }
    }
  }
  Tally tally{"camera angles (" + std::to_string(directories.size()) + " data sets)"};
  long index = 0;
  for (std::uint32_t bits : angles) {
    if (index++ % Thinning != 0) continue;
    for (Function f : {Function::Sine, Function::Cosine}) {
      CompareRoundedToFloat(tally, f, std::bit_cast<float>(bits));
    }
  }
}

// The mirror object's turn angles T / period at every millisecond of its
// scene (and a second beyond), rounded to floats, whose sines and cosines
// are rounded to floats again.
TEST(ExtendedFunctions, MirrorObjectTurnAnglesGiveTheSameFloats) {
  Tally tally{"mirror object turn angles"};
  for (float period : {10000.0f, 17000.0f, 19000.0f}) {
    for (std::int32_t t = 0; t <= 10687; ++t) {
      const auto angle = static_cast<float>(static_cast<long double>(t) / period);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(angle),
                std::bit_cast<std::uint32_t>(static_cast<float>(SoftExtended(t) / period)));
      for (Function f : {Function::Sine, Function::Cosine}) CompareRoundedToFloat(tally, f, angle);
    }
  }
}

// Scene 0's angles, formed in each type by the scene's formulas.
template <typename E>
struct WarpAngles {
  static constexpr E Pi = ExtendedFromFields<E>(false, 0x4000, 0xC90FDAA22168C235);
  static E ColumnTermX(int X) { return X * (10 * Pi) / 512; }
  static E RowTermX(int Y) { return Y * (4 * Pi) / 384; }
  static E RowTermY(int Y) { return Y * (6 * Pi) / 384; }
  static E ColumnTermY(int X) { return X * (8 * Pi) / 512; }
  static E SlowPhase(std::int32_t T) { return E(T) / 1700; }
  static E FastPhase(std::int32_t T) { return E(T) / 1200; }
  static E Fade(std::int32_t T) { return T * Pi / 9687; }
};
using NativeAngles = WarpAngles<long double>;
using SoftAngles = WarpAngles<SoftExtended>;

void CompareAtBoth(Tally& T, Function F, long double Native, SoftExtended Soft) {
  if (!SameBits(Native, Soft)) {
    T.Fail("the argument differs: " + Bits(Native) + " and " + Bits(Soft));
    return;
  }
  T.Compare(F, Native, Evaluate<long double>(F, Native), Evaluate<SoftExtended>(F, Soft));
}

// The table terms, the phases and the fade: the sines and cosines the fast
// warp starts from (certified against rounding boundaries, so one unit is
// within its allowance) and the fade level, an integer.
TEST(ExtendedFunctions, Scene0TermsPhasesAndFadeAgree) {
  Tally terms{"scene 0 table terms and phases"};
  for (int x = 12; x <= 499; ++x) {
    for (Function f : {Function::Sine, Function::Cosine}) {
      CompareAtBoth(terms, f, NativeAngles::ColumnTermX(x), SoftAngles::ColumnTermX(x));
      CompareAtBoth(terms, f, NativeAngles::ColumnTermY(x), SoftAngles::ColumnTermY(x));
    }
  }
  for (int y = 102; y <= 281; ++y) {
    for (Function f : {Function::Sine, Function::Cosine}) {
      CompareAtBoth(terms, f, NativeAngles::RowTermX(y), SoftAngles::RowTermX(y));
      CompareAtBoth(terms, f, NativeAngles::RowTermY(y), SoftAngles::RowTermY(y));
    }
  }
  Tally fades{"scene 0 fade angles"};
  for (std::int32_t t = 0; t <= 9687; ++t) {
    for (Function f : {Function::Sine, Function::Cosine}) {
      CompareAtBoth(terms, f, NativeAngles::SlowPhase(t), SoftAngles::SlowPhase(t));
      CompareAtBoth(terms, f, NativeAngles::FastPhase(t), SoftAngles::FastPhase(t));
    }
    const long double native = std::sin(NativeAngles::Fade(t));
    const SoftExtended soft = Sin(SoftAngles::Fade(t));
    fades.Compare(Function::Sine, NativeAngles::Fade(t), native, soft);
    if (std::llabs(llrintl(255 * native)) != std::llabs(RoundToInt64(255 * soft))) {
      fades.Fail("fade level at " + std::to_string(t));
    }
  }
}

// Nearest(Reach * sin(Angle) + Base) in both types, for an angle whose
// native result lies near a rounding boundary (elsewhere one unit cannot
// move it) or when Sample asks for the comparison anyway.
void CompareDisplacement(Tally& Near, Tally& Sampled, bool Sample, long double Angle,
                         SoftExtended SoftAngle, int Reach, double Amplitude, std::int32_t Base) {
  const long double native = sinl(Angle);
  const long double value = native * Reach * Amplitude + Base;
  const bool near = std::fabs(std::fabs(value - std::nearbyint(value)) - 0.5L) < 0x1p-30L;
  if (!near && !Sample) return;
  const SoftExtended soft = Sin(SoftAngle);
  (near ? Near : Sampled).Compare(Function::Sine, Angle, native, soft);
  if (llrintl(value) != RoundToInt64(soft * Reach * Amplitude + Base)) {
    Near.Fail("displacement of sin(" + Bits(Angle) + ")");
  }
}

// Every warp angle of every picture position at a spread of times (every
// time with the full sweep): the displaced source coordinates agree. Every
// 64th angle is compared bit for bit as well.
TEST(ExtendedFunctions, Scene0WarpDisplacementsAgree) {
  const std::int32_t step = FullSweep() ? 1 : 499 * Thinning;
  Tally tally{"scene 0 warp angles near a rounding boundary"};
  Tally sampled{"scene 0 warp angles, every 64th"};
  long angles = 0;
  for (std::int32_t t = 0; t <= 9687; t += step) {
    for (int y = 102; y <= 281; ++y) {
      for (int x = 12; x <= 499; ++x) {
        const long double ax =
            NativeAngles::ColumnTermX(x) + NativeAngles::RowTermX(y) + NativeAngles::SlowPhase(t);
        const long double ay =
            NativeAngles::RowTermY(y) + NativeAngles::ColumnTermY(x) + NativeAngles::FastPhase(t);
        angles += 2;
        // The soft angles only where they are needed (the sums were compared
        // bit for bit in the tests of the arithmetic).
        const auto soft = [](long double A) { return SoftFromNative(A); };
        const bool sample = x % 64 == 0;
        CompareDisplacement(tally, sampled, sample, ax, soft(ax), 8, 1, x);
        CompareDisplacement(tally, sampled, sample, ay, soft(ay), 8, 1, y);
      }
    }
  }
  std::cout << "[ info ] scene 0: " << angles << " warp angles, every " << step << " ms\n";
}

// The sway of every particle at a spread of times over an hour of scene 5;
// every 64th particle compared bit for bit as well.
TEST(ExtendedFunctions, Scene5SwayColumnsAgree) {
  RandomSeed = 0;
  InitScene5();
  const std::int32_t step = FullSweep() ? 97 : 9973 * Thinning;
  Tally tally{"scene 5 sway angles near a rounding boundary"};
  Tally sampled{"scene 5 sway angles, every 64th"};
  long angles = 0;
  for (std::int32_t t = 0; t <= 3'600'000; t += step) {
    for (const auto* layer : {&ParticleLayer1[0], &ParticleLayer2[0], &ParticleLayer3[0]}) {
      const std::size_t size = layer == &ParticleLayer1[0]   ? ParticleLayer1.size()
                               : layer == &ParticleLayer2[0] ? ParticleLayer2.size()
                                                             : ParticleLayer3.size();
      for (std::size_t i = 0; i < size; ++i) {
        const Particle& p = layer[i];
        const long double native = static_cast<long double>(t) * p.SwayRate + p.SwayPhase;
        const SoftExtended soft = SoftExtended(t) * p.SwayRate + p.SwayPhase;
        if (!SameBits(native, soft)) tally.Fail("sway angle at " + std::to_string(t));
        ++angles;
        CompareDisplacement(tally, sampled, i % 64 == 0, native, soft, 1, p.SwayAmplitude,
                            p.BaseColumn);
      }
    }
  }
  std::cout << "[ info ] scene 5: " << angles << " sway angles, every " << step << " ms\n";
}

// The map angle atan(sqrt((1 - c^2) / c)) of the mirror object, rounded to a
// float, for float cosines c in (0, 1]: a spread sample (every float with the
// full sweep) whose native angle lies near a float rounding boundary, and
// every 4096th cosine compared bit for bit.
TEST(ExtendedFunctions, MapAnglesGiveTheSameFloats) {
  const std::uint32_t step = FullSweep() ? 1 : 1024 * Thinning;
  const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
  Tally sample{"map angles, every 4096th float cosine"};
  Tally near{"map angles near a float rounding boundary"};
  for (std::uint32_t bits = 1; bits <= one; bits += step) {
    const float c = std::bit_cast<float>(bits);
    const long double cn = c;
    const long double argument = sqrtl((1.0L - cn * cn) / cn);
    const long double native = atanl(argument);
    const std::uint64_t below =
        SoftFromNative(native).MantissaBits() & ((std::uint64_t{1} << 40) - 1);
    const bool nearBoundary = below - ((std::uint64_t{1} << 39) - 4) <= 8;
    if (!nearBoundary && bits % 4096 != 1) continue;
    const SoftExtended cs = c;
    const SoftExtended softArgument = Sqrt((1 - cs * cs) / cs);
    if (!SameBits(argument, softArgument)) near.Fail("argument for " + Bits(cn));
    const SoftExtended soft = Atan(softArgument);
    (nearBoundary ? near : sample).Compare(Function::Arctangent, argument, native, soft);
    if (static_cast<float>(native) != static_cast<float>(soft)) {
      near.Fail("atan(" + Bits(argument) + ") rounds to different floats");
    }
  }
}

}  // namespace
}  // namespace brommel
