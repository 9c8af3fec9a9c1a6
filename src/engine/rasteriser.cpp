// Fast projection and filling of the view-space lists, bit for bit equal to
// the plain renderer (rasteriser_reference.cpp): integer edges are walked with
// exact quotient-and-remainder steps, and every value the rules compute in
// extended precision is computed in float or double precision with a bound on
// the difference, falling back on the extended formula wherever a rounding
// boundary lies within that bound.
#include "engine/rasteriser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "engine/camera.h"
#include "engine/certified_rounding.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"

namespace brommel {
namespace {

using formulas::LastColumn;
using formulas::LastRow;
using formulas::NearLimit;

// Integers up to this size are exact floats, so that a single operation on
// them in float precision rounds as the extended one does.
constexpr std::int64_t FloatExactLimit = std::int64_t{1} << 24;
// Products of an int32 and a float below this size are exact doubles.
constexpr std::int64_t DoubleProductLimit = std::int64_t{1} << 29;

constexpr double FocalFactor = 640.0 / 3.0;

// Projection R((f X Zoom) / Z + Centre) in double precision. The quotient goes
// through four roundings (f, two products, the division) and the sum through
// one, in double (2^-53) as in extended precision (2^-64), so the two results
// differ by less than 2^-50.99 |quotient| + 2^-52.99 |sum|.
std::int32_t ProjectedCoordinate(float Coordinate, float Z, double Centre,
                                 formulas::Extended ExtendedCentre) {
  const double Quotient = ((FocalFactor * Coordinate) * Zoom) / Z;
  const double Value = Quotient + Centre;
  const double Bound = (std::fabs(Quotient) + std::fabs(Value)) * 0x1p-49 + 0x1p-50;
  std::int32_t Result;
  if (certified::RoundToInteger(Value, Bound, Result)) return Result;
  return formulas::ProjectedCoordinate(Coordinate, Z, ExtendedCentre);
}

// U * W for a model corner: exact in double below 2^29, so one rounding to
// float as in extended precision.
float CornerOverDepth(std::int32_t U, float W) {
  if (U > -DoubleProductLimit && U < DoubleProductLimit) {
    return static_cast<float>(static_cast<double>(U) * W);
  }
  return formulas::CornerOverDepth(U, W);
}

// Whether the model triangle faces the viewer: the float-rounded extended
// determinant is positive exactly when the extended value exceeds 2^-150.
// The double evaluation goes through at most four roundings per term, so it
// lies within 2^-50.99 of the sum of the terms' magnitudes; only a
// determinant within 2^-49 of that sum from the threshold is decided by the
// extended formula.
bool FacesViewer(const Triangle& T) {
  const double X1 = T.X1, Y1 = T.Y1, Z1 = T.Z1, X2 = T.X2, Y2 = T.Y2, Z2 = T.Z2;
  const double X3 = T.X3, Y3 = T.Y3, Z3 = T.Z3;
  const double A1 = Z1 * Y2, A2 = Y1 * Z2, B1 = X1 * Z2, B2 = Z1 * X2, C1 = Y1 * X2, C2 = X1 * Y2;
  const double D = (A1 - A2) * X3 + (B1 - B2) * Y3 + (C1 - C2) * Z3;
  const double Magnitude = (std::fabs(A1) + std::fabs(A2)) * std::fabs(X3) +
                           (std::fabs(B1) + std::fabs(B2)) * std::fabs(Y3) +
                           (std::fabs(C1) + std::fabs(C2)) * std::fabs(Z3);
  const double Bound = Magnitude * 0x1p-49;
  if (D - Bound > 0x1p-149) return true;
  if (D + Bound <= 0x1p-151) return false;
  return formulas::FacingDeterminant(T.X1, T.Y1, T.Z1, T.X2, T.Y2, T.Z2, T.X3, T.Y3, T.Z3) > 0.0f;
}

bool BeyondNearLimit(const Triangle& View) {
  return View.Z1 > NearLimit && View.Z2 > NearLimit && View.Z3 > NearLimit;
}

// From + (Delta * t) div H (truncating toward zero) for t = T, T + 1, ...,
// walked with an exact quotient and remainder.
class IntegerEdge {
 public:
  IntegerEdge() = default;
  IntegerEdge(std::int64_t From, std::int64_t To, std::int64_t H, std::int64_t T)
      : From(From), Negative(To < From), Divisor(static_cast<std::uint64_t>(H)) {
    const auto Magnitude = static_cast<std::uint64_t>(Negative ? From - To : To - From);
    StepQuotient = Magnitude / Divisor;
    StepRemainder = Magnitude % Divisor;
    if (T != 0) {
      // Below 2^64: |Delta| < 2^32 and T < 2^31 + 2^9 (rows up to 383 only).
      const std::uint64_t Product = Magnitude * static_cast<std::uint64_t>(T);
      Quotient = Product / Divisor;
      Remainder = Product % Divisor;
    }
  }
  std::int64_t Value() const {
    return Negative ? From - static_cast<std::int64_t>(Quotient)
                    : From + static_cast<std::int64_t>(Quotient);
  }
  void Advance() {
    Quotient += StepQuotient;
    Remainder += StepRemainder;
    if (Remainder >= Divisor) {
      Remainder -= Divisor;
      ++Quotient;
    }
  }

