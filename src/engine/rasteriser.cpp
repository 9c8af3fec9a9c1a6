// Fast projection and filling of the view-space lists, bit for bit equal to
// the plain renderer (rasteriser_reference.cpp): integer edges are walked with
// exact quotient-and-remainder steps, and every value the rules compute in
// extended precision is computed in float or double precision with a bound on
// the difference, falling back on the extended formula wherever a rounding
// boundary lies within that bound. The model is drawn before the sky, which
// then skips the pixels the model covered; the lists are screened eight
// triangles at a time (the per-triangle code deciding what a batch leaves
// open), the inner loops are kernels (engine_kernels.h), and a second core
// may take the lower half of the rows.
#include "engine/rasteriser.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "engine/camera.h"
#include "engine/certified_rounding.h"
#include "engine/edge_walk.h"
#include "engine/engine_kernels.h"
#include "engine/second_core.h"
#include "engine/sky_walk_avx2.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"

namespace brommel {
namespace {

using formulas::LastColumn;
using formulas::LastRow;
using formulas::NearLimit;
using formulas::OrderRows;

// Integers up to this size are exact floats, so that a single operation on
// them in float precision rounds as the extended one does.
constexpr std::int64_t FloatExactLimit = std::int64_t{1} << 24;
// Products of an int32 and a float below this size are exact doubles.
constexpr std::int64_t DoubleProductLimit = std::int64_t{1} << 29;

constexpr double FocalFactor = 640.0 / 3.0;

// Projection R((f X Zoom) / Z + Centre) of both coordinates in double
// precision. Each quotient goes through four roundings (f, two products, the
// division) and each sum through one, in double (2^-53) as in extended
// precision (2^-64), so the results differ from the extended ones by less
// than 2^-50.99 |quotient| + 2^-52.99 |sum|; 2^-50 covers the check's own
// rounding.
ScreenPoint Project(float X, float Y, float Z) {
  const __m128d Position = _mm_cvtps_pd(_mm_setr_ps(X, Y, 0, 0));
  const __m128d Quotient =
      _mm_div_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(FocalFactor), Position), _mm_set1_pd(Zoom)),
                 _mm_set1_pd(Z));
  const __m128d Value = _mm_add_pd(Quotient, _mm_setr_pd(ScreenWidth / 2, ScreenHeight / 2));
  const __m128d Sign = _mm_set1_pd(-0.0);
  const __m128d Magnitude = _mm_andnot_pd(Sign, Value);
  const __m128d Bound = _mm_add_pd(
      _mm_mul_pd(_mm_add_pd(_mm_andnot_pd(Sign, Quotient), Magnitude), _mm_set1_pd(0x1p-49)),
      _mm_set1_pd(0x1p-50));
  const __m128i Rounded = _mm_cvtpd_epi32(Value);
  const __m128d Off = _mm_andnot_pd(Sign, _mm_sub_pd(Value, _mm_cvtepi32_pd(Rounded)));
  const __m128d Certain = _mm_and_pd(_mm_cmplt_pd(Off, _mm_sub_pd(_mm_set1_pd(0.5), Bound)),
                                     _mm_cmplt_pd(Magnitude, _mm_set1_pd(certified::IntegerLimit)));
  if (_mm_movemask_pd(Certain) == 3) {
    return {_mm_cvtsi128_si32(Rounded), _mm_cvtsi128_si32(_mm_srli_si128(Rounded, 4))};
  }
  return reference::ProjectPoint(X, Y, Z);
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

// True only when all three corners lie beyond one and the same screen edge:
// every span lies between the corners' columns and every drawn row between
// their rows, so such a triangle draws nothing. A corner in front of the
// viewer (z > 4) lies beyond the right edge when f Zoom x > 255.55 z, and so
// on: the margin of 0.05 pixel is far above the rounding of the double
// products, so the projected (extended-precision) coordinate then rounds to
// column 512 or more (-1 or less on the left, rows 384 or more and -1 or
// less below and above).
int EdgesBeyond(__m128d Scale, float X, float Y, float Z) {
  const __m128d Position = _mm_mul_pd(_mm_cvtps_pd(_mm_setr_ps(X, Y, 0, 0)), Scale);
  const __m128d Depth = _mm_set1_pd(Z);
  return _mm_movemask_pd(_mm_cmpgt_pd(Position, _mm_mul_pd(_mm_setr_pd(255.55, 191.55), Depth))) |
         _mm_movemask_pd(_mm_cmplt_pd(Position, _mm_mul_pd(_mm_setr_pd(-256.55, -192.55), Depth)))
             << 2;
}

bool SurelyOffScreen(const Triangle& View) {
  const __m128d Scale = _mm_set1_pd(FocalFactor * Zoom);
  return (EdgesBeyond(Scale, View.X1, View.Y1, View.Z1) &
          EdgesBeyond(Scale, View.X2, View.Y2, View.Z2) &
          EdgesBeyond(Scale, View.X3, View.Y3, View.Z3)) != 0;
}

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
        Bound((std::fabs(Start) + std::fabs(static_cast<double>(To))) * 0x1p-49) {}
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
// truncated interpolations between corners), and rows outside the corners'
// rows draw nothing, so a triangle wholly beside the screen draws nothing.
template <class Corner>
bool MissesScreen(const std::array<Corner, 3>& C, kernels::RowBand Band) {
  const auto [MinX, MaxX] = std::minmax({C[0].X, C[1].X, C[2].X});
  return MaxX < 0 || MinX > LastColumn || C[2].Y < Band.Top || C[0].Y > Band.Bottom;
}

