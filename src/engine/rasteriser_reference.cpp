// The plain renderer of the view-space lists, written step for step as the
// drawing rules read: every row's edge points by multiplication and division,
// every pixel in extended precision. It defines the results; the fast renderer
// (rasteriser.cpp) is tested against it bit for bit.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "engine/camera.h"
#include "engine/rasteriser.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"

namespace brommel::reference {
namespace {

using namespace formulas;

struct SkyCorner {
  std::int64_t X, Y, U, V;
};
struct SkyEdgePoint {
  std::int64_t X, U, V;
};

struct ModelCorner {
  std::int64_t X, Y;
  float W;
  std::int32_t U, V;
  float A, B;  // U * W and V * W, set once the corners are sorted
};
struct ModelEdgePoint {
  std::int64_t X;
  float A, B, W;
};

SkyEdgePoint EdgePoint(const SkyCorner& From, const SkyCorner& To, std::int64_t T, std::int64_t H) {
  return {From.X + EdgeOffset(To.X - From.X, T, H), From.U + EdgeOffset(To.U - From.U, T, H),
          From.V + EdgeOffset(To.V - From.V, T, H)};
}

ModelEdgePoint EdgePoint(const ModelCorner& From, const ModelCorner& To, std::int64_t T,
                         std::int64_t H) {
  return {From.X + EdgeOffset(To.X - From.X, T, H), EdgeValue(From.A, To.A, T, H),
          EdgeValue(From.B, To.B, T, H), EdgeValue(From.W, To.W, T, H)};
}

// Hands every on-screen row of a sorted triangle to DrawSpan with the point of
// the long edge (corner 1 to 3) and of the short edge (1 to 2, then 2 to 3).
// Each row's points are computed afresh from the corners. Rows above the
// screen draw nothing, and the first row below it ends the triangle.
template <class Corner, class SpanDrawer>
void ScanRows(const std::array<Corner, 3>& C, SpanDrawer DrawSpan) {
  const std::int64_t First = std::max<std::int64_t>(C[0].Y, 0);
  const std::int64_t Last = std::min<std::int64_t>(C[2].Y, LastRow);
  for (std::int64_t Row = First; Row <= Last; ++Row) {
    const auto Long = EdgePoint(C[0], C[2], Row - C[0].Y, C[2].Y - C[0].Y);
    const auto Short = Row <= C[1].Y ? EdgePoint(C[0], C[1], Row - C[0].Y, C[1].Y - C[0].Y)
                                     : EdgePoint(C[1], C[2], Row - C[1].Y, C[2].Y - C[1].Y);
    DrawSpan(Row, Long, Short);
  }
}

// One sky row: the texel position starts at the left end (advanced by the
// cut-off width when that lies left of the screen) and steps by a fixed float
// increment per column.
void DrawSkySpan(std::int64_t Row, SkyEdgePoint Left, SkyEdgePoint Right) {
  if (Left.X > Right.X) std::swap(Left, Right);
  if (Left.X == Right.X) return;
  float Su = static_cast<float>(Left.U);
  float Sv = static_cast<float>(Left.V);
  const float Du = SkyStep(Right.U - Left.U, Right.X - Left.X);
  const float Dv = SkyStep(Right.V - Left.V, Right.X - Left.X);
  std::int64_t First = Left.X;
  if (First < 0) {
    Su = SkySkipped(Su, -First, Du);
    Sv = SkySkipped(Sv, -First, Dv);
    First = 0;
  }
  const std::int64_t Last = std::min(Right.X, LastColumn);
  for (std::int64_t X = First; X <= Last; ++X) {
    FrameBuffer[Row * ScreenWidth + X] = SkyTexel(RoundSaturated(Su), RoundSaturated(Sv));
    Su = SkyStepped(Su, Du);
    Sv = SkyStepped(Sv, Dv);
  }
}

// One model row: every pixel takes its parameter s from the unclipped span
// ends, interpolates 1/z and the texel coordinates over depth, and is drawn
// only where it is strictly nearer than what InvDepthBuffer holds.
void DrawModelSpan(std::int64_t Row, ModelEdgePoint Left, ModelEdgePoint Right,
                   const ModelTexture& Texture) {
  if (Left.X > Right.X) std::swap(Left, Right);
  if (Left.X == Right.X) return;
  const std::int64_t First = std::max<std::int64_t>(Left.X, 0);
  if (First > LastColumn) return;
  const std::int64_t Last = std::min(Right.X, LastColumn);
  if (Last < 0) return;
  const float DeltaA = Rounded(static_cast<Extended>(Right.A) - Left.A);
  const float DeltaB = Rounded(static_cast<Extended>(Right.B) - Left.B);
  const float Width = static_cast<float>(Right.X - Left.X);
  for (std::int64_t X = First; X <= Last; ++X) {
    const float S = SpanParameter(X, Left.X, Width);
    const float W = SpanInverseDepth(Left.W, Right.W, S);
    const std::int64_t P = Row * ScreenWidth + X;
    if (InvDepthBuffer[P] < W) {
      const std::int32_t U = SpanTexel(Left.A, DeltaA, S, W);
      const std::int32_t V = SpanTexel(Left.B, DeltaB, S, W);
      FrameBuffer[P] = ModelTexel(Texture, U, V);
      InvDepthBuffer[P] = W;
    }
  }
}

bool BeyondNearLimit(const Triangle& View) {
  return View.Z1 > NearLimit && View.Z2 > NearLimit && View.Z3 > NearLimit;
}

void DrawSky() {
  const int Length = ListLength(SkyList);
  for (int i = 0; i < Length; ++i) {
    const Triangle& View = SkyViewList.Items[i];
    if (!BeyondNearLimit(View)) continue;
    const Triangle& World = SkyList.Items[i];
    const ScreenPoint P1 = ProjectPoint(View.X1, View.Y1, View.Z1);
    const ScreenPoint P2 = ProjectPoint(View.X2, View.Y2, View.Z2);
    const ScreenPoint P3 = ProjectPoint(View.X3, View.Y3, View.Z3);
    FillSkyTriangle({{{P1.X, P1.Y, TexelCoordinate(World.U1), TexelCoordinate(World.V1)},
                      {P2.X, P2.Y, TexelCoordinate(World.U2), TexelCoordinate(World.V2)},
                      {P3.X, P3.Y, TexelCoordinate(World.U3), TexelCoordinate(World.V3)}}});
  }
}

void DrawModel(const TriangleList& List, const ModelTexture& Texture) {
  const int Length = ListLength(ViewList);
  for (int i = 0; i < Length; ++i) {
    const Triangle& View = ViewList.Items[i];
    const float D = FacingDeterminant(View.X1, View.Y1, View.Z1, View.X2, View.Y2, View.Z2, View.X3,
                                      View.Y3, View.Z3);
    if (!(D > 0.0f)) continue;
    if (!BeyondNearLimit(View)) continue;
    const Triangle& World = List.Items[i];
    const ScreenPoint P1 = ProjectPoint(View.X1, View.Y1, View.Z1);
    const ScreenPoint P2 = ProjectPoint(View.X2, View.Y2, View.Z2);
    const ScreenPoint P3 = ProjectPoint(View.X3, View.Y3, View.Z3);
    FillTexturedTriangle(
        {{{P1.X, P1.Y, InverseDepth(View.Z1), TexelCoordinate(World.U1), TexelCoordinate(World.V1)},
          {P2.X, P2.Y, InverseDepth(View.Z2), TexelCoordinate(World.U2), TexelCoordinate(World.V2)},
          {P3.X, P3.Y, InverseDepth(View.Z3), TexelCoordinate(World.U3),
           TexelCoordinate(World.V3)}}},
        Texture);
  }
}

}  // namespace

ScreenPoint ProjectPoint(float X, float Y, float Z) {
  return {ProjectedCoordinate(X, Z, CentreColumn), ProjectedCoordinate(Y, Z, CentreRow)};
}

std::int32_t TexelCoordinate(float U) {
  return formulas::TexelCoordinate(U);
}

void DrawTriangles(const TriangleList& List, const ModelTexture& Texture) {
  if (SkyEnabled) DrawSky();
  DrawModel(List, Texture);
}

void FillSkyTriangle(const SkyFillTriangle& In) {
  std::array<SkyCorner, 3> Corners;
  for (int k = 0; k < 3; ++k) Corners[k] = {In[k].X, In[k].Y, In[k].U, In[k].V};
  if (!OrderRows(Corners)) return;
  ScanRows(Corners, [](std::int64_t Row, const SkyEdgePoint& Long, const SkyEdgePoint& Short) {
    DrawSkySpan(Row, Long, Short);
  });
}

void FillTexturedTriangle(const ModelFillTriangle& In, const ModelTexture& Texture) {
  std::array<ModelCorner, 3> Corners;
  for (int k = 0; k < 3; ++k) Corners[k] = {In[k].X, In[k].Y, In[k].W, In[k].U, In[k].V, 0, 0};
  if (!OrderRows(Corners)) return;
  for (ModelCorner& Corner : Corners) {
    Corner.A = CornerOverDepth(Corner.U, Corner.W);
    Corner.B = CornerOverDepth(Corner.V, Corner.W);
  }
  ScanRows(Corners,
           [&Texture](std::int64_t Row, const ModelEdgePoint& Long, const ModelEdgePoint& Short) {
             DrawModelSpan(Row, Long, Short, Texture);
           });
}

}  // namespace brommel::reference
