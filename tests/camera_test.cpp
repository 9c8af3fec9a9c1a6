// View transform: the order of the three rotations, the camera offset, the
// rounding of the matrix, and the sky pass with its per-triangle early exit.
#include "engine/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "state/engine_state.h"
#include "state/triangles.h"

namespace brommel {
namespace {

constexpr float HalfPi = 1.57079632679489661923f;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct Vec3 {
  float X, Y, Z;
};

Triangle MakeTriangle(Vec3 A, Vec3 B, Vec3 C) {
  return {A.X, A.Y, A.Z, 0.25f, 0.5f, B.X, B.Y, B.Z, 0.25f, 0.5f, C.X, C.Y, C.Z, 0.25f, 0.5f, 7};
}

// A triangle whose every field holds Value.
Triangle FilledTriangle(float Value) {
  return {Value, Value, Value, Value, Value, Value, Value, Value,
          Value, Value, Value, Value, Value, Value, Value, 99};
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SkyEnabled = false;
    SetCamera(0, 0, 0, 0, 0, 0);
  }
  static TriangleList& World() {
    static TriangleList List;
    return List;
  }
};

// Where one world point lands for a given camera. The expectations are exact:
// with the other angles at 0 the matrix entries are the rounded cos and sin.
struct PointCase {
  const char* Name;
  Vec3 Camera, Angles, Point, Expected;
};

TEST_F(CameraTest, TransformsPointsExactly) {
  const float A = 0.3f;
  const float CosA = static_cast<float>(cosl(A)), SinA = static_cast<float>(sinl(A));
  // At X = Y = pi/2 (as floats) the cosine rounds to a tiny negative value and
  // the sine to 1; (0, 1, 0) goes to (1, c, c) only when the point is turned
  // about x before y.
  const float C = static_cast<float>(cosl(HalfPi));
  const PointCase Cases[] = {
      {"identity", {0, 0, 0}, {0, 0, 0}, {1.5f, -2, 3}, {1.5f, -2, 3}},
      {"camera behind origin", {0, 0, -10}, {0, 0, 0}, {0, 0, 0}, {0, 0, 10}},
      {"about z", {0, 0, 0}, {0, 0, A}, {1, 0, 0}, {CosA, SinA, 0}},
      {"about x", {0, 0, 0}, {A, 0, 0}, {0, 1, 0}, {0, CosA, SinA}},
      {"about y", {0, 0, 0}, {0, A, 0}, {0, 0, 1}, {SinA, 0, CosA}},
      {"x then y", {0, 0, 0}, {HalfPi, HalfPi, 0}, {0, 1, 0}, {1, C, C}},
      {"offset before turn", {1, 0, 0}, {0, A, 0}, {1, 0, 1}, {SinA, 0, CosA}},
  };
  for (const PointCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    World().Count = 1;
    World().Items[0] = MakeTriangle(Case.Point, Case.Point, Case.Point);
    SetCamera(Case.Camera.X, Case.Camera.Y, Case.Camera.Z, Case.Angles.X, Case.Angles.Y,
              Case.Angles.Z);
    TransformTriangles(World());
    const Triangle& View = ViewList.Items[0];
    EXPECT_EQ(View.X1, Case.Expected.X);
    EXPECT_EQ(View.Y1, Case.Expected.Y);
    EXPECT_EQ(View.Z1, Case.Expected.Z);
    EXPECT_EQ(View.X3, Case.Expected.X);
    EXPECT_EQ(View.Z3, Case.Expected.Z);
    EXPECT_EQ(ViewList.Count, 1);
  }
}

TEST_F(CameraTest, MatrixEntriesAreRoundedAfterEveryAddition) {
  // Written out with its roundings, row 0 of M = (Ry * Rx) * Rz is
  // M00 = fl(fl(cy*cz) + fl(sy*sx)*sz) and M01 = fl(fl(cy*-sz) + fl(sy*sx)*cz).
  // For these angles both differ in the last bit from the same sums rounded
  // only once.
  const float Ax = 0.55f, Ay = 1.165f, Az = 0.75f;
  SetCamera(0, 0, 0, Ax, Ay, Az);
  for (auto& Row : ViewMatrix) Row.fill(9.0f);  // left over from an earlier build
  BuildViewMatrix();
  using L = long double;
  const float Cx = static_cast<float>(cosl(Ax)), Sx = static_cast<float>(sinl(Ax));
  const float Cy = static_cast<float>(cosl(Ay)), Sy = static_cast<float>(sinl(Ay));
  const float Cz = static_cast<float>(cosl(Az)), Sz = static_cast<float>(sinl(Az));
  const float SySx = static_cast<float>(L{Sy} * Sx);
  const float M00 = static_cast<float>(static_cast<float>(L{Cy} * Cz) + L{SySx} * Sz);
  const float M01 = static_cast<float>(static_cast<float>(L{Cy} * -Sz) + L{SySx} * Cz);
  const float OnceM00 = static_cast<float>(L{Cy} * Cz + L{Sy} * Sx * Sz);
  const float OnceM01 = static_cast<float>(-L{Cy} * Sz + L{Sy} * Sx * Cz);
  ASSERT_NE(M00, OnceM00);
  ASSERT_NE(M01, OnceM01);
  EXPECT_EQ(ViewMatrix[0][0], M00);
  EXPECT_EQ(ViewMatrix[0][1], M01);
  EXPECT_EQ(ViewMatrix[1][0], static_cast<float>(L{Cx} * Sz));
  EXPECT_EQ(ViewMatrix[1][2], -Sx);
  EXPECT_EQ(ViewMatrix[2][2], static_cast<float>(L{Cy} * Cx));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ViewMatrix[i][3], 0.0f);
    EXPECT_EQ(ViewMatrix[3][i], 0.0f);
  }
}