// Walks the rows of a sorted triangle within Band (rows above the screen
// draw nothing, and the first row below it ends the triangle): the long
// edge from corner 0 to 2 and the short edges 0 to 1 (rows up to corner
// 1's) and 1 to 2, each edge point the same as computed afresh per row.
template <class Edge, class Corner, class SpanDrawer>
void ScanRows(const std::array<Corner, 3>& C, kernels::RowBand Band, SpanDrawer DrawSpan) {
  const std::int64_t First = std::max<std::int64_t>(C[0].Y, Band.Top);
  const std::int64_t Last = std::min<std::int64_t>(C[2].Y, Band.Bottom);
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

// ---------------------------------------------------------------- kernels

// The columns the model drew in this DrawTriangles call, row by row.
using Coverage = std::array<kernels::CoverageRow, ScreenHeight>;
Coverage ModelCoverage;

// ---------------------------------------------------------------- sky

struct SkyCorner {
  std::int64_t X, Y, U, V;
};

struct SkyPoint {
  std::int64_t X, U, V;
};

// A sky edge: column and texel position, three integer walks over the same
// rows. Where every quotient and remainder stays below 2^31 (all but
// corners far off the screen) the three walk together in 32-bit lanes.
class SkyEdge {
 public:
  SkyEdge(const SkyCorner& From, const SkyCorner& To, std::int64_t T)
      : X(From.X, To.X, To.Y - From.Y, T),
        U(From.U, To.U, To.Y - From.Y, T),
        V(From.V, To.V, To.Y - From.Y, T),
        Packed(To.Y - From.Y < (std::int64_t{1} << 30) && X.Fits32() && U.Fits32() && V.Fits32()) {
    if (!Packed) return;
    const auto Lanes = [this](auto Field) {
      return _mm_setr_epi32(static_cast<std::int32_t>(Field(X)),
                            static_cast<std::int32_t>(Field(U)),
                            static_cast<std::int32_t>(Field(V)), 0);
    };
    Start = Lanes([](const IntegerEdge& E) { return E.Start(); });
    Sign = Lanes([](const IntegerEdge& E) { return E.Descending() ? -1 : 0; });
    Quotient = Lanes([](const IntegerEdge& E) { return E.CurrentQuotient(); });
    Remainder = Lanes([](const IntegerEdge& E) { return E.CurrentRemainder(); });
    StepQuotient = Lanes([](const IntegerEdge& E) { return E.QuotientStep(); });
    StepRemainder = Lanes([](const IntegerEdge& E) { return E.RemainderStep(); });
    LastRemainder = _mm_set1_epi32(static_cast<std::int32_t>(To.Y - From.Y - 1));
    Divisor = _mm_set1_epi32(static_cast<std::int32_t>(To.Y - From.Y));
  }
  void Advance() {
    if (!Packed) {
      X.Advance();
      U.Advance();
      V.Advance();
      return;
    }
    Remainder = _mm_add_epi32(Remainder, StepRemainder);
    const __m128i Carry = _mm_cmpgt_epi32(Remainder, LastRemainder);  // -1 where wrapped
    Quotient = _mm_sub_epi32(_mm_add_epi32(Quotient, StepQuotient), Carry);
    Remainder = _mm_sub_epi32(Remainder, _mm_and_si128(Divisor, Carry));
  }
  SkyPoint Point() const {
    if (!Packed) return {X.Value(), U.Value(), V.Value()};
    const __m128i Values = _mm_add_epi32(Start, _mm_sub_epi32(_mm_xor_si128(Quotient, Sign), Sign));
    return {_mm_cvtsi128_si32(Values), _mm_cvtsi128_si32(_mm_shuffle_epi32(Values, 1)),
            _mm_cvtsi128_si32(_mm_shuffle_epi32(Values, 2))};
  }

 private:
  IntegerEdge X, U, V;
  bool Packed;
  __m128i Start{}, Sign{}, Quotient{}, Remainder{}, StepQuotient{}, StepRemainder{},
      LastRemainder{}, Divisor{};
};

// A sky span's texel position steps by a float increment per column; a
// single float addition rounds as the extended sum rounded to a float does.
// Positions outside the kernels' limits are walked by the formulas. Columns
// the model covers are not written.
void DrawSkySpanFrom(std::int64_t Row, std::int64_t First, std::int64_t Last, float Su, float Sv,
                     float Du, float Dv, const kernels::CoverageRow* CoveredRow) {
  const auto Count = static_cast<std::int32_t>(Last - First + 1);
  if (std::fabs(Su) < kernels::SkyWalkStartLimit && std::fabs(Sv) < kernels::SkyWalkStartLimit &&
      std::fabs(Du) < kernels::SkyWalkStepLimit && std::fabs(Dv) < kernels::SkyWalkStepLimit) {
    kernels::ActiveKernels().WalkSky(Row, static_cast<std::int32_t>(First), Count, Su, Sv, Du, Dv,
                                     CoveredRow);
    return;
  }
  for (std::int64_t X = First; X <= Last; ++X) {
    if (!CoveredRow || !kernels::IsCovered(*CoveredRow, X)) {
      FrameBuffer[Row * ScreenWidth + X] =
          formulas::SkyTexel(formulas::RoundSaturated(Su), formulas::RoundSaturated(Sv));
    }
    Su = formulas::SkyStepped(Su, Du);
    Sv = formulas::SkyStepped(Sv, Dv);
  }
}

// Inlined into the row walk: its points stay in registers.
[[gnu::always_inline]] inline void DrawSkySpan(std::int64_t Row, SkyPoint Left, SkyPoint Right,
                                               const Coverage* Covered) {
  if (Left.X > Right.X) std::swap(Left, Right);
  if (Left.X == Right.X) return;
  std::int64_t First = Left.X;
  std::int64_t Last = std::min(Right.X, LastColumn);
  if (First > LastColumn || Last < 0) return;
  // The walk ends at the last column the model left open.
  const kernels::CoverageRow* CoveredRow = nullptr;
  if (Covered) {
    CoveredRow = &(*Covered)[Row];
    Last = kernels::LastUncovered(*CoveredRow, std::max<std::int64_t>(First, 0), Last);
    if (Last < First || Last < 0) return;
  }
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
  DrawSkySpanFrom(Row, First, Last, Su, Sv, Du, Dv, CoveredRow);
}

// The columns of a triangle's bounding box on the screen, as marks (none
// when it lies wholly beside the screen).
kernels::CoverageRow BoxMarks(const std::array<SkyCorner, 3>& C) {
  const auto [MinX, MaxX] = std::minmax({C[0].X, C[1].X, C[2].X});
  const std::int64_t Left = std::max<std::int64_t>(MinX, 0);
  const std::int64_t Right = std::min(MaxX, LastColumn);
  kernels::CoverageRow Box{};
  for (std::int64_t X = Left; X <= Right; X = (X | 63) + 1) {
    const std::int64_t End = std::min(X | 63, Right);
    Box[static_cast<std::size_t>(X >> 6)] = (~std::uint64_t{0} >> (63 - (End - X))) << (X & 63);
  }
  return Box;
}

// Whether the model covers every pixel of the triangle's bounding box within
// the band (the sky then has nothing to draw there): every row's marks hold
// the box's.
bool HiddenByModel(const std::array<SkyCorner, 3>& C, const Coverage& Covered,
                   kernels::RowBand Band) {
  const kernels::CoverageRow Box = BoxMarks(C);
  const std::int64_t Last = std::min(C[2].Y, Band.Bottom);
  for (std::int64_t Row = std::max(C[0].Y, Band.Top); Row <= Last; ++Row) {
    std::uint64_t Open = 0;
    for (std::size_t Word = 0; Word < Box.size(); ++Word) Open |= Box[Word] & ~Covered[Row][Word];
    if (Open != 0) return false;
  }
  return true;
}

// HiddenByModel with AVX2: each row's marks against the box's as two
// vectors of 256 columns.
__attribute__((target("avx2"))) bool HiddenByModelAvx2(const std::array<SkyCorner, 3>& C,
                                                       const Coverage& Covered,
                                                       kernels::RowBand Band) {
  alignas(32) const kernels::CoverageRow Box = BoxMarks(C);
  const __m256i BoxLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(&Box[0]));
  const __m256i BoxHigh = _mm256_load_si256(reinterpret_cast<const __m256i*>(&Box[4]));
  const std::int64_t Last = std::min(C[2].Y, Band.Bottom);
  for (std::int64_t Row = std::max(C[0].Y, Band.Top); Row <= Last; ++Row) {
    const auto* Marks = reinterpret_cast<const __m256i*>(Covered[Row].data());
    if (!_mm256_testc_si256(_mm256_loadu_si256(Marks), BoxLow) ||
        !_mm256_testc_si256(_mm256_loadu_si256(Marks + 1), BoxHigh)) {
      return false;
    }
  }
  return true;
}

