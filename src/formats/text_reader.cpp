// The shared number reader of the text data files. It holds the whole file in
// memory and never reads past the end of it; the decimal syntax is checked
// here. Reals of up to 15 significant digits with small exponents, which is
// what the data files hold, are converted exactly here; every other real goes
// to the C library in the "C" locale. Both give the correctly rounded value.
#include "formats/text_reader.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <span>

#include "formats/data_error.h"
#include "formats/data_file.h"
#include "formats/file_limits.h"
#include "state/extended.h"

namespace brommel {

std::uint64_t NumbersReadPastEnd = 0;

namespace {

// Every character code up to the blank separates tokens.
bool IsBlank(char C) {
  return static_cast<unsigned char>(C) <= 32;
}

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

// Counts the digits at the start of S.
std::size_t CountDigits(std::string_view S) {
  std::size_t n = 0;
  while (n < S.size() && IsDigit(S[n])) ++n;
  return n;
}

// A decimal real as Digits * 10^Exponent, with the sign apart. Exact is false
// when the token has more significant digits than Digits holds or an exponent
// beyond the cap below.
struct Decimal {
  bool Negative = false;
  std::uint64_t Digits = 0;
  int Exponent = 0;
  bool Exact = true;
};

// Significant digits kept in Decimal::Digits; 10^19 still fits in 64 bits.
constexpr std::uint64_t DigitsLimit = 1'000'000'000'000'000'000u;  // 10^18
// Exponents beyond this are far past every float and double. A token whose
// exponent reaches it is left to the C library, which sees the whole token.
constexpr int ExponentCap = 100'000;

// Moves D.Exponent by Step, marking D inexact once it reaches the cap.
void ShiftExponent(Decimal& D, int Step) {
  if (D.Exponent + Step > ExponentCap || D.Exponent + Step < -ExponentCap) {
    D.Exact = false;
    return;
  }
  D.Exponent += Step;
}

// Appends the digits at the start of S to Out.Digits; each digit kept after
// the decimal point lowers Out.Exponent by one, each digit dropped before it
// raises it by one. Returns how many digits there were.
std::size_t TakeDigits(std::string_view S, Decimal& Out, bool Fraction) {
  std::size_t n = 0;
  for (; n < S.size() && IsDigit(S[n]); ++n) {
    const unsigned digit = static_cast<unsigned>(S[n] - '0');
    if (Out.Digits < DigitsLimit) {
      Out.Digits = Out.Digits * 10 + digit;
      if (Fraction) ShiftExponent(Out, -1);
    } else {
      if (digit != 0) Out.Exact = false;
      if (!Fraction) ShiftExponent(Out, 1);
    }
  }
  return n;
}

// Checks the syntax [+-] digits [. digits] | [+-] . digits, then
// [eE [+-] digits], and splits the token into Out.
bool ParseDecimal(std::string_view S, Decimal& Out) {
  Out = Decimal{};
  if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
    Out.Negative = S[0] == '-';
    S.remove_prefix(1);
  }
  const std::size_t whole = TakeDigits(S, Out, false);
  S.remove_prefix(whole);
  std::size_t fraction = 0;
  if (!S.empty() && S[0] == '.') {
    S.remove_prefix(1);
    fraction = TakeDigits(S, Out, true);
    S.remove_prefix(fraction);
  }
  if (whole + fraction == 0) return false;
  if (!S.empty() && (S[0] == 'e' || S[0] == 'E')) {
    S.remove_prefix(1);
    bool negative = false;
    if (!S.empty() && (S[0] == '+' || S[0] == '-')) {
      negative = S[0] == '-';
      S.remove_prefix(1);
    }
    const std::size_t digits = CountDigits(S);
    if (digits == 0) return false;
    int exponent = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      exponent = std::min(exponent * 10 + (S[i] - '0'), ExponentCap);
    }
    if (exponent == ExponentCap) Out.Exact = false;
    ShiftExponent(Out, negative ? -exponent : exponent);
    S.remove_prefix(digits);
  }
  return S.empty();
}

