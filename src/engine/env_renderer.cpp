// Environment-mapped mesh renderer: turns and scales a Mesh, maps each corner's
// view normal to a ReflectionMap position and fills the faces with a strict
// depth test. Results are those of 80-bit arithmetic rounded to float where
// values are stored; the fast paths compute in doubles with an error bound
// and take the 80-bit formula wherever a rounding could go either way. The
// spans are drawn eight pixels at a time by the AVX2 paths
// (env_renderer_avx2.cpp), four at a time by the SSE2 ones
// (env_renderer_sse2.cpp) below that level, and one at a time in builds
// without SSE2. Integer edge arithmetic is 32-bit with wrap-around. Every
// read of ReflectionMap, FrameBuffer and DepthBuffer stays inside its buffer.
#include "engine/env_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

#include "engine/certified_rounding.h"
#include "engine/env_fill.h"
#include "engine/env_transform.h"
#include "state/engine_state.h"
#include "state/extended.h"
#include "state/frame.h"
#include "state/pictures.h"
#include "state/simd_level.h"

namespace brommel {

namespace env {

alignas(32) std::array<std::int32_t, ScreenPixels> PendingMapIndex = [] {
  std::array<std::int32_t, ScreenPixels> pending{};
  pending.fill(NoPendingRead);
  return pending;
}();
bool Deferred = false;
std::int32_t PendingTop = ScreenHeight, PendingBottom = -1;
std::int32_t PendingLeft = ScreenWidth, PendingRight = -1;

}  // namespace env

namespace {

using namespace env;

// The edge values of a triangle's long edge and of its short edges, row by
// row, as the AVX2 edge walk leaves them (unused in builds without it).
[[maybe_unused]] EdgeRows LongEdgeRows, ShortEdgeRows;

constexpr float CosineLengthFloor = 0.00001f;  // keeps a zero-length vector from dividing by 0
constexpr float HalfPi = 1.5707964f;           // pi/2 as a 32-bit float
constexpr double AngleMargin = 0x1p-46;        // relative error allowance of the double angle

constexpr int LastScreenColumn = ScreenWidth - 1;
constexpr int LastScreenRow = ScreenHeight - 1;

// Nearest integer, ties to even, kept to its low 32 bits. Values that have no
// 64-bit integer (NaN, infinities, beyond 2^62) give the lowest 32-bit value.
std::int32_t NearestWrapped(Extended Value) {
  constexpr Extended Limit = std::int64_t{1} << 62;  // exact in both types
  if (!(Abs(Value) < Limit)) return std::numeric_limits<std::int32_t>::min();
  return Wrap(RoundToInt64(Value));
}

// Running sum of three products, rounded to a float after every product.
float RoundedDot3(const float (&Left)[3], const float (&Right)[3]) {
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    sum = RoundToFloat(static_cast<Extended>(sum) +
                       static_cast<Extended>(Left[k]) * static_cast<Extended>(Right[k]));
  }
  return sum;
}

MeshVector TransformVector(const MeshVector& P) {
  return {env::TurnAndScale(P, ObjectMatrix[0], ObjectMatrix[3][0]),
          env::TurnAndScale(P, ObjectMatrix[1], ObjectMatrix[3][1]),
          env::TurnAndScale(P, ObjectMatrix[2], ObjectMatrix[3][2])};
}

// The point where the edge from A to B crosses row Row.
EnvCorner EdgePoint(const EnvCorner& A, const EnvCorner& B, std::int32_t Row) {
  const std::int32_t step = WrapSub(Row, A.Y);
  const std::int32_t rows = WrapSub(B.Y, A.Y);
  EnvCorner point;
  point.X = WrapAdd(WrapDiv(WrapMul(step, WrapSub(B.X, A.X)), rows), A.X);
  point.Y = Row;
  point.Depth = InterpolateEdge(A.Depth, B.Depth, step, rows);
  point.H = InterpolateEdge(A.H, B.H, step, rows);
  point.V = InterpolateEdge(A.V, B.V, step, rows);
  return point;
}

// Screen corners of the current frame's vertices, computed once per vertex
// (the same values every face sharing the vertex would compute).
std::array<EnvCorner, MaxMeshVertices> VertexCorners;
// A vertex's corner is worked out when the first face that is drawn needs
// it: vertices of faces turned away cost nothing. CornerDraw counts the mesh
// draws; a vertex whose CornerDrawn differs has no corner for this draw yet.
std::array<std::uint32_t, MaxMeshVertices> CornerDrawn;
std::uint32_t CornerDraw = 0;
// Whether a vertex lies strictly in front of the eye (Z + ProjectionDistance < 0).
std::array<bool, MaxMeshVertices> VertexInFront;

// AVX2 spans and edge rows at the AVX2 level and above.
bool UseWideSpans() {
  return WideSimdBuilt && SimdAtLeast(SimdLevel::Avx2);
}

using AngleRule = float (*)(float);

// Map reads of a whole mesh draw collected and done at its end (AVX2 spans
// only; see PendingMapIndex): Begin returns whether they are collected.
bool BeginPendingMapReads();
void EndPendingMapReads();
void ForgetPendingMapRead(std::int32_t Pixel);

EnvCorner ProjectVertex(const MeshVector& P, const MeshVector& N, Extended Distance,
                        AngleRule Angle) {
  const EnvVector towardsLeft{-1.0f, 0.0f, 0.0f};
  const EnvVector towardsUp{0.0f, -1.0f, 0.0f};
  const float nx = static_cast<float>(N.X);
  const float ny = static_cast<float>(N.Y);
  const float nz = static_cast<float>(N.Z);
  EnvCorner corner;
  corner.H = Angle(VectorCosine(towardsLeft, {nx, 0.0f, nz}));
  corner.V = Angle(VectorCosine(towardsUp, {0.0f, ny, nz}));
  const Extended z = static_cast<Extended>(P.Z) + Distance;
  corner.X = WrapAdd(NearestWrapped(Distance * static_cast<Extended>(P.X) / z), ScreenCentreX);
  corner.Y = WrapAdd(NearestWrapped(Distance * static_cast<Extended>(P.Y) / z), ScreenCentreY);
  corner.Depth = RoundToFloat(1 / z);
  return corner;
}

bool VertexIndexValid(std::int32_t Index, std::int32_t LastVertex) {
  return Index >= 0 && Index <= LastVertex;
}

// The highest index of an array of Capacity entries that Last may name.
std::int32_t LastUsable(std::int32_t Last, int Capacity) {
  return std::min(Last, Capacity - 1);
}

constexpr double RampMarginScale = 0x1p-48;

FloatRamp MakeRamp(float From, float To, std::int32_t Count) {
  const double from = From, to = To;
  return {From,
          To,
          Count,
          from,
          (to - from) / Count,
          RampMarginScale * (std::fabs(from) + std::fabs(to))};
}

// 1 / Width for the widths a span can have, so spans need no division.
constexpr int MaxSpanWidth = ScreenWidth - 1;
const std::array<double, MaxSpanWidth + 1> SpanReciprocals = [] {
  std::array<double, MaxSpanWidth + 1> table{};
  for (int width = 1; width <= MaxSpanWidth; ++width) table[width] = 1.0 / width;
  return table;
}();

// A span's depth ramp over Width (1..511) steps.
FloatRamp MakeSpanRamp(float From, float To, std::int32_t Width) {
  const double from = From, to = To;
  return {From,
          To,
          Width,
          from,
          (to - from) * SpanReciprocals[Width],
          RampMarginScale * (std::fabs(from) + std::fabs(to))};
}

float RampAt(const FloatRamp& Ramp, std::int32_t Step) {
  const double estimate = Ramp.Start + Step * Ramp.Slope;
  const float low = static_cast<float>(estimate - Ramp.Margin);
  const float high = static_cast<float>(estimate + Ramp.Margin);
  // Equal bits and not NaN; -0 against +0 falls back, as the sign could go either way.
  if (std::bit_cast<std::uint32_t>(low) == std::bit_cast<std::uint32_t>(high) && low == low) {
    return low;
  }
  return SettleRampValue(Ramp, Step);
}

// The nearest integer to Value with ties to even (the conversion follows the
// default rounding mode), and how far Value lies from it; NaN and values
// beyond 32 bits give the lowest integer and an offset that fails any test.
std::int32_t NearestInteger(double Value, double& Offset) {
  const std::int32_t nearest = certified::NearestInteger(Value);
  Offset = std::fabs(Value - nearest);
  return nearest;
}

std::int32_t MapColumnFast(float H) {
  double offset;
  const std::int32_t nearest = NearestInteger(H * ColumnStepsPerRadian, offset);
  if (offset < NearHalf && nearest >= 0 && nearest <= MapColumnSteps) return nearest + 1;
  return MapColumn(H);
}

std::int32_t MapRowFast(float V) {
  double offset;
  const std::int32_t nearest = NearestInteger(V * RowStepsPerRadian, offset);
  if (offset < NearHalf && nearest >= 0 && nearest <= MapRowSteps) return MapRowBottom - nearest;
  return MapRow(V);
}

constexpr double IntegerRampNudge = 0x1p-20;

IntegerRamp MakeIntegerRamp(std::int32_t From, std::int32_t To, std::int32_t Width) {
  const std::int32_t rise = To - From;
  return {From, rise * SpanReciprocals[Width], rise < 0 ? -IntegerRampNudge : IntegerRampNudge};
}

std::int32_t IntegerRampAt(const IntegerRamp& Ramp, std::int32_t Step) {
  return Ramp.From + static_cast<std::int32_t>(Step * Ramp.Slope + Ramp.Nudge);
}

EnvEdge MakeEdge(const EnvCorner& A, const EnvCorner& B) {
  const std::int32_t rows = WrapSub(B.Y, A.Y);
  return {A.X,
          A.Y,
          WrapSub(B.X, A.X),
          rows,
          MakeRamp(A.Depth, B.Depth, rows),
          MakeRamp(A.H, B.H, rows),
          MakeRamp(A.V, B.V, rows)};
}

std::int32_t EdgeColumn(const EnvEdge& Edge, std::int32_t Row) {
  return WrapAdd(WrapDiv(WrapMul(WrapSub(Row, Edge.Y), Edge.Rise), Edge.Rows), Edge.X);
}

}  // namespace

