// Scene 0: the sine-warped picture, the sweeping light band, the caption and
// the closing fade. Nothing carries over between frames; every pixel written
// lies inside FrameBuffer for any T, since the warp moves at most 8 pixels.
// The warp's sines come from tables by angle addition with an error bound
// (80-bit sines near rounding boundaries); plain forms are kept as references.
#include "scenes/scene0.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>

#include "effects/filters.h"
#include "engine/certified_rounding.h"
#include "scenes/scene0_parts.h"
#include "state/extended.h"
#include "state/frame.h"
#include "state/pictures.h"
#include "state/simd_level.h"

namespace brommel {

using namespace scene0;

namespace {

constexpr std::int32_t SceneLength = 9687;  // milliseconds
// The warp's constants, pi multiplied out in extended precision.
constexpr Extended TenPi = 10 * Pi;
constexpr Extended FourPi = 4 * Pi;
constexpr Extended SixPi = 6 * Pi;
constexpr Extended EightPi = 8 * Pi;
constexpr Extended WarpReach = 8;  // largest displacement in pixels

constexpr std::int32_t SmearBothAmount = 200;
constexpr std::int32_t CaptionTop = ScreenHeight - Scene0HereHeight;  // 320
constexpr std::int32_t LastUnfadedT = 4843;

// The fast warp takes 8 sin(A) from tables by angle addition, in doubles.
// Against 8 sin(A) of the 80-bit angle its error stays below 2^-47 (table
// roundings 2^-54 each, four products and two sums in double, the 80-bit
// sums of the angle terms within 2^-54 of their exact sum for angles below
// 1024, and the 80-bit sine itself); so only values within 2^-32 of a
// rounding boundary need the 80-bit sine. For |T| beyond a million the phase
// grows and the frame is left to the reference.
constexpr double BoundaryMargin = 0x1p-32;
constexpr std::int32_t FastWarpTimeLimit = 1000000;

std::int32_t Nearest(Extended Value) {
  return static_cast<std::int32_t>(RoundToInt64(Value));
}

Pixel& FramePixel(std::int32_t X, std::int32_t Y) {
  return FrameBuffer[Y * ScreenWidth + X];
}

std::span<Pixel, ScreenWidth> FrameRow(int Y) {
  return std::span<Pixel, ScreenWidth>(FrameBuffer.data() + Y * ScreenWidth, ScreenWidth);
}

// The terms of the two warp angles, formed exactly as the warp sums them:
// sx from ColumnTermX + RowTermX + T/1700, sy from RowTermY + ColumnTermY + T/1200.
Extended ColumnTermX(int X) {
  return X * TenPi / 512;
}
Extended RowTermX(int Y) {
  return Y * FourPi / 384;
}
Extended RowTermY(int Y) {
  return Y * SixPi / 384;
}
Extended ColumnTermY(int X) {
  return X * EightPi / 512;
}
Extended SlowPhase(std::int32_t T) {
  return static_cast<Extended>(T) / 1700;
}
Extended FastPhase(std::int32_t T) {
  return static_cast<Extended>(T) / 1200;
}

// sin and cos of the row terms in 80 bits, for rows 102..281.
struct WarpRowTable {
  std::array<Extended, WarpRows> Sin[Displacements];
  std::array<Extended, WarpRows> Cos[Displacements];
};

WarpColumnTable BuildColumnTable() {
  WarpColumnTable t;
  for (int i = 0; i < WarpColumns; ++i) {
    const Extended terms[Displacements] = {ColumnTermX(WarpLeft + i), ColumnTermY(WarpLeft + i)};
    for (int d = 0; d < Displacements; ++d) {
      t.Sin8[d][i] = static_cast<double>(Sin(terms[d])) * 8;
      t.Cos8[d][i] = static_cast<double>(Cos(terms[d])) * 8;
    }
  }
  return t;
}

WarpRowTable BuildRowTable() {
  WarpRowTable t;
  for (int i = 0; i < WarpRows; ++i) {
    const Extended terms[Displacements] = {RowTermX(WarpTop + i), RowTermY(WarpTop + i)};
    for (int d = 0; d < Displacements; ++d) {
      t.Sin[d][i] = Sin(terms[d]);
      t.Cos[d][i] = Cos(terms[d]);
    }
  }
  return t;
}

// Built once at program start; they depend on nothing but constants.
const WarpRowTable RowTable = BuildRowTable();

void ComputeFrameRows(std::int32_t T, WarpFrameRows& Rows) {
  const WarpRowTable& table = RowTable;
  const Extended phases[Displacements] = {SlowPhase(T), FastPhase(T)};
  for (int d = 0; d < Displacements; ++d) {
    const Extended sinPhase = Sin(phases[d]);
    const Extended cosPhase = Cos(phases[d]);
    for (int i = 0; i < WarpRows; ++i) {
      const Extended s = table.Sin[d][i], c = table.Cos[d][i];
      Rows.Sin[d][i] = static_cast<double>(s * cosPhase + c * sinPhase);
      Rows.Cos[d][i] = static_cast<double>(c * cosPhase - s * sinPhase);
    }
  }
}

}  // namespace

const WarpColumnTable scene0::WarpColumnSines = BuildColumnTable();

std::int32_t scene0::ExactWarpSource(int X, int Y, std::int32_t T) {
  const std::int32_t sx =
      DisplacedCoordinateReference(ColumnTermX(X) + RowTermX(Y) + SlowPhase(T), X);
  const std::int32_t sy =
      DisplacedCoordinateReference(RowTermY(Y) + ColumnTermY(X) + FastPhase(T), Y);
  return sy * ScreenWidth + sx;
}

namespace {

// One row of the warp in plain code, one column at a time: Out[i] :=
// picture index of the source of column 12 + i, from the same double
// operations as the vector kernels; columns whose displacement lies near a
// rounding boundary are recomputed with the 80-bit sine.
void WarpRowSourcesPlain(int Y, std::int32_t T, double Margin, const WarpFrameRows& Rows,
                         std::array<std::int32_t, WarpColumns>& Out) {
  const WarpColumnTable& table = WarpColumnSines;
  const int r = Y - WarpTop;
  const double nearBoundary = 0.5 - Margin;
  for (int i = 0; i < WarpColumns; ++i) {
    // 8 sin(column + row) = 8 sin(column) cos(row) + 8 cos(column) sin(row).
    const double tx = table.Sin8[0][i] * Rows.Cos[0][r] + table.Cos8[0][i] * Rows.Sin[0][r];
    const double ty = table.Sin8[1][i] * Rows.Cos[1][r] + table.Cos8[1][i] * Rows.Sin[1][r];
    const std::int32_t dx = certified::NearestInteger(tx);  // nearest, ties to even
    const std::int32_t dy = certified::NearestInteger(ty);
    if (std::fabs(tx - dx) > nearBoundary || std::fabs(ty - dy) > nearBoundary) {
      Out[i] = ExactWarpSource(WarpLeft + i, Y, T);
    } else {
      Out[i] = (Y + dy) * ScreenWidth + WarpLeft + i + dx;
    }
  }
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

void CopyCaption() {
  std::copy(Scene0Here.begin(), Scene0Here.end(), FrameBuffer.begin() + CaptionTop * ScreenWidth);
}

}  // namespace

std::uint8_t FadeLevel(std::int32_t T) {
  const Extended angle = T * Pi / SceneLength;
  return static_cast<std::uint8_t>(std::llabs(RoundToInt64(255 * Sin(angle))));
}

std::int32_t BarX(std::int32_t T) {
  // 32-bit product with wrap-around, truncating division, remainder with the
  // sign of the dividend.
  const auto product = static_cast<std::int32_t>(std::int64_t{511} * T);
  return product / SceneLength % ScreenWidth;
}

std::int32_t DisplacedCoordinateReference(Extended Angle, std::int32_t Base) {
  return Nearest(WarpReach * Sin(Angle) + Base);
}

void CopyWarpedPictureReference(std::int32_t T) {
  for (int y = WarpTop; y <= WarpBottom; ++y) {
    for (int x = WarpLeft; x <= WarpRight; ++x) {
      const std::int32_t sx =
          DisplacedCoordinateReference(ColumnTermX(x) + RowTermX(y) + SlowPhase(T), x);
      const std::int32_t sy =
          DisplacedCoordinateReference(RowTermY(y) + ColumnTermY(x) + FastPhase(T), y);
      FramePixel(x, y) = Scene0Picture[sy * ScreenWidth + sx];
    }
  }
}

void CopyWarpedPicture(std::int32_t T) {
  CopyWarpedPictureGuarded(T, BoundaryMargin);
}

void CopyWarpedPictureGuarded(std::int32_t T, double Margin) {
  if (std::abs(static_cast<std::int64_t>(T)) > FastWarpTimeLimit) {
    CopyWarpedPictureReference(T);
    return;
  }
  WarpFrameRows rows;
  ComputeFrameRows(T, rows);
  std::array<std::int32_t, WarpColumns> sources;
  for (int y = WarpTop; y <= WarpBottom; ++y) {
    if (WideSimdBuilt && SimdAtLeast(SimdLevel::Avx2)) {
      if constexpr (WideSimdBuilt) WarpRowSourcesAvx2(y, T, Margin, rows, sources);
    } else if constexpr (Sse2Built) {
      WarpRowSourcesSse2(y, T, Margin, rows, sources);
    } else {
      WarpRowSourcesPlain(y, T, Margin, rows, sources);
    }
    const auto row = FrameRow(y);
    for (int i = 0; i < WarpColumns; ++i) row[WarpLeft + i] = Scene0Picture[sources[i]];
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
    pixel = DarkenPixel(pixel);
  }
}

void StreakAndDarkenColumnsReference(std::int32_t BarX) {
  for (std::int32_t x = 0; x < ScreenWidth; ++x) {
    if (std::abs(x - BarX) > BandHalfWidth) {
      DarkenColumn(x);
    } else {
      SmearColumn(x, SmearSpread(x, BarX));
    }
  }
}

void StreakAndDarkenColumns(std::int32_t BarX) {
  if constexpr (Sse2Built) {
    StreakAndDarkenColumnsSse2(BarX);
  } else {
    // Column by column is the plain form.
    StreakAndDarkenColumnsReference(BarX);
  }
}

void RenderScene0(std::int32_t T) {
  const std::uint8_t level = FadeLevel(T);
  FillFrame(0);
  CopyWarpedPicture(T);
  SmearBoth(SmearBothAmount);
  StreakAndDarkenColumns(BarX(T));
  CopyCaption();
  if (T > LastUnfadedT) FadeFrame(level);
}

void RenderScene0Reference(std::int32_t T) {
  const std::uint8_t level = FadeLevel(T);
  FillFrame(0);
  CopyWarpedPictureReference(T);
  SmearBoth(SmearBothAmount);
  StreakAndDarkenColumnsReference(BarX(T));
  for (int y = 0; y < Scene0HereHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      FramePixel(x, CaptionTop + y) = Scene0Here[y * ScreenWidth + x];
    }
  }
  if (T > LastUnfadedT) FadeFrame(level);
}

}  // namespace brommel
