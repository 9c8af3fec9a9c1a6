// Camera of the textured-triangle engine: builds ViewMatrix from the three
// angles (turn about z, then x, then y) and writes view-space positions. Every
// stored value is a 32-bit float; sums and products run in extended precision.
#include "engine/camera.h"

#include <array>
#include <cmath>

#include "state/engine_state.h"

namespace brommel {
namespace {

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
        Sum = static_cast<float>(static_cast<long double>(Sum) +
                                 static_cast<long double>(A[i][k]) * B[k][j]);
      }
      Product[i][j] = Sum;
    }
  }
  return Product;
}

// Row Row of ViewMatrix applied to (dx, dy, dz), summed left to right.
float RotateRow(int Row, long double Dx, long double Dy, long double Dz) {
  const auto& M = ViewMatrix[Row];
  return static_cast<float>(M[0] * Dx + M[1] * Dy + M[2] * Dz);
}

// Turns every corner of the sky about the viewer. A corner at z' <= 0 (or
// NaN) ends its triangle after writing its z': the rasteriser drops such a
// triangle at the near limit anyway.
void TransformSky() {
  const int Length = ListLength(SkyList);
  for (int i = 0; i < Length; ++i) {
    const Triangle& Source = SkyList.Items[i];
    Triangle& Target = SkyViewList.Items[i];
    for (const CornerPosition& Corner : Corners) {
      const long double X = Source.*Corner.X;
      const long double Y = Source.*Corner.Y;
      const long double Z = Source.*Corner.Z;
      const float ViewZ = RotateRow(2, X, Y, Z);
      Target.*Corner.Z = ViewZ;
      if (!(ViewZ > 0.0f)) break;
      Target.*Corner.X = RotateRow(0, X, Y, Z);
      Target.*Corner.Y = RotateRow(1, X, Y, Z);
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
  const int Length = ListLength(List);
  for (int i = 0; i < Length; ++i) {
    const Triangle& Source = List.Items[i];
    Triangle& Target = ViewList.Items[i];
    for (const CornerPosition& Corner : Corners) {
      // All three differences are taken before anything is written, so a list
      // may be transformed in place.
      const long double Dx = static_cast<long double>(Source.*Corner.X) - CameraX;
      const long double Dy = static_cast<long double>(Source.*Corner.Y) - CameraY;
      const long double Dz = static_cast<long double>(Source.*Corner.Z) - CameraZ;
      Target.*Corner.X = RotateRow(0, Dx, Dy, Dz);
      Target.*Corner.Y = RotateRow(1, Dx, Dy, Dz);
      Target.*Corner.Z = RotateRow(2, Dx, Dy, Dz);
    }
  }
  if (SkyEnabled) TransformSky();
  ViewList.Count = List.Count;
}

}  // namespace brommel