TEST_F(CameraTest, ViewCountFollowsTheList) {
  for (const int Count : {0, -3}) {
    ViewList.Count = 5;
    ViewList.Items[0] = FilledTriangle(42);
    World().Count = Count;
    World().Items[0] = FilledTriangle(1);
    TransformTriangles(World());
    EXPECT_EQ(ViewList.Count, Count);
    EXPECT_EQ(ViewList.Items[0].X1, 42);  // nothing transformed
  }
}

TEST_F(CameraTest, ViewListKeepsTextureFields) {
  World().Count = 1;
  World().Items[0] = MakeTriangle({1, 2, 3}, {4, 5, 6}, {7, 8, 9});
  ViewList.Items[0] = FilledTriangle(-8);
  TransformTriangles(World());
  const Triangle& View = ViewList.Items[0];
  EXPECT_EQ(View.X2, 4);
  EXPECT_EQ(View.U1, -8);
  EXPECT_EQ(View.V3, -8);
  EXPECT_EQ(View.Reserved, 99);
}

TEST_F(CameraTest, SkyUntouchedWhenDisabled) {
  SkyList.Count = 1;
  SkyList.Items[0] = MakeTriangle({0, 0, 100}, {10, 0, 100}, {0, 10, 100});
  SkyViewList.Items[0] = FilledTriangle(5);
  const Triangle Before = SkyViewList.Items[0];
  World().Count = 0;
  TransformTriangles(World());
  EXPECT_EQ(std::memcmp(&SkyViewList.Items[0], &Before, sizeof(Triangle)), 0);
}

TEST_F(CameraTest, SkyTurnsWithTheCameraButDoesNotMove) {
  SkyEnabled = true;
  SkyList.Count = 1;
  SkyList.Items[0] = MakeTriangle({30, -20, 100}, {10, 50, 90}, {-40, 10, 120});
  World().Count = 0;
  SetCamera(0, 0, 0, 0.2f, -0.5f, 0.1f);
  TransformTriangles(World());
  const Triangle AtOrigin = SkyViewList.Items[0];
  SetCamera(500, -70, 3000, 0.2f, -0.5f, 0.1f);
  TransformTriangles(World());
  EXPECT_EQ(std::memcmp(&SkyViewList.Items[0], &AtOrigin, sizeof(Triangle)), 0);
  SetCamera(0, 0, 0, 0, 0, 0);
  TransformTriangles(World());
  EXPECT_EQ(SkyViewList.Items[0].X1, 30);
  EXPECT_EQ(SkyViewList.Items[0].Z3, 120);
}

// A corner with z' <= 0 (or NaN) writes its z' and ends its triangle; the
// fields not reached keep what an earlier call left.
TEST_F(CameraTest, SkyTriangleEndsAtFirstCornerBehindTheViewer) {
  struct Case {
    float Z1, Z2, Z3;
    int CornersWritten;  // in full, before the corner that stops
  };
  const Case Cases[] = {{-5, 10, 10, 0}, {10, 0, 10, 1}, {10, 10, NaN, 2}, {10, 10, 10, 3}};
  SkyEnabled = true;
  World().Count = 0;
  constexpr float Old = 77;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.CornersWritten);
    SkyList.Count = 1;
    SkyList.Items[0] = MakeTriangle({1, 2, C.Z1}, {3, 4, C.Z2}, {5, 6, C.Z3});
    SkyViewList.Items[0] = FilledTriangle(Old);
    TransformTriangles(World());
    const Triangle& V = SkyViewList.Items[0];
    const float X[] = {V.X1, V.X2, V.X3}, Y[] = {V.Y1, V.Y2, V.Y3}, Z[] = {V.Z1, V.Z2, V.Z3};
    const float WorldX[] = {1, 3, 5}, WorldY[] = {2, 4, 6}, WorldZ[] = {C.Z1, C.Z2, C.Z3};
    for (int k = 0; k < 3; ++k) {
      const bool Full = k < C.CornersWritten;
      const bool OnlyZ = k == C.CornersWritten;
      EXPECT_EQ(X[k], Full ? WorldX[k] : Old) << "corner " << k;
      EXPECT_EQ(Y[k], Full ? WorldY[k] : Old) << "corner " << k;
      if (Full || OnlyZ) {
        EXPECT_TRUE(Z[k] == WorldZ[k] || (std::isnan(Z[k]) && std::isnan(WorldZ[k])));
      } else {
        EXPECT_EQ(Z[k], Old) << "corner " << k;
      }
    }
    EXPECT_EQ(V.U1, Old);
  }
}

}  // namespace
}  // namespace brommel
