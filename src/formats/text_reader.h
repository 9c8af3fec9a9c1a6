// Number reading shared by every text data reader. A token is a run of
// characters above code 32 (everything else, line ends included, separates
// tokens); a record ends by skipping the rest of the line its last number stood
// on; past the end of the text every number reads as 0. A run longer than
// the longest number (32 characters for an integer, 64 for a real) is a
// malformed number, never split in two. Line numbers are kept so that errors
// point at the offending token; files are read within their kind's limit,
// which keeps the line count far inside an int.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brommel {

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

  // Reads the whole file, of at most Limit bytes (see file_limits.h).
  // Returns false when there is no such file; throws DataError when it is
  // not a regular file, is larger than Limit or cannot be read.
  bool Open(const std::string& Name, std::uint64_t Limit);
  // As Open, but a missing file is a DataError too.
  void OpenOrFail(const std::string& Name, std::uint64_t Limit);

  // A decimal integer with an optional sign, in the 32-bit range.
  std::int32_t ReadInteger();
  // A decimal real (optional sign, fraction and exponent) rounded once,
  // directly from the decimal value, to the nearest double or float.
  double ReadDouble();
  float ReadFloat();
  // A decimal real converted to the 64-bit-mantissa extended format first and
  // then rounded to float (two roundings, as the camera files are read).
  float ReadFloatViaExtended();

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
  // The next token, or an empty view at the end of the text; a token longer
  // than MaxLength is refused as a malformed number (What: "an integer").
  std::string_view NextToken(std::size_t MaxLength, const char* What);
  [[noreturn]] void FailToken(std::string_view Token, const char* Expected) const;
};

}  // namespace brommel
