// The number rules every text data reader shares: token syntax, separators,
// records, the end of the text, roundings, over-long numbers and error
// messages.
#include "formats/text_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formats/data_error.h"
#include "support/temp_dir.h"

namespace brommel {
namespace {

// A TextInput over Text, as if read from a file called "t.txt".
TextInput InputOf(const std::string& Text) {
  TextInput in;
  in.FileName = "t.txt";
  in.Text = Text;
  return in;
}

// The reason of the DataError that Read throws, or "" when it throws none.
template <typename ReadFn>
std::string ErrorOf(ReadFn Read) {
  try {
    Read();
  } catch (const DataError& e) {
    return e.Reason();
  }
  return "";
}

// Expected is "" for success or a substring of the reason.
void ExpectOutcome(const std::string& Error, const std::string& Expected) {
  if (Expected.empty()) {
    EXPECT_EQ(Error, "");
  } else {
    EXPECT_NE(Error.find(Expected), std::string::npos) << "reason: " << Error;
  }
}

TEST(TextReader, IntegerTokens) {
  struct Case {
    const char* Text;
    std::int32_t Value;
    const char* Error;
  } cases[] = {
      {"42", 42, ""},
      {"+7", 7, ""},
      {"-0", 0, ""},
      {"007", 7, ""},
      {"2147483647", 2147483647, ""},
      {"-2147483648", -2147483647 - 1, ""},
      {"2147483648", 0, "'2147483648' is outside the 32-bit integer range"},
      {"-99999999999999999999", 0, "outside the 32-bit integer range"},
      {"1.0", 0, "expected an integer, found '1.0'"},
      {"1e3", 0, "expected an integer"},
      {"0x10", 0, "expected an integer"},
      {"$10", 0, "expected an integer"},
      {"+", 0, "expected an integer"},
      {"--1", 0, "expected an integer"},
      {"12abc", 0, "expected an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TextInput in = InputOf(c.Text);
    std::int32_t value = -1;
    ExpectOutcome(ErrorOf([&] { value = in.ReadInteger(); }), c.Error);
    if (*c.Error == '\0') {
      EXPECT_EQ(value, c.Value);
    }
  }
}

TEST(TextReader, RealTokens) {
  struct Case {
    const char* Text;
    float Value;
    const char* Error;
  } cases[] = {
      {"2", 2.0f, ""},
      {"-1.5", -1.5f, ""},
      {"+.25", 0.25f, ""},
      {"3.", 3.0f, ""},
      {"1.5e2", 150.0f, ""},
      {"15E-1", 1.5f, ""},
      {"-2.5e+1", -25.0f, ""},
      {"1e-50", 0.0f, ""},  // underflows quietly to zero
      {"1e39", 0, "'1e39' is too large for a 32-bit float"},
      {".", 0, "expected a number, found '.'"},
      {"-", 0, "expected a number"},
      {"e5", 0, "expected a number"},
      {"1e", 0, "expected a number"},
      {"1e+", 0, "expected a number"},
      {"1.5.2", 0, "expected a number"},
      {"1,5", 0, "expected a number"},
      {"inf", 0, "expected a number"},
      {"nan", 0, "expected a number"},
      {"0x1p3", 0, "expected a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TextInput in = InputOf(c.Text);
    float value = -1;
    ExpectOutcome(ErrorOf([&] { value = in.ReadFloat(); }), c.Error);
    if (*c.Error == '\0') {
      EXPECT_EQ(value, c.Value);
    }
  }
}

TEST(TextReader, DoublesHaveTheirOwnRange) {
  TextInput in = InputOf("1e300 1e309");
  EXPECT_EQ(in.ReadDouble(), 1e300);
  ExpectOutcome(ErrorOf([&] { in.ReadDouble(); }), "'1e309' is too large");
}

// 1 + 2^-24 is the midpoint between 1 and the next float; this decimal lies a
// hair above it. Rounded once it goes up; through the 64-bit-mantissa format
// it first lands on the midpoint itself and then goes to the even neighbour, 1.
TEST(TextReader, DirectAndExtendedRoundingDifferNearAFloatMidpoint) {
  const std::string text = "1.00000005960464477539062501";
  EXPECT_EQ(InputOf(text).ReadFloat(), 0x1.000002p+0f);
  EXPECT_EQ(InputOf(text).ReadFloatViaExtended(), 1.0f);
  EXPECT_EQ(InputOf("0.1").ReadDouble(), 0.1);
}

TEST(TextReader, EveryCodeUpToBlankSeparatesTokens) {
  std::string text = "1";
  for (int c = 0; c <= 32; ++c) text += static_cast<char>(c);
  text += "2\r\n3";
  TextInput in = InputOf(text);
  EXPECT_EQ(in.ReadInteger(), 1);
  EXPECT_EQ(in.ReadInteger(), 2);
  EXPECT_EQ(in.ReadInteger(), 3);
  EXPECT_EQ(in.TokenLine, 3);  // the run of codes holds one line feed, then CR LF
}

TEST(TextReader, RecordsSkipTheRestOfTheirLastLine) {
  TextInput in = InputOf("1\n\n  2 3 junk\n4 x\r\n5");
  EXPECT_EQ(in.ReadInteger(), 1);
  EXPECT_EQ(in.ReadInteger(), 2);  // line ends inside a record are plain separators
  EXPECT_EQ(in.TokenLine, 3);
  in.SkipLine();
  EXPECT_EQ(in.ReadInteger(), 4);
  in.SkipLine();
  EXPECT_EQ(in.ReadInteger(), 5);
  EXPECT_EQ(in.TokenLine, 5);
}

TEST(TextReader, NumbersPastTheEndReadAsZero) {
  TextInput in = InputOf("7 \n");
  EXPECT_EQ(in.ReadInteger(), 7);
  in.SkipLine();
  in.SkipLine();
  EXPECT_EQ(in.ReadInteger(), 0);
  EXPECT_EQ(in.ReadFloat(), 0.0f);
  EXPECT_EQ(in.ReadDouble(), 0.0);
  EXPECT_EQ(in.ReadFloatViaExtended(), 0.0f);
  EXPECT_TRUE(in.OnlyBlanksRemain());
}

TEST(TextReader, ReadLineDropsTheLineEnd) {
  TextInput in = InputOf("first\r\n\nthird");
  EXPECT_EQ(in.ReadLine(), "first");
  EXPECT_EQ(in.ReadLine(), "");
  EXPECT_FALSE(in.OnlyBlanksRemain());
  EXPECT_EQ(in.ReadLine(), "third");
  EXPECT_EQ(in.Line, 3);
  EXPECT_TRUE(in.OnlyBlanksRemain());
}

// A run of more than 32 characters for an integer, or 64 for a real, is a
// malformed number, whatever it would read as; runs at the limit read as ever.
TEST(TextReader, OverLongNumbersAreMalformed) {
  const std::string int32 = std::string(29, '0') + "100";      // 32 characters
  const std::string real64 = "1.5" + std::string(61, '0');     // 64 characters
  const std::string int33 = "0" + int32;                       // 33 characters
  const std::string real74 = "-12.25" + std::string(68, '0');  // 74 characters
  TextInput in = InputOf(int32 + " " + real64 + "\n" + real64 + "0\n");
  EXPECT_EQ(in.ReadInteger(), 100);
  EXPECT_EQ(in.ReadFloatViaExtended(), 1.5f);
  ExpectOutcome(ErrorOf([&] { in.ReadFloat(); }),
                "malformed number: '1.50000000000000000000000000000000000000...' runs to 65 "
                "characters; a real number has at most 64");
  EXPECT_EQ(in.TokenLine, 2);

  struct Case {
    std::string Text;
    bool Integer;
    const char* Error;
  } cases[] = {
      {int33, true, "runs to 33 characters; an integer has at most 32"},
      {"-" + int32, true, "runs to 33 characters"},
      {std::string(51, '0') + "25", true, "runs to 53 characters"},
      {real74, false, "runs to 74 characters; a real number has at most 64"},
      {std::string(65, 'x'), false, "malformed number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Every reading of a number of its kind refuses it.
    TextInput a = InputOf("  " + c.Text + " 5");
    TextInput b = InputOf(c.Text);
    if (c.Integer) {
      ExpectOutcome(ErrorOf([&] { a.ReadInteger(); }), c.Error);
    } else {
      ExpectOutcome(ErrorOf([&] { a.ReadDouble(); }), c.Error);
      ExpectOutcome(ErrorOf([&] { b.ReadFloatViaExtended(); }), c.Error);
    }
  }
}

TEST(TextReader, CountsAndIndicesAreChecked) {
  TextInput in = InputOf("3 rest\n4\n-1\n2 3 0\n");
  EXPECT_EQ(in.ReadCountRecord("vertex count", 3), 3);
  ExpectOutcome(ErrorOf([&] { in.ReadCountRecord("vertex count", 3); }),
                "vertex count 4 is outside 0..3");
  in.SkipLine();
  ExpectOutcome(ErrorOf([&] { in.ReadCountRecord("face count", 3); }),
                "face count -1 is outside 0..3");
  in.SkipLine();
  EXPECT_EQ(in.ReadIndex("pair index", 3), 2);
  ExpectOutcome(ErrorOf([&] { in.ReadIndex("pair index", 3); }), "pair index 3 is outside 0..2");
  ExpectOutcome(ErrorOf([&] { in.ReadIndex("pair index", 0); }),
                "pair index 0 but the table is empty");
}

TEST(TextReader, ErrorsNameTheFileAndLine) {
  TextInput in = InputOf("1\n2 \xFFoops\n");
  in.ReadInteger();
  in.SkipLine();
  in.ReadInteger();
  try {
    in.ReadInteger();
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "t.txt:2: expected an integer, found '\\xFFoops'");
    EXPECT_EQ(e.Line(), 2);
  }
  const std::string longToken(60, '9');
  ExpectOutcome(ErrorOf([&] { InputOf(longToken).ReadFloat(); }),
                "'" + std::string(40, '9') + "...' is too large");
}

TEST(TextReader, OpeningFiles) {
  const testing::TempDir dir;
  const std::string path = dir.Write("a.txt", "5\n\n7");
  TextInput in;
  ASSERT_TRUE(in.Open(path, 100));
  EXPECT_EQ(in.FileName, path);
  EXPECT_EQ(in.ReadInteger(), 5);
  EXPECT_EQ(in.ReadInteger(), 7);
  EXPECT_EQ(in.TokenLine, 3);

  const std::string missing = dir.File("missing.txt");
  EXPECT_FALSE(in.Open(missing, 100));
  try {
    in.OpenOrFail(missing, 100);
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()), missing + ": no such file");
  }
  ExpectOutcome(ErrorOf([&] { in.Open(dir.Path().string(), 100); }),
                "not a regular file but a directory");
  ExpectOutcome(ErrorOf([&] { in.Open(path, 3); }),
                "the file has 4 bytes, more than its limit of 3");
}

}  // namespace
}  // namespace brommel
