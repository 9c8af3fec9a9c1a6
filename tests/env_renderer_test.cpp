// Environment-mapped renderer: the angle curve, the cosine floor, spans and
// triangles on small hand-checked cases, and which faces a mesh draw keeps.
// ReflectionMap holds each pixel's own coordinates so a drawn pixel tells
// where in the map it came from.
#include "engine/env_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "state/engine_state.h"
#include "state/frame.h"
#include "state/mesh.h"
#include "state/pictures.h"

namespace brommel {
namespace {

// The added 1 keeps the value of map pixel (0, 0) from being 0, because a frame value of 0 means
// "not drawn" throughout these tests.
constexpr Pixel MapPixel(int U, int V) {
  return static_cast<Pixel>(V * ReflectionWidth + U + 1);
}

void FillMapWithCoordinates() {
  for (int v = 0; v < ReflectionHeight; ++v) {
    for (int u = 0; u < ReflectionWidth; ++u)
      ReflectionMap[v * ReflectionWidth + u] = MapPixel(u, v);
  }
}

// Returns a reference into the frame with no range check, so callers must pass columns below
// ScreenWidth and rows below ScreenHeight.
Pixel& FramePixel(int X, int Y) {
  return FrameBuffer[Y * ScreenWidth + X];
}
float& DepthAt(int X, int Y) {
  return DepthBuffer[Y * ScreenWidth + X];
}

// Counts nonzero pixels, which is right only if the frame was zeroed before the draw and the map
// holds no zero, as SetUp arranges.
int CountDrawn() {
  int drawn = 0;
  for (Pixel p : FrameBuffer) drawn += p != 0;
  return drawn;
}

class EnvRendererTest : public ::testing::Test {
 protected:
  // Tests with a table of cases call this again for each case to start from an empty frame and
  // depth buffer. Depth is cleared to 0 and smaller is nearer, so a negative depth passes the
  // first test at a pixel.
  void SetUp() override {
    FillMapWithCoordinates();
    FrameBuffer.fill(0);
    ClearDepth(0.0f);
    ProjectionDistance = -330.0f;
    ScreenCentreX = 256;
    ScreenCentreY = 192;
  }
  void TearDown() override {
    ProjectionDistance = -400.0f;
    ReflectionMap.fill(0);
  }
};

TEST(AngleFromCosine, FollowsTheArctangentCurveNotTheArccosine) {
  struct Case {
    float Cosine, Angle;
  };
  // The match is exact, not within a tolerance. The true arccosine of 0.5 is about 1.0472, well
  // away from 0.8860771. The curve is symmetric about a cosine of 0: the angle for -0.5 is pi -
  // 0.8860771 = 2.2555156.
  const Case cases[] = {{1.0f, 0.0f},       {0.5f, 0.8860771f},  {0.75f, 0.6522512f},
                        {0.0f, 1.5707964f}, {-0.5f, 2.2555156f}, {-1.0f, 3.1415927f}};
  for (const Case& c : cases)
    EXPECT_EQ(AngleFromCosine(c.Cosine), c.Angle) << "cosine " << c.Cosine;
}

TEST(VectorCosine, FloorsTheLengthProduct) {
  struct Case {
    EnvVector Q;
    float Cosine;
  };
  // The left vector has length 1, so the floor acts on the length of Q. For 1e-6 the dot product
  // is -1e-6, and dividing by 1e-5 gives -0.1 where the true cosine is -1. In the ordinary case 3
  // / (1 * 5) = 0.6.
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, 0.0f},      // zero vector: no division by zero
      {{1e-6f, 0.0f, 0.0f}, -0.1f},    // length 1e-6 is raised to 1e-5
      {{-3.0f, 0.0f, 4.0f}, 0.6f},     // ordinary case
      {{1000.0f, 0.0f, 0.0f}, -1.0f},  // opposite directions
  };
  const EnvVector left{-1.0f, 0.0f, 0.0f};
  for (const Case& c : cases) {
    EXPECT_EQ(VectorCosine(left, c.Q), c.Cosine) << c.Q.X << " " << c.Q.Y << " " << c.Q.Z;
  }
}

