// Textured triangles and sky: projection and rounding, the row walk of both
// fillers (sorting ties, flat tops and bottoms, truncating edges), texture
// kept in place at the screen edges, perspective, the depth test, texel
// clamping, and the culling and near-limit rules of DrawTriangles.
#include "engine/rasteriser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/camera.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/pictures.h"
#include "state/triangles.h"

namespace brommel {
namespace {

constexpr Pixel Blank = 0xFFFFFFFFu;  // no texel holds this value
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

// Every texel holds its own index, so a drawn pixel tells which texel it read.
const ModelTexture& IndexTexture() {
  static ModelTexture Texture;
  static const bool Filled = [] {
    for (std::size_t i = 0; i < Texture.size(); ++i) Texture[i] = static_cast<Pixel>(i);
    return true;
  }();
  (void)Filled;
  return Texture;
}

Pixel ModelTexel(int U, int V) {
  return static_cast<Pixel>(V * ModelTextureSize + U);
}
Pixel SkyTexel(int U, int V) {
  return static_cast<Pixel>(V * SkyTextureSize + U);
}

Pixel& At(int X, int Y) {
  return FrameBuffer[Y * ScreenWidth + X];
}

struct Span {
  int First, Last;  // -1, -1 for a row with nothing drawn
  bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const Span& S) {
  return Out << S.First << ".." << S.Last;
}

// The drawn columns of one row, which must be one unbroken run.
Span DrawnSpan(int Y) {
  Span S{-1, -1};
  for (int X = 0; X < ScreenWidth; ++X) {
    if (At(X, Y) == Blank) continue;
    if (S.First < 0) S.First = X;
    EXPECT_TRUE(S.Last < 0 || S.Last == X - 1) << "row " << Y << " broken at " << X;
    S.Last = X;
  }
  return S;
}

int DrawnPixels() {
  int Count = 0;
  for (const Pixel P : FrameBuffer) Count += P != Blank;
  return Count;
}

void ClearScreen() {
  FrameBuffer.fill(Blank);
  InvDepthBuffer.fill(-1.0f);
}

struct Corner {
  std::int32_t X = 0, Y = 0, U = 0, V = 0;
  float W = 0.1f;
};

void FillSky(const Corner& A, const Corner& B, const Corner& C) {
  FillSkyTriangle({{{A.X, A.Y, A.U, A.V}, {B.X, B.Y, B.U, B.V}, {C.X, C.Y, C.U, C.V}}});
}

void FillModel(const Corner& A, const Corner& B, const Corner& C) {
  FillTexturedTriangle(
      {{{A.X, A.Y, A.W, A.U, A.V}, {B.X, B.Y, B.W, B.U, B.V}, {C.X, C.Y, C.W, C.U, C.V}}},
      IndexTexture());
}

using Filler = void (*)(const Corner&, const Corner&, const Corner&);

class RasteriserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool SkyFilled = [] {
      for (std::size_t i = 0; i < SkyTexture.size(); ++i) SkyTexture[i] = static_cast<Pixel>(i);
      return true;
    }();
    (void)SkyFilled;
    IndexTexture();
    ClearScreen();
    Zoom = 1.0f;
    SkyEnabled = false;
    SkyList.Count = 0;
    SetCamera(0, 0, 0, 0, 0, 0);
  }
};

TEST(Projection, ScalesAboutTheScreenCentre) {
  struct Case {
    float X, Y, Z, Zoom;
    ScreenPoint Expected;
  };
  const Case Cases[] = {
      {0, 0, 10, 1, {256, 192}},
      {3, -3, 10, 1, {320, 128}},  // f * 3 / 10 = 64
      {3, -3, 10, 2, {384, 64}},   // twice as far from the centre
      {-1.5f, 6, 5, 0.5f, {224, 320}},
      {1, 1, 4.001f, 1, {309, 245}},  // 53.32 off the centre
      {1e30f, -1e30f, 4.001f, 1, {Int32Max, Int32Min}},
      {NaN, 1, 10, 1, {Int32Min, 213}},
  };
  for (const Case& C : Cases) {
    Zoom = C.Zoom;
    const ScreenPoint P = ProjectPoint(C.X, C.Y, C.Z);
    EXPECT_EQ(P.X, C.Expected.X) << C.X << " " << C.Y << " " << C.Z << " zoom " << C.Zoom;
    EXPECT_EQ(P.Y, C.Expected.Y) << C.X << " " << C.Y << " " << C.Z << " zoom " << C.Zoom;
  }
  Zoom = 1.0f;
}

