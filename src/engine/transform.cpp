// The portable view transform, corner by corner: each rotated coordinate in
// double precision, certified against the bound of ViewTransform, and the
// extended formulas (TurnCornerExtended) wherever that bound does not settle
// the rounding. The vector kernels fall back on these for what they leave.
#include <array>
#include <cmath>
#include <span>

#include "engine/certified_rounding.h"
#include "engine/engine_kernels.h"
#include "engine/triangle_formulas.h"

namespace brommel::kernels {
namespace {

using formulas::Extended;

// The position fields of one corner of a Triangle.
struct CornerPosition {
  float Triangle::*X;
  float Triangle::*Y;
  float Triangle::*Z;
};
constexpr std::array<CornerPosition, 3> Corners = {{
    {&Triangle::X1, &Triangle::Y1, &Triangle::Z1},
    {&Triangle::X2, &Triangle::Y2, &Triangle::Z2},
    {&Triangle::X3, &Triangle::Y3, &Triangle::Z3},
}};

// x', y' and z' of one corner in double precision, each summed as the
// extended formula sums it, (M0 dx + M1 dy) + M2 dz; false when any of them
// is not certified.
bool TurnCorner(const ViewTransform& View, const float* Corner, float (&Turned)[3]) {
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
    for (const CornerPosition& Corner : Corners) {
      // The corner is read whole before it is written, so a list may be
      // transformed in place.
      float Turned[3];
      if (!TurnCorner(View, &(Source[i].*Corner.X), Turned)) {
        TurnCornerExtended(View, &(Source[i].*Corner.X), Turned, false);
      }
      Target[i].*Corner.X = Turned[0];
      Target[i].*Corner.Y = Turned[1];
      Target[i].*Corner.Z = Turned[2];
    }
  }
}

void TransformSkyPortable(const ViewTransform& View, std::span<const Triangle> Source,
                          std::span<Triangle> Target) {
  for (std::size_t i = 0; i < Source.size(); ++i) {
    for (const CornerPosition& Corner : Corners) {
      float Turned[3];
      if (!TurnCorner(View, &(Source[i].*Corner.X), Turned)) {
        TurnCornerExtended(View, &(Source[i].*Corner.X), Turned, true);
      }
      Target[i].*Corner.Z = Turned[2];
      // A corner at z' <= 0 (or NaN) ends its triangle after writing its z':
      // the rasteriser drops such a triangle at the near limit anyway.
      if (!(Turned[2] > 0.0f)) break;
      Target[i].*Corner.X = Turned[0];
      Target[i].*Corner.Y = Turned[1];
    }
  }
}

}  // namespace brommel::kernels