 private:
  std::int64_t From = 0;
  bool Negative = false;
  std::uint64_t Divisor = 1, StepQuotient = 0, StepRemainder = 0, Quotient = 0, Remainder = 0;
};

// From + (To - From) * t / H as a float, for 0 <= t <= H. In double precision
// the term passes through at most four roundings (difference, reciprocal,
// slope, product) and the sum through one, against three and one in extended
// precision, so the results differ by less than 2^-50.2 (|From| + |To|).
class ValueEdge {
 public:
  ValueEdge() = default;
  ValueEdge(float From, float To, std::int64_t H)
      : From(From),
        To(To),
        H(H),
        Start(From),
        Slope((static_cast<double>(To) - From) * (1.0 / static_cast<double>(H))),
        Bound((std::fabs(Start) + std::fabs(static_cast<double>(To))) * 0x1p-49) {}
  float At(std::int64_t T) const {
    const certified::Bracket Value(Start + Slope * static_cast<double>(T), Bound);
    if (Value.Certain()) return Value.Low;
    // Near a float midpoint. The exact value times H is a whole multiple of
    // the grains of From and To, and lies exactly on the midpoint whenever
    // the bound is small against that grain (common: t / H is often a short
    // binary fraction); the extended steps are then exact too.
    float Result;
    const double InputGrain = std::min(certified::Grain(From), certified::Grain(To));
    if (certified::RoundTie(Value, InputGrain, 2 * Bound * static_cast<double>(H), Result)) {
      return Result;
    }
    return formulas::EdgeValue(From, To, T, H);
  }

