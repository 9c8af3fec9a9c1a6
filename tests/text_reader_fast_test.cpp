// The text reader converts short reals itself and leaves the rest to the C
// library; both must give the same bits as the C library's own conversion of
// the token (strtof_l / strtod_l in the "C" locale), on seeded random tokens of
// every shape and on tokens a hair away from the midpoints between floats.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "formats/text_reader.h"

namespace brommel {
namespace {

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// One token read both ways; a difference names the token and the seed.
void ExpectSameAsCLibrary(const std::string& Token, unsigned Seed) {
  TextInput in;
  in.Text = Token;
  const float reference = strtof_l(Token.c_str(), nullptr, CLocale());
  if (!std::isinf(reference)) {
    const float value = in.ReadFloat();
    ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(reference))
        << "ReadFloat of '" << Token << "' (seed " << Seed << "): " << value << ", expected "
        << reference;
  }
  in.Position = 0;
  const double referenceDouble = strtod_l(Token.c_str(), nullptr, CLocale());
  if (!std::isinf(referenceDouble)) {
    const double value = in.ReadDouble();
    ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(referenceDouble))
        << "ReadDouble of '" << Token << "' (seed " << Seed << "): " << value << ", expected "
        << referenceDouble;
  }
}

// Random decimal tokens: 1 to 20 digits, the point anywhere (or nowhere),
// leading zeros, an optional sign and exponent.
std::string RandomDecimal(std::mt19937& Random) {
  std::string token;
  if (Random() % 3 == 0) token += Random() % 2 ? '-' : '+';
  const int digits = 1 + static_cast<int>(Random() % 20);
  const int point = static_cast<int>(Random() % (digits + 2)) - 1;  // -1: no point
  for (int i = 0; i < digits; ++i) {
    if (i == point) token += '.';
    token += static_cast<char>('0' + (i == 0 && Random() % 4 == 0 ? 0 : Random() % 10));
  }
  if (point == digits) token += '.';
  if (Random() % 3 == 0) {
    token += Random() % 2 ? 'e' : 'E';
    if (Random() % 2) token += Random() % 2 ? '-' : '+';
    token += std::to_string(Random() % 40);
  }
  return token;
}

// The midpoint between a random float and the next one up, written with 6 to
// 17 significant digits: just below, on or just above the midpoint.
std::string NearFloatMidpoint(std::mt19937& Random) {
  const int exponent = static_cast<int>(Random() % 140) - 70;
  const float f = std::ldexp(1.0f + static_cast<float>(Random() % (1 << 23)) / (1 << 23), exponent);
  const double midpoint =
      (static_cast<double>(f) + static_cast<double>(std::nextafter(f, HUGE_VALF))) / 2;
  char text[64];
  const int precision = 6 + static_cast<int>(Random() % 12);
  std::snprintf(text, sizeof text, Random() % 2 ? "%.*g" : "%.*e", precision, midpoint);
  return text;
}

TEST(TextReaderFastPath, RandomTokensReadAsTheCLibraryReadsThem) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 500; ++i) {
      ASSERT_NO_FATAL_FAILURE(ExpectSameAsCLibrary(RandomDecimal(random), seed));
      ASSERT_NO_FATAL_FAILURE(ExpectSameAsCLibrary(NearFloatMidpoint(random), seed));
    }
  }
}

// The edges of the exact conversion: 2^53 and one past it, the largest exact
// power of ten and the next, exact float midpoints (ties go to even), many
// digits and zeros, signed zeros.
TEST(TextReaderFastPath, EdgesOfTheExactConversion) {
  const std::vector<std::string> tokens = {"9007199254740992",
                                           "9007199254740993",
                                           "-9007199254740993e-5",
                                           "1e22",
                                           "1e23",
                                           "1e-22",
                                           "1e-23",
                                           "16777217",
                                           "16777219",
                                           "0.500000029802322387695312500",
                                           "3.0000001192092896",
                                           "1.00000005960464477539062501",
                                           "123456789012345678901234567890",
                                           "0.000000000000000000000000000012345",
                                           "00000000000000000000001.5",
                                           "1.50000000000000000000000000",
                                           "-0",
                                           "-0.000e5",
                                           "+.5",
                                           "5.",
                                           "340282356779733661637539395458142568447",
                                           "1e-45",
                                           "7e-46",
                                           "1e100000",
                                           "1e-100000"};
  for (const std::string& token : tokens) ASSERT_NO_FATAL_FAILURE(ExpectSameAsCLibrary(token, 0));
}

}  // namespace
}  // namespace brommel