// ------------------------------------------------ sky, AVX2 filler

// Corners within 2^20 of the origin in every coordinate: every edge walk of
// the triangle then runs in 32-bit lanes (deltas below 2^21, rows below
// 2^21), and every span's width and texel deltas are exact floats.
constexpr std::int64_t PackedSkyLimit = std::int64_t{1} << 20;

bool FitsPackedSky(const std::array<SkyCorner, 3>& C) {
  std::int64_t Bits = 0;
  for (const SkyCorner& Corner : C) {
    for (const std::int64_t Value : {Corner.X, Corner.Y, Corner.U, Corner.V}) {
      Bits |= (Value + PackedSkyLimit);
    }
  }
  // Each Value + 2^20 lies in [0, 2^21) exactly when no bit from 21 up is set.
  return (Bits >> 21) == 0;
}

// A sky edge with its column and texel position in lanes 0, 1 and 2 of one
// register, walked as IntegerEdge walks each: the point From + (Delta t)
// div H as an exact quotient and remainder. The starting quotients come from
// double divisions: every dividend (|Delta| t <= 2^42) is below 2^52, so
// the truncated double quotient is the integer quotient (a quotient that is
// not a whole number lies at least 1 / H below the next one, beyond the
// division's rounding of 2^-53 of at most 2^42), and the remainders follow
// exactly in double precision.
struct PackedSkyEdge {
  __m128i Start, Sign, Quotient, Remainder, StepQuotient, StepRemainder, LastRemainder, Divisor;

