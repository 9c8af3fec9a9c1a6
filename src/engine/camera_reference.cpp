// The plain view transform: every coordinate summed in extended precision and
// stored as a float. It defines the results; the fast TransformTriangles
// (camera.cpp) is tested against it bit for bit.
#include <array>

#include "engine/camera.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"

namespace brommel::reference {
namespace {

using formulas::Extended;
using formulas::RotateRow;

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

// Turns every corner of the sky about the viewer. A corner at z' <= 0 (or
// NaN) ends its triangle after writing its z': the rasteriser drops such a
// triangle at the near limit anyway.
void TransformSky() {
  const int Length = ListLength(SkyList);
  for (int i = 0; i < Length; ++i) {
    const Triangle& Source = SkyList.Items[i];
    Triangle& Target = SkyViewList.Items[i];
    for (const CornerPosition& Corner : Corners) {
      const Extended X = Source.*Corner.X;
      const Extended Y = Source.*Corner.Y;
      const Extended Z = Source.*Corner.Z;
      const float ViewZ = RotateRow(2, X, Y, Z);
      Target.*Corner.Z = ViewZ;
      if (!(ViewZ > 0.0f)) break;
      Target.*Corner.X = RotateRow(0, X, Y, Z);
      Target.*Corner.Y = RotateRow(1, X, Y, Z);
    }
  }
}

}  // namespace

void TransformTriangles(const TriangleList& List) {
  BuildViewMatrix();
  const int Length = ListLength(List);
  for (int i = 0; i < Length; ++i) {
    const Triangle& Source = List.Items[i];
    Triangle& Target = ViewList.Items[i];
    for (const CornerPosition& Corner : Corners) {
      // All three differences are taken before anything is written, so a list
      // may be transformed in place.
      const Extended Dx = static_cast<Extended>(Source.*Corner.X) - CameraX;
      const Extended Dy = static_cast<Extended>(Source.*Corner.Y) - CameraY;
      const Extended Dz = static_cast<Extended>(Source.*Corner.Z) - CameraZ;
      Target.*Corner.X = RotateRow(0, Dx, Dy, Dz);
      Target.*Corner.Y = RotateRow(1, Dx, Dy, Dz);
      Target.*Corner.Z = RotateRow(2, Dx, Dy, Dz);
    }
  }
  if (SkyEnabled) TransformSky();
  ViewList.Count = List.Count;
}

}  // namespace brommel::reference