 private:
  float From = 0, To = 0;
  std::int64_t H = 1;
  double Start = 0, Slope = 0, Bound = 0;
};

// Corners sorted by row, flat tops and bottoms widened by a row, as the
// fillers walk them. False when all three lie on one row.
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

// Every span lies between the leftmost and rightmost corner (edge points are
// truncated interpolations between corners), and rows outside the corners'
// rows draw nothing, so a triangle wholly beside the screen draws nothing.
template <class Corner>
bool MissesScreen(const std::array<Corner, 3>& C) {
  const auto [MinX, MaxX] = std::minmax({C[0].X, C[1].X, C[2].X});
  return MaxX < 0 || MinX > LastColumn || C[2].Y < 0 || C[0].Y > LastRow;
}

// Walks the rows of a sorted triangle from the first on-screen row: the long
// edge from corner 0 to 2 and the short edges 0 to 1 (rows up to corner 1's)
// and 1 to 2, each edge point the same as computed afresh per row.
template <class Edge, class Corner, class SpanDrawer>
void ScanRows(const std::array<Corner, 3>& C, SpanDrawer DrawSpan) {
  const std::int64_t First = std::max<std::int64_t>(C[0].Y, 0);
  const std::int64_t Last = std::min<std::int64_t>(C[2].Y, LastRow);
  Edge Long(C[0], C[2], First - C[0].Y);
  std::int64_t Row = First;
  if (Row <= C[1].Y) {
    Edge Short(C[0], C[1], Row - C[0].Y);
    for (const std::int64_t End = std::min(C[1].Y, Last); Row <= End; ++Row) {
      DrawSpan(Row, Long, Short);
      Long.Advance();
      Short.Advance();
    }
  }
  if (Row <= Last) {
    Edge Short(C[1], C[2], Row - C[1].Y);
    for (; Row <= Last; ++Row) {
      DrawSpan(Row, Long, Short);
      Long.Advance();
      Short.Advance();
    }
  }
}

// ---------------------------------------------------------------- sky

struct SkyCorner {
  std::int64_t X, Y, U, V;
};

// A sky edge: column and texel position, all integers.
class SkyEdge {
 public:
  SkyEdge(const SkyCorner& From, const SkyCorner& To, std::int64_t T)
      : X(From.X, To.X, To.Y - From.Y, T),
        U(From.U, To.U, To.Y - From.Y, T),
        V(From.V, To.V, To.Y - From.Y, T) {}
  void Advance() {
    X.Advance();
    U.Advance();
    V.Advance();
  }
  IntegerEdge X, U, V;
};

struct SkyPoint {
  std::int64_t X, U, V;
};

// A sky span's texel position steps by a float increment per column; a
// single float addition rounds as the extended sum rounded to a float does.
// The walk stays below 2^30 (so R is a plain conversion) when the start and
// step are below 2^20: a span has at most 512 columns.
constexpr float SkyWalkLimit = 0x1p20f;

void DrawSkySpanFrom(std::int64_t Row, std::int64_t First, std::int64_t Last, float Su, float Sv,
                     float Du, float Dv) {
  std::int64_t P = Row * ScreenWidth + First;
  const bool Walkable = std::fabs(Su) < SkyWalkLimit && std::fabs(Sv) < SkyWalkLimit &&
                        std::fabs(Du) < SkyWalkLimit && std::fabs(Dv) < SkyWalkLimit;
  if (!Walkable) {
    for (std::int64_t X = First; X <= Last; ++X, ++P) {
      FrameBuffer[P] =
          formulas::SkyTexel(formulas::RoundSaturated(Su), formulas::RoundSaturated(Sv));
      Su = formulas::SkyStepped(Su, Du);
      Sv = formulas::SkyStepped(Sv, Dv);
    }
    return;
  }
  constexpr std::int64_t Texels = SkyTextureSize * SkyTextureSize;
  for (std::int64_t X = First; X <= Last; ++X, ++P) {
    const std::int64_t Index = std::int64_t{certified::NearestInteger(Sv)} * SkyTextureSize +
                               certified::NearestInteger(Su);
    FrameBuffer[P] =
        static_cast<std::uint64_t>(Index) < static_cast<std::uint64_t>(Texels)
            ? SkyTexture[Index]
            : formulas::SkyTexel(certified::NearestInteger(Su), certified::NearestInteger(Sv));
    Su += Du;
    Sv += Dv;
  }
}

void DrawSkySpan(std::int64_t Row, SkyPoint Left, SkyPoint Right) {
  if (Left.X > Right.X) std::swap(Left, Right);
  if (Left.X == Right.X) return;
  std::int64_t First = Left.X;
  const std::int64_t Last = std::min(Right.X, LastColumn);
  if (First > LastColumn || Last < 0) return;
  const std::int64_t Width = Right.X - Left.X;
  const std::int64_t DeltaU = Right.U - Left.U, DeltaV = Right.V - Left.V;
  float Su = static_cast<float>(Left.U);
  float Sv = static_cast<float>(Left.V);
  float Du, Dv;
  // One division of exact floats rounds as the extended one does.
  if (Width < FloatExactLimit && std::abs(DeltaU) < FloatExactLimit &&
      std::abs(DeltaV) < FloatExactLimit) {
    Du = static_cast<float>(DeltaU) / static_cast<float>(Width);
    Dv = static_cast<float>(DeltaV) / static_cast<float>(Width);
  } else {
    Du = formulas::SkyStep(DeltaU, Width);
    Dv = formulas::SkyStep(DeltaV, Width);
  }
  if (First < 0) {
    Su = formulas::SkySkipped(Su, -First, Du);
    Sv = formulas::SkySkipped(Sv, -First, Dv);
    First = 0;
  }
  DrawSkySpanFrom(Row, First, Last, Su, Sv, Du, Dv);
}

void FillSky(std::array<SkyCorner, 3>& Corners) {
  if (!OrderRows(Corners) || MissesScreen(Corners)) return;
  ScanRows<SkyEdge>(Corners, [](std::int64_t Row, const SkyEdge& Long, const SkyEdge& Short) {
    DrawSkySpan(Row, {Long.X.Value(), Long.U.Value(), Long.V.Value()},
                {Short.X.Value(), Short.U.Value(), Short.V.Value()});
  });
}

// ---------------------------------------------------------------- model

struct ModelCorner {
  std::int64_t X, Y;
  float W;
  std::int32_t U, V;
  float A, B;  // U * W and V * W, set once the corners are sorted
};

// A model edge: the integer column and the float A, B and W of each row.
class ModelEdge {
 public:
  ModelEdge(const ModelCorner& From, const ModelCorner& To, std::int64_t T)
      : X(From.X, To.X, To.Y - From.Y, T),
        A(From.A, To.A, To.Y - From.Y),
        B(From.B, To.B, To.Y - From.Y),
        W(From.W, To.W, To.Y - From.Y),
        T(T) {}
  void Advance() {
    X.Advance();
    ++T;
  }
  IntegerEdge X;
  ValueEdge A, B, W;
  std::int64_t T;
};

struct ModelPoint {
  std::int64_t X;
  float A, B, W;
};

ModelPoint PointOf(const ModelEdge& Edge, std::int64_t X) {
  return {X, Edge.A.At(Edge.T), Edge.B.At(Edge.T), Edge.W.At(Edge.T)};
}

// The texel coordinate (Left + Delta S) / W: Delta S is exact in double (and
// in extended) precision, and the sum and the quotient are each rounded once,
// so the double value lies within 2^-51.9 |quotient| of the extended one.
std::int32_t SpanTexel(float Left, float Delta, float S, float W) {
  const double Quotient = (Left + static_cast<double>(Delta) * S) / W;
  std::int32_t Result;
  if (certified::RoundToInteger(Quotient, std::fabs(Quotient) * 0x1p-50 + 0x1p-50, Result)) {
    return Result;
  }
  return formulas::SpanTexel(Left, Delta, S, W);
}

// 1/z of a model pixel from its double estimate. Near a float midpoint, the
// exact value Wl + (Wr - Wl) S is a whole multiple of the grain of Wl and Wr
// times that of S, and lies exactly on the midpoint when the bound is small
// against that grain (common: S is often a short binary fraction).
float InverseDepthAt(float Left, float Right, float S, double Estimate, double Bound) {
  const certified::Bracket Value(Estimate, Bound);
  if (Value.Certain()) return Value.Low;
  float Result;
  const double InputGrain = std::min(certified::Grain(Left), certified::Grain(Right)) *
                            (S == 0 ? 1.0 : certified::Grain(S));
  if (certified::RoundTie(Value, InputGrain, 2 * Bound, Result)) return Result;
  return formulas::SpanInverseDepth(Left, Right, S);
}

void DrawModelSpan(std::int64_t Row, ModelPoint Left, ModelPoint Right,
                   const ModelTexture& Texture) {
  const std::int64_t Width = Right.X - Left.X;
  const std::int64_t First = std::max<std::int64_t>(Left.X, 0);
  const std::int64_t Last = std::min(Right.X, LastColumn);
  // A single float subtraction rounds as the extended one does.
  const float DeltaA = Right.A - Left.A;
  const float DeltaB = Right.B - Left.B;
  const float WidthF = static_cast<float>(Width);
  // 1/z at S: Wl + (Wr - Wl) S passes through three roundings in each
  // precision, so the double and extended values differ by less than
  // 2^-51.3 (|Wl| + |Wr|).
  const double LeftW = Left.W;
  const double DeltaW = static_cast<double>(Right.W) - Left.W;
  const double BoundW = (std::fabs(LeftW) + std::fabs(static_cast<double>(Right.W))) * 0x1p-49;
  const bool ExactParameter = Width < FloatExactLimit;
  std::int64_t P = Row * ScreenWidth + First;
  for (std::int64_t X = First; X <= Last; ++X, ++P) {
    // (X - Xl) / Width: one division of exact floats when the span is
    // narrower than 2^24.
    const float S = ExactParameter ? static_cast<float>(X - Left.X) / WidthF
                                   : formulas::SpanParameter(X, Left.X, WidthF);
    float W = InverseDepthAt(Left.W, Right.W, S, LeftW + DeltaW * S, BoundW);
    if (!(InvDepthBuffer[P] < W)) continue;
    const std::int32_t U = SpanTexel(Left.A, DeltaA, S, W);
    const std::int32_t V = SpanTexel(Left.B, DeltaB, S, W);
    FrameBuffer[P] = formulas::ModelTexel(Texture, U, V);
    InvDepthBuffer[P] = W;
  }
}

void FillModel(std::array<ModelCorner, 3>& Corners, const ModelTexture& Texture) {
  if (!OrderRows(Corners) || MissesScreen(Corners)) return;
  for (ModelCorner& Corner : Corners) {
    Corner.A = CornerOverDepth(Corner.U, Corner.W);
    Corner.B = CornerOverDepth(Corner.V, Corner.W);
  }
  ScanRows<ModelEdge>(
      Corners, [&Texture](std::int64_t Row, const ModelEdge& Long, const ModelEdge& Short) {
        std::int64_t LeftX = Long.X.Value(), RightX = Short.X.Value();
        const ModelEdge* LeftEdge = &Long;
        const ModelEdge* RightEdge = &Short;
        if (LeftX > RightX) {
          std::swap(LeftX, RightX);
          std::swap(LeftEdge, RightEdge);
        }
        if (LeftX == RightX || LeftX > LastColumn || RightX < 0) return;
        DrawModelSpan(Row, PointOf(*LeftEdge, LeftX), PointOf(*RightEdge, RightX), Texture);
      });
}

// ---------------------------------------------------------------- lists

void DrawSky() {
  const int Length = ListLength(SkyList);
  for (int i = 0; i < Length; ++i) {
    const Triangle& View = SkyViewList.Items[i];
    if (!BeyondNearLimit(View)) continue;
    const Triangle& World = SkyList.Items[i];
    const ScreenPoint P1 = ProjectPoint(View.X1, View.Y1, View.Z1);
    const ScreenPoint P2 = ProjectPoint(View.X2, View.Y2, View.Z2);
    const ScreenPoint P3 = ProjectPoint(View.X3, View.Y3, View.Z3);
    std::array<SkyCorner, 3> Corners = {{
        {P1.X, P1.Y, TexelCoordinate(World.U1), TexelCoordinate(World.V1)},
        {P2.X, P2.Y, TexelCoordinate(World.U2), TexelCoordinate(World.V2)},
        {P3.X, P3.Y, TexelCoordinate(World.U3), TexelCoordinate(World.V3)},
    }};
    FillSky(Corners);
  }
}

void DrawModel(const TriangleList& List, const ModelTexture& Texture) {
  const int Length = ListLength(ViewList);
  for (int i = 0; i < Length; ++i) {
    const Triangle& View = ViewList.Items[i];
    if (!BeyondNearLimit(View) || !FacesViewer(View)) continue;
    const Triangle& World = List.Items[i];
    const ScreenPoint P1 = ProjectPoint(View.X1, View.Y1, View.Z1);
    const ScreenPoint P2 = ProjectPoint(View.X2, View.Y2, View.Z2);
    const ScreenPoint P3 = ProjectPoint(View.X3, View.Y3, View.Z3);
    // A single float division rounds as the extended one does.
    std::array<ModelCorner, 3> Corners = {{
        {P1.X, P1.Y, 1.0f / View.Z1, TexelCoordinate(World.U1), TexelCoordinate(World.V1), 0, 0},
        {P2.X, P2.Y, 1.0f / View.Z2, TexelCoordinate(World.U2), TexelCoordinate(World.V2), 0, 0},
        {P3.X, P3.Y, 1.0f / View.Z3, TexelCoordinate(World.U3), TexelCoordinate(World.V3), 0, 0},
    }};
    FillModel(Corners, Texture);
  }
}

}  // namespace

ScreenPoint ProjectPoint(float X, float Y, float Z) {
  return {ProjectedCoordinate(X, Z, ScreenWidth / 2, formulas::CentreColumn),
          ProjectedCoordinate(Y, Z, ScreenHeight / 2, formulas::CentreRow)};
}

std::int32_t TexelCoordinate(float U) {
  // 1279 U is exact in double precision.
  const double Value = 1279.0 * U;
  if (std::fabs(Value) < certified::IntegerLimit) return certified::NearestInteger(Value);
  return formulas::TexelCoordinate(U);
}

void DrawTriangles(const TriangleList& List, const ModelTexture& Texture) {
  if (SkyEnabled) DrawSky();
  DrawModel(List, Texture);
}

void FillSkyTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                     std::int32_t X3, std::int32_t Y3, std::int32_t U1, std::int32_t V1,
                     std::int32_t U2, std::int32_t V2, std::int32_t U3, std::int32_t V3) {
  std::array<SkyCorner, 3> Corners = {{{X1, Y1, U1, V1}, {X2, Y2, U2, V2}, {X3, Y3, U3, V3}}};
  FillSky(Corners);
}

void FillTexturedTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                          std::int32_t X3, std::int32_t Y3, float W1, float W2, float W3,
                          std::int32_t U1, std::int32_t V1, std::int32_t U2, std::int32_t V2,
                          std::int32_t U3, std::int32_t V3, const ModelTexture& Texture) {
  std::array<ModelCorner, 3> Corners = {
      {{X1, Y1, W1, U1, V1, 0, 0}, {X2, Y2, W2, U2, V2, 0, 0}, {X3, Y3, W3, U3, V3, 0, 0}}};
  FillModel(Corners, Texture);
}

}  // namespace brommel
