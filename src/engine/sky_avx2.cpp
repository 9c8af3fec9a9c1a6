// The AVX2 sky filler. A triangle whose corners fit the packed walks has its
// three edge walks (column, u, v) in the lanes of one register, and its rows'
// spans set up and held, then walked many at a time by the binade-grid walk
// of sky_walk_avx2.h; any other triangle goes to the portable rows (sky.cpp)
// after the held walks. Writes exactly what the portable filler writes.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "engine/engine_kernels.h"
#include "engine/sky.h"
#include "engine/sky_walk_avx2.h"
#include "engine/triangle_formulas.h"
#include "state/simd_targets.h"

namespace brommel::kernels {
namespace {

using formulas::LastColumn;

// HiddenByModel with AVX2: each row's marks against the box's as two
// vectors of 256 columns.
BROMMEL_AVX2 bool HiddenByModelAvx2(const SkyTriangle& C, const Coverage& Covered, RowBand Band) {
  alignas(32) const CoverageRow Box = sky::BoxMarks(C);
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

bool FitsPackedSky(const SkyTriangle& C) {
  std::int64_t Bits = 0;
  for (const SkyVertex& Corner : C) {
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

  BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE PackedSkyEdge(const SkyVertex& From, const SkyVertex& To,
                                                   std::int64_t T) {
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
  BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE void Advance() {
    Remainder = _mm_add_epi32(Remainder, StepRemainder);
    const __m128i Carry = _mm_cmpgt_epi32(Remainder, LastRemainder);  // -1 where wrapped
    Quotient = _mm_sub_epi32(_mm_add_epi32(Quotient, StepQuotient), Carry);
    Remainder = _mm_sub_epi32(Remainder, _mm_and_si128(Divisor, Carry));
  }
  // Column, u and v of the current row.
  BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE __m128i Point() const {
    return _mm_add_epi32(Start, _mm_sub_epi32(_mm_xor_si128(Quotient, Sign), Sign));
  }
};

// A sky span queued for its walk: row, first column and column count, the
// first position and the step (lanes u, v, du, dv) and its coverage.
struct QueuedSkyWalk {
  __m128 Walk;
  sky::SpanCoverage Coverage;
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

[[gnu::noinline]] BROMMEL_AVX2 void WalkHeldSky() {
  HeldSkyWalks& List = HeldSky;
  for (std::size_t i = 0; i < List.Count; ++i) {
    const QueuedSkyWalk& W = List.Items[i];
    sky::WalkSpan(W.Row, W.First, W.Count, _mm_movelh_ps(W.Walk, W.Walk),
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
BROMMEL_AVX2 BROMMEL_ALWAYS_INLINE inline bool QueueSkyRow(std::int64_t Row, __m128i A, __m128i B,
                                                           const Coverage* Covered,
                                                           QueuedSkyWalk& Walk) {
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
  sky::SpanCoverage Coverage = {nullptr, 0};
  if (Covered) {
    const CoverageRow& Bits = (*Covered)[Row];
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
      Last = LastUncovered(Bits, Start, Last);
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
  const __m128 InLimits = _mm_cmplt_ps(
      _mm_andnot_ps(_mm_set1_ps(-0.0f), Terms),
      _mm_setr_ps(SkyWalkStartLimit, SkyWalkStartLimit, SkyWalkStepLimit, SkyWalkStepLimit));
  if (_mm_movemask_ps(InLimits) == 0xF) {
    Walk = {Terms, Coverage, static_cast<std::int32_t>(Row), static_cast<std::int32_t>(First),
            static_cast<std::int32_t>(Last - First + 1)};
    return true;
  }
  FinishSky();
  sky::DrawSkySpan({Row, First, Last, _mm_cvtss_f32(S), _mm_cvtss_f32(_mm_movehdup_ps(S)),
                    _mm_cvtss_f32(D), _mm_cvtss_f32(_mm_movehdup_ps(D)),
                    Covered ? &(*Covered)[Row] : nullptr});
  return false;
}

// The rows of a sorted sky triangle within Band (see ScanRows), for
// triangles that fit the packed walks: the rows' spans are set up and held
// (see HeldSkyWalks), and walked later with other triangles' rows.
BROMMEL_AVX2 void FillPackedSky(const SkyTriangle& C, const Coverage* Covered, RowBand Band) {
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

}  // namespace

void FillSkyAvx2(const SkyTriangle& Corners, const Coverage* Covered, RowBand Band) {
  if (Covered && HiddenByModelAvx2(Corners, *Covered, Band)) return;
  if (FitsPackedSky(Corners)) {
    FillPackedSky(Corners, Covered, Band);
    return;
  }
  FinishSky();
  sky::ScanSkyRows(Corners, Covered, Band);
}

void FinishSkyAvx2() {
  FinishSky();
}

BROMMEL_AVX2 void WalkSkyAvx2(std::int64_t Row, std::int32_t First, std::int32_t Count, float Su,
                              float Sv, float Du, float Dv, const CoverageRow* Covered) {
  sky::WalkSpan(Row, First, Count, _mm_setr_ps(Su, Sv, Su, Sv), _mm_setr_ps(Du, Dv, Du, Dv),
                {Covered, 0});
}

}  // namespace brommel::kernels
