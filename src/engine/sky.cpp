// The portable sky filler: affine texel walks with no depth test, drawn after
// the model on the columns it left open. Edge points are exact integer walks;
// each span's texel step is one float division of exact integers and each
// column's position one float sum, as the extended arithmetic rounds them,
// with the extended formulas wherever the values leave those limits.
#include "engine/sky.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "engine/certified_rounding.h"
#include "engine/edge_walk.h"
#include "engine/engine_kernels.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"

namespace brommel::kernels {
namespace sky {
namespace {

using certified::FloatExactLimit;
using formulas::LastColumn;

struct SkyPoint {
  std::int64_t X, U, V;
};

// A sky edge: column and texel position, three exact integer walks over the
// same rows.
class SkyEdge {
 public:
  SkyEdge(const SkyVertex& From, const SkyVertex& To, std::int64_t T)
      : X(From.X, To.X, To.Y - From.Y, T),
        U(From.U, To.U, To.Y - From.Y, T),
        V(From.V, To.V, To.Y - From.Y, T) {}
  void Advance() {
    X.Advance();
    U.Advance();
    V.Advance();
  }
  SkyPoint Point() const { return {X.Value(), U.Value(), V.Value()}; }

 private:
  IntegerEdge X, U, V;
};

// Inlined into the row walk: its points stay in registers.
[[gnu::always_inline]] inline void SetUpSkySpan(std::int64_t Row, SkyPoint Left, SkyPoint Right,
                                                const Coverage* Covered) {
  if (Left.X > Right.X) std::swap(Left, Right);
  if (Left.X == Right.X) return;
  std::int64_t First = Left.X;
  std::int64_t Last = std::min(Right.X, LastColumn);
  if (First > LastColumn || Last < 0) return;
  // The walk ends at the last column the model left open.
  const CoverageRow* CoveredRow = nullptr;
  if (Covered) {
    CoveredRow = &(*Covered)[Row];
    Last = LastUncovered(*CoveredRow, std::max<std::int64_t>(First, 0), Last);
    if (Last < First || Last < 0) return;
  }
  const std::int64_t Width = Right.X - Left.X;
  const std::int64_t DeltaU = Right.U - Left.U, DeltaV = Right.V - Left.V;
  float Su = static_cast<float>(Left.U);
  float Sv = static_cast<float>(Left.V);
  float Du, Dv;
  // One division of exact floats rounds as the extended one does.
  if (Width < FloatExactLimit && std::abs(DeltaU) < FloatExactLimit &&
      std::abs(DeltaV) < FloatExactLimit) {
    Du = static_cast<float>(DeltaU) / static_cast<float>(Width);
    Dv = static_cast<float>(DeltaV) / static_cast<float>(Width);
  } else {
    Du = formulas::SkyStep(DeltaU, Width);
    Dv = formulas::SkyStep(DeltaV, Width);
  }
  if (First < 0) {
    Su = formulas::SkySkipped(Su, -First, Du);
    Sv = formulas::SkySkipped(Sv, -First, Dv);
    First = 0;
  }
  DrawSkySpan({Row, First, Last, Su, Sv, Du, Dv, CoveredRow});
}
}  // namespace

// A sky span's texel position steps by a float increment per column; a
// single float addition rounds as the extended sum rounded to a float does.
// Positions outside the kernels' limits are walked by the formulas. Columns
// the model covers are not written.
void DrawSkySpan(const SkySpan& Span) {
  const auto Count = static_cast<std::int32_t>(Span.Last - Span.First + 1);
  float Su = Span.Su, Sv = Span.Sv;
  if (std::fabs(Su) < SkyWalkStartLimit && std::fabs(Sv) < SkyWalkStartLimit &&
      std::fabs(Span.Du) < SkyWalkStepLimit && std::fabs(Span.Dv) < SkyWalkStepLimit) {
    ActiveKernels().WalkSky(Span.Row, static_cast<std::int32_t>(Span.First), Count, Su, Sv, Span.Du,
                            Span.Dv, Span.Covered);
    return;
  }
  for (std::int64_t X = Span.First; X <= Span.Last; ++X) {
    if (!Span.Covered || !IsCovered(*Span.Covered, X)) {
      FrameBuffer[Span.Row * ScreenWidth + X] =
          formulas::SkyTexel(formulas::RoundSaturated(Su), formulas::RoundSaturated(Sv));
    }
    Su = formulas::SkyStepped(Su, Span.Du);
    Sv = formulas::SkyStepped(Sv, Span.Dv);
  }
}

namespace {

// Whether the model covers every pixel of the triangle's bounding box within
// the band (the sky then has nothing to draw there): every row's marks hold
// the box's.
bool HiddenByModel(const SkyTriangle& C, const Coverage& Covered, RowBand Band) {
  const CoverageRow Box = BoxMarks(C);
  const std::int64_t Last = std::min(C[2].Y, Band.Bottom);
  for (std::int64_t Row = std::max(C[0].Y, Band.Top); Row <= Last; ++Row) {
    std::uint64_t Open = 0;
    for (std::size_t Word = 0; Word < Box.size(); ++Word) Open |= Box[Word] & ~Covered[Row][Word];
    if (Open != 0) return false;
  }
  return true;
}

}  // namespace

// The columns of a triangle's bounding box on the screen, as marks (none
// when it lies wholly beside the screen).
CoverageRow BoxMarks(const SkyTriangle& C) {
  const auto [MinX, MaxX] = std::minmax({C[0].X, C[1].X, C[2].X});
  const std::int64_t Left = std::max<std::int64_t>(MinX, 0);
  const std::int64_t Right = std::min(MaxX, LastColumn);
  CoverageRow Box{};
  for (std::int64_t X = Left; X <= Right; X = (X | 63) + 1) {
    const std::int64_t End = std::min(X | 63, Right);
    Box[static_cast<std::size_t>(X >> 6)] = (~std::uint64_t{0} >> (63 - (End - X))) << (X & 63);
  }
  return Box;
}

void ScanSkyRows(const SkyTriangle& Corners, const Coverage* Covered, RowBand Band) {
  ScanRows<SkyEdge>(Corners, Band,
                    [Covered](std::int64_t Row, const SkyEdge& Long, const SkyEdge& Short) {
                      SetUpSkySpan(Row, Long.Point(), Short.Point(), Covered);
                    });
}

}  // namespace sky

void FillSkyPortable(const SkyTriangle& Corners, const Coverage* Covered, RowBand Band) {
  if (Covered && sky::HiddenByModel(Corners, *Covered, Band)) return;
  sky::ScanSkyRows(Corners, Covered, Band);
}

// The portable filler draws every row as it goes.
void FinishSkyPortable() {}

void WalkSkyPortable(std::int64_t Row, std::int32_t First, std::int32_t Count, float Su, float Sv,
                     float Du, float Dv, const CoverageRow* Covered) {
  const std::int64_t P = Row * ScreenWidth + First;
  for (std::int32_t i = 0; i < Count; ++i) {
    if (!Covered || !IsCovered(*Covered, First + i)) {
      const std::int32_t U = certified::NearestInteger(Su), V = certified::NearestInteger(Sv);
      FrameBuffer[P + i] = SkyTexture[formulas::ClampedIndex(std::int64_t{V} * SkyTextureSize + U,
                                                             SkyTexture.size())];
    }
    Su += Du;
    Sv += Dv;
  }
}

}  // namespace brommel::kernels