TEST(Projection, TexelCoordinatesRoundHalvesToEven) {
  struct Case {
    float U;
    std::int32_t Expected;
  };
  const Case Cases[] = {
      {0, 0},         {1, 1279},     {0.5f, 640},  // 639.5
      {1.5f, 1918},   {-0.5f, -640}, {0.25f, 320}, {1e30f, Int32Max}, {-1e30f, Int32Min},
      {NaN, Int32Min}};
  for (const Case& C : Cases) EXPECT_EQ(TexelCoordinate(C.U), C.Expected) << C.U;
}

// Row spans of small triangles, the same for both fillers. Flat tops and
// bottoms are widened by a row that draws nothing; the corner order among
// equal rows decides which corner moves; edges truncate toward zero.
struct ShapeCase {
  const char* Name;
  Corner A, B, C;
  int FirstRow;
  std::vector<Span> Rows;  // from FirstRow; every other row stays blank
};

std::vector<ShapeCase> ShapeCases() {
  const Span None{-1, -1};
  return {
      {"one row", {0, 10}, {30, 10}, {15, 10}, 0, {}},
      {"flat top",
       {0, 10},
       {20, 10},
       {20, 20},
       9,
       {None,
        {1, 20},
        {3, 20},
        {5, 20},
        {7, 20},
        {9, 20},
        {10, 20},
        {12, 20},
        {14, 20},
        {16, 20},
        {18, 20},
        None}},
      {"flat top, right corner first",
       {20, 10},
       {0, 10},
       {20, 20},
       9,
       {None,
        {0, 20},
        {2, 20},
        {4, 20},
        {6, 20},
        {8, 20},
        {10, 20},
        {12, 20},
        {14, 20},
        {16, 20},
        {18, 20},
        None}},
      {"flat bottom",
       {0, 10},
       {0, 20},
       {20, 20},
       10,
       {None,
        {0, 1},
        {0, 3},
        {0, 5},
        {0, 7},
        {0, 9},
        {0, 10},
        {0, 12},
        {0, 14},
        {0, 16},
        {0, 18},
        None}},
      // Sorting swaps A with the apex C, so B ends up before A on the bottom
      // row and A moves one row down; the long edge's negative steps truncate
      // toward zero (10 - 10/11 stays 10).
      {"flat bottom after sorting",
       {0, 20},
       {20, 20},
       {10, 10},
       10,
       {None,
        {10, 11},
        {9, 12},
        {8, 13},
        {7, 14},
        {6, 15},
        {5, 16},
        {4, 17},
        {3, 18},
        {2, 19},
        {1, 20},
        None}},
  };
}

TEST_F(RasteriserTest, FillersWalkTheSameRows) {
  const Filler Fillers[] = {FillSky, FillModel};
  for (const ShapeCase& Case : ShapeCases()) {
    for (const Filler Fill : Fillers) {
      SCOPED_TRACE(testing::Message() << Case.Name << (Fill == FillSky ? " (sky)" : " (model)"));
      ClearScreen();
      Corner A = Case.A, B = Case.B, C = Case.C;
      A.W = B.W = C.W = 0.1f;
      Fill(A, B, C);
      for (int Y = 0; Y < ScreenHeight; ++Y) {
        const int i = Y - Case.FirstRow;
        const bool Listed = i >= 0 && i < static_cast<int>(Case.Rows.size());
        EXPECT_EQ(DrawnSpan(Y), Listed ? Case.Rows[i] : (Span{-1, -1})) << "row " << Y;
      }
    }
  }
}

