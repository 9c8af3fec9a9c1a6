// The portable view transform, corner by corner: each rotated coordinate in
// double precision, certified against the bound of ViewTransform, and the
// extended formulas (TurnCornerExtended) wherever that bound does not settle
// the rounding. The vector kernels fall back on these for what they leave.
#include <cmath>
#include <cstddef>
#include <span>

#include "engine/certified_rounding.h"
#include "engine/engine_kernels.h"
#include "engine/triangle_formulas.h"

namespace brommel::kernels {
namespace {

using formulas::Extended;

// A corner's x, y and z are three consecutive floats from its x.
constexpr float Triangle::*CornerX[3] = {&Triangle::X1, &Triangle::X2, &Triangle::X3};
static_assert(offsetof(Triangle, Y1) == offsetof(Triangle, X1) + 4 &&
              offsetof(Triangle, Z1) == offsetof(Triangle, X1) + 8);
static_assert(offsetof(Triangle, Y2) == offsetof(Triangle, X2) + 4 &&
              offsetof(Triangle, Z2) == offsetof(Triangle, X2) + 8);
static_assert(offsetof(Triangle, Y3) == offsetof(Triangle, X3) + 4 &&
              offsetof(Triangle, Z3) == offsetof(Triangle, X3) + 8);

// x', y' and z' of one corner in double precision, each summed as the
// extended formula sums it, (M0 dx + M1 dy) + M2 dz; false when any of them
// is not certified.
inline bool TurnCorner(const ViewTransform& View, const float* Corner, float (&Turned)[3]) {
  const double Dx = static_cast<double>(Corner[0]) - View.Cx;
  const double Dy = static_cast<double>(Corner[1]) - View.Cy;
  const double Dz = static_cast<double>(Corner[2]) - View.Cz;
  const double Bound = View.BoundScale * (std::fabs(Dx) + std::fabs(Dy) + std::fabs(Dz));
  bool Certain = true;
  for (int i = 0; i < 3; ++i) {
    const double Sum = (View.M[i][0] * Dx + View.M[i][1] * Dy) + View.M[i][2] * Dz;
    Certain &= certified::RoundToFloat(Sum, Bound, Turned[i]);
  }
  return Certain;
}

}  // namespace

void TurnCornerExtended(const ViewTransform& View, const float* Corner, float (&Turned)[3],
                        bool DepthOnly) {
  const Extended Dx = static_cast<Extended>(Corner[0]) - View.Cx;
  const Extended Dy = static_cast<Extended>(Corner[1]) - View.Cy;
  const Extended Dz = static_cast<Extended>(Corner[2]) - View.Cz;
  Turned[2] = formulas::RotateRow(2, Dx, Dy, Dz);
  if (DepthOnly && !(Turned[2] > 0.0f)) return;
  Turned[0] = formulas::RotateRow(0, Dx, Dy, Dz);
  Turned[1] = formulas::RotateRow(1, Dx, Dy, Dz);
}

void TransformModelPortable(const ViewTransform& View, std::span<const Triangle> Source,
                            std::span<Triangle> Target) {
  for (std::size_t i = 0; i < Source.size(); ++i) {
    for (const auto X : CornerX) {
      // The corner is read whole before it is written, so a list may be
      // transformed in place.
      const float* Corner = &(Source[i].*X);
      float Turned[3];
      if (!TurnCorner(View, Corner, Turned)) TurnCornerExtended(View, Corner, Turned, false);
      float* Out = &(Target[i].*X);
      Out[0] = Turned[0], Out[1] = Turned[1], Out[2] = Turned[2];
    }
  }
}

void TransformSkyPortable(const ViewTransform& View, std::span<const Triangle> Source,
                          std::span<Triangle> Target) {
  for (std::size_t i = 0; i < Source.size(); ++i) {
    for (const auto X : CornerX) {
      const float* Corner = &(Source[i].*X);
      float Turned[3];
      if (!TurnCorner(View, Corner, Turned)) TurnCornerExtended(View, Corner, Turned, true);
      float* Out = &(Target[i].*X);
      // A corner at z' <= 0 (or NaN) ends its triangle after writing its z':
      // the rasteriser drops such a triangle at the near limit anyway.
      Out[2] = Turned[2];
      if (!(Turned[2] > 0.0f)) break;
      Out[0] = Turned[0], Out[1] = Turned[1];
    }
  }
}

}  // namespace brommel::kernels
