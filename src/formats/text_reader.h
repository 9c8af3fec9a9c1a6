// Number reading shared by every text data reader. A token is a run of
// characters above code 32 (everything else, line ends included, separates
// tokens); a record ends by skipping the rest of the line its last number stood
// on; past the end of the text every number reads as 0. Line numbers are kept
// so that errors point at the offending token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brommel {

// No limit on the length of a token.
constexpr std::size_t AnyTokenLength = 0;

// Numbers that every TextInput so far has read as 0 past the end of its text.
// A caller compares it before and after a reader to tell a complete file from
// one that ends before its last record.
extern std::uint64_t NumbersReadPastEnd;

struct TextInput {
  std::string FileName;  // as given by the caller; every error names it
  std::string Text;      // the whole file
  std::size_t Position = 0;
  int Line = 1;               // line of Position, counting from 1
  int TokenLine = 1;          // line of the last token read (or of the end of the text)
  bool TokenMissing = false;  // the last number was read as 0 past the end of the text

  // Reads the whole file. Returns false when it cannot be opened; throws
  // DataError when it opens but cannot be read.
  bool Open(const std::string& Name);
  // As Open, but a file that cannot be opened is a DataError too.
  void OpenOrFail(const std::string& Name);

  // A decimal integer with an optional sign, in the 32-bit range. With a
  // MaxLength, a longer run of characters is cut after MaxLength characters
  // and the rest is left to be read as the next token.
  std::int32_t ReadInteger(std::size_t MaxLength = AnyTokenLength);
  // A decimal real (optional sign, fraction and exponent) rounded once,
  // directly from the decimal value, to the nearest double or float.
  double ReadDouble();
  float ReadFloat();
  // A decimal real converted to the 64-bit-mantissa extended format first and
  // then rounded to float (two roundings, as the camera files are read).
  float ReadFloatViaExtended(std::size_t MaxLength = AnyTokenLength);

  // A record holding one count, which must lie in 0..Capacity; What names it
  // in the error ("vertex count").
  int ReadCountRecord(const std::string& What, int Capacity);
  // An integer that indexes a table of TableSize entries; What names it in the
  // error ("vertex index").
  int ReadIndex(const std::string& What, int TableSize);

  // Ends a record: skips the rest of the current line and its line end.
  void SkipLine();
  // Returns the rest of the current line (without its line end) and moves to
  // the next line.
  std::string_view ReadLine();
  // True when nothing but whitespace is left.
  bool OnlyBlanksRemain() const;

  // Throws DataError naming the file, Line and Reason.
  [[noreturn]] void Fail(int AtLine, const std::string& Reason) const;
  // Refuses the value of the last number read, at its line; a number that was
  // missing at the end of the file is said to be so.
  [[noreturn]] void FailValue(const std::string& Reason) const;

 private:
  // The next token, or an empty view at the end of the text.
  std::string_view NextToken(std::size_t MaxLength);
  [[noreturn]] void FailToken(std::string_view Token, const char* Expected) const;
};

}  // namespace brommel
