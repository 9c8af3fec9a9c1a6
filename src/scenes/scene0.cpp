// Scene 0: the sine-warped picture, the sweeping light band, the caption and
// the closing fade. Nothing carries over between frames; every pixel written
// lies inside FrameBuffer for any T, since the warp moves at most 8 pixels.
// The warp's sines come from tables by angle addition with an error bound
// (80-bit sines near rounding boundaries); plain forms are kept as references.
#include "scenes/scene0.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>

#include "effects/filters.h"
#include "engine/certified_rounding.h"
#include "scenes/scene0_warp.h"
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

// The column pass works on rows 40..343; rows above stay black.
constexpr int ColumnTop = 40, ColumnBottom = 343;
constexpr std::int32_t BandHalfWidth = 62;  // the band is 125 columns wide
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

// One row of the warp: Out[i] := picture index of the source of column
// 12 + i. Pairs of columns whose displacement lies near a rounding boundary
// are recomputed with the 80-bit sine.
void WarpRowSources(int Y, std::int32_t T, double Margin, const WarpFrameRows& Rows,
                    std::array<std::int32_t, WarpColumns>& Out) {
  const WarpColumnTable& table = WarpColumnSines;
  const int r = Y - WarpTop;
  const __m128d sinRowX = _mm_set1_pd(Rows.Sin[0][r]), cosRowX = _mm_set1_pd(Rows.Cos[0][r]);
  const __m128d sinRowY = _mm_set1_pd(Rows.Sin[1][r]), cosRowY = _mm_set1_pd(Rows.Cos[1][r]);
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128d nearBoundary = _mm_set1_pd(0.5 - Margin);
  const __m128i rowBase = _mm_set1_epi32(Y * ScreenWidth + WarpLeft);
  const __m128i pairOffsets = _mm_setr_epi32(0, 1, 0, 0);
  for (int i = 0; i < WarpColumns; i += 2) {
    // 8 sin(column + row) = 8 sin(column) cos(row) + 8 cos(column) sin(row).
    const __m128d tx = _mm_add_pd(_mm_mul_pd(_mm_load_pd(&table.Sin8[0][i]), cosRowX),
                                  _mm_mul_pd(_mm_load_pd(&table.Cos8[0][i]), sinRowX));
    const __m128d ty = _mm_add_pd(_mm_mul_pd(_mm_load_pd(&table.Sin8[1][i]), cosRowY),
                                  _mm_mul_pd(_mm_load_pd(&table.Cos8[1][i]), sinRowY));
    const __m128i dx = certified::NearestIntegers(tx);  // nearest, ties to even
    const __m128i dy = certified::NearestIntegers(ty);
    const __m128d offX = _mm_andnot_pd(signBit, _mm_sub_pd(tx, _mm_cvtepi32_pd(dx)));
    const __m128d offY = _mm_andnot_pd(signBit, _mm_sub_pd(ty, _mm_cvtepi32_pd(dy)));
    const int near = _mm_movemask_pd(
        _mm_or_pd(_mm_cmpgt_pd(offX, nearBoundary), _mm_cmpgt_pd(offY, nearBoundary)));
    // Source index (Y + dy) * 512 + 12 + i + dx, for both columns of the pair.
    const __m128i index =
        _mm_add_epi32(_mm_add_epi32(rowBase, _mm_add_epi32(pairOffsets, _mm_set1_epi32(i))),
                      _mm_add_epi32(dx, _mm_slli_epi32(dy, 9)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&Out[i]), index);
    if (near == 0) continue;
    for (int k = 0; k < 2; ++k) Out[i + k] = ExactWarpSource(WarpLeft + i + k, Y, T);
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

std::int32_t SmearSpread(std::int32_t X, std::int32_t BarX) {
  return 4 * std::abs(X - BarX);
}

// Colour bytes shifted right by 3, top byte kept. A pixel of 0 stays 0, so
// the darkening needs no test for it.
Pixel DarkenPixel(Pixel P) {
  return (P & 0xFF000000u) | ((P & 0x00FFFFFFu) >> 3 & 0x001F1F1Fu);
}

// Columns First..Last of rows 40..343 darkened, four pixels at a time.
void DarkenColumnRange(int First, int Last) {
  const __m128i topByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i colourBits = _mm_set1_epi32(0x001F1F1F);
  for (int y = ColumnTop; y <= ColumnBottom; ++y) {
    const auto row = FrameRow(y);
    int x = First;
    for (; x + 3 <= Last; x += 4) {
      auto* at = reinterpret_cast<__m128i*>(&row[x]);
      const __m128i p = _mm_loadu_si128(at);
      _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(p, topByte),
                                        _mm_and_si128(_mm_srli_epi32(p, 3), colourBits)));
    }
    for (; x <= Last; ++x) row[x] = DarkenPixel(row[x]);
  }
}