// Every power of ten up to 10^22 is exact in a double.
constexpr int ExactPowersOfTen = 22;
constexpr double PowersOfTen[ExactPowersOfTen + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Integers up to 2^53 are exact in a double.
constexpr std::uint64_t ExactDoubleIntegers = std::uint64_t{1} << 53;

// The correctly rounded double of D when one exact multiplication or division
// gives it: the digits and the power of ten are both exact doubles, so the one
// rounding of the operation is the only one. False otherwise.
bool ExactDouble(const Decimal& D, double& Value) {
  if (!D.Exact || D.Digits > ExactDoubleIntegers || D.Exponent < -ExactPowersOfTen ||
      D.Exponent > ExactPowersOfTen) {
    return false;
  }
  const auto digits = static_cast<double>(D.Digits);
  const double value =
      D.Exponent < 0 ? digits / PowersOfTen[-D.Exponent] : digits * PowersOfTen[D.Exponent];
  Value = D.Negative ? -value : value;
  return true;
}

// The correctly rounded float of D, through its correctly rounded double.
// Every non-zero value ExactDouble gives lies in float's normal range
// (between 1e-22 and 2^53 * 10^22), where the midpoints between floats are
// doubles: rounding to a double never crosses one, so rounding that double to
// float gives the direct result unless the double is a midpoint itself, which
// is left to the C library.
bool ExactFloat(const Decimal& D, float& Value) {
  double value = 0;
  if (!ExactDouble(D, value)) return false;
  // Rounding to float drops the low 29 of the double's 52 fraction bits.
  constexpr std::uint64_t DroppedBits = (std::uint64_t{1} << 29) - 1;
  constexpr std::uint64_t Halfway = std::uint64_t{1} << 28;
  if ((std::bit_cast<std::uint64_t>(value) & DroppedBits) == Halfway) return false;
  Value = static_cast<float>(value);
  return true;
}

// The "C" locale, so that "." is the decimal point whatever the process uses.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// A token as it may be shown on a terminal: quoted, cut after 40 characters,
// bytes outside printable ASCII written as \xNN.
std::string ShowToken(std::string_view Token) {
  constexpr std::size_t kShown = 40;
  std::string shown = "'";
  for (std::size_t i = 0; i < Token.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(Token[i]);
    if (c < 127) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  if (Token.size() > kShown) shown += "...";
  return shown + "'";
}

}  // namespace

bool TextInput::Open(const std::string& Name, std::uint64_t Limit) {
  FileName = Name;
  Text.clear();
  Position = 0;
  Line = 1;
  TokenLine = 1;
  TokenMissing = false;
  // Line counts every line feed in an int: no text file may reach 2^31 bytes.
  static_assert(MaxTextFileBytes < 0x7FFFFFFF);
  DataFile file;
  if (!file.Open(Name, std::min(Limit, MaxTextFileBytes))) return false;
  Text.resize(file.Size());
  file.ReadAll(std::as_writable_bytes(std::span(Text.data(), Text.size())));
  return true;
}

void TextInput::OpenOrFail(const std::string& Name, std::uint64_t Limit) {
  if (!Open(Name, Limit)) Fail(0, NoSuchFile);
}

std::string_view TextInput::NextToken(std::size_t MaxLength, const char* What) {
  const char* const begin = Text.data();
  const char* const end = begin + Text.size();
  const char* p = begin + Position;
  int line = Line;
  for (; p != end && IsBlank(*p); ++p) line += *p == '\n';
  Line = line;
  TokenLine = line;
  TokenMissing = p == end;
  if (TokenMissing) ++NumbersReadPastEnd;
  const char* const start = p;
  while (p != end && !IsBlank(*p)) ++p;
  Position = static_cast<std::size_t>(p - begin);
  const std::string_view token(start, static_cast<std::size_t>(p - start));
  if (token.size() > MaxLength) {
    Fail(TokenLine, std::string("malformed number: ") + ShowToken(token) + " runs to " +
                        std::to_string(token.size()) + " characters; " + What + " has at most " +
                        std::to_string(MaxLength));
  }
  return token;
}

void TextInput::FailToken(std::string_view Token, const char* Expected) const {
  Fail(TokenLine, std::string("expected ") + Expected + ", found " + ShowToken(Token));
}

std::int32_t TextInput::ReadInteger() {
  const std::string_view token = NextToken(MaxIntegerLength, "an integer");
  if (token.empty()) return 0;
  std::string_view digits = token;
  const bool negative = digits[0] == '-';
  if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
  if (digits.empty()) FailToken(token, "an integer");
  // Accumulate towards the limit of the sign so that -2147483648 fits; a
  // token that is not an integer at all is told as such even when it is long.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t value = 0;
  bool outside = false;
  for (const char c : digits) {
    if (!IsDigit(c)) FailToken(token, "an integer");
    value = value * 10 + (c - '0');
    if (value > limit) {
      outside = true;
      value = limit;
    }
  }
  if (outside) Fail(TokenLine, ShowToken(token) + " is outside the 32-bit integer range");
  return static_cast<std::int32_t>(negative ? -value : value);
}

double TextInput::ReadDouble() {
  const std::string_view token = NextToken(MaxRealLength, "a real number");
  if (token.empty()) return 0;
  Decimal decimal;
  if (!ParseDecimal(token, decimal)) FailToken(token, "a number");
  double value = 0;
  if (ExactDouble(decimal, value)) return value;
  const std::string text(token);
  value = strtod_l(text.c_str(), nullptr, CLocale());
  if (std::isinf(value)) Fail(TokenLine, ShowToken(token) + " is too large");
  return value;
}

float TextInput::ReadFloat() {
  const std::string_view token = NextToken(MaxRealLength, "a real number");
  if (token.empty()) return 0;
  Decimal decimal;
  if (!ParseDecimal(token, decimal)) FailToken(token, "a number");
  float value = 0;
  if (ExactFloat(decimal, value)) return value;
  const std::string text(token);
  value = strtof_l(text.c_str(), nullptr, CLocale());
  if (std::isinf(value)) Fail(TokenLine, ShowToken(token) + " is too large for a 32-bit float");
  return value;
}

float TextInput::ReadFloatViaExtended() {
  const std::string_view token = NextToken(MaxRealLength, "a real number");
  if (token.empty()) return 0;
  Decimal decimal;
  if (!ParseDecimal(token, decimal)) FailToken(token, "a number");
  Extended extended = 0;
  ParseExtended(token, extended);
  const float value = static_cast<float>(extended);
  if (std::isinf(value)) Fail(TokenLine, ShowToken(token) + " is too large for a 32-bit float");
  return value;
}

int TextInput::ReadCountRecord(const std::string& What, int Capacity) {
  const int count = ReadInteger();
  if (count < 0 || count > Capacity) {
    FailValue(What + " " + std::to_string(count) + " is outside 0.." + std::to_string(Capacity));
  }
  SkipLine();
  return count;
}

int TextInput::ReadIndex(const std::string& What, int TableSize) {
  const int index = ReadInteger();
  if (index >= 0 && index < TableSize) return index;
  if (TableSize == 0) FailValue(What + " " + std::to_string(index) + " but the table is empty");
  FailValue(What + " " + std::to_string(index) + " is outside 0.." + std::to_string(TableSize - 1));
}

void TextInput::FailValue(const std::string& Reason) const {
  if (TokenMissing) Fail(TokenLine, Reason + " (the file ends here; missing numbers read as 0)");
  Fail(TokenLine, Reason);
}

void TextInput::SkipLine() {
  while (Position < Text.size() && Text[Position] != '\n') ++Position;
  if (Position < Text.size()) {
    ++Position;
    ++Line;
  }
}

std::string_view TextInput::ReadLine() {
  const std::size_t start = Position;
  while (Position < Text.size() && Text[Position] != '\n') ++Position;
  std::string_view line = std::string_view(Text).substr(start, Position - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  SkipLine();
  return line;
}

bool TextInput::OnlyBlanksRemain() const {
  for (std::size_t i = Position; i < Text.size(); ++i) {
    if (!IsBlank(Text[i])) return false;
  }
  return true;
}

void TextInput::Fail(int AtLine, const std::string& Reason) const {
  throw DataError(FileName, AtLine, Reason);
}

}  // namespace brommel
