// Camera of the textured-triangle engine: builds ViewMatrix from the three
// angles (turn about z, then x, then y) and writes view-space positions. Every
// stored value is the float nearest the extended-precision sum; it is computed
// in double precision and checked against a bound on the difference, with the
// extended formula taken only where a rounding boundary lies within it. The
// corner loops are kernels (portable here, AVX2 corner by corner in
// engine_avx2.cpp, eight triangles at a time in front_end_avx2.cpp and
// transform_avx512.cpp).
#include "engine/camera.h"

#include <emmintrin.h>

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
  T.BoundScale = Largest * 0x1p-49;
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

namespace kernels {
namespace {

// x', y' and z' of one corner in double precision, each summed as the
// extended formula sums it, (M0 dx + M1 dy) + M2 dz; false when any of them
// is not certified.
bool TurnCorner(const ViewTransform& View, const float* Corner, float (&Turned)[3]) {
  const double Dx = static_cast<double>(Corner[0]) - View.Cx;
  const double Dy = static_cast<double>(Corner[1]) - View.Cy;
  const double Dz = static_cast<double>(Corner[2]) - View.Cz;
  const __m128d Sum =
      _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_setr_pd(View.M[0][0], View.M[1][0]), _mm_set1_pd(Dx)),
                            _mm_mul_pd(_mm_setr_pd(View.M[0][1], View.M[1][1]), _mm_set1_pd(Dy))),
                 _mm_mul_pd(_mm_setr_pd(View.M[0][2], View.M[1][2]), _mm_set1_pd(Dz)));
  const double SumZ = (View.M[2][0] * Dx + View.M[2][1] * Dy) + View.M[2][2] * Dz;
  const double Bound = View.BoundScale * (std::fabs(Dx) + std::fabs(Dy) + std::fabs(Dz));
  const __m128 Low = _mm_cvtpd_ps(_mm_sub_pd(Sum, _mm_set1_pd(Bound)));
  const __m128 High = _mm_cvtpd_ps(_mm_add_pd(Sum, _mm_set1_pd(Bound)));
  const __m128 Same =
      _mm_and_ps(_mm_cmpeq_ps(Low, High),
                 _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(Low), _mm_castps_si128(High))));
  Turned[0] = _mm_cvtss_f32(Low);
  Turned[1] = _mm_cvtss_f32(_mm_shuffle_ps(Low, Low, 1));
  return certified::RoundToFloat(SumZ, Bound, Turned[2]) && (_mm_movemask_ps(Same) & 3) == 3;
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

}  // namespace kernels

}  // namespace brommel