// A triangle cut by any screen edge draws exactly the on-screen part of the
// uncut triangle, with the same texels: the sky advances its texel position
// over the cut-off width, the model computes each pixel from the unclipped
// span ends. The sky triangle steps u by exactly 1/2 per column, so stepping
// and jumping agree to the bit.
TEST_F(RasteriserTest, ScreenEdgesKeepTheTextureInPlace) {
  struct Shape {
    const char* Name;
    Filler Fill;
    Corner A, B, C;
  };
  const Shape Shapes[] = {
      {"sky", FillSky, {60, 60, 0, 0}, {260, 110, 100, 50}, {60, 160, 0, 100}},
      {"model",
       FillModel,
       {50, 40, 0, 0, 0.25f},
       {300, 150, 1279, 300, 0.05f},
       {120, 330, 200, 1279, 0.1f}},
  };
  struct Offset {
    int Dx, Dy;
  };
  const Offset Offsets[] = {{-150, 0}, {350, 0}, {0, -150}, {0, 300}, {-200, -100}, {-20, 0}};
  for (const Shape& S : Shapes) {
    ClearScreen();
    S.Fill(S.A, S.B, S.C);
    const FramePixels Reference = FrameBuffer;
    for (const Offset& O : Offsets) {
      SCOPED_TRACE(testing::Message() << S.Name << " moved by " << O.Dx << ", " << O.Dy);
      ClearScreen();
      const auto Moved = [&O](Corner K) {
        K.X += O.Dx;
        K.Y += O.Dy;
        return K;
      };
      S.Fill(Moved(S.A), Moved(S.B), Moved(S.C));
      int Mismatches = 0;
      for (int Y = 0; Y < ScreenHeight; ++Y) {
        for (int X = 0; X < ScreenWidth; ++X) {
          const int Sx = X - O.Dx, Sy = Y - O.Dy;
          const bool Inside = Sx >= 0 && Sx < ScreenWidth && Sy >= 0 && Sy < ScreenHeight;
          const Pixel Expected = Inside ? Reference[Sy * ScreenWidth + Sx] : Blank;
          if (At(X, Y) != Expected && Mismatches++ < 5) {
            ADD_FAILURE() << "pixel " << X << ", " << Y << ": " << At(X, Y) << " != " << Expected;
          }
        }
      }
      EXPECT_EQ(Mismatches, 0);
      EXPECT_GT(DrawnPixels(), 100);
    }
  }
}

TEST_F(RasteriserTest, SkyRoundsItsTexelPositionHalvesToEven) {
  // On row 50 the span runs from u = 0 at column 0 in steps of 1/2, at v = 50.
  FillSky({0, 0, 0, 0}, {200, 50, 100, 50}, {0, 100, 0, 100});
  const int Columns[] = {0, 0, 1, 2, 2, 2, 3, 4};  // R(0.5) = 0, R(1.5) = 2, R(2.5) = 2
  for (int X = 0; X < 8; ++X) EXPECT_EQ(At(X, 50), SkyTexel(Columns[X], 50)) << "column " << X;
  EXPECT_EQ(At(200, 50), SkyTexel(100, 50));
}

TEST_F(RasteriserTest, ModelIsPerspectiveCorrect) {
  // Row 50 runs from 1/z = 1/4 at column 0 to 1/8 at column 200; halfway the
  // texel is a third of the way along, not half.
  FillModel({0, 0, 0, 0, 0.25f}, {200, 50, 200, 50, 0.125f}, {0, 100, 0, 100, 0.25f});
  EXPECT_EQ(At(0, 50), ModelTexel(0, 50));
  EXPECT_EQ(At(100, 50), ModelTexel(67, 50));  // 12.5 / 0.1875 = 66.7
  EXPECT_EQ(InvDepthBuffer[50 * ScreenWidth + 100], 0.1875f);
  EXPECT_EQ(At(200, 50), ModelTexel(200, 50));
}

TEST_F(RasteriserTest, ModelPixelParameterIsStoredAsAFloat) {
  // Row 50 spans columns 0..3 with 1/z from 1/4 to 1/8. At column 2 the
  // parameter s = 2/3 is rounded to a float before 1/z is interpolated, which
  // moves the stored 1/z by one unit in the last place.
  FillModel({0, 0, 0, 0, 0.25f}, {3, 50, 0, 0, 0.125f}, {0, 100, 0, 0, 0.25f});
  using L = long double;
  const float S = static_cast<float>(L{2} / 3.0f);
  const float Expected = static_cast<float>(0.25f + (L{0.125f} - 0.25f) * S);
  ASSERT_NE(Expected, static_cast<float>(0.25f + (L{0.125f} - 0.25f) * (L{2} / 3.0f)));
  EXPECT_EQ(InvDepthBuffer[50 * ScreenWidth + 2], Expected);
}