  BROMMEL_SKY_AVX2 PackedSkyEdge(const SkyCorner& From, const SkyCorner& To, std::int64_t T) {
    const auto H = static_cast<std::int32_t>(To.Y - From.Y);
    Start = _mm_setr_epi32(static_cast<std::int32_t>(From.X), static_cast<std::int32_t>(From.U),
                           static_cast<std::int32_t>(From.V), 0);
    const __m128i End =
        _mm_setr_epi32(static_cast<std::int32_t>(To.X), static_cast<std::int32_t>(To.U),
                       static_cast<std::int32_t>(To.V), 0);
    Sign = _mm_cmpgt_epi32(Start, End);
    const __m256d Magnitude = _mm256_cvtepi32_pd(_mm_abs_epi32(_mm_sub_epi32(End, Start)));
    const __m256d Rows = _mm256_set1_pd(H);
    const __m256d Steps =
        _mm256_round_pd(_mm256_div_pd(Magnitude, Rows), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d Dividend = _mm256_mul_pd(Magnitude, _mm256_set1_pd(static_cast<double>(T)));
    const __m256d Quotients =
        _mm256_round_pd(_mm256_div_pd(Dividend, Rows), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    StepQuotient = _mm256_cvttpd_epi32(Steps);
    StepRemainder = _mm256_cvttpd_epi32(_mm256_sub_pd(Magnitude, _mm256_mul_pd(Steps, Rows)));
    Quotient = _mm256_cvttpd_epi32(Quotients);
    Remainder = _mm256_cvttpd_epi32(_mm256_sub_pd(Dividend, _mm256_mul_pd(Quotients, Rows)));
    LastRemainder = _mm_set1_epi32(H - 1);
    Divisor = _mm_set1_epi32(H);
  }
  BROMMEL_SKY_AVX2 void Advance() {
    Remainder = _mm_add_epi32(Remainder, StepRemainder);
    const __m128i Carry = _mm_cmpgt_epi32(Remainder, LastRemainder);  // -1 where wrapped
    Quotient = _mm_sub_epi32(_mm_add_epi32(Quotient, StepQuotient), Carry);
    Remainder = _mm_sub_epi32(Remainder, _mm_and_si128(Divisor, Carry));
  }
  // Column, u and v of the current row.
  BROMMEL_SKY_AVX2 __m128i Point() const {
    return _mm_add_epi32(Start, _mm_sub_epi32(_mm_xor_si128(Quotient, Sign), Sign));
  }
};

// A sky span queued for its walk: row, first column and column count, the
// first position and the step (lanes u, v, du, dv) and its coverage.
struct QueuedSkyWalk {
  __m128 Walk;
  kernels::sky::SpanCoverage Coverage;
  std::int32_t Row, First, Count;
};

// Sky walks held across triangles and walked many at a time, so that the
// set-up of rows and their walks do not wait on each other. They are walked
// in the order they were queued (a later triangle's pixel replaces an
// earlier one's), before any sky row that is drawn another way, and at the
// end of DrawSky and FillSkyTriangle. Each thread holds its own.
//
// Walks held at most (48 KB): more than the rows of any one triangle (at
// most ScreenHeight), so that a triangle's rows always fit after a walk.
constexpr std::size_t HeldSkyLimit = 1024;
static_assert(HeldSkyLimit >= ScreenHeight);
struct HeldSkyWalks {
  std::array<QueuedSkyWalk, HeldSkyLimit> Items;
  std::size_t Count;
};
thread_local HeldSkyWalks HeldSky;

[[gnu::noinline]] __attribute__((target("avx2"))) void WalkHeldSky() {
  HeldSkyWalks& List = HeldSky;
  for (std::size_t i = 0; i < List.Count; ++i) {
    const QueuedSkyWalk& W = List.Items[i];
    kernels::sky::WalkSpan(W.Row, W.First, W.Count, _mm_movelh_ps(W.Walk, W.Walk),
                           _mm_movehl_ps(W.Walk, W.Walk), W.Coverage);
  }
  List.Count = 0;
}
// Walks what is held; callable from code not built for AVX2 (nothing is
// held unless the AVX2 walk is in use).
inline void FinishSky() {
  if (HeldSky.Count != 0) WalkHeldSky();
}

// One row of an AVX2-filled sky triangle, as DrawSkySpan sets it up (the
// widths and texel deltas are exact floats, so each step is one float
// division of them): queued in Walk when the AVX2 walk takes it (true),
// drawn at once when its positions leave the walk's limits.
BROMMEL_SKY_AVX2 inline bool QueueSkyRow(std::int64_t Row, __m128i A, __m128i B,
                                         const Coverage* Covered, QueuedSkyWalk& Walk) {
  const std::int32_t Ax = _mm_cvtsi128_si32(A), Bx = _mm_cvtsi128_si32(B);
  if (Ax == Bx) return false;
  const __m128i Left = Ax < Bx ? A : B, Right = Ax < Bx ? B : A;
  std::int64_t First = std::min(Ax, Bx);
  std::int64_t Last = std::min<std::int64_t>(std::max(Ax, Bx), LastColumn);
  if (First > LastColumn || Last < 0) return false;
  // The walk ends at the last column the model left open; a span of up to
  // 64 columns takes the bits of its columns (from the first on screen) by
  // one shift of the two words they lie in (from the row's last word the
  // bits above are its own again; they stand for columns past the row's end
  // and are never read).
  kernels::sky::SpanCoverage Coverage = {nullptr, 0};
  if (Covered) {
    const kernels::CoverageRow& Bits = (*Covered)[Row];
    const std::int64_t Start = std::max<std::int64_t>(First, 0);
    if (Last - Start < 64) {
      const std::int64_t Word = Start >> 6;
      const unsigned __int128 Both =
          (static_cast<unsigned __int128>(Bits[std::min<std::int64_t>(Word + 1, 7)]) << 64) |
          Bits[Word];
      Coverage.Window = static_cast<std::uint64_t>(Both >> (Start & 63));
      const std::uint64_t Open = ~Coverage.Window & (~std::uint64_t{0} >> (63 - (Last - Start)));
      if (Open == 0) return false;
      Last = Start + 63 - std::countl_zero(Open);
    } else {
      Coverage.Row = &Bits;
      Last = kernels::LastUncovered(Bits, Start, Last);
      if (Last < First || Last < 0) return false;
    }
  }
  // Width, delta u and delta v; then u, v, u, v steps and positions.
  const __m128 Delta = _mm_cvtepi32_ps(_mm_sub_epi32(Right, Left));
  const __m128 D =
      _mm_div_ps(_mm_shuffle_ps(Delta, Delta, 0x99), _mm_shuffle_ps(Delta, Delta, 0x00));
  __m128 S = _mm_cvtepi32_ps(_mm_shuffle_epi32(Left, 0x99));
  if (First < 0) {
    const float Su = formulas::SkySkipped(_mm_cvtss_f32(S), -First, _mm_cvtss_f32(D));
    const float Sv = formulas::SkySkipped(_mm_cvtss_f32(_mm_movehdup_ps(S)), -First,
                                          _mm_cvtss_f32(_mm_movehdup_ps(D)));
    S = _mm_setr_ps(Su, Sv, Su, Sv);
    First = 0;
  }
  const __m128 Terms = _mm_movelh_ps(S, D);
  const __m128 InLimits =
      _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), Terms),
                   _mm_setr_ps(kernels::SkyWalkStartLimit, kernels::SkyWalkStartLimit,
                               kernels::SkyWalkStepLimit, kernels::SkyWalkStepLimit));
  if (_mm_movemask_ps(InLimits) == 0xF) {
    Walk = {Terms, Coverage, static_cast<std::int32_t>(Row), static_cast<std::int32_t>(First),
            static_cast<std::int32_t>(Last - First + 1)};
    return true;
  }
  FinishSky();
  DrawSkySpanFrom(Row, First, Last, _mm_cvtss_f32(S), _mm_cvtss_f32(_mm_movehdup_ps(S)),
                  _mm_cvtss_f32(D), _mm_cvtss_f32(_mm_movehdup_ps(D)),
                  Covered ? &(*Covered)[Row] : nullptr);
  return false;
}