void SetObjectMatrix(float AngleX, float AngleY, float AngleZ, float ScaleX, float ScaleY,
                     float ScaleZ) {
  for (auto& row : ObjectMatrix) row.fill(0.0f);
  ObjectMatrix[3][0] = ScaleX;
  ObjectMatrix[3][1] = ScaleY;
  ObjectMatrix[3][2] = ScaleZ;

  const float cz = RoundToFloat(Cos(static_cast<Extended>(AngleZ)));
  const float sz = RoundToFloat(Sin(static_cast<Extended>(AngleZ)));
  const float cx = RoundToFloat(Cos(static_cast<Extended>(AngleX)));
  const float sx = RoundToFloat(Sin(static_cast<Extended>(AngleX)));
  const float cy = RoundToFloat(Cos(static_cast<Extended>(AngleY)));
  const float sy = RoundToFloat(Sin(static_cast<Extended>(AngleY)));
  const float rz[3][3] = {{cz, sz, 0.0f}, {-sz, cz, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const float rx[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, cx, sx}, {0.0f, -sx, cx}};
  const float ry[3][3] = {{cy, 0.0f, sy}, {0.0f, 1.0f, 0.0f}, {-sy, 0.0f, cy}};

  // D = Rz x transpose(Rx), then M = D x transpose(Ry): entry (i, j) is the
  // dot product of row i of the left factor with row j of the right one.
  float d[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) d[i][j] = RoundedDot3(rz[i], rx[j]);
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) ObjectMatrix[i][j] = RoundedDot3(d[i], ry[j]);
  }
}