// Four adjacent columns of the band smeared together: per-lane weights and
// which lanes belong to this group (the last group of a band may overlap the
// one before it; its overlapping lanes are left alone).
struct SmearGroup {
  int First;          // leftmost column of the four
  __m128i Weight[2];  // W for the bytes of pixels 0-1 and 2-3, as 16-bit lanes
  __m128i Own[2];     // 255 - W likewise
  __m128i Skip;       // all ones in lanes this group must not change
};

constexpr int MaxSmearGroups = (2 * BandHalfWidth + 1 + 3) / 4;  // 32 for 125 columns

// One smear step for four columns: (W * from + (255 - W) * own) >> 8 per
// colour byte, top byte kept; lanes whose two words add up to 0, and lanes
// outside the group, keep their own pixel.
__m128i SmearFour(__m128i Own, __m128i From, const SmearGroup& Group) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(From, zero), Group.Weight[0]),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(Own, zero), Group.Own[0])),
                     8);
  const __m128i high =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(From, zero), Group.Weight[1]),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(Own, zero), Group.Own[1])),
                     8);
  const __m128i topByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i blended = _mm_or_si128(_mm_andnot_si128(topByte, _mm_packus_epi16(low, high)),
                                       _mm_and_si128(Own, topByte));
  const __m128i keep = _mm_or_si128(_mm_cmpeq_epi32(_mm_add_epi32(Own, From), zero), Group.Skip);
  return _mm_or_si128(_mm_and_si128(keep, Own), _mm_andnot_si128(keep, blended));
}

// The band columns First..Last (at least four) smeared down, then up, four
// columns at a time; columns are independent, so doing every column's
// downward pass before any upward pass changes nothing.
void SmearColumnRange(int First, int Last, std::int32_t BarX) {
  std::array<SmearGroup, MaxSmearGroups> groups;
  int count = 0;
  for (int start = First; start <= Last; start += 4) {
    SmearGroup& group = groups[count++];
    group.First = std::min(start, Last - 3);
    std::int32_t weight[4], skip[4];
    for (int k = 0; k < 4; ++k) {
      const int x = group.First + k;
      weight[k] = (SmearSpread(x, BarX) + 255) / 2;
      skip[k] = x < start ? -1 : 0;
    }
    for (int half = 0; half < 2; ++half) {
      const auto w0 = static_cast<short>(weight[2 * half]);
      const auto w1 = static_cast<short>(weight[2 * half + 1]);
      group.Weight[half] = _mm_setr_epi16(w0, w0, w0, w0, w1, w1, w1, w1);
      group.Own[half] = _mm_sub_epi16(_mm_set1_epi16(255), group.Weight[half]);
    }
    group.Skip = _mm_setr_epi32(skip[0], skip[1], skip[2], skip[3]);
  }
  const auto step = [&](int Y, int Neighbour) {
    const auto row = FrameRow(Y);
    const auto from = FrameRow(Neighbour);
    for (int g = 0; g < count; ++g) {
      const SmearGroup& group = groups[g];
      auto* at = reinterpret_cast<__m128i*>(&row[group.First]);
      const __m128i own = _mm_loadu_si128(at);
      const __m128i neighbour =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&from[group.First]));
      _mm_storeu_si128(at, SmearFour(own, neighbour, group));
    }
  };
  for (int y = ColumnTop + 1; y <= ColumnBottom; ++y) step(y, y - 1);
  for (int y = ColumnBottom - 1; y >= ColumnTop; --y) step(y, y + 1);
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
    } else {
      WarpRowSources(y, T, Margin, rows, sources);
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
  // The band is the columns within 62 of BarX that lie on screen; it may be
  // empty (BarX is negative for negative T).
  const int first = std::max(BarX - BandHalfWidth, 0);
  const int last = std::min(BarX + BandHalfWidth, ScreenWidth - 1);
  if (first > last) {
    DarkenColumnRange(0, ScreenWidth - 1);
    return;
  }
  DarkenColumnRange(0, first - 1);
  DarkenColumnRange(last + 1, ScreenWidth - 1);
  if (last - first + 1 >= 4) {
    SmearColumnRange(first, last, BarX);
  } else {
    for (int x = first; x <= last; ++x) SmearColumn(x, SmearSpread(x, BarX));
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
