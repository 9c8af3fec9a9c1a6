// Camera of the textured-triangle engine: builds ViewMatrix from the three
// angles (turn about z, then x, then y) and writes view-space positions. Every
// stored value is the float nearest the extended-precision sum; it is computed
// in double precision and checked against a bound on the difference, with the
// extended formula taken only where a rounding boundary lies within it. The
// corner loops are kernels: transform.cpp corner by corner, transform_avx2.cpp
// and transform_avx512.cpp eight triangles at a time.
#include "engine/camera.h"

#include <array>
#include <cmath>
#include <span>

#include "engine/certified_rounding.h"
#include "engine/engine_kernels.h"
#include "engine/second_core.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"

namespace brommel {
namespace {

using formulas::Extended;
using Matrix3 = std::array<std::array<float, 3>, 3>;

float RoundedCos(float Angle) {
  return static_cast<float>(Cos(static_cast<Extended>(Angle)));
}
float RoundedSin(float Angle) {
  return static_cast<float>(Sin(static_cast<Extended>(Angle)));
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

// The rotation of ViewMatrix in double precision, with the bound that
// certifies each rotated coordinate (see kernels::ViewTransform).
kernels::ViewTransform CurrentTransform(float Cx, float Cy, float Cz) {
  kernels::ViewTransform T{};
  double Largest = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      T.M[i][j] = ViewMatrix[i][j];
      Largest = std::fmax(Largest, std::fabs(T.M[i][j]));
    }
  }
  T.BoundScale = Largest * certified::DoubleBound;
  T.Cx = Cx;
  T.Cy = Cy;
  T.Cz = Cz;
  return T;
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
  const std::size_t Length = ListLength(List);
  const kernels::ViewTransform Model = CurrentTransform(CameraX, CameraY, CameraZ);
  const std::span<const Triangle> Source = std::span(List.Items).first(Length);
  const std::span<Triangle> Target = std::span(ViewList.Items).first(Length);
  // With a second core, the first half of the list is turned there; every
  // triangle is turned on its own, so the halves are independent.
  struct Half {
    const kernels::ViewTransform* View;
    std::span<const Triangle> Source;
    std::span<Triangle> Target;
  };
  const bool Shared = SecondCore::Available();
  const std::size_t Own = Shared ? Length / 2 : 0;
  const Half Other = {&Model, Source.first(Own), Target.first(Own)};
  if (Shared) {
    SecondCore::Start(
        [](const void* Job) {
          const auto& H = *static_cast<const Half*>(Job);
          kernels::ActiveKernels().TransformModel(*H.View, H.Source, H.Target);
        },
        &Other);
  }
  kernels::ActiveKernels().TransformModel(Model, Source.subspan(Own), Target.subspan(Own));
  if (SkyEnabled) {
    // Subtracting a zero camera leaves every coordinate as it is, -0 included.
    const std::size_t SkyLength = ListLength(SkyList);
    kernels::ActiveKernels().TransformSky(CurrentTransform(0, 0, 0),
                                          std::span(SkyList.Items).first(SkyLength),
                                          std::span(SkyViewList.Items).first(SkyLength));
  }
  if (Shared) SecondCore::Finish();
  ViewList.Count = List.Count;
}

}  // namespace brommel