void TransformMesh(Mesh& Target) {
  const std::int32_t last = LastUsable(Target.LastVertex, MaxMeshVertices);
  for (std::int32_t i = 0; i <= last; ++i) {
    Target.ViewVertices[i] = TransformVector(Target.Vertices[i]);
    Target.ViewNormals[i] = TransformVector(Target.Normals[i]);
  }
}

void ClearDepth(float Value) {
  if (std::bit_cast<std::uint32_t>(Value) == 0) {
    // +0.0 is all zero bits: the library's block clear, the fastest store there is.
    std::memset(DepthBuffer.data(), 0, sizeof(DepthValues));
    return;
  }
  // The compiler makes this a loop of 128-bit stores.
  DepthBuffer.fill(Value);
}

float VectorCosine(const EnvVector& P, const EnvVector& Q) {
  const Extended p1 = P.X, p2 = P.Y, p3 = P.Z;
  const Extended q1 = Q.X, q2 = Q.Y, q3 = Q.Z;
  float length =
      RoundToFloat(Sqrt(q1 * q1 + q2 * q2 + q3 * q3) * Sqrt(p1 * p1 + p2 * p2 + p3 * p3));
  if (length < CosineLengthFloor) length = CosineLengthFloor;
  return RoundToFloat((p1 * q1 + p2 * q2 + p3 * q3) / length);
}