TEST_F(EnvRendererTest, SpanCutAtTheLeftEdgeSpreadsItsWholeRangeOverTheVisiblePart) {
  // Columns -50..20 are cut to 0..20, and the end values move with the cut instead of being
  // interpolated there. So 20 map columns spread over 20 steps, one per pixel. A proportional cut
  // would start near map column 114 at x = 0, not at 100.
  DrawEnvSpan(50, -50, -1.0f, 100, 10, 20, -3.0f, 120, 30);
  for (int x = 0; x <= 20; ++x) {
    EXPECT_EQ(FramePixel(x, 50), MapPixel(100 + x, 10 + x)) << "x " << x;
  }
  EXPECT_EQ(DepthAt(0, 50), -1.0f);
  EXPECT_EQ(DepthAt(20, 50), -3.0f);
  EXPECT_EQ(DepthAt(10, 50), -2.0f);
  EXPECT_EQ(CountDrawn(), 21);
}

TEST_F(EnvRendererTest, SpansOfOnePixelOrOffScreenDrawNothing) {
  struct Case {
    int Y, XA, XB;
  };
  const Case cases[] = {
      {100, 200, 200},  // one pixel wide
      {100, 511, 600},  // squeezed to column 511 by the clamp
      {100, -10, 0},    // squeezed to column 0
      {100, 300, 200},  // right end left of the left end
      {-1, 0, 511},     // above the screen
      {384, 0, 511},    // below the screen
  };
  // The frame is not cleared between cases, so a case that draws makes the later ones fail too.
  // The depth of -1 is nearer than the cleared 0, so the depth test cannot be what keeps these
  // spans empty.
  for (const Case& c : cases) {
    DrawEnvSpan(c.Y, c.XA, -1.0f, 5, 5, c.XB, -1.0f, 5, 5);
    EXPECT_EQ(CountDrawn(), 0) << "row " << c.Y << " from " << c.XA << " to " << c.XB;
  }
}

TEST_F(EnvRendererTest, EqualDepthIsNotRedrawn) {
  // The test is strict: a pixel is written only where the new depth is smaller than the stored
  // one. Column 10 holds exactly -2 and is kept, while column 11 is a single float step above -2
  // and is replaced in both buffers.
  DepthAt(10, 7) = -2.0f;
  DepthAt(11, 7) = std::nextafter(-2.0f, 0.0f);  // a hair farther
  DrawEnvSpan(7, 10, -2.0f, 1, 1, 11, -2.0f, 1, 1);
  EXPECT_EQ(FramePixel(10, 7), 0u);
  EXPECT_EQ(FramePixel(11, 7), MapPixel(1, 1));
  EXPECT_EQ(DepthAt(11, 7), -2.0f);
}

TEST_F(EnvRendererTest, SpanEndsOutsideTheMapAreKeptInside) {
  DrawEnvSpan(0, 0, -1.0f, -5000, -5000, 3, -1.0f, 99999, 99999);
  EXPECT_EQ(FramePixel(0, 0), MapPixel(0, 0));
  EXPECT_EQ(FramePixel(3, 0), MapPixel(ReflectionWidth - 1, ReflectionHeight - 1));
}

// Map angles for a corner that reads map column U and row V exactly.
float AngleForColumn(int U) {
  // Inverse of column = nearest(1021 * angle / pi) + 1: angle 0 gives column 1 and pi gives column
  // 1022.
  return static_cast<float>((U - 1) * std::numbers::pi / 1021);
}
// Rows run against the angle, row = 766 - nearest(765 * angle / pi), so angle 0 is row 766 and pi
// is row 1.
float AngleForRow(int V) {
  return static_cast<float>((766 - V) * std::numbers::pi / 765);
}

