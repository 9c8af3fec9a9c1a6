// Scene 0: the sine-warped picture, the sweeping light band, the caption and
// the closing fade. Nothing carries over between frames; every pixel written
// lies inside FrameBuffer for any T, since the warp moves at most 8 pixels.
#include "scenes/scene0.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "effects/filters.h"
#include "state/frame.h"
#include "state/pictures.h"

namespace brommel {
namespace {

using Extended = long double;

constexpr std::int32_t SceneLength = 9687;  // milliseconds
constexpr Extended Pi = std::numbers::pi_v<long double>;
// The warp's constants, pi multiplied out in extended precision.
constexpr Extended TenPi = 10 * Pi;
constexpr Extended FourPi = 4 * Pi;
constexpr Extended SixPi = 6 * Pi;
constexpr Extended EightPi = 8 * Pi;
constexpr Extended WarpReach = 8;  // largest displacement in pixels

// The warped window; the displacement keeps its sources inside the picture.
constexpr int WarpTop = 102, WarpBottom = 281;
constexpr int WarpLeft = 12, WarpRight = 499;

// The column pass works on rows 40..343; rows above stay black.
constexpr int ColumnTop = 40, ColumnBottom = 343;
constexpr std::int32_t BandHalfWidth = 62;  // the band is 125 columns wide
constexpr std::int32_t SmearBothAmount = 200;
constexpr std::int32_t CaptionTop = ScreenHeight - Scene0HereHeight;  // 320
constexpr std::int32_t LastUnfadedT = 4843;

// The double-precision sine stands in for the 80-bit one where it cannot round
// differently: for angles up to 1024 its result, times 8, is off by less than
// 1e-12, so only values within 1e-9 of a rounding boundary need the 80-bit sine.
constexpr Extended SinePathMargin = 1e-9L;
constexpr Extended SinePathAngleLimit = 1024;

std::int32_t Nearest(Extended Value) {
  return static_cast<std::int32_t>(std::llrint(Value));
}

Pixel& FramePixel(std::int32_t X, std::int32_t Y) {
  return FrameBuffer[Y * ScreenWidth + X];
}

// Each colour byte := (Weight * that byte of From + (255 - Weight) * own) >> 8;
// the top byte is kept.
Pixel BlendTowards(Pixel Own, Pixel From, std::uint32_t Weight) {
  Pixel result = Own & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t own = (Own >> shift) & 0xFFu;
    const std::uint32_t from = (From >> shift) & 0xFFu;
    result |= (((Weight * from + (255 - Weight) * own) >> 8) & 0xFFu) << shift;
  }
  return result;
}

// One step of the vertical smear: pixel (X, Y) pulls towards (X, Neighbour),
// unless the two words add up to 0 modulo 2^32.
void SmearPixel(std::int32_t X, std::int32_t Y, std::int32_t Neighbour, std::uint32_t Weight) {
  Pixel& own = FramePixel(X, Y);
  const Pixel from = FramePixel(X, Neighbour);
  if (own + from == 0) return;
  own = BlendTowards(own, from, Weight);
}

bool ColumnOnScreen(std::int32_t X) {
  return X >= 0 && X < ScreenWidth;
}

}  // namespace

std::uint8_t FadeLevel(std::int32_t T) {
  const Extended angle = T * Pi / SceneLength;
  return static_cast<std::uint8_t>(std::llabs(std::llrint(255 * std::sin(angle))));
}

std::int32_t BarX(std::int32_t T) {
  // 32-bit product with wrap-around, truncating division, remainder with the
  // sign of the dividend.
  const auto product = static_cast<std::int32_t>(std::int64_t{511} * T);
  return product / SceneLength % ScreenWidth;
}

std::int32_t DisplacedCoordinateReference(long double Angle, std::int32_t Base) {
  return Nearest(WarpReach * std::sin(Angle) + Base);
}

std::int32_t DisplacedCoordinate(long double Angle, std::int32_t Base) {
  if (!(std::fabs(Angle) <= SinePathAngleLimit)) return DisplacedCoordinateReference(Angle, Base);
  const Extended estimate = WarpReach * std::sin(static_cast<double>(Angle)) + Base;
  const Extended fromBoundary = std::fabs(estimate - std::floor(estimate) - 0.5L);
  if (fromBoundary < SinePathMargin) return DisplacedCoordinateReference(Angle, Base);
  return Nearest(estimate);
}

void CopyWarpedPicture(std::int32_t T) {
  const Extended slowPhase = static_cast<Extended>(T) / 1700;
  const Extended fastPhase = static_cast<Extended>(T) / 1200;
  for (int y = WarpTop; y <= WarpBottom; ++y) {
    for (int x = WarpLeft; x <= WarpRight; ++x) {
      const std::int32_t sx =
          DisplacedCoordinate(x * TenPi / 512 + y * FourPi / 384 + slowPhase, x);
      const std::int32_t sy =
          DisplacedCoordinate(y * SixPi / 384 + x * EightPi / 512 + fastPhase, y);
      FramePixel(x, y) = Scene0Picture[sy * ScreenWidth + sx];
    }
  }
}

void SmearColumn(std::int32_t X, std::int32_t Spread) {
  if (!ColumnOnScreen(X)) return;
  const auto weight = static_cast<std::uint32_t>((Spread + 255) / 2);
  for (int y = ColumnTop + 1; y <= ColumnBottom; ++y) SmearPixel(X, y, y - 1, weight);
  for (int y = ColumnBottom - 1; y >= ColumnTop; --y) SmearPixel(X, y, y + 1, weight);
}

void DarkenColumn(std::int32_t X) {
  if (!ColumnOnScreen(X)) return;
  for (int y = ColumnTop; y <= ColumnBottom; ++y) {
    Pixel& pixel = FramePixel(X, y);
    if (pixel == 0) continue;
    // Each colour byte shifted right by 3: mask off the bits that would cross
    // into the byte below; the top byte stays.
    pixel = (pixel & 0xFF000000u) | ((pixel & 0x00FFFFFFu) >> 3 & 0x001F1F1Fu);
  }
}

void RenderScene0(std::int32_t T) {
  const std::uint8_t level = FadeLevel(T);
  const std::int32_t barX = BarX(T);

  FillFrame(0);
  CopyWarpedPicture(T);
  SmearBoth(SmearBothAmount);

  for (std::int32_t x = 0; x < ScreenWidth; ++x) {
    const std::int32_t distance = std::abs(x - barX);
    if (distance > BandHalfWidth) {
      DarkenColumn(x);
    } else {
      SmearColumn(x, 4 * distance);
    }
  }

  for (int y = 0; y < Scene0HereHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      FramePixel(x, CaptionTop + y) = Scene0Here[y * ScreenWidth + x];
    }
  }

  if (T > LastUnfadedT) FadeFrame(level);
}

}  // namespace brommel
