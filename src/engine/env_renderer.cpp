// Environment-mapped mesh renderer: turns and scales a Mesh, maps each corner's
// view normal to a ReflectionMap position and fills the faces with a strict
// depth test. All arithmetic is 80-bit, rounded to float where values are
// stored; integer edge arithmetic is 32-bit with wrap-around. Every read of
// ReflectionMap, FrameBuffer and DepthBuffer stays inside its buffer.
#include "engine/env_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "state/engine_state.h"
#include "state/frame.h"
#include "state/pictures.h"

namespace brommel {
namespace {

using Extended = long double;

constexpr Extended Pi = std::numbers::pi_v<long double>;
constexpr float CosineLengthFloor = 0.00001f;  // keeps a zero-length vector from dividing by 0
constexpr float HalfPi = 1.5707964f;           // pi/2 as a 32-bit float

// Map coordinates: angle 0..pi spreads over columns 1..1022 and rows 766..1,
// so the outermost column and row on every side are never sampled.
constexpr int MapColumnSteps = 1021;
constexpr int MapRowSteps = 765;
constexpr int MapRowBottom = 766;

constexpr int LastScreenColumn = ScreenWidth - 1;
constexpr int LastScreenRow = ScreenHeight - 1;

// 32-bit integer arithmetic with wrap-around, as the edge walker's integers
// behave; only triangles thousands of pixels across ever wrap.
std::int32_t Wrap(std::int64_t Value) {
  return static_cast<std::int32_t>(Value);
}
std::int32_t WrapAdd(std::int32_t A, std::int32_t B) {
  return Wrap(std::int64_t{A} + B);
}
std::int32_t WrapSub(std::int32_t A, std::int32_t B) {
  return Wrap(std::int64_t{A} - B);
}
std::int32_t WrapMul(std::int32_t A, std::int32_t B) {
  return Wrap(std::int64_t{A} * B);
}
// Truncating division; the one overflowing quotient (min / -1) wraps too.
std::int32_t WrapDiv(std::int32_t A, std::int32_t B) {
  return Wrap(std::int64_t{A} / B);
}

// Nearest integer, ties to even, kept to its low 32 bits. Values that have no
// 64-bit integer (NaN, infinities, beyond 2^62) give the lowest 32-bit value.
std::int32_t NearestWrapped(Extended Value) {
  constexpr Extended Limit = 4611686018427387904.0L;  // 2^62
  if (!(std::fabs(Value) < Limit)) return std::numeric_limits<std::int32_t>::min();
  return Wrap(std::llrint(Value));
}

float RoundToFloat(Extended Value) {
  return static_cast<float>(Value);
}

// Map column u = nearest(1021 H / pi) + 1. The clamp only matters for a NaN
// angle (from a NaN normal), which reads column 1; angles in 0..pi round to
// the same column with or without it.
std::int32_t MapColumn(float H) {
  Extended steps = MapColumnSteps * static_cast<Extended>(H) / Pi;
  if (!(steps >= 0)) steps = 0;
  if (steps > MapColumnSteps) steps = MapColumnSteps;
  return static_cast<std::int32_t>(std::llrint(steps)) + 1;
}

// Map row v = 766 - nearest(765 V / pi), clamped like MapColumn (NaN reads row 766).
std::int32_t MapRow(float V) {
  Extended steps = MapRowSteps * static_cast<Extended>(V) / Pi;
  if (!(steps >= 0)) steps = 0;
  if (steps > MapRowSteps) steps = MapRowSteps;
  return MapRowBottom - static_cast<std::int32_t>(std::llrint(steps));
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

// One row of the object matrix applied to a model-space vector, then scaled.
double TurnAndScale(const MeshVector& P, const std::array<float, 4>& Row, float Scale) {
  const Extended sum = static_cast<Extended>(P.X) * Row[0] + static_cast<Extended>(P.Y) * Row[1] +
                       static_cast<Extended>(P.Z) * Row[2];
  return static_cast<double>(sum * Scale);
}

MeshVector TransformVector(const MeshVector& P) {
  return {TurnAndScale(P, ObjectMatrix[0], ObjectMatrix[3][0]),
          TurnAndScale(P, ObjectMatrix[1], ObjectMatrix[3][1]),
          TurnAndScale(P, ObjectMatrix[2], ObjectMatrix[3][2])};
}

// The value an edge carries at row Row, from corner From (at row FromRow)
// towards corner To over Rows rows: From + (To - From) * step / Rows.
float InterpolateEdge(float From, float To, std::int32_t Step, std::int32_t Rows) {
  return RoundToFloat(static_cast<Extended>(From) +
                      (static_cast<Extended>(To) - From) * Step / Rows);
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
// Whether a vertex lies strictly in front of the eye (Z + ProjectionDistance < 0).
std::array<bool, MaxMeshVertices> VertexInFront;

EnvCorner ProjectVertex(const MeshVector& P, const MeshVector& N, Extended Distance) {
  const EnvVector towardsLeft{-1.0f, 0.0f, 0.0f};
  const EnvVector towardsUp{0.0f, -1.0f, 0.0f};
  const float nx = static_cast<float>(N.X);
  const float ny = static_cast<float>(N.Y);
  const float nz = static_cast<float>(N.Z);
  EnvCorner corner;
  corner.H = AngleFromCosine(VectorCosine(towardsLeft, {nx, 0.0f, nz}));
  corner.V = AngleFromCosine(VectorCosine(towardsUp, {0.0f, ny, nz}));
  const Extended z = static_cast<Extended>(P.Z) + Distance;
  corner.X = WrapAdd(NearestWrapped(Distance * static_cast<Extended>(P.X) / z), ScreenCentreX);
  corner.Y = WrapAdd(NearestWrapped(Distance * static_cast<Extended>(P.Y) / z), ScreenCentreY);
  corner.Depth = RoundToFloat(1.0L / z);
  return corner;
}

bool VertexIndexValid(std::int32_t Index, std::int32_t LastVertex) {
  return Index >= 0 && Index <= LastVertex;
}

// The highest index of an array of Capacity entries that Last may name.
std::int32_t LastUsable(std::int32_t Last, int Capacity) {
  return std::min(Last, Capacity - 1);
}

}  // namespace

void SetObjectMatrix(float AngleX, float AngleY, float AngleZ, float ScaleX, float ScaleY,
                     float ScaleZ) {
  for (auto& row : ObjectMatrix) row.fill(0.0f);
  ObjectMatrix[3][0] = ScaleX;
  ObjectMatrix[3][1] = ScaleY;
  ObjectMatrix[3][2] = ScaleZ;

  const float cz = RoundToFloat(std::cos(static_cast<Extended>(AngleZ)));
  const float sz = RoundToFloat(std::sin(static_cast<Extended>(AngleZ)));
  const float cx = RoundToFloat(std::cos(static_cast<Extended>(AngleX)));
  const float sx = RoundToFloat(std::sin(static_cast<Extended>(AngleX)));
  const float cy = RoundToFloat(std::cos(static_cast<Extended>(AngleY)));
  const float sy = RoundToFloat(std::sin(static_cast<Extended>(AngleY)));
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
  DepthBuffer.fill(Value);
}

float VectorCosine(const EnvVector& P, const EnvVector& Q) {
  const Extended p1 = P.X, p2 = P.Y, p3 = P.Z;
  const Extended q1 = Q.X, q2 = Q.Y, q3 = Q.Z;
  float length =
      RoundToFloat(std::sqrt(q1 * q1 + q2 * q2 + q3 * q3) * std::sqrt(p1 * p1 + p2 * p2 + p3 * p3));
  if (length < CosineLengthFloor) length = CosineLengthFloor;
  return RoundToFloat((p1 * q1 + p2 * q2 + p3 * q3) / length);
}

float AngleFromCosine(float C) {
  if (C < 0.0f) return RoundToFloat(Pi - AngleFromCosine(-C));
  if (C == 0.0f) return HalfPi;
  const Extended c = C;
  return RoundToFloat(std::atan(std::sqrt((1.0L - c * c) / c)));
}

void DrawEnvMesh(const Mesh& Source) {
  const Extended distance = ProjectionDistance;
  const std::int32_t lastVertex = LastUsable(Source.LastVertex, MaxMeshVertices);
  for (std::int32_t i = 0; i <= lastVertex; ++i) {
    const MeshVector& p = Source.ViewVertices[i];
    // NaN compares false, so a NaN depth counts as not in front.
    VertexInFront[i] = static_cast<Extended>(p.Z) + distance < 0;
    if (VertexInFront[i]) VertexCorners[i] = ProjectVertex(p, Source.ViewNormals[i], distance);
  }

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
    FillEnvTriangle(VertexCorners[face.A], VertexCorners[face.B], VertexCorners[face.C]);
  }
}

void FillEnvTriangle(EnvCorner V1, EnvCorner V2, EnvCorner V3) {
  if (V1.Y > V2.Y) std::swap(V1, V2);
  if (V1.Y > V3.Y) std::swap(V1, V3);
  if (V2.Y > V3.Y) std::swap(V2, V3);

  // A flat top has an edge of zero height: draw the triangle twice instead,
  // with its first corner one row lower and then one row higher.
  if (V1.Y == V2.Y) {
    EnvCorner moved = V1;
    moved.Y = WrapAdd(V1.Y, 1);
    FillEnvTriangle(moved, V2, V3);
    moved.Y = WrapSub(V1.Y, 1);
    FillEnvTriangle(moved, V2, V3);
    return;
  }

  // Rows off screen draw nothing, so the walk is limited to the screen.
  const std::int32_t firstRow = std::max<std::int32_t>(V1.Y, 0);
  const std::int32_t lastRow = std::min<std::int32_t>(V3.Y, LastScreenRow);
  for (std::int32_t i = firstRow; i <= lastRow; ++i) {
    EnvCorner left = EdgePoint(V1, V3, i);
    EnvCorner right = i <= V2.Y ? EdgePoint(V1, V2, i) : EdgePoint(V2, V3, i);
    if (right.X < left.X) std::swap(left, right);
    DrawEnvSpan(i, left.X, left.Depth, MapColumn(left.H), MapRow(left.V), right.X, right.Depth,
                MapColumn(right.H), MapRow(right.V));
  }
}

void DrawEnvSpan(std::int32_t Y, std::int32_t XA, float DepthA, std::int32_t UA, std::int32_t VA,
                 std::int32_t XB, float DepthB, std::int32_t UB, std::int32_t VB) {
  if (Y < 0 || Y > LastScreenRow) return;
  XA = std::clamp(XA, 0, LastScreenColumn);
  XB = std::clamp(XB, 0, LastScreenColumn);
  if (XB <= XA) return;
  // Map ends from the filler always lie inside the map; clamping them keeps
  // any other caller inside it too (values in between stay between the ends).
  UA = std::clamp(UA, 0, ReflectionWidth - 1);
  UB = std::clamp(UB, 0, ReflectionWidth - 1);
  VA = std::clamp(VA, 0, ReflectionHeight - 1);
  VB = std::clamp(VB, 0, ReflectionHeight - 1);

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
    }
  }
}

}  // namespace brommel
