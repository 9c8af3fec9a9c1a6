// The shared number reader of the text data files. It holds the whole file in
// memory and never reads past the end of it; the decimal syntax is checked
// here, and the conversion to binary is left to the C library in the "C" locale.
#include "formats/text_reader.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "formats/data_error.h"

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

// [+-] digits [. digits] | [+-] . digits, then [eE [+-] digits].
bool IsDecimalReal(std::string_view S) {
  if (!S.empty() && (S[0] == '+' || S[0] == '-')) S.remove_prefix(1);
  const std::size_t whole = CountDigits(S);
  S.remove_prefix(whole);
  std::size_t fraction = 0;
  if (!S.empty() && S[0] == '.') {
    S.remove_prefix(1);
    fraction = CountDigits(S);
    S.remove_prefix(fraction);
  }
  if (whole + fraction == 0) return false;
  if (!S.empty() && (S[0] == 'e' || S[0] == 'E')) {
    S.remove_prefix(1);
    if (!S.empty() && (S[0] == '+' || S[0] == '-')) S.remove_prefix(1);
    const std::size_t exponent = CountDigits(S);
    if (exponent == 0) return false;
    S.remove_prefix(exponent);
  }
  return S.empty();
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

bool TextInput::Open(const std::string& Name) {
  FileName = Name;
  Text.clear();
  Position = 0;
  Line = 1;
  TokenLine = 1;
  TokenMissing = false;
  std::FILE* file = std::fopen(Name.c_str(), "rb");
  if (file == nullptr) return false;
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) Text.append(chunk, got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) Fail(0, std::string("cannot be read: ") + std::strerror(error));
  return true;
}

void TextInput::OpenOrFail(const std::string& Name) {
  if (!Open(Name)) Fail(0, std::string("cannot be opened: ") + std::strerror(errno));
}

std::string_view TextInput::NextToken(std::size_t MaxLength) {
  while (Position < Text.size() && IsBlank(Text[Position])) {
    if (Text[Position] == '\n') ++Line;
    ++Position;
  }
  TokenLine = Line;
  TokenMissing = Position == Text.size();
  if (TokenMissing) ++NumbersReadPastEnd;
  const std::size_t start = Position;
  while (Position < Text.size() && !IsBlank(Text[Position]) &&
         (MaxLength == AnyTokenLength || Position - start < MaxLength)) {
    ++Position;
  }
  return std::string_view(Text).substr(start, Position - start);
}

void TextInput::FailToken(std::string_view Token, const char* Expected) const {
  Fail(TokenLine, std::string("expected ") + Expected + ", found " + ShowToken(Token));
}

std::int32_t TextInput::ReadInteger(std::size_t MaxLength) {
  const std::string_view token = NextToken(MaxLength);
  if (token.empty()) return 0;
  std::string_view digits = token;
  const bool negative = digits[0] == '-';
  if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
  if (digits.empty() || CountDigits(digits) != digits.size()) FailToken(token, "an integer");
  // Accumulate towards the limit of the sign so that -2147483648 fits.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    if (value > limit) Fail(TokenLine, ShowToken(token) + " is outside the 32-bit integer range");
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

double TextInput::ReadDouble() {
  const std::string_view token = NextToken(AnyTokenLength);
  if (token.empty()) return 0;
  if (!IsDecimalReal(token)) FailToken(token, "a number");
  const std::string text(token);
  const double value = strtod_l(text.c_str(), nullptr, CLocale());
  if (std::isinf(value)) Fail(TokenLine, ShowToken(token) + " is too large");
  return value;
}

float TextInput::ReadFloat() {
  const std::string_view token = NextToken(AnyTokenLength);
  if (token.empty()) return 0;
  if (!IsDecimalReal(token)) FailToken(token, "a number");
  const std::string text(token);
  const float value = strtof_l(text.c_str(), nullptr, CLocale());
  if (std::isinf(value)) Fail(TokenLine, ShowToken(token) + " is too large for a 32-bit float");
  return value;
}

float TextInput::ReadFloatViaExtended(std::size_t MaxLength) {
  const std::string_view token = NextToken(MaxLength);
  if (token.empty()) return 0;
  if (!IsDecimalReal(token)) FailToken(token, "a number");
  const std::string text(token);
  const long double extended = strtold_l(text.c_str(), nullptr, CLocale());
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