// A texel index outside the texture reads its nearest end; inside it the
// index is formed as written, so the sky's column 1280 is the first texel of
// the next row and the model texture's margin is read as it stands.
TEST_F(RasteriserTest, TexelReadsStayInsideTheTexture) {
  struct Case {
    std::int32_t U, V;
    Pixel SkyExpected, ModelExpected;
  };
  constexpr Pixel SkyLast = SkyTextureSize * SkyTextureSize - 1;
  constexpr Pixel ModelLast = ModelTextureSize * ModelTextureSize - 1;
  const Case Cases[] = {
      {1280, 5, SkyTexel(0, 6), ModelTexel(1280, 5)},
      {1299, 2, SkyTexel(19, 3), ModelTexel(1299, 2)},
      {1280, 1279, SkyLast, ModelTexel(1280, 1279)},
      {1300, 1299, SkyLast, ModelLast},
      {-5, 0, 0, 0},
      {0, -1, 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "texel " << C.U << ", " << C.V);
    ClearScreen();
    FillSky({10, 10, C.U, C.V}, {30, 20, C.U, C.V}, {10, 30, C.U, C.V});
    EXPECT_EQ(At(15, 20), C.SkyExpected);
    ClearScreen();
    FillModel({10, 10, C.U, C.V, 0.25f}, {30, 20, C.U, C.V, 0.25f}, {10, 30, C.U, C.V, 0.25f});
    EXPECT_EQ(At(15, 20), C.ModelExpected);
  }
}