// The default map position (512, 383) is also what a normal pointing at the eye reads. Corners
// that all use it give a triangle of one known value, so only its shape is under test.
EnvCorner Corner(int X, int Y, float Depth = -1.0f, int U = 512, int V = 383) {
  return {X, Y, Depth, AngleForColumn(U), AngleForRow(V)};
}

TEST_F(EnvRendererTest, TriangleFillsFromItsLongEdgeToItsShortEdges) {
  // Right angle at (100, 110): row i covers columns 100..i; row 100 is one
  // pixel wide and so empty.
  FillEnvTriangle(Corner(100, 100), Corner(110, 110), Corner(100, 110));
  // The scan reaches 5 pixels past the triangle to catch spill at its edges; the total count below
  // catches pixels drawn anywhere else.
  for (int y = 95; y <= 115; ++y) {
    for (int x = 95; x <= 115; ++x) {
      const bool inside = y >= 101 && y <= 110 && x >= 100 && x <= y;
      EXPECT_EQ(FramePixel(x, y) != 0, inside) << "(" << x << ", " << y << ")";
    }
  }
  // Rows 101 to 110 hold 2, 3, ... 11 pixels, which add up to 65.
  EXPECT_EQ(CountDrawn(), 65);
  EXPECT_EQ(FramePixel(105, 108), MapPixel(512, 383));
}

TEST_F(EnvRendererTest, MapCoordinatesFollowTheCornersAlongTheEdges) {
  // The left edge runs from map (1, 766) at row 0 to (1022, 1) at row 100;
  // row i of it reads column nearest(1021 i / 100) + 1, row 766 - nearest(765 i / 100).
  FillEnvTriangle(Corner(0, 0, -1.0f, 1, 766), Corner(400, 100), Corner(0, 100, -1.0f, 1022, 1));
  // Column 0 is the left end of each span, so it shows the edge value itself. Row 1: 10.21 rounds
  // to 10, column 11; 7.65 rounds to 8, row 758. Row 50: 510.5 and 382.5 both go up, giving column
  // 512 and row 383. Row 99: 1010.79 gives column 1012 and 757.35 gives row 9.
  EXPECT_EQ(FramePixel(0, 1), MapPixel(11, 758));
  EXPECT_EQ(FramePixel(0, 50), MapPixel(512, 383));
  EXPECT_EQ(FramePixel(0, 99), MapPixel(1012, 9));
}

TEST_F(EnvRendererTest, TriangleOnOneRowCoversTheRowsAroundIt) {
  FillEnvTriangle(Corner(100, 100), Corner(120, 100), Corner(140, 100));
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      // Column 110 is where an edge from (120, 99) to (100, 101), two corners nudged a row apart,
      // crosses row 100.
      const bool inside = (y == 100 && x >= 110 && x <= 140) || (y == 101 && x >= 100 && x <= 120);
      EXPECT_EQ(FramePixel(x, y) != 0, inside) << "(" << x << ", " << y << ")";
    }
  }
}

TEST_F(EnvRendererTest, FlatTopIsDrawnAsItsFirstCornerMovedDownThenUp) {
  const EnvCorner first = Corner(100, 100, -1.0f, 10, 10);
  const EnvCorner second = Corner(160, 100, -2.0f, 900, 700);
  const EnvCorner bottom = Corner(130, 150, -1.5f, 400, 300);
  FillEnvTriangle(first, second, bottom);
  // Both buffers are copied because the second drawing goes into the same globals.
  const FramePixels flatTop = FrameBuffer;
  const DepthValues flatTopDepth = DepthBuffer;

  FrameBuffer.fill(0);
  ClearDepth(0.0f);
  EnvCorner moved = first;
  // The order matters: where the two triangles overlap at equal depth, the one drawn first keeps
  // the pixel.
  moved.Y = 101;
  FillEnvTriangle(moved, second, bottom);
  moved.Y = 99;
  FillEnvTriangle(moved, second, bottom);
  EXPECT_TRUE(FrameBuffer == flatTop);
  EXPECT_TRUE(DepthBuffer == flatTopDepth);
  EXPECT_GT(CountDrawn(), 1000);
}