// The rows of a sorted sky triangle within Band (see ScanRows), for
// triangles that fit the packed walks: the rows' spans are set up and held
// (see HeldSkyWalks), and walked later with other triangles' rows.
__attribute__((target("avx2"))) void FillSkyAvx2(const std::array<SkyCorner, 3>& C,
                                                 const Coverage* Covered, kernels::RowBand Band) {
  const std::int64_t First = std::max<std::int64_t>(C[0].Y, Band.Top);
  const std::int64_t Last = std::min<std::int64_t>(C[2].Y, Band.Bottom);
  HeldSkyWalks& List = HeldSky;
  if (List.Count + static_cast<std::size_t>(Last - First + 1) > HeldSkyLimit) WalkHeldSky();
  auto& Walks = List.Items;
  std::size_t& Queued = List.Count;
  PackedSkyEdge Long(C[0], C[2], First - C[0].Y);
  std::int64_t Row = First;
  if (Row <= C[1].Y) {
    PackedSkyEdge Short(C[0], C[1], Row - C[0].Y);
    for (const std::int64_t End = std::min(C[1].Y, Last); Row <= End; ++Row) {
      Queued += QueueSkyRow(Row, Long.Point(), Short.Point(), Covered, Walks[Queued]);
      Long.Advance();
      Short.Advance();
    }
  }
  if (Row <= Last) {
    PackedSkyEdge Short(C[1], C[2], Row - C[1].Y);
    for (; Row <= Last; ++Row) {
      Queued += QueueSkyRow(Row, Long.Point(), Short.Point(), Covered, Walks[Queued]);
      Long.Advance();
      Short.Advance();
    }
  }
}

void FillSky(std::array<SkyCorner, 3>& Corners, const Coverage* Covered, kernels::RowBand Band) {
  if (!OrderRows(Corners) || MissesScreen(Corners, Band)) return;
  // With the AVX2 sky: the whole triangle in AVX2, where its walks fit.
  const bool Avx2 = kernels::ActiveKernels().Avx2Sky;
  if (Covered && (Avx2 ? HiddenByModelAvx2 : HiddenByModel)(Corners, *Covered, Band)) {
    return;
  }
  if (Avx2 && FitsPackedSky(Corners)) {
    FillSkyAvx2(Corners, Covered, Band);
    return;
  }
  FinishSky();
  ScanRows<SkyEdge>(Corners, Band,
                    [Covered](std::int64_t Row, const SkyEdge& Long, const SkyEdge& Short) {
                      DrawSkySpan(Row, Long.Point(), Short.Point(), Covered);
                    });
}

