// Projection and filling of the view-space lists: the sky (affine, stepped
// texel position, no depth) and the model (perspective-correct, every pixel
// computed from its span's unclipped ends, strict 1/z test). Edges use exact
// wide integer arithmetic; every texel read is clamped into its texture.
#include "engine/rasteriser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/camera.h"
#include "state/engine_state.h"

namespace brommel {
namespace {

// The focal factor is the screen diagonal over 3: sqrt(512^2 + 384^2) / 3 =
// 640 / 3, kept in extended precision.
constexpr long double FocalFactor = 640.0L / 3.0L;
constexpr long double CentreColumn = ScreenWidth / 2;
constexpr long double CentreRow = ScreenHeight / 2;
// A triangle is drawn only when every corner lies strictly beyond this depth.
constexpr float NearLimit = 4.0f;
// Texture coordinates 0..1 map to texels 0..1279.
constexpr long double TextureScale = TexturePictureSize - 1;
constexpr std::int64_t LastColumn = ScreenWidth - 1;
constexpr std::int64_t LastRow = ScreenHeight - 1;

// R: nearest integer, halves to even (the default rounding mode). NaN and
// values outside the 32-bit range saturate, NaN to the low end as the
// hardware's integer conversion does.
std::int32_t RoundSaturated(long double Value) {
  constexpr std::int32_t Low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t High = std::numeric_limits<std::int32_t>::max();
  if (!(Value >= Low)) return Low;
  if (!(Value <= High)) return High;
  return static_cast<std::int32_t>(llrintl(Value));
}

float Rounded(long double Value) {
  return static_cast<float>(Value);
}

// (Delta * T) div H with truncation toward zero, for 0 <= T <= H. Exact for
// every edge of 32-bit corners: |Delta| < 2^32 and T < 2^31 + 2^9 (only rows
// up to 383 are visited), so the magnitude product stays below 2^64. Gives
// the 32-bit result wherever 32 bits suffice.
std::int64_t EdgeOffset(std::int64_t Delta, std::int64_t T, std::int64_t H) {
  const std::uint64_t Magnitude = static_cast<std::uint64_t>(Delta < 0 ? -Delta : Delta) *
                                  static_cast<std::uint64_t>(T) / static_cast<std::uint64_t>(H);
  return Delta < 0 ? -static_cast<std::int64_t>(Magnitude) : static_cast<std::int64_t>(Magnitude);
}

// From + (To - From) * T / H, stored as a float.
float EdgeValue(float From, float To, std::int64_t T, std::int64_t H) {
  return Rounded(From + ((static_cast<long double>(To) - From) * T) / H);
}

std::size_t ClampedIndex(std::int64_t Index, std::size_t Size) {
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(Index, 0, static_cast<std::int64_t>(Size) - 1));
}

// Texel (U, V) of a model texture; an index outside it reads the nearest end.
Pixel ModelTexel(const ModelTexture& Texture, std::int32_t U, std::int32_t V) {
  return Texture[ClampedIndex(std::int64_t{V} * ModelTextureSize + U, Texture.size())];
}

// Sky texel at the rounded position (Su, Sv). A column of 1280 reads the first
// texel of the next row; an index outside the picture reads the nearest end.
Pixel SkyTexel(float Su, float Sv) {
  const std::int64_t Index = std::int64_t{RoundSaturated(Sv)} * SkyTextureSize + RoundSaturated(Su);
  return SkyTexture[ClampedIndex(Index, SkyTexture.size())];
}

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

// Sorts the corners by row with three compare-and-swap steps (corners on one
// row keep their order), then widens a flat top one row up and a flat bottom
// one row down so that every edge spans at least one row. False when all three
// lie on one row: nothing is drawn.
template <class Corner>
bool OrderRows(std::array<Corner, 3>& C) {
  if (C[0].Y > C[1].Y) std::swap(C[0], C[1]);
  if (C[0].Y > C[2].Y) std::swap(C[0], C[2]);
  if (C[1].Y > C[2].Y) std::swap(C[1], C[2]);
  if (C[0].Y == C[2].Y) return false;
  if (C[0].Y == C[1].Y) C[0].Y -= 1;
  if (C[1].Y == C[2].Y) C[2].Y += 1;
  return true;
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
  const long double Width = Right.X - Left.X;
  const float Du = Rounded((Right.U - Left.U) / Width);
  const float Dv = Rounded((Right.V - Left.V) / Width);
  std::int64_t First = Left.X;
  if (First < 0) {
    const long double CutOff = -First;
    Su = Rounded(Su + CutOff * Du);
    Sv = Rounded(Sv + CutOff * Dv);
    First = 0;
  }
  const std::int64_t Last = std::min(Right.X, LastColumn);
  for (std::int64_t X = First; X <= Last; ++X) {
    FrameBuffer[Row * ScreenWidth + X] = SkyTexel(Su, Sv);
    Su = Rounded(static_cast<long double>(Su) + Du);
    Sv = Rounded(static_cast<long double>(Sv) + Dv);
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
  const float DeltaA = Rounded(static_cast<long double>(Right.A) - Left.A);
  const float DeltaB = Rounded(static_cast<long double>(Right.B) - Left.B);
  const float Width = static_cast<float>(Right.X - Left.X);
  const long double DeltaW = static_cast<long double>(Right.W) - Left.W;
  for (std::int64_t X = First; X <= Last; ++X) {
    const float S = Rounded(static_cast<long double>(X - Left.X) / Width);
    const float W = Rounded(Left.W + DeltaW * S);
    const std::int64_t P = Row * ScreenWidth + X;
    if (InvDepthBuffer[P] < W) {
      const std::int32_t U = RoundSaturated((Left.A + static_cast<long double>(DeltaA) * S) / W);
      const std::int32_t V = RoundSaturated((Left.B + static_cast<long double>(DeltaB) * S) / W);
      FrameBuffer[P] = ModelTexel(Texture, U, V);
      InvDepthBuffer[P] = W;
    }
  }
}

bool BeyondNearLimit(const Triangle& View) {
  return View.Z1 > NearLimit && View.Z2 > NearLimit && View.Z3 > NearLimit;
}

// Positive exactly when the corners, in front of the viewer, appear
// counter-clockwise on the screen.
float FacingDeterminant(const Triangle& View) {
  const long double X1 = View.X1, Y1 = View.Y1, Z1 = View.Z1;
  const long double X2 = View.X2, Y2 = View.Y2, Z2 = View.Z2;
  const long double X3 = View.X3, Y3 = View.Y3, Z3 = View.Z3;
  return Rounded((Z1 * Y2 - Y1 * Z2) * X3 + (X1 * Z2 - Z1 * X2) * Y3 + (Y1 * X2 - X1 * Y2) * Z3);
}

float InverseDepth(float Z) {
  return Rounded(1.0L / Z);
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
    FillSkyTriangle(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, TexelCoordinate(World.U1),
                    TexelCoordinate(World.V1), TexelCoordinate(World.U2), TexelCoordinate(World.V2),
                    TexelCoordinate(World.U3), TexelCoordinate(World.V3));
  }
}

void DrawModel(const TriangleList& List, const ModelTexture& Texture) {
  const int Length = ListLength(ViewList);
  for (int i = 0; i < Length; ++i) {
    const Triangle& View = ViewList.Items[i];
    if (!(FacingDeterminant(View) > 0.0f)) continue;
    if (!BeyondNearLimit(View)) continue;
    const Triangle& World = List.Items[i];
    const ScreenPoint P1 = ProjectPoint(View.X1, View.Y1, View.Z1);
    const ScreenPoint P2 = ProjectPoint(View.X2, View.Y2, View.Z2);
    const ScreenPoint P3 = ProjectPoint(View.X3, View.Y3, View.Z3);
    FillTexturedTriangle(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, InverseDepth(View.Z1),
                         InverseDepth(View.Z2), InverseDepth(View.Z3), TexelCoordinate(World.U1),
                         TexelCoordinate(World.V1), TexelCoordinate(World.U2),
                         TexelCoordinate(World.V2), TexelCoordinate(World.U3),
                         TexelCoordinate(World.V3), Texture);
  }
}

}  // namespace

