// The portable model filler: perspective-correct rows with a strict depth
// test on 1/z. Edge columns are exact integer walks; every float value the
// rules compute in extended precision (edge values, 1/z, texel coordinates)
// is estimated in double precision, kept where its bound settles the
// rounding (certified_rounding.h) and else taken from the extended formulas.
// The vector fillers fall back on DrawModelPixel for pixels they leave.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/certified_rounding.h"
#include "engine/edge_walk.h"
#include "engine/engine_kernels.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"

namespace brommel::kernels {
namespace {

using certified::DoubleBound;
using certified::FloatExactLimit;
using formulas::LastColumn;

constexpr double TexelBound = 0x1p-50;

// From + (To - From) * t / H as a float, for 0 <= t <= H. In double precision
// the term passes through at most four roundings (difference, reciprocal 1/H,
// slope, product) and the sum through one, against three and one in extended
// precision, so the results differ by less than 2^-50.2 (|From| + |To|).
class ValueEdge {
 public:
  ValueEdge() = default;
  ValueEdge(float From, float To, std::int64_t H, double InverseH)
      : From(From),
        To(To),
        H(H),
        Start(From),
        Slope((static_cast<double>(To) - From) * InverseH),
        Bound((std::fabs(Start) + std::fabs(static_cast<double>(To))) * DoubleBound) {}
  float At(std::int64_t T) const {
    const certified::Bracket Value(Start + Slope * static_cast<double>(T), Bound);
    if (Value.Certain()) return Value.Low;
    return NearMidpoint(Value, T);
  }

 private:
  // The exact value times H is a whole multiple of the grains of From and To,
  // and lies exactly on the midpoint whenever the bound is small against that
  // grain (common: t / H is often a short binary fraction); the extended
  // steps are then exact too.
  [[gnu::noinline]] float NearMidpoint(const certified::Bracket& Value, std::int64_t T) const {
    float Result;
    const double InputGrain = std::min(certified::Grain(From), certified::Grain(To));
    if (certified::RoundTie(Value, InputGrain, 2 * Bound * static_cast<double>(H), Result)) {
      return Result;
    }
    return formulas::EdgeValue(From, To, T, H);
  }

  float From = 0, To = 0;
  std::int64_t H = 1;
  double Start = 0, Slope = 0, Bound = 0;
};

// Every span lies between the leftmost and rightmost corner (edge points are

// One row's point of a model edge: the integer column and the float A, B, W.
struct ModelPoint {
  std::int64_t X;
  float A, B, W;
};

// A model edge: the integer column and the float A, B and W of each row.
class ModelEdge {
 public:
  ModelEdge(const ModelVertex& From, const ModelVertex& To, std::int64_t T)
      : X(From.X, To.X, To.Y - From.Y, T),
        A(From.A, To.A, To.Y - From.Y, 1.0 / static_cast<double>(To.Y - From.Y)),
        B(From.B, To.B, To.Y - From.Y, 1.0 / static_cast<double>(To.Y - From.Y)),
        W(From.W, To.W, To.Y - From.Y, 1.0 / static_cast<double>(To.Y - From.Y)),
        T(T) {}
  void Advance() {
    X.Advance();
    ++T;
  }
  ModelPoint Point(std::int64_t Column) const { return {Column, A.At(T), B.At(T), W.At(T)}; }
  IntegerEdge X;