// ---------------------------------------------------------------- model

// A projected model corner: screen position, 1/z and texel coordinates.
struct ModelCorner {
  std::int64_t X, Y;
  float W;
  std::int32_t U, V;
};

// One row's point of a model edge: the integer column and the float A, B, W.
struct ModelPoint {
  std::int64_t X;
  float A, B, W;
};

// A model edge: the integer column and the float A, B and W of each row.
class ModelEdge {
 public:
  ModelEdge(const kernels::ModelVertex& From, const kernels::ModelVertex& To, std::int64_t T)
      : ModelEdge(From, To, T, To.Y - From.Y, 1.0 / static_cast<double>(To.Y - From.Y)) {}
  ModelEdge(const kernels::ModelVertex& From, const kernels::ModelVertex& To, std::int64_t T,
            std::int64_t H, double InverseH)
      : X(From.X, To.X, H, T),
        A(From.A, To.A, H, InverseH),
        B(From.B, To.B, H, InverseH),
        W(From.W, To.W, H, InverseH),
        T(T),
        StartAB(_mm_setr_pd(From.A, From.B)),
        SlopeAB(_mm_mul_pd(_mm_sub_pd(_mm_setr_pd(To.A, To.B), StartAB), _mm_set1_pd(InverseH))),
        BoundAB(_mm_mul_pd(_mm_add_pd(Magnitude(StartAB), Magnitude(_mm_setr_pd(To.A, To.B))),
                           _mm_set1_pd(0x1p-49))) {}
  void Advance() {
    X.Advance();
    ++T;
  }
  // The edge's A, B and W on the current row: A and B together in double
  // precision as ValueEdge computes each, W by its ValueEdge.
  ModelPoint Point(std::int64_t Column) const {
    const __m128d Estimate =
        _mm_add_pd(StartAB, _mm_mul_pd(SlopeAB, _mm_set1_pd(static_cast<double>(T))));
    const __m128 Low = _mm_cvtpd_ps(_mm_sub_pd(Estimate, BoundAB));
    const __m128 High = _mm_cvtpd_ps(_mm_add_pd(Estimate, BoundAB));
    const __m128 Same = _mm_and_ps(
        _mm_cmpeq_ps(Low, High),
        _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(Low), _mm_castps_si128(High))));
    if ((_mm_movemask_ps(Same) & 3) == 3) {
      return {Column, _mm_cvtss_f32(Low), _mm_cvtss_f32(_mm_shuffle_ps(Low, Low, 1)), W.At(T)};
    }
    return {Column, A.At(T), B.At(T), W.At(T)};
  }
  IntegerEdge X;

 private:
  static __m128d Magnitude(__m128d V) { return _mm_andnot_pd(_mm_set1_pd(-0.0), V); }

  ValueEdge A, B, W;
  std::int64_t T;
  __m128d StartAB, SlopeAB, BoundAB;
};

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

// Per-span constants of the model pixel rules. 1/z at S is Wl + (Wr - Wl) S,
// which passes through three roundings in each precision, so the double and
// extended values differ by less than 2^-51.3 (|Wl| + |Wr|).
struct ModelSpanSetup {
  float Width;  // exact: the span is narrower than 2^24
  double LeftW, DeltaW, BoundW;

  explicit ModelSpanSetup(const kernels::ModelSpan& Span)
      : Width(static_cast<float>(Span.Width)),
        LeftW(Span.LeftW),
        DeltaW(static_cast<double>(Span.RightW) - Span.LeftW),
        BoundW((std::fabs(LeftW) + std::fabs(static_cast<double>(Span.RightW))) * 0x1p-49) {}
};

inline void DrawModelPixelWith(const kernels::ModelSpan& Span, const ModelSpanSetup& Setup,
                               std::int64_t X, const ModelTexture& Texture) {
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
  if (Span.Covered) kernels::MarkCovered(*Span.Covered, X);
}

void DrawModelSpan(std::int64_t Row, ModelPoint Left, ModelPoint Right, const ModelTexture& Texture,
                   std::span<kernels::CoverageRow> Covered) {
  // A single float subtraction rounds as the extended one does.
  const kernels::ModelSpan Span = {Row,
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
    kernels::DrawWideModelSpan(Span, Texture);
  } else {
    kernels::DrawModelSpanPortable(Span, Texture);
  }
}

void FillModel(std::array<ModelCorner, 3>& Corners, const ModelTexture& Texture, Coverage* Covered,
               kernels::RowBand Band) {
  if (!OrderRows(Corners) || MissesScreen(Corners, Band)) return;
  kernels::ModelTriangle Sorted;
  for (int k = 0; k < 3; ++k) {
    const ModelCorner& C = Corners[k];
    Sorted[k] = {C.X, C.Y, C.W, CornerOverDepth(C.U, C.W), CornerOverDepth(C.V, C.W)};
  }
  kernels::ActiveKernels().FillModel(
      Sorted, Texture, Covered ? std::span(*Covered) : std::span<kernels::CoverageRow>(), Band);
}

// ---------------------------------------------------------------- lists

