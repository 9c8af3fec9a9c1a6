// Exact integer walk along a triangle edge (internal to the engine): the
// point From + (Delta * t) div H, truncated toward zero, for t = T, T + 1, ...
// as a quotient and remainder advanced row by row, identical to dividing
// afresh on every row; and the row walk of a sorted triangle that the
// portable fillers share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/engine_kernels.h"

namespace brommel {

// From + (Delta * t) div H (truncating toward zero) for t = T, T + 1, ...,
// walked with an exact quotient and remainder.
class IntegerEdge {
 public:
  IntegerEdge() = default;
  IntegerEdge(std::int64_t From, std::int64_t To, std::int64_t H, std::int64_t T)
      : From(From), Negative(To < From), Divisor(static_cast<std::uint64_t>(H)) {
    const auto Magnitude = static_cast<std::uint64_t>(Negative ? From - To : To - From);
    StepQuotient = Divide(Magnitude, StepRemainder);
    // Below 2^64: |Delta| < 2^32 and T < 2^31 + 2^9 (rows up to 383 only).
    if (T != 0) Quotient = Divide(Magnitude * static_cast<std::uint64_t>(T), Remainder);
  }
  std::int64_t Value() const {
    return Negative ? From - static_cast<std::int64_t>(Quotient)
                    : From + static_cast<std::int64_t>(Quotient);
  }
  // Whether the walk can run in signed 32-bit lanes: the start, the
  // quotients (at most |Delta|) and the steps stay below 2^31.
  bool Fits32() const {
    constexpr std::uint64_t Limit = std::uint64_t{1} << 31;
    return From >= -static_cast<std::int64_t>(Limit) && From < static_cast<std::int64_t>(Limit) &&
           StepQuotient < Limit && Quotient < Limit && Divisor <= Limit / 2 &&
           StepQuotient * Divisor + StepRemainder < Limit;
  }
  std::int64_t Start() const { return From; }
  bool Descending() const { return Negative; }
  std::uint64_t CurrentQuotient() const { return Quotient; }
  std::uint64_t CurrentRemainder() const { return Remainder; }
  std::uint64_t QuotientStep() const { return StepQuotient; }
  std::uint64_t RemainderStep() const { return StepRemainder; }
  // Branch-free: whether the remainder wraps is data and mispredicts often.
  void Advance() {
    Remainder += StepRemainder;
    const std::uint64_t Carry = Remainder >= Divisor;
    Quotient += StepQuotient + Carry;
    Remainder -= Divisor & (0 - Carry);
  }

 private:
  // Dividend / Divisor with its remainder, in 32 bits where both fit (the
  // common case, and a faster division).
  std::uint64_t Divide(std::uint64_t Dividend, std::uint64_t& Rest) const {
    if (((Dividend | Divisor) >> 32) == 0) {
      const auto Small = static_cast<std::uint32_t>(Dividend);
      const auto SmallDivisor = static_cast<std::uint32_t>(Divisor);
      Rest = Small % SmallDivisor;
      return Small / SmallDivisor;
    }
    Rest = Dividend % Divisor;
    return Dividend / Divisor;
  }

  std::int64_t From = 0;
  bool Negative = false;
  std::uint64_t Divisor = 1, StepQuotient = 0, StepRemainder = 0, Quotient = 0, Remainder = 0;
};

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

}  // namespace brommel
