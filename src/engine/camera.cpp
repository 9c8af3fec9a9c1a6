// Camera of the textured-triangle engine: builds ViewMatrix from the three
// angles (turn about z, then x, then y) and writes view-space positions. Every
// stored value is the float nearest the extended-precision sum; it is computed
// in double precision and checked against a bound on the difference, with the
// extended formula taken only where a rounding boundary lies within it.
#include "engine/camera.h"

#include <array>
#include <cmath>

#include "engine/certified_rounding.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"

namespace brommel {
namespace {

using formulas::Extended;
using Matrix3 = std::array<std::array<float, 3>, 3>;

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

float RoundedCos(float Angle) {
  return static_cast<float>(cosl(Angle));
}
float RoundedSin(float Angle) {
  return static_cast<float>(sinl(Angle));
}

// A·B with every entry summed over k = 0, 1, 2 from 0, the running sum rounded
// to a float after each addition.
Matrix3 MultiplyRounded(const Matrix3& A, const Matrix3& B) {
  Matrix3 Product{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float Sum = 0.0f;
      for (int k = 0; k < 3; ++k) {
        Sum = static_cast<float>(static_cast<Extended>(Sum) +
                                 static_cast<Extended>(A[i][k]) * B[k][j]);
      }
      Product[i][j] = Sum;
    }
  }
  return Product;
}

// The upper-left 3x3 of ViewMatrix in double precision, with the bound that
// certifies each rotated coordinate.
struct Rotation {
  double M[3][3];
  // Times |dx| + |dy| + |dz|, bounds the distance between the double sum
  // (M0 dx + M1 dy) + M2 dz and the extended one: each of the three terms
  // goes through at most four roundings (difference, product, two sums) of
  // 2^-53 in double and 2^-64 in extended precision, so the difference is
  // below 2^-50.99 max|M| (|dx| + |dy| + |dz|). 2^-49 leaves room for the
  // rounding of the check itself.
  double BoundScale;
};

Rotation CurrentRotation() {
  Rotation R{};
  double Largest = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      R.M[i][j] = ViewMatrix[i][j];
      Largest = std::fmax(Largest, std::fabs(R.M[i][j]));
    }
  }
  R.BoundScale = Largest * 0x1p-49;
  return R;
}

// One corner's offset from the camera, (X - Cx, Y - Cy, Z - Cz), in double
// precision, with the inputs kept for the extended fallback.
struct Offset {
  float X, Y, Z, Cx, Cy, Cz;
  double Dx, Dy, Dz;
  double Bound;  // certifies every row applied to it

  Offset(const Rotation& R, float X, float Y, float Z, float Cx, float Cy, float Cz)
      : X(X),
        Y(Y),
        Z(Z),
        Cx(Cx),
        Cy(Cy),
        Cz(Cz),
        Dx(static_cast<double>(X) - Cx),
        Dy(static_cast<double>(Y) - Cy),
        Dz(static_cast<double>(Z) - Cz),
        Bound(R.BoundScale * (std::fabs(Dx) + std::fabs(Dy) + std::fabs(Dz))) {}
};

// Row Row of the rotation applied to the offset: the double sum where it is
// certified, else the extended one.
float RotateRow(const Rotation& R, int Row, const Offset& D) {
  const double* M = R.M[Row];
  float Result;
  if (certified::RoundToFloat(M[0] * D.Dx + M[1] * D.Dy + M[2] * D.Dz, D.Bound, Result)) {
    return Result;
  }
  return formulas::RotateRow(Row, static_cast<Extended>(D.X) - D.Cx,
                             static_cast<Extended>(D.Y) - D.Cy, static_cast<Extended>(D.Z) - D.Cz);
}

// Turns every corner of the sky about the viewer. A corner at z' <= 0 (or
// NaN) ends its triangle after writing its z': the rasteriser drops such a
// triangle at the near limit anyway.
void TransformSky(const Rotation& R) {
  const int Length = ListLength(SkyList);
  for (int i = 0; i < Length; ++i) {
    const Triangle& Source = SkyList.Items[i];
    Triangle& Target = SkyViewList.Items[i];
    for (const CornerPosition& Corner : Corners) {
      // Subtracting a zero camera leaves every value as it is, -0 included.
      const Offset D(R, Source.*Corner.X, Source.*Corner.Y, Source.*Corner.Z, 0, 0, 0);
      const float ViewZ = RotateRow(R, 2, D);
      Target.*Corner.Z = ViewZ;
      if (!(ViewZ > 0.0f)) break;
      Target.*Corner.X = RotateRow(R, 0, D);
      Target.*Corner.Y = RotateRow(R, 1, D);
    }
  }
}

}  // namespace

void SetCamera(float X, float Y, float Z, float AngleX, float AngleY, float AngleZ) {
  CameraX = X;
  CameraY = Y;
  CameraZ = Z;
  CameraAngleX = AngleX;
  CameraAngleY = AngleY;
  CameraAngleZ = AngleZ;
}

void BuildViewMatrix() {
  ViewMatrix = {};
  const float Cx = RoundedCos(CameraAngleX), Sx = RoundedSin(CameraAngleX);
  const float Cy = RoundedCos(CameraAngleY), Sy = RoundedSin(CameraAngleY);
  const float Cz = RoundedCos(CameraAngleZ), Sz = RoundedSin(CameraAngleZ);
  const Matrix3 Rx = {{{1, 0, 0}, {0, Cx, -Sx}, {0, Sx, Cx}}};
  const Matrix3 Ry = {{{Cy, 0, Sy}, {0, 1, 0}, {-Sy, 0, Cy}}};
  const Matrix3 Rz = {{{Cz, -Sz, 0}, {Sz, Cz, 0}, {0, 0, 1}}};
  const Matrix3 M = MultiplyRounded(MultiplyRounded(Ry, Rx), Rz);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) ViewMatrix[i][j] = M[i][j];
  }
}

void TransformTriangles(const TriangleList& List) {
  BuildViewMatrix();
  const Rotation R = CurrentRotation();
  const float Cx = CameraX, Cy = CameraY, Cz = CameraZ;
  const int Length = ListLength(List);
  for (int i = 0; i < Length; ++i) {
    const Triangle& Source = List.Items[i];
    Triangle& Target = ViewList.Items[i];
    for (const CornerPosition& Corner : Corners) {
      // The corner is read whole before it is written, so a list may be
      // transformed in place.
      const Offset D(R, Source.*Corner.X, Source.*Corner.Y, Source.*Corner.Z, Cx, Cy, Cz);
      Target.*Corner.X = RotateRow(R, 0, D);
      Target.*Corner.Y = RotateRow(R, 1, D);
      Target.*Corner.Z = RotateRow(R, 2, D);
    }
  }
  if (SkyEnabled) TransformSky(R);
  ViewList.Count = List.Count;
}

}  // namespace brommel