// A sky triangle the batch left to the exact code.
void DrawSkyTriangle(int i, const Coverage* Covered, kernels::RowBand Band) {
  const Triangle& View = SkyViewList.Items[i];
  if (!BeyondNearLimit(View) || SurelyOffScreen(View)) return;
  const Triangle& World = SkyList.Items[i];
  const ScreenPoint P1 = Project(View.X1, View.Y1, View.Z1);
  const ScreenPoint P2 = Project(View.X2, View.Y2, View.Z2);
  const ScreenPoint P3 = Project(View.X3, View.Y3, View.Z3);
  std::array<SkyCorner, 3> Corners = {{
      {P1.X, P1.Y, TexelCoordinate(World.U1), TexelCoordinate(World.V1)},
      {P2.X, P2.Y, TexelCoordinate(World.U2), TexelCoordinate(World.V2)},
      {P3.X, P3.Y, TexelCoordinate(World.U3), TexelCoordinate(World.V3)},
  }};
  FillSky(Corners, Covered, Band);
}

// A model triangle the batch left to the exact code.
void DrawModelTriangle(const TriangleList& List, int i, const ModelTexture& Texture,
                       Coverage* Covered, kernels::RowBand Band) {
  const Triangle& View = ViewList.Items[i];
  if (!BeyondNearLimit(View) || SurelyOffScreen(View) || !FacesViewer(View)) return;
  const Triangle& World = List.Items[i];
  const ScreenPoint P1 = Project(View.X1, View.Y1, View.Z1);
  const ScreenPoint P2 = Project(View.X2, View.Y2, View.Z2);
  const ScreenPoint P3 = Project(View.X3, View.Y3, View.Z3);
  // A single float division rounds as the extended one does.
  std::array<ModelCorner, 3> Corners = {{
      {P1.X, P1.Y, 1.0f / View.Z1, TexelCoordinate(World.U1), TexelCoordinate(World.V1)},
      {P2.X, P2.Y, 1.0f / View.Z2, TexelCoordinate(World.U2), TexelCoordinate(World.V2)},
      {P3.X, P3.Y, 1.0f / View.Z3, TexelCoordinate(World.U3), TexelCoordinate(World.V3)},
  }};
  FillModel(Corners, Texture, Covered, Band);
}

// The eight triangles of List from Start on (within its capacity).
kernels::TriangleBatch Batch8(const TriangleList& List, int Start) {
  return std::span(List.Items).subspan(static_cast<std::size_t>(Start)).first<kernels::BatchSize>();
}

// The lists are screened eight triangles at a time; the triangles are then
// drawn in list order (a later model triangle meets the depths of the
// earlier ones, a later sky triangle overwrites them), each settled lane
// from its batch values and each other lane the exact way.
void DrawSky(const Coverage* Covered, kernels::RowBand Band) {
  const int Length = ListLength(SkyList);
  kernels::ScreenedBatch Batch;
  for (int Start = 0; Start < Length; Start += kernels::BatchSize) {
    const auto Count = static_cast<std::size_t>(std::min(kernels::BatchSize, Length - Start));
    kernels::ActiveKernels().ScreenSky(Batch8(SkyViewList, Start), Batch8(SkyList, Start), Count,
                                       Band, Batch);
    for (std::uint32_t Lanes = Batch.Settled | Batch.Exact; Lanes != 0; Lanes &= Lanes - 1) {
      const int Lane = std::countr_zero(Lanes);
      if (!((Batch.Settled >> Lane) & 1)) {
        DrawSkyTriangle(Start + Lane, Covered, Band);
        continue;
      }
      std::array<SkyCorner, 3> Corners;
      for (int k = 0; k < 3; ++k) {
        Corners[k] = {Batch.X[k][Lane], Batch.Y[k][Lane], Batch.U[k][Lane], Batch.V[k][Lane]};
      }
      FillSky(Corners, Covered, Band);
    }
  }
  FinishSky();
}

void DrawModel(const TriangleList& List, const ModelTexture& Texture, Coverage* Covered,
               kernels::RowBand Band) {
  const int Length = ListLength(ViewList);
  const std::span<kernels::CoverageRow> Rows =
      Covered ? std::span(*Covered) : std::span<kernels::CoverageRow>();
  kernels::ScreenedBatch Batch;
  for (int Start = 0; Start < Length; Start += kernels::BatchSize) {
    const auto Count = static_cast<std::size_t>(std::min(kernels::BatchSize, Length - Start));
    kernels::ActiveKernels().ScreenModel(Batch8(ViewList, Start), Batch8(List, Start), Count, Band,
                                         Batch);
    for (std::uint32_t Lanes = Batch.Settled | Batch.Exact; Lanes != 0; Lanes &= Lanes - 1) {
      const int Lane = std::countr_zero(Lanes);
      if (!((Batch.Settled >> Lane) & 1)) {
        DrawModelTriangle(List, Start + Lane, Texture, Covered, Band);
        continue;
      }
      kernels::ActiveKernels().FillModel(Batch.Model[Lane], Texture, Rows, Band);
    }
  }
  kernels::ActiveKernels().FinishModel();
}

// The model is drawn first: the sky never reads the frame or the depths and
// the model never reads the frame, and every pixel the model draws replaces
// whatever the sky drew there before it. So drawing the sky afterwards on
// the columns the model left open gives the same frame with less work.
void DrawBand(const TriangleList& List, const ModelTexture& Texture, kernels::RowBand Band) {
  if (!SkyEnabled) {
    DrawModel(List, Texture, nullptr, Band);
    return;
  }
  for (std::int64_t Row = Band.Top; Row <= Band.Bottom; ++Row) ModelCoverage[Row].fill(0);
  DrawModel(List, Texture, &ModelCoverage, Band);
  DrawSky(&ModelCoverage, Band);
}