ScreenPoint ProjectPoint(float X, float Y, float Z) {
  return {RoundSaturated(((FocalFactor * X) * Zoom) / Z + CentreColumn),
          RoundSaturated(((FocalFactor * Y) * Zoom) / Z + CentreRow)};
}

std::int32_t TexelCoordinate(float U) {
  return RoundSaturated(TextureScale * U);
}

void DrawTriangles(const TriangleList& List, const ModelTexture& Texture) {
  if (SkyEnabled) DrawSky();
  DrawModel(List, Texture);
}

void FillSkyTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                     std::int32_t X3, std::int32_t Y3, std::int32_t U1, std::int32_t V1,
                     std::int32_t U2, std::int32_t V2, std::int32_t U3, std::int32_t V3) {
  std::array<SkyCorner, 3> Corners = {{{X1, Y1, U1, V1}, {X2, Y2, U2, V2}, {X3, Y3, U3, V3}}};
  if (!OrderRows(Corners)) return;
  ScanRows(Corners, [](std::int64_t Row, const SkyEdgePoint& Long, const SkyEdgePoint& Short) {
    DrawSkySpan(Row, Long, Short);
  });
}

void FillTexturedTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                          std::int32_t X3, std::int32_t Y3, float W1, float W2, float W3,
                          std::int32_t U1, std::int32_t V1, std::int32_t U2, std::int32_t V2,
                          std::int32_t U3, std::int32_t V3, const ModelTexture& Texture) {
  std::array<ModelCorner, 3> Corners = {
      {{X1, Y1, W1, U1, V1, 0, 0}, {X2, Y2, W2, U2, V2, 0, 0}, {X3, Y3, W3, U3, V3, 0, 0}}};
  if (!OrderRows(Corners)) return;
  for (ModelCorner& Corner : Corners) {
    Corner.A = Rounded(static_cast<long double>(Corner.U) * Corner.W);
    Corner.B = Rounded(static_cast<long double>(Corner.V) * Corner.W);
  }
  ScanRows(Corners,
           [&Texture](std::int64_t Row, const ModelEdgePoint& Long, const ModelEdgePoint& Short) {
             DrawModelSpan(Row, Long, Short, Texture);
           });
}

}  // namespace brommel