float AngleFromCosineReference(float C) {
  if (C < 0.0f) return RoundToFloat(Pi - AngleFromCosineReference(-C));
  if (C == 0.0f) return HalfPi;
  const Extended c = C;
  return RoundToFloat(Atan(Sqrt((1 - c * c) / c)));
}

float AngleFromCosine(float C) {
  if (C < 0.0f) return RoundToFloat(Pi - AngleFromCosine(-C));
  if (C == 0.0f) return HalfPi;
  // In doubles the angle is within 2^-50 of the 80-bit one, relatively; where
  // it is more than 2^-46 from a float rounding boundary, both round alike.
  // NaN and cosines beyond 1 fail the test and take the 80-bit form.
  const double c = C;
  const double angle = std::atan(std::sqrt((1.0 - c * c) / c));
  const float low = static_cast<float>(angle * (1 - AngleMargin));
  const float high = static_cast<float>(angle * (1 + AngleMargin));
  if (low == high) return low;
  return AngleFromCosineReference(C);
}

namespace {

// The per-vertex work and the face tests of a mesh draw; Angle maps a
// cosine to a map angle, Fill draws each face that passes.
template <typename Filler>
void DrawMeshWith(const Mesh& Source, AngleRule Angle, Filler Fill) {
  const Extended distance = ProjectionDistance;
  const std::int32_t lastVertex = LastUsable(Source.LastVertex, MaxMeshVertices);
  for (std::int32_t i = 0; i <= lastVertex; ++i) {
    const MeshVector& p = Source.ViewVertices[i];
    // NaN compares false, so a NaN depth counts as not in front.
    VertexInFront[i] = static_cast<Extended>(p.Z) + distance < 0;
  }
  if (++CornerDraw == 0) {
    // After 2^32 draws the count starts again; no stale mark may match it.
    CornerDrawn.fill(0);
    CornerDraw = 1;
  }
  const auto corner = [&](std::int32_t Vertex) -> const EnvCorner& {
    if (CornerDrawn[Vertex] != CornerDraw) {
      VertexCorners[Vertex] =
          ProjectVertex(Source.ViewVertices[Vertex], Source.ViewNormals[Vertex], distance, Angle);
      CornerDrawn[Vertex] = CornerDraw;
    }
    return VertexCorners[Vertex];
  };

  const std::int32_t lastFace = LastUsable(Source.LastFace, MaxMeshFaces);
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    const MeshFace& face = Source.Faces[f];
    if (!VertexIndexValid(face.A, lastVertex) || !VertexIndexValid(face.B, lastVertex) ||
        !VertexIndexValid(face.C, lastVertex)) {
      continue;
    }
    // Facing test: drawn if any corner normal has Z >= 0 (NaN fails).
    if (!(Source.ViewNormals[face.A].Z >= 0 || Source.ViewNormals[face.B].Z >= 0 ||
          Source.ViewNormals[face.C].Z >= 0)) {
      continue;
    }
    // Near test on corner A only (NaN fails).
    if (!(Source.ViewVertices[face.A].Z > 0)) continue;
    // A corner at or behind the eye has no meaningful projection.
    if (!VertexInFront[face.A] || !VertexInFront[face.B] || !VertexInFront[face.C]) continue;
    Fill(corner(face.A), corner(face.B), corner(face.C));
  }
}

// Sorts the corners by row and splits a flat top; true when the triangle is
// ready to walk, false when it has been drawn as two moved copies by Fill.
template <typename Filler>
bool SortOrSplit(EnvCorner& V1, EnvCorner& V2, EnvCorner& V3, Filler Fill) {
  if (V1.Y > V2.Y) std::swap(V1, V2);
  if (V1.Y > V3.Y) std::swap(V1, V3);
  if (V2.Y > V3.Y) std::swap(V2, V3);

  // A flat top has an edge of zero height: draw the triangle twice instead,
  // with its first corner one row lower and then one row higher.
  if (V1.Y == V2.Y) {
    EnvCorner moved = V1;
    moved.Y = WrapAdd(V1.Y, 1);
    Fill(moved, V2, V3);
    moved.Y = WrapSub(V1.Y, 1);
    Fill(moved, V2, V3);
    return false;
  }
  return true;
}

// Whether a span from XA to XB draws anything once clamped to the screen.
bool SpanVisible(std::int32_t XA, std::int32_t XB) {
  return std::clamp(XA, 0, LastScreenColumn) < std::clamp(XB, 0, LastScreenColumn);
}

}  // namespace

void DrawEnvMesh(const Mesh& Source) {
  const bool deferred = BeginPendingMapReads();
  DrawMeshWith(Source, AngleFromCosine, FillEnvTriangle);
  if (deferred) EndPendingMapReads();
}