struct BandJob {
  const TriangleList* List;
  const ModelTexture* Texture;
  kernels::RowBand Band;
};

}  // namespace

ScreenPoint ProjectPoint(float X, float Y, float Z) {
  return Project(X, Y, Z);
}

std::int32_t TexelCoordinate(float U) {
  // 1279 U is exact in double precision.
  const double Value = 1279.0 * U;
  if (std::fabs(Value) < certified::IntegerLimit) return certified::NearestInteger(Value);
  return formulas::TexelCoordinate(U);
}

// Rows are independent of each other, so with a second core each thread
// draws all triangles clipped to one half of the screen.
void DrawTriangles(const TriangleList& List, const ModelTexture& Texture) {
  constexpr std::int64_t Middle = ScreenHeight / 2;
  if (!SecondCore::Available()) {
    DrawBand(List, Texture, kernels::WholeScreen);
    return;
  }
  const BandJob Lower = {&List, &Texture, {Middle, ScreenHeight - 1}};
  SecondCore::Start(
      [](const void* Job) {
        const auto& J = *static_cast<const BandJob*>(Job);
        DrawBand(*J.List, *J.Texture, J.Band);
      },
      &Lower);
  DrawBand(List, Texture, {0, Middle - 1});
  SecondCore::Finish();
}

void FillSkyTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                     std::int32_t X3, std::int32_t Y3, std::int32_t U1, std::int32_t V1,
                     std::int32_t U2, std::int32_t V2, std::int32_t U3, std::int32_t V3) {
  std::array<SkyCorner, 3> Corners = {{{X1, Y1, U1, V1}, {X2, Y2, U2, V2}, {X3, Y3, U3, V3}}};
  FillSky(Corners, nullptr, kernels::WholeScreen);
  FinishSky();
}

void FillTexturedTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                          std::int32_t X3, std::int32_t Y3, float W1, float W2, float W3,
                          std::int32_t U1, std::int32_t V1, std::int32_t U2, std::int32_t V2,
                          std::int32_t U3, std::int32_t V3, const ModelTexture& Texture) {
  std::array<ModelCorner, 3> Corners = {
      {{X1, Y1, W1, U1, V1}, {X2, Y2, W2, U2, V2}, {X3, Y3, W3, U3, V3}}};
  FillModel(Corners, Texture, nullptr, kernels::WholeScreen);
  kernels::ActiveKernels().FinishModel();
}

namespace kernels {

// The portable kernels leave every triangle to the per-triangle code.
void ScreenModelPortable(TriangleBatch, TriangleBatch, std::size_t Count, RowBand,
                         ScreenedBatch& Out) {
  Out.Settled = 0;
  Out.Exact = (std::uint32_t{1} << Count) - 1;
}

void ScreenSkyPortable(TriangleBatch, TriangleBatch, std::size_t Count, RowBand,
                       ScreenedBatch& Out) {
  Out.Settled = 0;
  Out.Exact = (std::uint32_t{1} << Count) - 1;
}

void WalkSkyPortable(std::int64_t Row, std::int32_t First, std::int32_t Count, float Su, float Sv,
                     float Du, float Dv, const CoverageRow* Covered) {
  const std::int64_t P = Row * ScreenWidth + First;
  for (std::int32_t i = 0; i < Count; ++i) {
    if (!Covered || !IsCovered(*Covered, First + i)) {
      const std::int32_t U = certified::NearestInteger(Su), V = certified::NearestInteger(Sv);
      FrameBuffer[P + i] = SkyTexture[formulas::ClampedIndex(std::int64_t{V} * SkyTextureSize + U,
                                                             SkyTexture.size())];
    }
    Su += Du;
    Sv += Dv;
  }
}

void DrawModelPixel(const ModelSpan& Span, std::int64_t X, const ModelTexture& Texture) {
  DrawModelPixelWith(Span, ModelSpanSetup(Span), X, Texture);
}

// A span of 2^24 columns or more: its width is not an exact float, and every
// pixel follows the formulas.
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

void FillModelPortable(const ModelTriangle& Corners, const ModelTexture& Texture,
                       std::span<CoverageRow> Covered, RowBand Band) {
  ScanRows<ModelEdge>(
      Corners, Band,
      [&Texture, Covered](std::int64_t Row, const ModelEdge& Long, const ModelEdge& Short) {
        std::int64_t LeftX = Long.X.Value(), RightX = Short.X.Value();
        const ModelEdge* LeftEdge = &Long;
        const ModelEdge* RightEdge = &Short;
        if (LeftX > RightX) {
          std::swap(LeftX, RightX);
          std::swap(LeftEdge, RightEdge);
        }
        if (LeftX == RightX || LeftX > LastColumn || RightX < 0) return;
        DrawModelSpan(Row, LeftEdge->Point(LeftX), RightEdge->Point(RightX), Texture, Covered);
      });
}

// The portable filler draws every row as it goes.
void FinishModelPortable() {}

void DrawModelSpanPortable(const ModelSpan& Span, const ModelTexture& Texture) {
  const ModelSpanSetup Setup(Span);
  for (std::int64_t X = Span.First; X <= Span.Last; ++X) {
    DrawModelPixelWith(Span, Setup, X, Texture);
  }
}

}  // namespace kernels

}  // namespace brommel