TEST_F(EnvRendererTest, HugeTrianglesStayOnScreen) {
  // The corners lie up to about 4.1e9 apart, more than a 32-bit signed difference can hold. With
  // the same map position at each corner, any other nonzero value in the frame is a wrong read.
  FillEnvTriangle(Corner(-2'000'000'000, -2'000'000'000), Corner(2'000'000'000, 5),
                  Corner(std::numeric_limits<std::int32_t>::min(), 2'000'000'000));
  for (Pixel p : FrameBuffer) EXPECT_TRUE(p == 0 || p == MapPixel(512, 383));
}

// A mesh whose view-space arrays are set directly, bypassing TransformMesh.
class EnvMeshTest : public EnvRendererTest {
 protected:
  // LastVertex and LastFace are the indices of the last entries, not counts, so -1 means an empty
  // mesh.
  void SetUp() override {
    EnvRendererTest::SetUp();
    mesh_ = std::make_unique<Mesh>();
    mesh_->LastVertex = -1;
    mesh_->LastFace = -1;
  }
  // Advances LastVertex before storing, so the first vertex gets index 0. The returned index is
  // what AddFace expects.
  int AddVertex(MeshVector Position, MeshVector Normal = {0, 0, 1000}) {
    const int index = ++mesh_->LastVertex;
    mesh_->ViewVertices[index] = Position;
    mesh_->ViewNormals[index] = Normal;
    return index;
  }
  // The indices are stored unchecked, which lets a test name vertices that do not exist.
  void AddFace(int A, int B, int C) { mesh_->Faces[++mesh_->LastFace] = {A, B, C}; }
  // A triangle around the screen centre at view depth Z (corner A first).
  void AddTriangle(double Z, MeshVector NormalA = {0, 0, 1000}, MeshVector NormalB = {0, 0, 1000},
                   MeshVector NormalC = {0, 0, 1000}, double ZB = NAN, double ZC = NAN) {
    // NaN in ZB or ZC stands for "same depth as A", so a NaN depth at B or C has to be set up
    // through AddVertex instead.
    const int a = AddVertex({-20, -20, Z}, NormalA);
    const int b = AddVertex({20, -20, std::isnan(ZB) ? Z : ZB}, NormalB);
    const int c = AddVertex({0, 20, std::isnan(ZC) ? Z : ZC}, NormalC);
    AddFace(a, b, c);
  }
  std::unique_ptr<Mesh> mesh_;
};

TEST_F(EnvMeshTest, FaceTowardsTheEyeReadsTheMapCentreAtItsProjectedPlace) {
  // At Z = 165 the scale is 330 / (330 - 165) = 2: corners at (216, 152),
  // (296, 152) and (256, 232).
  AddTriangle(165);
  DrawEnvMesh(*mesh_);
  // The bounds start inverted, so a frame with nothing drawn fails the checks below.
  int top = ScreenHeight, bottom = -1, left = ScreenWidth, right = -1;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      if (FramePixel(x, y) == 0) continue;
      EXPECT_EQ(FramePixel(x, y), MapPixel(512, 383));
      EXPECT_EQ(DepthAt(x, y), static_cast<float>(1.0L / (165 - 330.0L)));
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  }
  // The bottom corner projects to row 232, but that row is only one pixel wide and is left empty,
  // so the last drawn row is 231.
  EXPECT_EQ(top, 152);
  EXPECT_EQ(bottom, 231);
  EXPECT_EQ(left, 216);
  EXPECT_EQ(right, 296);
}

TEST_F(EnvMeshTest, FacingNearAndEyeTestsDecideWhichFacesAreDrawn) {
  struct Case {
    const char* What;
    double ZA, ZB, ZC;
    double NormalZA, NormalZB, NormalZC;
    bool Drawn;
  };
  // A face is dropped when no normal has a Z of 0 or more, when corner A is not above Z = 0, or
  // when a corner reaches the eye at 330, where the scale 330 / (330 - Z) would divide by zero. B
  // and C may lie behind the plane. NaN fails the comparisons, so it drops the face.
  const Case cases[] = {
      {"all normals away", 10, 10, 10, -1, -1, -1, false},
      {"one normal edge-on", 10, 10, 10, -1, 0, -1, true},
      {"NaN normals count as away", 10, 10, 10, NAN, NAN, NAN, false},
      {"corner A on the plane", 0, 20, 20, 1, 1, 1, false},
      {"corner A behind the plane", -5, 20, 20, 1, 1, 1, false},
      {"corners B and C behind the plane", 5, -20, -20, 1, 1, 1, true},
      {"corner B at the eye", 10, 330, 10, 1, 1, 1, false},
      {"corner C behind the eye", 10, 10, 400, 1, 1, 1, false},
      {"corner A at a NaN depth", NAN, 10, 10, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    // Gives each case a new mesh and cleared buffers; without it, faces of earlier cases would
    // still be drawn.
    SetUp();
    const int a = AddVertex({-20, -20, c.ZA}, {0, 0, c.NormalZA});
    const int b = AddVertex({20, -20, c.ZB}, {0, 0, c.NormalZB});
    const int cc = AddVertex({0, 20, c.ZC}, {0, 0, c.NormalZC});
    AddFace(a, b, cc);
    DrawEnvMesh(*mesh_);
    EXPECT_EQ(CountDrawn() > 0, c.Drawn) << c.What;
  }
}

TEST_F(EnvMeshTest, FirstFaceKeepsPixelsOfEqualDepth) {
  AddTriangle(100);                                            // reads map column 512
  AddTriangle(100, {1000, 0, 1}, {1000, 0, 1}, {1000, 0, 1});  // reads near column 1022
  DrawEnvMesh(*mesh_);
  EXPECT_GT(CountDrawn(), 100);
  for (Pixel p : FrameBuffer) EXPECT_TRUE(p == 0 || p == MapPixel(512, 383));
}

TEST_F(EnvMeshTest, NearerFaceCoversAFartherOne) {
  AddTriangle(100);
  // Stored depths are 1 / (Z - 330): about -0.0056 here against -0.0043 for the first face, and
  // the smaller one wins.
  AddTriangle(150, {-1000, 0, 1}, {-1000, 0, 1}, {-1000, 0, 1});  // nearer, reads column 1
  DrawEnvMesh(*mesh_);
  EXPECT_EQ(FramePixel(256, 190), MapPixel(1, 383));
}

TEST_F(EnvMeshTest, NormalsPickMapColumnsAndRowsByDirection) {
  struct Case {
    MeshVector Normal;
    int U, V;
  };
  // The column angle is measured from -X and the row angle from -Y, so a normal along either gives
  // angle 0: column 1 or row 766. The sideways normals have Z = 0, which still counts as facing
  // the eye, so their faces are drawn.
  const Case cases[] = {
      {{0, 0, 1000}, 512, 383},   // facing the eye
      {{-1000, 0, 0}, 1, 383},    // towards -X
      {{1000, 0, 0}, 1022, 383},  // towards +X
      {{0, -1000, 0}, 512, 766},  // towards -Y
      {{0, 1000, 0}, 512, 1},     // towards +Y
  };
  for (const Case& c : cases) {
    SetUp();
    AddTriangle(100, c.Normal, c.Normal, c.Normal);
    DrawEnvMesh(*mesh_);
    EXPECT_EQ(FramePixel(256, 190), MapPixel(c.U, c.V))
        << c.Normal.X << " " << c.Normal.Y << " " << c.Normal.Z;
  }
}

TEST_F(EnvMeshTest, NaNNormalStillReadsInsideTheMap) {
  // Corner A's normal faces the eye, which keeps the face from being dropped as turned away and
  // lets the odd normals reach the map lookup.
  AddTriangle(100, {0, 0, 1000}, {NAN, NAN, NAN}, {INFINITY, -INFINITY, 0});
  DrawEnvMesh(*mesh_);
  EXPECT_GT(CountDrawn(), 100);
  for (Pixel p : FrameBuffer) {
    EXPECT_LE(p, MapPixel(ReflectionWidth - 1, ReflectionHeight - 1));
  }
}

TEST_F(EnvMeshTest, FacesNamingMissingVerticesAreSkipped) {
  AddTriangle(100);
  // The mesh has vertices 0 to 2. One bad index drops the whole face, although its other two
  // corners are valid.
  mesh_->Faces[0].C = 3;  // one past the last vertex
  AddFace(0, 1, -1);
  DrawEnvMesh(*mesh_);
  EXPECT_EQ(CountDrawn(), 0);
}

TEST(SetObjectMatrix, ZeroAnglesGiveTheIdentityWithScalesInRowThree) {
  SetObjectMatrix(0, 0, 0, 6, 7, 8);
  // The scales stay apart in row 3 and are not multiplied into the rotation rows.
  const Matrix4 expected = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {6, 7, 8, 0}}};
  EXPECT_EQ(ObjectMatrix, expected);
}

TEST(SetObjectMatrix, AnglesTurnInTheOrderZThenXThenY) {
  // Three different angles, one of them negative, make a swapped axis or a wrong sign show up in
  // the product.
  const float ax = 0.7f, ay = -0.4f, az = 1.3f;
  SetObjectMatrix(ax, ay, az, 1, 1, 1);
  // M = Rz * transpose(Rx) * transpose(Ry), in double precision.
  const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
  const double cz = std::cos(az), sz = std::sin(az);
  const double rz[3][3] = {{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}};
  const double rxt[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  const double ryt[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
  double d[3][3] = {}, m[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) d[i][j] += rz[i][k] * rxt[k][j];
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) m[i][j] += d[i][k] * ryt[k][j];
      // The tolerance is about four float steps near 1, room for the rounding of single-precision
      // products.
      EXPECT_NEAR(ObjectMatrix[i][j], m[i][j], 5e-7) << i << ", " << j;
    }
  }
}

