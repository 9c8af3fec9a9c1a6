// The 80-bit extended format (sign, 15-bit exponent, 64-bit mantissa with an
// explicit integer bit) computed in software with integer arithmetic, giving
// the same bits as the x87 unit: every operation is rounded once to nearest
// with ties to even, subnormals, signed zeros, infinities and NaNs included.
// Used where long double is some other format, and testable against the
// native type on x86-64.
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <string_view>

namespace brommel {

class SoftExtended;

namespace soft_extended_detail {

using U128 = unsigned __int128;

constexpr int Bias = 16383;
constexpr std::uint16_t MaxExponent = 0x7FFF;  // infinities and NaNs
constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t QuietBit = std::uint64_t{1} << 62;

// A finite nonzero value as sign, biased exponent and a mantissa whose top
// bit is set: (Mantissa / 2^63) * 2^(Exponent - Bias). Subnormals come out
// with exponents below 1.
struct Unpacked {
  bool Negative;
  std::int32_t Exponent;
  std::uint64_t Mantissa;
};

constexpr int LeadingZeros(U128 Value) {
  const auto high = static_cast<std::uint64_t>(Value >> 64);
  return high != 0 ? std::countl_zero(high)
                   : 64 + std::countl_zero(static_cast<std::uint64_t>(Value));
}

// Value >> Shift with every bit shifted out or-ed into the lowest bit, which
// keeps a rounding below it correct.
constexpr U128 ShiftRightSticky(U128 Value, int Shift) {
  if (Shift <= 0) return Value;
  if (Shift >= 128) return Value != 0 ? 1 : 0;
  const U128 lost = Value & ((U128{1} << Shift) - 1);
  return (Value >> Shift) | (lost != 0 ? 1 : 0);
}

// Processors with 64-bit words multiply two 64-bit values into 128 bits and
// divide 128 bits by 64 in a few instructions. With 32-bit words
// (WebAssembly) the 128-bit operators become library calls that work on all
// 128 bits; the mantissa arithmetic needs only the forms below, built from
// 64-bit operations on 32-bit digits.
constexpr bool WideWords = sizeof(void*) >= 8;

// The full product A * B from four products of 32-bit digits.
constexpr U128 MultiplyDigits(std::uint64_t A, std::uint64_t B) {
  constexpr std::uint64_t Digit = 0xFFFFFFFF;
  const std::uint64_t low = (A & Digit) * (B & Digit);
  const std::uint64_t middleA = (A >> 32) * (B & Digit);
  const std::uint64_t middleB = (A & Digit) * (B >> 32);
  const std::uint64_t high = (A >> 32) * (B >> 32);
  // Below 3 * 2^32: no carry is lost.
  const std::uint64_t cross = (low >> 32) + (middleA & Digit) + (middleB & Digit);
  const std::uint64_t top = high + (middleA >> 32) + (middleB >> 32) + (cross >> 32);
  return (U128{top} << 64) | ((cross << 32) | (low & Digit));
}

constexpr U128 MultiplyFull(std::uint64_t A, std::uint64_t B) {
  if constexpr (WideWords) return U128{A} * B;
  return MultiplyDigits(A, B);
}

// (High * 2^64 + Low) / Divisor and its remainder, for a Divisor with its top
// bit set and High < Divisor (so that the quotient fits in 64 bits): long
// division in two 32-bit quotient digits, each estimated from the divisor's
// top digit and corrected at most twice.
struct QuotientRemainder {
  std::uint64_t Quotient, Remainder;
};
constexpr QuotientRemainder DivideDigits(std::uint64_t High, std::uint64_t Low,
                                         std::uint64_t Divisor) {
  constexpr std::uint64_t Base = std::uint64_t{1} << 32;
  const std::uint64_t top = Divisor >> 32, bottom = Divisor & (Base - 1);
  // One quotient digit of Upper * 2^32 + Next (Upper < Divisor) by Divisor;
  // Upper becomes the remainder.
  const auto digit = [&](std::uint64_t& Upper, std::uint64_t Next) {
    std::uint64_t q = Upper / top, rest = Upper - q * top;
    while (q >= Base || q * bottom > ((rest << 32) | Next)) {
      --q;
      rest += top;
      if (rest >= Base) break;
    }
    // The true remainder is below Divisor < 2^64: the wrap-around cancels.
    Upper = ((Upper << 32) | Next) - q * Divisor;
    return q;
  };
  std::uint64_t upper = High;
  const std::uint64_t first = digit(upper, Low >> 32);
  const std::uint64_t second = digit(upper, Low & (Base - 1));
  return {(first << 32) | second, upper};
}

constexpr QuotientRemainder DivideWide(std::uint64_t High, std::uint64_t Low,
                                       std::uint64_t Divisor) {
  if constexpr (WideWords) {
    const U128 numerator = (U128{High} << 64) | Low;
    const auto quotient = static_cast<std::uint64_t>(numerator / Divisor);
    return {quotient, static_cast<std::uint64_t>(numerator - U128{quotient} * Divisor)};
  }
  return DivideDigits(High, Low, Divisor);
}

}  // namespace soft_extended_detail

class SoftExtended {
 public:
  constexpr SoftExtended() = default;
  constexpr SoftExtended(float Value)
      : SoftExtended(FromBinary(std::bit_cast<std::uint32_t>(Value), 23, 8)) {}
  constexpr SoftExtended(double Value)
      : SoftExtended(FromBinary(std::bit_cast<std::uint64_t>(Value), 52, 11)) {}
  template <std::integral T>
  constexpr SoftExtended(T Value) {
    if constexpr (std::is_signed_v<T>) {
      const bool negative = Value < 0;
      const auto magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(Value)
                                      : static_cast<std::uint64_t>(Value);
      *this = FromInteger(negative, magnitude);
    } else {
      *this = FromInteger(false, static_cast<std::uint64_t>(Value));
    }
  }

