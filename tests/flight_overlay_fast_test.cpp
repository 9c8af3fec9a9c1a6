// The vectorised overlays of the flight scenes against their pixel-by-pixel
// reference forms, with zero tolerance, at every vector width the processor
// runs: seeded random frames and pictures (a share of zero pixels and
// extreme bytes, where a lost saturation or a carry between lanes shows).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "effects/filters.h"
#include "scenes/flight.h"
#include "state/frame.h"
#include "support/simd_levels.h"

namespace brommel {
namespace {

// Random words; about a quarter of them 0 and a quarter made of the bytes
// 0, 1, 254 and 255 only.
Pixel RandomPixel(std::mt19937& Random) {
  const std::uint32_t r = Random();
  switch (r & 3) {
    case 0:
      return 0;
    case 1: {
      Pixel p = 0;
      for (int b = 0; b < 4; ++b) {
        const std::uint32_t pick = (r >> (2 + 2 * b)) & 3;
        p |= (pick < 2 ? pick : 252 + pick) << (8 * b);
      }
      return p;
    }
    default:
      return Random();
  }
}

void FillRandom(std::span<Pixel> Pixels, std::mt19937& Random) {
  for (Pixel& p : Pixels) p = RandomPixel(Random);
}

// Runs Reference and then Fast at every width, each from the same frame;
// empty when every width agrees, else what differs.
std::string Compare(const std::function<void()>& Reference, const std::function<void()>& Fast) {
  const FramePixels before = FrameBuffer;
  Reference();
  const FramePixels expected = FrameBuffer;
  for (const SimdLevel level : testing::AvailableSimdLevels()) {
    const testing::SimdLevelScope scope(level);
    FrameBuffer = before;
    Fast();
    const std::string difference = testing::FirstDifferentPixel(FrameBuffer, expected);
    if (!difference.empty()) return std::string(SimdLevelName(level)) + ": " + difference;
  }
  FrameBuffer = before;
  return {};
}

FramePixels PictureA, PictureB;

TEST(FastOverlays, PicturesMatchTheReferenceInEveryWindow) {
  struct Window {
    const char* Name;
    int Width, Height, Pitch, Left, Top;
  };
  const Window windows[] = {
      {"whole screen", 512, 384, 512, 0, 0},
      {"text line", 512, 24, 512, 0, 360},
      {"right strip", 128, 384, 128, 384, 0},
      {"odd window with a wider pitch", 13, 7, 21, 3, 5},
      {"three pixels at the last column", 3, 2, 3, 509, 382},
  };
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 random(seed);
    FillRandom(FrameBuffer, random);
    FillRandom(PictureA, random);
    for (const Window& w : windows) {
      const auto run = [&](auto Overlay) {
        return [&, Overlay] { Overlay(PictureA, w.Width, w.Height, w.Pitch, w.Left, w.Top); };
      };
      EXPECT_EQ(Compare(run(AddPictureReference), run(AddPicture)), "")
          << "add, " << w.Name << ", seed " << seed;
      EXPECT_EQ(Compare(run(SubtractPictureReference), run(SubtractPicture)), "")
          << "subtract, " << w.Name << ", seed " << seed;
    }
  }
}

TEST(FastOverlays, SubtractThenAddMatchesTheTwoPasses) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 random(seed);
    FillRandom(FrameBuffer, random);
    FillRandom(PictureA, random);
    FillRandom(PictureB, random);
    EXPECT_EQ(Compare(
                  [] {
                    SubtractPictureReference(PictureA, ScreenWidth, ScreenHeight, ScreenWidth, 0,
                                             0);
                    AddPictureReference(PictureB, ScreenWidth, ScreenHeight, ScreenWidth, 0, 0);
                  },
                  [] { SubtractThenAddPictures(PictureA, PictureB); }),
              "")
        << "seed " << seed;
  }
}

TEST(FastOverlays, InvertFrameMatches) {
  std::mt19937 random(7);
  FillRandom(FrameBuffer, random);
  EXPECT_EQ(Compare(InvertFrameReference, InvertFrame), "") << "seed 7";
}

TEST(FastOverlays, WindowOutsideTheScreenIsRefused) {
  EXPECT_THROW(AddPicture(PictureA, 8, 8, 8, 508, 0), std::out_of_range);
  EXPECT_THROW(SubtractPicture(PictureA, 8, 8, 8, 0, 380), std::out_of_range);
}

}  // namespace
}  // namespace brommel