TEST_F(RasteriserTest, DepthTestIsStrict) {
  struct Case {
    const char* Name;
    float SecondW;
    bool Redrawn;
  };
  const float W = 0.125f;
  const Case Cases[] = {
      {"equal 1/z", W, false}, {"nearer", std::nextafter(W, 1.0f), true}, {"farther", 0.1f, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearScreen();
    FillModel({10, 10, 0, 0, W}, {40, 20, 0, 0, W}, {10, 40, 0, 0, W});
    FillModel({10, 10, 7, 3, C.SecondW}, {40, 20, 7, 3, C.SecondW}, {10, 40, 7, 3, C.SecondW});
    EXPECT_EQ(At(15, 20), C.Redrawn ? ModelTexel(7, 3) : ModelTexel(0, 0));
    EXPECT_EQ(InvDepthBuffer[20 * ScreenWidth + 15], C.Redrawn ? C.SecondW : W);
  }
}

TEST_F(RasteriserTest, SpansIncludeBothEndsSoSharedEdgesAreDrawnTwice) {
  // Two triangles sharing the edge from (100, 100) to (100, 200); at equal
  // 1/z the first keeps the shared column.
  FillModel({100, 100, 1, 1, 0.2f}, {100, 200, 1, 1, 0.2f}, {50, 150, 1, 1, 0.2f});
  EXPECT_EQ(At(100, 150), ModelTexel(1, 1));
  FillModel({100, 100, 2, 2, 0.2f}, {150, 150, 2, 2, 0.2f}, {100, 200, 2, 2, 0.2f});
  EXPECT_EQ(At(100, 150), ModelTexel(1, 1));
  EXPECT_EQ(At(101, 150), ModelTexel(2, 2));
  FillSky({100, 100, 1, 1}, {100, 200, 1, 1}, {50, 150, 1, 1});
  FillSky({100, 100, 2, 2}, {150, 150, 2, 2}, {100, 200, 2, 2});
  EXPECT_EQ(At(100, 150), SkyTexel(2, 2));  // the sky has no depth: the later one wins
}

TEST_F(RasteriserTest, FarCornersDoNotBreakTheFillers) {
  // Corners at the ends of the 32-bit range: the edge arithmetic stays exact
  // and every write stays on the screen.
  FillModel({Int32Min, Int32Min, 0, 0, 0.2f}, {Int32Max, 0, 1279, 0, 0.2f},
            {0, Int32Max, 0, 1279, 0.2f});
  FillSky({Int32Min, Int32Min, Int32Min, Int32Max}, {Int32Max, 0, Int32Max, Int32Min},
          {0, Int32Max, 0, 0});
  EXPECT_GT(DrawnPixels(), 0);
}

// DrawTriangles on lists placed in view space with the camera at the origin.
class DrawTrianglesTest : public RasteriserTest {
 protected:
  static TriangleList& Model() {
    static TriangleList List;
    return List;
  }
  static Triangle Make(float X1, float Y1, float Z1, float X2, float Y2, float Z2, float X3,
                       float Y3, float Z3, float U, float V) {
    return {X1, Y1, Z1, U, V, X2, Y2, Z2, U, V, X3, Y3, Z3, U, V, 0};
  }
  // Transforms both lists and draws them.
  static void Draw() {
    TransformTriangles(Model());
    DrawTriangles(Model(), IndexTexture());
  }
};

TEST_F(DrawTrianglesTest, ModelIsCulledByWindingAndNearLimit) {
  struct Case {
    const char* Name;
    Triangle View;
    bool Drawn;
  };
  const Case Cases[] = {
      {"counter-clockwise", Make(0, 0, 10, 0, 1, 10, 1, 0, 10, 0.5f, 0.5f), true},
      {"clockwise", Make(0, 0, 10, 1, 0, 10, 0, 1, 10, 0.5f, 0.5f), false},
      {"corner at 4.0", Make(0, 0, 4.0f, 0, 1, 10, 1, 0, 10, 0.5f, 0.5f), false},
      {"corner at 4.001", Make(0, 0, 4.001f, 0, 1, 10, 1, 0, 10, 0.5f, 0.5f), true},
      {"corner at NaN depth", Make(0, 0, NaN, 0, 1, 10, 1, 0, 10, 0.5f, 0.5f), false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearScreen();
    Model().Count = 1;
    Model().Items[0] = C.View;
    Draw();
    if (C.Drawn) {
      EXPECT_EQ(At(258, 195), ModelTexel(640, 640));  // texel R(1279 * 0.5)
    } else {
      EXPECT_EQ(DrawnPixels(), 0);
    }
  }
}

TEST_F(DrawTrianglesTest, SkyHasNoCullingButTheNearLimit) {
  struct Case {
    const char* Name;
    Triangle World;
    bool Drawn;
  };
  const Case Cases[] = {
      {"counter-clockwise", Make(0, 0, 10, 0, 1, 10, 1, 0, 10, 0.25f, 0.25f), true},
      {"clockwise", Make(0, 0, 10, 1, 0, 10, 0, 1, 10, 0.25f, 0.25f), true},
      {"corner at 4.0", Make(0, 0, 4.0f, 0, 1, 10, 1, 0, 10, 0.25f, 0.25f), false},
      {"corner at 4.001", Make(0, 0, 4.001f, 0, 1, 10, 1, 0, 10, 0.25f, 0.25f), true},
      {"corner behind", Make(0, 0, -10, 0, 1, 10, 1, 0, 10, 0.25f, 0.25f), false},
  };
  Model().Count = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearScreen();
    SkyList.Count = 1;
    SkyList.Items[0] = C.World;
    SkyEnabled = true;
    Draw();
    if (C.Drawn) {
      EXPECT_EQ(At(258, 195), SkyTexel(320, 320));  // R(1279 * 0.25) = R(319.75)
    } else {
      EXPECT_EQ(DrawnPixels(), 0);
    }
    EXPECT_EQ(InvDepthBuffer[195 * ScreenWidth + 258], -1.0f);
  }
}

TEST_F(DrawTrianglesTest, SkyOnlyWhenEnabledAndAlwaysUnderTheModel) {
  SkyList.Count = 1;
  SkyList.Items[0] = Make(-100, -100, 100, -100, 300, 100, 300, -100, 100, 0.25f, 0.25f);
  Model().Count = 1;
  Model().Items[0] = Make(0, 0, 10, 0, 1, 10, 1, 0, 10, 0.5f, 0.5f);
  SkyEnabled = true;
  Draw();
  EXPECT_EQ(At(258, 195), ModelTexel(640, 640));
  EXPECT_EQ(At(200, 150), SkyTexel(320, 320));

  ClearScreen();
  SkyEnabled = false;
  Draw();
  EXPECT_EQ(At(258, 195), ModelTexel(640, 640));
  EXPECT_EQ(At(200, 150), Blank);
}

TEST_F(DrawTrianglesTest, ZoomScalesAboutTheCentre) {
  Model().Count = 1;
  Model().Items[0] = Make(0, 0, 10, 0, 1, 10, 1, 0, 10, 0.5f, 0.5f);
  Draw();
  // Corners (256, 192), (256, 213), (277, 192) at zoom 1; twice the size at 2.
  EXPECT_EQ(At(290, 193), Blank);
  EXPECT_EQ(DrawnSpan(193).First, 256);
  ClearScreen();
  Zoom = 2.0f;
  Draw();
  EXPECT_EQ(At(290, 193), ModelTexel(640, 640));
  EXPECT_EQ(DrawnSpan(193).First, 256);
  EXPECT_EQ(DrawnSpan(234).First, 256);
  EXPECT_EQ(DrawnSpan(235), (Span{-1, -1}));
}

}  // namespace
}  // namespace brommel