  // The value with exactly these fields: Exponent is the biased 15-bit
  // exponent, Mantissa includes the explicit integer bit.
  static constexpr SoftExtended FromBits(bool Negative, std::uint16_t Exponent,
                                         std::uint64_t Mantissa) {
    SoftExtended value;
    value.Mantissa = Mantissa;
    value.SignExponent = static_cast<std::uint16_t>((Negative ? 0x8000 : 0) | (Exponent & 0x7FFF));
    return value;
  }
  constexpr std::uint64_t MantissaBits() const { return Mantissa; }
  constexpr std::uint16_t SignExponentBits() const { return SignExponent; }

  // Rounded once to nearest, ties to even, as the x87 unit stores a float or
  // a double: subnormal results rounded at their own precision, overflow to
  // infinity, NaN payloads cut to the target's width and made quiet.
  explicit constexpr operator float() const {
    return std::bit_cast<float>(static_cast<std::uint32_t>(ToBinary(23, 8)));
  }
  explicit constexpr operator double() const { return std::bit_cast<double>(ToBinary(52, 11)); }

  friend constexpr SoftExtended operator+(SoftExtended A, SoftExtended B) {
    return Add(A, B, false);
  }
  friend constexpr SoftExtended operator-(SoftExtended A, SoftExtended B) {
    return Add(A, B, true);
  }
  friend constexpr SoftExtended operator*(SoftExtended A, SoftExtended B) { return Multiply(A, B); }
  friend constexpr SoftExtended operator/(SoftExtended A, SoftExtended B) { return Divide(A, B); }
  friend constexpr SoftExtended operator-(SoftExtended A) {
    A.SignExponent ^= 0x8000;
    return A;
  }
  friend constexpr SoftExtended operator+(SoftExtended A) { return A; }
  constexpr SoftExtended& operator+=(SoftExtended B) { return *this = *this + B; }
  constexpr SoftExtended& operator-=(SoftExtended B) { return *this = *this - B; }
  constexpr SoftExtended& operator*=(SoftExtended B) { return *this = *this * B; }
  constexpr SoftExtended& operator/=(SoftExtended B) { return *this = *this / B; }