TEST(TransformMesh, TurnsAndScalesPositionsAndNormalsUpToLastVertex) {
  auto mesh = std::make_unique<Mesh>();
  mesh->LastVertex = 0;
  mesh->Vertices[0] = {1, 2, 3};
  mesh->Normals[0] = {0, 0, 1000};
  mesh->Vertices[1] = {5, 5, 5};
  SetObjectMatrix(0, 0, 0, 2, 3, 4);
  TransformMesh(*mesh);
  // Each axis has its own scale: 1 * 2, 2 * 3 and 3 * 4. Normals are scaled in the same way and
  // not brought back to unit length, so 1000 becomes 4000.
  EXPECT_EQ(mesh->ViewVertices[0].X, 2);
  EXPECT_EQ(mesh->ViewVertices[0].Y, 6);
  EXPECT_EQ(mesh->ViewVertices[0].Z, 12);
  EXPECT_EQ(mesh->ViewNormals[0].Z, 4000);
  EXPECT_EQ(mesh->ViewVertices[1].X, 0);  // beyond LastVertex: untouched

  // A quarter turn about Z takes +X to -Y.
  SetObjectMatrix(0, 0, std::numbers::pi_v<float> / 2, 1, 1, 1);
  // The vector (1, 0, 0) picks out the matrix's first column, (cos, -sin, 0). The float nearest pi
  // / 2 has a cosine of about -4e-8, so X is only near 0, while the sine rounds to exactly 1.
  mesh->Vertices[0] = {1, 0, 0};
  TransformMesh(*mesh);
  EXPECT_NEAR(mesh->ViewVertices[0].X, 0, 1e-7);
  EXPECT_EQ(mesh->ViewVertices[0].Y, -1);
}

}  // namespace
}  // namespace brommel