 private:
  ValueEdge A, B, W;
  std::int64_t T;
};

// The texel coordinate (Left + Delta S) / W: Delta S is exact in double (and
// in extended) precision, and the sum and the quotient are each rounded once,
// so the double value lies within 2^-51.9 |quotient| of the extended one;
// TexelBound = 2^-50 of it leaves room, and IntegerSlack covers the check.
std::int32_t SpanTexel(float Left, float Delta, float S, float W) {
  const double Quotient = (Left + static_cast<double>(Delta) * S) / W;
  std::int32_t Result;
  if (certified::RoundToInteger(
          Quotient, std::fabs(Quotient) * TexelBound + certified::IntegerSlack, Result)) {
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

// Per-span constants of the model pixel rules. 1/z at S is Wl + (Wr - Wl) S,
// which passes through three roundings in each precision, so the double and
// extended values differ by less than 2^-51.3 (|Wl| + |Wr|).
struct ModelSpanSetup {
  float Width;  // exact: the span is narrower than 2^24
  double LeftW, DeltaW, BoundW;

  explicit ModelSpanSetup(const ModelSpan& Span)
      : Width(static_cast<float>(Span.Width)),
        LeftW(Span.LeftW),
        DeltaW(static_cast<double>(Span.RightW) - Span.LeftW),
        BoundW((std::fabs(LeftW) + std::fabs(static_cast<double>(Span.RightW))) * DoubleBound) {}
};

inline void DrawModelPixelWith(const ModelSpan& Span, const ModelSpanSetup& Setup, std::int64_t X,
                               const ModelTexture& Texture) {
  // (X - Xl) / Width: one division of exact floats.
  const float S = static_cast<float>(X - Span.LeftX) / Setup.Width;
  const float W =
      InverseDepthAt(Span.LeftW, Span.RightW, S, Setup.LeftW + Setup.DeltaW * S, Setup.BoundW);
  const std::int64_t P = Span.Row * ScreenWidth + X;
  if (!(InvDepthBuffer[P] < W)) return;
  const std::int32_t U = SpanTexel(Span.LeftA, Span.DeltaA, S, W);
  const std::int32_t V = SpanTexel(Span.LeftB, Span.DeltaB, S, W);
  FrameBuffer[P] = formulas::ModelTexel(Texture, U, V);
  InvDepthBuffer[P] = W;
  if (Span.Covered) MarkCovered(*Span.Covered, X);
}

void DrawModelSpan(std::int64_t Row, ModelPoint Left, ModelPoint Right, const ModelTexture& Texture,
                   std::span<CoverageRow> Covered, ModelSpanDrawer DrawNarrowSpan) {
  // A single float subtraction rounds as the extended one does.
  const ModelSpan Span = {Row,
                          Left.X,
                          std::max<std::int64_t>(Left.X, 0),
                          std::min(Right.X, LastColumn),
                          Right.X - Left.X,
                          Left.A,
                          Right.A - Left.A,
                          Left.B,
                          Right.B - Left.B,
                          Left.W,
                          Right.W,
                          Covered.empty() ? nullptr : &Covered[Row]};
  if (Span.Width >= FloatExactLimit) {
    DrawWideModelSpan(Span, Texture);
  } else {
    DrawNarrowSpan(Span, Texture);
  }
}

}  // namespace

void DrawModelPixel(const ModelSpan& Span, std::int64_t X, const ModelTexture& Texture) {
  DrawModelPixelWith(Span, ModelSpanSetup(Span), X, Texture);
}

void DrawWideModelSpan(const ModelSpan& Span, const ModelTexture& Texture) {
  const float Width = static_cast<float>(Span.Width);
  for (std::int64_t X = Span.First; X <= Span.Last; ++X) {
    const float S = formulas::SpanParameter(X, Span.LeftX, Width);
    const float W = formulas::SpanInverseDepth(Span.LeftW, Span.RightW, S);
    const std::int64_t P = Span.Row * ScreenWidth + X;
    if (!(InvDepthBuffer[P] < W)) continue;
    const std::int32_t U = formulas::SpanTexel(Span.LeftA, Span.DeltaA, S, W);
    const std::int32_t V = formulas::SpanTexel(Span.LeftB, Span.DeltaB, S, W);
    FrameBuffer[P] = formulas::ModelTexel(Texture, U, V);
    InvDepthBuffer[P] = W;
    if (Span.Covered) MarkCovered(*Span.Covered, X);
  }
}

void FillModelRows(const ModelTriangle& Corners, const ModelTexture& Texture,
                   std::span<CoverageRow> Covered, RowBand Band, ModelSpanDrawer DrawNarrowSpan) {
  ScanRows<ModelEdge>(Corners, Band,
                      [&Texture, Covered, DrawNarrowSpan](std::int64_t Row, const ModelEdge& Long,
                                                          const ModelEdge& Short) {
                        std::int64_t LeftX = Long.X.Value(), RightX = Short.X.Value();
                        const ModelEdge* LeftEdge = &Long;
                        const ModelEdge* RightEdge = &Short;
                        if (LeftX > RightX) {
                          std::swap(LeftX, RightX);
                          std::swap(LeftEdge, RightEdge);
                        }
                        if (LeftX == RightX || LeftX > LastColumn || RightX < 0) return;
                        DrawModelSpan(Row, LeftEdge->Point(LeftX), RightEdge->Point(RightX),
                                      Texture, Covered, DrawNarrowSpan);
                      });
}

void FillModelPortable(const ModelTriangle& Corners, const ModelTexture& Texture,
                       std::span<CoverageRow> Covered, RowBand Band) {
  FillModelRows(Corners, Texture, Covered, Band, DrawModelSpanPortable);
}

// The portable and 128-bit fillers draw every row as they go.
void FinishModelPortable() {}

void DrawModelSpanPortable(const ModelSpan& Span, const ModelTexture& Texture) {
  const ModelSpanSetup Setup(Span);
  for (std::int64_t X = Span.First; X <= Span.Last; ++X) {
    DrawModelPixelWith(Span, Setup, X, Texture);
  }
}

}  // namespace brommel::kernels