  // NaN is unordered: every comparison with it is false except !=.
  friend constexpr bool operator==(SoftExtended A, SoftExtended B) {
    return Compare(A, B) == std::partial_ordering::equivalent;
  }
  friend constexpr std::partial_ordering operator<=>(SoftExtended A, SoftExtended B) {
    return Compare(A, B);
  }

  // The functions below are found through the argument only, so a float or
  // a double passed by mistake does not silently take the extended path.
  friend constexpr SoftExtended Abs(SoftExtended X) {
    X.SignExponent &= 0x7FFF;
    return X;
  }
  friend constexpr SoftExtended Sqrt(SoftExtended X) { return SquareRoot(X); }
  // Nearest integer, ties to even; NaN and values outside the 64-bit range
  // give 0x8000000000000000, as the x87 integer store does.
  friend constexpr std::int64_t RoundToInt64(SoftExtended X) { return X.ToInteger(false, 63); }
  // Towards zero, with the same out-of-range value (0x80000000 for 32 bits).
  friend constexpr std::int64_t TruncateToInt64(SoftExtended X) { return X.ToInteger(true, 63); }
  friend constexpr std::int32_t TruncateToInt32(SoftExtended X) {
    return static_cast<std::int32_t>(X.ToInteger(true, 31));
  }
  friend constexpr bool IsNaN(SoftExtended X) {
    return (X.SignExponent & 0x7FFF) == 0x7FFF && (X.Mantissa << 1) != 0;
  }
  friend SoftExtended Sin(SoftExtended X);
  friend SoftExtended Cos(SoftExtended X);
  friend SoftExtended Atan(SoftExtended X);

 private:
  std::uint64_t Mantissa = 0;
  std::uint16_t SignExponent = 0;

  constexpr bool Negative() const { return (SignExponent & 0x8000) != 0; }
  constexpr std::uint16_t ExponentField() const { return SignExponent & 0x7FFF; }
  // Normal and finite with the integer bit set: the common case, taken
  // without further tests.
  constexpr bool Ordinary() const {
    return static_cast<std::uint16_t>(ExponentField() - 1) < 0x7FFE && (Mantissa >> 63) != 0;
  }
  constexpr bool IsZero() const { return ExponentField() == 0 && Mantissa == 0; }
  constexpr bool IsInfinity() const {
    return ExponentField() == 0x7FFF && Mantissa == soft_extended_detail::IntegerBit;
  }
  // NaNs, and the encodings the x87 unit rejects as invalid operands
  // (unnormals, pseudo-infinities, pseudo-NaNs).
  constexpr bool IsNaNOrInvalid() const {
    const std::uint16_t e = ExponentField();
    if (e == 0) return false;
    if ((Mantissa >> 63) == 0) return true;
    return e == 0x7FFF && (Mantissa << 1) != 0;
  }
  constexpr bool IsInvalidEncoding() const {
    const std::uint16_t e = ExponentField();
    return e != 0 && (Mantissa >> 63) == 0;
  }
  constexpr soft_extended_detail::Unpacked Unpack() const;

  static constexpr SoftExtended DefaultNaN() {
    return FromBits(true, 0x7FFF,
                    soft_extended_detail::IntegerBit | soft_extended_detail::QuietBit);
  }
  static constexpr SoftExtended Infinity(bool Negative) {
    return FromBits(Negative, 0x7FFF, soft_extended_detail::IntegerBit);
  }
  static constexpr SoftExtended Zero(bool Negative) { return FromBits(Negative, 0, 0); }
  static constexpr SoftExtended PropagateNaN(SoftExtended A, SoftExtended B);
  static constexpr SoftExtended PropagateNaN(SoftExtended A);

 public:
  // Rounds (Significand / 2^127) * 2^(Exponent - Bias) once to the format;
  // Significand must have its top bit set. Exposed for the decimal reader
  // and the functions, which produce wider results.
  static constexpr SoftExtended RoundPack(bool Negative, std::int32_t Exponent,
                                          soft_extended_detail::U128 Significand);