void DrawEnvMeshReference(const Mesh& Source) {
  DrawMeshWith(Source, AngleFromCosineReference, FillEnvTriangleReference);
}

void FillEnvTriangle(EnvCorner V1, EnvCorner V2, EnvCorner V3) {
  if (!SortOrSplit(V1, V2, V3, FillEnvTriangle)) return;
  // The ramps need every row count and step to fit 32 bits; a triangle
  // taller than that (from a corner projected almost onto the eye plane)
  // takes the plain walk with its wrapping arithmetic.
  if (std::int64_t{V3.Y} - V1.Y > std::numeric_limits<std::int32_t>::max()) {
    FillEnvTriangleReference(V1, V2, V3);
    return;
  }

  const EnvEdge longEdge = MakeEdge(V1, V3);
  const EnvEdge upperEdge = MakeEdge(V1, V2);
  const EnvEdge lowerEdge = MakeEdge(V2, V3);
  // Rows off screen draw nothing, so the walk is limited to the screen.
  const std::int32_t firstRow = std::max<std::int32_t>(V1.Y, 0);
  const std::int32_t lastRow = std::min<std::int32_t>(V3.Y, LastScreenRow);
  if (firstRow > lastRow) return;
  if constexpr (WideSimdBuilt) {
    if (UseWideSpans()) {
      // Rows up to V2.Y take the upper edge, the rest the lower one.
      const std::int32_t lastUpper = std::min(V2.Y, lastRow);
      WalkEdgeRowsAvx2(longEdge, firstRow, lastRow, LongEdgeRows);
      if (firstRow <= lastUpper) WalkEdgeRowsAvx2(upperEdge, firstRow, lastUpper, ShortEdgeRows);
      const std::int32_t firstLower = std::max(lastUpper + 1, firstRow);
      if (firstLower <= lastRow) WalkEdgeRowsAvx2(lowerEdge, firstLower, lastRow, ShortEdgeRows);
      for (std::int32_t i = firstRow; i <= lastRow; ++i) {
        const EdgeRows* left = &LongEdgeRows;
        const EdgeRows* right = &ShortEdgeRows;
        if (right->X[i] < left->X[i]) std::swap(left, right);
        if (!SpanVisible(left->X[i], right->X[i])) continue;
        DrawEnvSpan(i, left->X[i], left->Depth[i], left->U[i], left->V[i], right->X[i],
                    right->Depth[i], right->U[i], right->V[i]);
      }
      return;
    }
  }
  for (std::int32_t i = firstRow; i <= lastRow; ++i) {
    const EnvEdge& shortEdge = i <= V2.Y ? upperEdge : lowerEdge;
    const EnvEdge* left = &longEdge;
    const EnvEdge* right = &shortEdge;
    std::int32_t leftX = EdgeColumn(longEdge, i);
    std::int32_t rightX = EdgeColumn(shortEdge, i);
    if (rightX < leftX) {
      std::swap(left, right);
      std::swap(leftX, rightX);
    }
    // The values at the ends matter only for a span that draws something.
    if (!SpanVisible(leftX, rightX)) continue;
    const std::int32_t leftStep = WrapSub(i, left->Y), rightStep = WrapSub(i, right->Y);
    DrawEnvSpan(i, leftX, RampAt(left->Depth, leftStep), MapColumnFast(RampAt(left->H, leftStep)),
                MapRowFast(RampAt(left->V, leftStep)), rightX, RampAt(right->Depth, rightStep),
                MapColumnFast(RampAt(right->H, rightStep)),
                MapRowFast(RampAt(right->V, rightStep)));
  }
}

void FillEnvTriangleReference(EnvCorner V1, EnvCorner V2, EnvCorner V3) {
  if (!SortOrSplit(V1, V2, V3, FillEnvTriangleReference)) return;

  const std::int32_t firstRow = std::max<std::int32_t>(V1.Y, 0);
  const std::int32_t lastRow = std::min<std::int32_t>(V3.Y, LastScreenRow);
  for (std::int32_t i = firstRow; i <= lastRow; ++i) {
    EnvCorner left = EdgePoint(V1, V3, i);
    EnvCorner right = i <= V2.Y ? EdgePoint(V1, V2, i) : EdgePoint(V2, V3, i);
    if (right.X < left.X) std::swap(left, right);
    DrawEnvSpanReference(i, left.X, left.Depth, MapColumn(left.H), MapRow(left.V), right.X,
                         right.Depth, MapColumn(right.H), MapRow(right.V));
  }
}

namespace {

// The clamps shared by both span forms; false when nothing is drawn.
inline bool ClampSpan(std::int32_t Y, std::int32_t& XA, std::int32_t& UA, std::int32_t& VA,
                      std::int32_t& XB, std::int32_t& UB, std::int32_t& VB) {
  if (Y < 0 || Y > LastScreenRow) return false;
  XA = std::clamp(XA, 0, LastScreenColumn);
  XB = std::clamp(XB, 0, LastScreenColumn);
  if (XB <= XA) return false;
  // Map ends from the filler always lie inside the map; clamping them keeps
  // any other caller inside it too (values in between stay between the ends).
  UA = std::clamp(UA, 0, ReflectionWidth - 1);
  UB = std::clamp(UB, 0, ReflectionWidth - 1);
  VA = std::clamp(VA, 0, ReflectionHeight - 1);
  VB = std::clamp(VB, 0, ReflectionHeight - 1);
  return true;
}

}  // namespace

void DrawEnvSpan(std::int32_t Y, std::int32_t XA, float DepthA, std::int32_t UA, std::int32_t VA,
                 std::int32_t XB, float DepthB, std::int32_t UB, std::int32_t VB) {
  if (!ClampSpan(Y, XA, UA, VA, XB, UB, VB)) return;
  const std::int32_t width = XB - XA;
  const FloatRamp depth = MakeSpanRamp(DepthA, DepthB, width);
  const IntegerRamp u = MakeIntegerRamp(UA, UB, width);
  const IntegerRamp v = MakeIntegerRamp(VA, VB, width);
  const std::int32_t first = Y * ScreenWidth + XA;
  if constexpr (WideSimdBuilt) {
    if (UseWideSpans()) {
      if (Deferred) {
        PendingTop = std::min(PendingTop, Y);
        PendingBottom = std::max(PendingBottom, Y);
        PendingLeft = std::min(PendingLeft, XA);
        PendingRight = std::max(PendingRight, XB);
      }
      DrawSpanAvx2(first, width, depth, u, v);
      return;
    }
  }
  if constexpr (Sse2Built) {
    DrawSpanSse2(first, width, depth, u, v);
  } else {
    DrawSpanOneByOne(first, width, depth, u, v);
  }
}

void env::DrawSpanOneByOne(std::int32_t First, std::int32_t Width, const FloatRamp& Depth,
                           const IntegerRamp& U, const IntegerRamp& V) {
  for (std::int32_t step = 0; step <= Width; ++step) {
    const float z = RampAt(Depth, step);
    float& stored = DepthBuffer[First + step];
    if (stored > z) {
      stored = z;
      FrameBuffer[First + step] =
          ReflectionMap[IntegerRampAt(V, step) * ReflectionWidth + IntegerRampAt(U, step)];
    }
  }
}

namespace {

bool BeginPendingMapReads() {
  Deferred = UseWideSpans();
  return Deferred;
}

void EndPendingMapReads() {
  Deferred = false;
  if constexpr (WideSimdBuilt) ResolvePendingMapReadsAvx2();
}

// A pixel written at once drops any read still pending for it.
void ForgetPendingMapRead(std::int32_t Pixel) {
  PendingMapIndex[Pixel] = NoPendingRead;
}

}  // namespace

void DrawEnvSpanReference(std::int32_t Y, std::int32_t XA, float DepthA, std::int32_t UA,
                          std::int32_t VA, std::int32_t XB, float DepthB, std::int32_t UB,
                          std::int32_t VB) {
  if (!ClampSpan(Y, XA, UA, VA, XB, UB, VB)) return;
  const Extended depthA = DepthA;
  const Extended depthRise = static_cast<Extended>(DepthB) - depthA;
  const std::int32_t width = XB - XA;
  const std::int32_t row = Y * ScreenWidth;
  for (std::int32_t x = XA; x <= XB; ++x) {
    const std::int32_t step = x - XA;
    const float z = RoundToFloat(depthA + depthRise * step / width);
    float& stored = DepthBuffer[row + x];
    if (stored > z) {
      stored = z;
      const std::int32_t u = (UB - UA) * step / width + UA;
      const std::int32_t v = (VB - VA) * step / width + VA;
      FrameBuffer[row + x] = ReflectionMap[v * ReflectionWidth + u];
      ForgetPendingMapRead(row + x);
    }
  }
}

}  // namespace brommel