 private:
  static constexpr SoftExtended FromInteger(bool Negative, std::uint64_t Magnitude) {
    if (Magnitude == 0) return Zero(false);
    const int shift = std::countl_zero(Magnitude);
    return FromBits(Negative, static_cast<std::uint16_t>(soft_extended_detail::Bias + 63 - shift),
                    Magnitude << shift);
  }
  static constexpr SoftExtended FromBinary(std::uint64_t Bits, int FractionBits, int ExponentBits);
  constexpr std::uint64_t ToBinary(int FractionBits, int ExponentBits) const;
  constexpr std::int64_t ToInteger(bool Truncate, int MagnitudeBits) const;
  static constexpr SoftExtended Add(SoftExtended A, SoftExtended B, bool Subtract);
  static constexpr SoftExtended Multiply(SoftExtended A, SoftExtended B);
  static constexpr SoftExtended Divide(SoftExtended A, SoftExtended B);
  static constexpr SoftExtended SquareRoot(SoftExtended X);
  static constexpr std::partial_ordering Compare(SoftExtended A, SoftExtended B);
};

// The decimal number at the start of Text, correctly rounded to the format
// (nearest, ties to even), as the C library's strtold reads it in the C
// locale: optional sign, digits with an optional point, optional exponent.
// Overflow gives an infinity, underflow a subnormal or zero. Returns the
// number of characters used (0 when Text does not start with a number).
std::size_t ParseExtended(std::string_view Text, SoftExtended& Value);

// ---------------------------------------------------------------------------
// The operations, inline so that the common paths cost a few instructions.

constexpr soft_extended_detail::Unpacked SoftExtended::Unpack() const {
  // For finite nonzero values only. Subnormals (and pseudo-denormals) have
  // exponent 1 with the integer bit clear; they are normalised here with an
  // exponent below 1.
  std::int32_t exponent = ExponentField();
  if (exponent == 0) exponent = 1;
  const int shift = std::countl_zero(Mantissa);
  return {Negative(), exponent - shift, Mantissa << shift};
}

constexpr SoftExtended SoftExtended::PropagateNaN(SoftExtended A) {
  if (A.IsInvalidEncoding()) return DefaultNaN();
  A.Mantissa |= soft_extended_detail::QuietBit;
  return A;
}

// The x87 choice between two operands of which at least one is a NaN: a
// quiet NaN before a signalling one, else the larger payload (the positive
// one when the payloads are equal); the result is always quiet.
constexpr SoftExtended SoftExtended::PropagateNaN(SoftExtended A, SoftExtended B) {
  using namespace soft_extended_detail;
  if (A.IsInvalidEncoding() || B.IsInvalidEncoding()) return DefaultNaN();
  const bool nanA = A.ExponentField() == MaxExponent && (A.Mantissa << 1) != 0;
  const bool nanB = B.ExponentField() == MaxExponent && (B.Mantissa << 1) != 0;
  if (!nanB) return PropagateNaN(A);
  if (!nanA) return PropagateNaN(B);
  const bool quietA = (A.Mantissa & QuietBit) != 0, quietB = (B.Mantissa & QuietBit) != 0;
  if (quietA != quietB) return quietA ? A : B;
  if (A.Mantissa != B.Mantissa) return PropagateNaN(A.Mantissa > B.Mantissa ? A : B);
  return PropagateNaN(A.Negative() ? B : A);
}

constexpr SoftExtended SoftExtended::RoundPack(bool Negative, std::int32_t Exponent,
                                               soft_extended_detail::U128 Significand) {
  using namespace soft_extended_detail;
  if (Exponent >= MaxExponent) return Infinity(Negative);
  std::uint16_t field = static_cast<std::uint16_t>(Exponent);
  if (Exponent <= 0) {
    // Subnormal: shifted to exponent 1 first, so that the one rounding below
    // happens at the subnormal's precision.
    Significand = ShiftRightSticky(Significand, 1 - Exponent);
    field = 0;
  }
  std::uint64_t mantissa = static_cast<std::uint64_t>(Significand >> 64);
  const auto rest = static_cast<std::uint64_t>(Significand);
  // Up when above half a unit, or at half with an odd mantissa.
  const bool up = (rest | (mantissa & 1)) > IntegerBit;
  if (up) {
    ++mantissa;
    if (mantissa == 0) {
      // Carry out of the mantissa: 1.111..1 rounded up to 10.000..0.
      mantissa = IntegerBit;
      if (++field == MaxExponent) return Infinity(Negative);
    }
  }
  // A subnormal that rounded up to the smallest normal gets exponent 1.
  if (field == 0 && (mantissa >> 63) != 0) field = 1;
  return FromBits(Negative, field, mantissa);
}

constexpr SoftExtended SoftExtended::Add(SoftExtended A, SoftExtended B, bool Subtract) {
  using namespace soft_extended_detail;
  const bool ordinary = A.Ordinary() && B.Ordinary();
  if (!ordinary) {
    // A NaN keeps its sign through a subtraction.
    if (A.IsNaNOrInvalid() || B.IsNaNOrInvalid()) return PropagateNaN(A, B);
    if (Subtract) B.SignExponent ^= 0x8000;
    Subtract = false;
    if (A.IsInfinity()) {
      if (B.IsInfinity() && A.Negative() != B.Negative()) return DefaultNaN();
      return A;
    }
    if (B.IsInfinity()) return B;
    if (B.IsZero()) {
      if (A.IsZero()) return Zero(A.Negative() && B.Negative());
      if (A.ExponentField() != 0) return A;
    } else if (A.IsZero() && B.ExponentField() != 0) {
      return B;
    }
    // A subnormal operand (with the other subnormal, zero or normal) takes
    // the general path; its result may need renormalising.
  }
  if (Subtract) B.SignExponent ^= 0x8000;
  Unpacked a{A.Negative(), A.ExponentField(), A.Mantissa};
  Unpacked b{B.Negative(), B.ExponentField(), B.Mantissa};
  if (!ordinary) {
    a = A.IsZero() ? Unpacked{A.Negative(), -200, 0} : A.Unpack();
    b = B.IsZero() ? Unpacked{B.Negative(), -200, 0} : B.Unpack();
  }
  if (b.Exponent > a.Exponent || (b.Exponent == a.Exponent && b.Mantissa > a.Mantissa)) {
    const Unpacked t = a;
    a = b;
    b = t;
  }
  const std::int32_t distance = a.Exponent - b.Exponent;
  // More than 65 places down, the smaller operand is below a quarter unit of
  // the larger (even just under a power of two), which is then the result.
  if (distance > 65) return RoundPack(a.Negative, a.Exponent, U128{a.Mantissa} << 64);
  // Mantissas at bits 126..63, the top bit free for a carry; the smaller one
  // aligned, the at most two bits it loses kept as a sticky bit.
  const U128 big = U128{a.Mantissa} << 63;
  U128 small = 0;
  if (distance <= 63) {
    small = U128{b.Mantissa} << (63 - distance);
  } else {
    const int lost = distance - 63;
    small = (b.Mantissa >> lost) | ((b.Mantissa & ((std::uint64_t{1} << lost) - 1)) != 0 ? 1 : 0);
  }
  if (a.Negative == b.Negative) {
    const U128 sum = big + small;
    const int zeros = static_cast<int>(sum >> 127) ^ 1;
    return RoundPack(a.Negative, a.Exponent + 1 - zeros, sum << zeros);
  }
  const U128 difference = big - small;
  // Exact cancellation gives +0 when rounding to nearest.
  if (difference == 0) return Zero(false);
  const int zeros = LeadingZeros(difference);
  return RoundPack(a.Negative, a.Exponent + 1 - zeros, difference << zeros);
}

constexpr SoftExtended SoftExtended::Multiply(SoftExtended A, SoftExtended B) {
  using namespace soft_extended_detail;
  const bool negative = A.Negative() != B.Negative();
  if (!A.Ordinary() || !B.Ordinary()) {
    if (A.IsNaNOrInvalid() || B.IsNaNOrInvalid()) return PropagateNaN(A, B);
    if (A.IsInfinity() || B.IsInfinity()) {
      if (A.IsZero() || B.IsZero()) return DefaultNaN();
      return Infinity(negative);
    }
    if (A.IsZero() || B.IsZero()) return Zero(negative);
  }
  const Unpacked a = A.Unpack(), b = B.Unpack();
  U128 product = MultiplyFull(a.Mantissa, b.Mantissa);
  // The product of two mantissas in [2^63, 2^64) has its top bit at 127 or 126.
  const int zeros = static_cast<int>(product >> 127) ^ 1;
  product <<= zeros;
  return RoundPack(negative, a.Exponent + b.Exponent - Bias + 1 - zeros, product);
}

constexpr SoftExtended SoftExtended::Divide(SoftExtended A, SoftExtended B) {
  using namespace soft_extended_detail;
  const bool negative = A.Negative() != B.Negative();
  if (!A.Ordinary() || !B.Ordinary()) {
    if (A.IsNaNOrInvalid() || B.IsNaNOrInvalid()) return PropagateNaN(A, B);
    if (A.IsInfinity()) {
      return B.IsInfinity() ? DefaultNaN() : Infinity(negative);
    }
    if (B.IsInfinity()) return Zero(negative);
    if (B.IsZero()) {
      return A.IsZero() ? DefaultNaN() : Infinity(negative);
    }
    if (A.IsZero()) return Zero(negative);
  }
  const Unpacked a = A.Unpack(), b = B.Unpack();
  // a/b lies in (1/2, 2): 65 quotient bits when a >= b, else 64 and a guard
  // bit from the remainder; what remains after those is the sticky bit. Each
  // case is one division whose quotient fits in 64 bits.
  if (a.Mantissa >= b.Mantissa) {
    const QuotientRemainder q = DivideWide(a.Mantissa - b.Mantissa, 0, b.Mantissa);
    const bool sticky = q.Remainder != 0;
    const U128 significand = (((U128{1} << 64) | q.Quotient) << 63) | (sticky ? 1 : 0);
    return RoundPack(negative, a.Exponent - b.Exponent + Bias, significand);
  }
  const QuotientRemainder q = DivideWide(a.Mantissa, 0, b.Mantissa);
  // The guard bit: twice the remainder reaches the divisor; the sticky bit:
  // anything left after it.
  const std::uint64_t half = b.Mantissa - q.Remainder;
  const bool guard = q.Remainder >= half;
  const bool sticky = guard ? q.Remainder != half : q.Remainder != 0;
  const U128 significand = (U128{q.Quotient} << 64) | (guard ? IntegerBit : 0) | (sticky ? 1 : 0);
  return RoundPack(negative, a.Exponent - b.Exponent + Bias - 1, significand);
}

constexpr SoftExtended SoftExtended::SquareRoot(SoftExtended X) {
  using namespace soft_extended_detail;
  if (!X.Ordinary()) {
    if (X.IsNaNOrInvalid()) return PropagateNaN(X);
    if (X.IsZero()) return X;
    if (X.Negative()) return DefaultNaN();
    if (X.IsInfinity()) return X;
  }
  if (X.Negative()) return DefaultNaN();
  const Unpacked x = X.Unpack();
  // sqrt(m * 2^(e - Bias - 63)) with an even power of two: N = m * 2^64 or
  // m * 2^63, whose root lies in [2^63, 2^64).
  const std::int32_t unbiased = x.Exponent - Bias;
  const bool odd = (unbiased & 1) != 0;
  const U128 n = U128{x.Mantissa} << (odd ? 64 : 63);
  // Integer square root: an estimate from the top bits, one Newton step,
  // then a correction of the last unit.
  std::uint64_t root = 0;
  const auto top = static_cast<std::uint64_t>(n >> 64);
  if (std::is_constant_evaluated()) {
    // sqrt(top) in [2^31, 2^32) by Newton's iteration from below 2^32.
    std::uint64_t r = std::uint64_t{1} << 32;
    for (int i = 0; i < 40; ++i) r = (r + top / r) >> 1;
    root = r >= (std::uint64_t{1} << 32) ? ~std::uint64_t{0} : r << 32;
  } else {
    // The double square root (exact to its 53 bits everywhere) of the top
    // 64 bits: the root to about 2^12 units.
    const double estimate = std::sqrt(static_cast<double>(top)) * 0x1p32;
    root = estimate >= 0x1p64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(estimate);
  }
  if (root < (std::uint64_t{1} << 63)) root = std::uint64_t{1} << 63;
  // One Newton step brings it within a unit or two.
  const U128 next = (U128{root} + n / root) >> 1;
  root = (next >> 64) != 0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(next);
  while (U128{root} * root > n) --root;
  while (root != ~std::uint64_t{0} && U128{root + 1} * (root + 1) <= n) ++root;
  const U128 remainder = n - U128{root} * root;
  // n lies above (root + 1/2)^2 = root^2 + root + 1/4 exactly when the
  // remainder exceeds root; there are no ties.
  const U128 significand =
      (U128{root} << 64) | (remainder > root ? IntegerBit | 1 : (remainder != 0 ? 1 : 0));
  return RoundPack(false, (unbiased >> 1) + Bias, significand);
}

constexpr SoftExtended SoftExtended::FromBinary(std::uint64_t Bits, int FractionBits,
                                                int ExponentBits) {
  using namespace soft_extended_detail;
  const bool negative = (Bits >> (FractionBits + ExponentBits)) != 0;
  const int exponentMax = (1 << ExponentBits) - 1;
  const int exponent = static_cast<int>(Bits >> FractionBits) & exponentMax;
  const std::uint64_t fraction = Bits & ((std::uint64_t{1} << FractionBits) - 1);
  const int bias = exponentMax >> 1;
  if (exponent == exponentMax) {
    if (fraction == 0) return Infinity(negative);
    // Payload moved to the top, made quiet.
    return FromBits(negative, MaxExponent,
                    IntegerBit | QuietBit | (fraction << (63 - FractionBits)));
  }
  if (exponent == 0) {
    if (fraction == 0) return Zero(negative);
    const int shift = std::countl_zero(fraction);
    // fraction * 2^(1 - bias - FractionBits), normalised.
    return FromBits(negative,
                    static_cast<std::uint16_t>(Bias + 1 - bias - FractionBits + 63 - shift),
                    fraction << shift);
  }
  return FromBits(negative, static_cast<std::uint16_t>(exponent - bias + Bias),
                  IntegerBit | (fraction << (63 - FractionBits)));
}

constexpr std::uint64_t SoftExtended::ToBinary(int FractionBits, int ExponentBits) const {
  using namespace soft_extended_detail;
  const std::uint64_t sign = std::uint64_t{Negative()} << (FractionBits + ExponentBits);
  const std::uint64_t exponentMax = (std::uint64_t{1} << ExponentBits) - 1;
  const std::uint64_t infinity = sign | (exponentMax << FractionBits);
  if (IsNaNOrInvalid()) {
    if (IsInvalidEncoding())
      return (std::uint64_t{1} << (FractionBits + ExponentBits)) | infinity |
             (std::uint64_t{1} << (FractionBits - 1));
    return infinity | (std::uint64_t{1} << (FractionBits - 1)) |
           ((Mantissa << 1) >> (64 - FractionBits));
  }
  if (IsInfinity()) return infinity;
  if (IsZero()) return sign;
  const Unpacked x = Unpack();
  const int bias = static_cast<int>(exponentMax >> 1);
  std::int32_t exponent = x.Exponent - Bias + bias;  // the target's biased exponent
  if (exponent >= static_cast<std::int32_t>(exponentMax)) return infinity;
  // The mantissa at bits 127..64, rounded at bit 127 - FractionBits; a
  // subnormal result is shifted first so that it rounds only once.
  U128 significand = U128{x.Mantissa} << 64;
  if (exponent <= 0) {
    significand = ShiftRightSticky(significand, 1 - exponent);
    exponent = 0;
  }
  const int dropped = 127 - FractionBits;
  std::uint64_t kept = static_cast<std::uint64_t>(significand >> dropped);
  const U128 rest = significand & ((U128{1} << dropped) - 1);
  const U128 half = U128{1} << (dropped - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  // kept holds the integer bit at FractionBits; its carry moves the exponent.
  if (exponent == 0) {
    // Subnormal: kept < 2^FractionBits, or exactly that after rounding up to
    // the smallest normal, which the addition below turns into exponent 1.
    return sign | kept;
  }
  const std::uint64_t packed = (static_cast<std::uint64_t>(exponent - 1) << FractionBits) + kept;
  if ((packed >> FractionBits) >= exponentMax) return infinity;
  return sign | packed;
}

constexpr std::int64_t SoftExtended::ToInteger(bool Truncate, int MagnitudeBits) const {
  using namespace soft_extended_detail;
  const auto outside = static_cast<std::int64_t>(std::uint64_t{1} << 63) >> (63 - MagnitudeBits);
  if (IsNaNOrInvalid() || IsInfinity()) return outside;
  if (IsZero()) return 0;
  const Unpacked x = Unpack();
  const std::int32_t unbiased = x.Exponent - Bias;  // value = mantissa * 2^(unbiased - 63)
  if (unbiased >= 64) return outside;
  // The integer part, and the bits below it as a 64-bit fraction (with the
  // bits past those kept as a sticky bit).
  std::uint64_t whole = 0, fraction = 0;
  if (unbiased >= 0) {
    whole = x.Mantissa >> (63 - unbiased);
    fraction = unbiased == 63 ? 0 : x.Mantissa << (unbiased + 1);
  } else {
    fraction = static_cast<std::uint64_t>(ShiftRightSticky(U128{x.Mantissa}, -unbiased - 1));
  }
  if (!Truncate && (fraction > IntegerBit || (fraction == IntegerBit && (whole & 1) != 0))) {
    ++whole;
    if (whole == 0) return outside;
  }
  const std::uint64_t limit = (std::uint64_t{1} << MagnitudeBits) - (Negative() ? 0 : 1);
  if (whole > limit) return outside;
  return Negative() ? static_cast<std::int64_t>(std::uint64_t{0} - whole)
                    : static_cast<std::int64_t>(whole);
}

constexpr std::partial_ordering SoftExtended::Compare(SoftExtended A, SoftExtended B) {
  if (A.IsNaNOrInvalid() || B.IsNaNOrInvalid()) return std::partial_ordering::unordered;
  if (A.IsZero() && B.IsZero()) return std::partial_ordering::equivalent;
  // Sign-magnitude order of the canonical encodings; subnormals and
  // pseudo-denormals compare by value through Unpack.
  const auto magnitude = [](SoftExtended X) -> soft_extended_detail::U128 {
    if (X.IsZero()) return 0;
    const soft_extended_detail::Unpacked x = X.Unpack();
    return (soft_extended_detail::U128(static_cast<std::uint32_t>(x.Exponent + 64)) << 64) |
           x.Mantissa;
  };
  const soft_extended_detail::U128 a = magnitude(A), b = magnitude(B);
  const bool negA = A.Negative() && !A.IsZero(), negB = B.Negative() && !B.IsZero();
  if (negA != negB) return negA ? std::partial_ordering::less : std::partial_ordering::greater;
  if (a == b) return std::partial_ordering::equivalent;
  return (a < b) != negA ? std::partial_ordering::less : std::partial_ordering::greater;
}

}  // namespace brommel
