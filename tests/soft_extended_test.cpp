// SoftExtended against the x87 long double, bit for bit: the arithmetic on
// millions of random operands of every kind (all exponent ranges, halfway
// cases, carries out of the mantissa, subnormal results, zeros, infinities,
// NaNs), the conversions, the comparisons, the constants and the decimal
// reader against strtold. A failure prints the operands as bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "state/extended.h"
#include "support/extended_bits.h"

namespace brommel {
namespace {

using testing::Bits;
using testing::NativeFromSoft;
using testing::SameBits;
using testing::SoftFromNative;

// Sanitizer builds run a tenth of the operands.
#if defined(__SANITIZE_ADDRESS__)
constexpr long Scale = 10;
#else
constexpr long Scale = 1;
#endif

// Random operands drawn to reach every path: exponents anywhere, near the
// subnormal range, near overflow and near 1; mantissas with long runs of
// ones or zeros; zeros, infinities and NaNs with random payloads.
class OperandSource {
 public:
  explicit OperandSource(std::uint64_t Seed) : random_(Seed) {}

  SoftExtended Next() {
    const std::uint64_t kind = random_() % 16;
    std::uint64_t mantissa = random_();
    std::uint16_t exponent = 0;
    if (kind == 0) {
      exponent = 0;  // subnormal or zero
      mantissa = (mantissa >> 1) >> (random_() % 63);
      if (random_() % 4 == 0) mantissa = 0;
    } else if (kind == 1) {
      exponent = 0x7FFF;  // infinity or NaN
      mantissa = random_() % 2 == 0 ? std::uint64_t{1} << 63 : mantissa | std::uint64_t{1} << 63;
    } else {
      if (kind < 4) {
        exponent = static_cast<std::uint16_t>(1 + random_() % 0x7FFE);
      } else if (kind < 6) {
        exponent = static_cast<std::uint16_t>(1 + random_() % 80);
      } else if (kind < 8) {
        exponent = static_cast<std::uint16_t>(0x7FFE - random_() % 80);
      } else {
        exponent = static_cast<std::uint16_t>(16383 - 70 + random_() % 140);
      }
      mantissa |= std::uint64_t{1} << 63;
      if (random_() % 8 == 0) {
        // All ones or just the integer bit, give or take the lowest bits.
        mantissa =
            (random_() % 2 == 0 ? ~std::uint64_t{0} : std::uint64_t{1} << 63) ^ (random_() % 4);
      }
    }
    return SoftExtended::FromBits(random_() % 2 == 0, exponent, mantissa);
  }

  // A second operand that often lies close to the first: sums that cancel,
  // quotients near 1, products whose halfway bits matter.
  SoftExtended Partner(SoftExtended A) {
    if (random_() % 4 != 0) return Next();
    const long double a = NativeFromSoft(A);
    const int step = static_cast<int>(random_() % 5) - 2;
    return SoftFromNative(a * (1 + step * 0x1p-63L));
  }

  std::mt19937_64& Random() { return random_; }

 private:
  std::mt19937_64 random_;
};

// Counts failures and stops printing after the first few.
struct Mismatches {
  int Count = 0;
  void Report(const std::string& What) {
    if (++Count <= 10) ADD_FAILURE() << What;
  }
};

// The 32-bit-digit forms of the mantissa product and quotient (what builds
// with 32-bit words use) against the 128-bit operators, on random operands
// and on the corner cases of the digit estimates: divisors whose lower digit
// is all ones or zero, numerators just below Divisor * 2^64.
TEST(SoftExtended, DigitArithmeticMatchesTheWideOperators) {
  using soft_extended_detail::DivideDigits;
  using soft_extended_detail::MultiplyDigits;
  using soft_extended_detail::U128;
  std::mt19937_64 random(17);
  const auto operand = [&random] {
    const std::uint64_t kinds[] = {random(), ~std::uint64_t{0} - random() % 4,
                                   std::uint64_t{1} << 63 | random() % 4,
                                   random() << 32 | 0xFFFFFFFF, random() >> 32 << 32};
    return kinds[random() % 5];
  };
  Mismatches mismatches;
  for (long i = 0; i < 2'000'000 / Scale; ++i) {
    const std::uint64_t a = operand(), b = operand();
    if (MultiplyDigits(a, b) != U128{a} * b) {
      mismatches.Report("product of " + std::to_string(a) + " and " + std::to_string(b));
    }
    const std::uint64_t divisor = b | std::uint64_t{1} << 63;
    const std::uint64_t high = random() % 4 == 0 ? divisor - 1 - random() % 4 : a % divisor;
    const std::uint64_t low = operand();
    const U128 numerator = (U128{high} << 64) | low;
    const auto [quotient, remainder] = DivideDigits(high, low, divisor);
    if (quotient != static_cast<std::uint64_t>(numerator / divisor) ||
        remainder != static_cast<std::uint64_t>(numerator % divisor)) {
      mismatches.Report("quotient of " + std::to_string(high) + ":" + std::to_string(low) + " by " +
                        std::to_string(divisor));
    }
  }
  EXPECT_EQ(mismatches.Count, 0);
}

TEST(SoftExtended, ArithmeticMatchesTheNativeTypeBitForBit) {
  OperandSource source(1);
  Mismatches mismatches;
  const long operations = 2'000'000 / Scale;
  for (long i = 0; i < operations; ++i) {
    const SoftExtended a = source.Next(), b = source.Partner(a);
    const long double x = NativeFromSoft(a), y = NativeFromSoft(b);
    const struct {
      const char* Name;
      long double Native;
      SoftExtended Soft;
    } results[] = {
        {"+", x + y, a + b}, {"-", x - y, a - b},         {"*", x * y, a * b},
        {"/", x / y, a / b}, {"sqrt", sqrtl(x), Sqrt(a)},
    };
    for (const auto& r : results) {
      if (!SameBits(r.Native, r.Soft)) {
        mismatches.Report(Bits(a) + " " + r.Name + " " + Bits(b) + ": native " + Bits(r.Native) +
                          ", soft " + Bits(r.Soft));
      }
    }
    const int native =
        (x < y) | (x <= y) << 1 | (x == y) << 2 | (x > y) << 3 | (x >= y) << 4 | (x != y) << 5;
    const int soft =
        (a < b) | (a <= b) << 1 | (a == b) << 2 | (a > b) << 3 | (a >= b) << 4 | (a != b) << 5;
    if (native != soft) {
      mismatches.Report("comparisons of " + Bits(a) + " and " + Bits(b) + ": native " +
                        std::to_string(native) + ", soft " + std::to_string(soft));
    }
  }
  EXPECT_EQ(mismatches.Count, 0) << "of " << operations << " operand pairs";
}

// What the processor's truncating conversion gives (x87 fistp): the value
// when it fits, otherwise the most negative integer. A plain cast of a value
// that does not fit is undefined, and the sanitizer stops there.
template <typename Int>
Int NativeTruncate(long double V) {
  const long double limit = -static_cast<long double>(std::numeric_limits<Int>::min());
  if (!(V > -limit - 1 && V < limit)) return std::numeric_limits<Int>::min();
  return static_cast<Int>(V);
}

TEST(SoftExtended, ConversionsMatchTheNativeType) {
  OperandSource source(2);
  std::mt19937_64& random = source.Random();
  Mismatches mismatches;
  const long conversions = 1'000'000 / Scale;
  for (long i = 0; i < conversions; ++i) {
    // To float and double: rounding, subnormal results, overflow, NaN payloads.
    const SoftExtended a = source.Next();
    const long double x = NativeFromSoft(a);
    const float f = static_cast<float>(x), fs = static_cast<float>(a);
    const double d = static_cast<double>(x), ds = static_cast<double>(a);
    if (std::bit_cast<std::uint32_t>(f) != std::bit_cast<std::uint32_t>(fs) ||
        std::bit_cast<std::uint64_t>(d) != std::bit_cast<std::uint64_t>(ds)) {
      mismatches.Report("float/double of " + Bits(a));
    }
    // To integers: values around the integers, halves included, and around
    // the ends of the ranges.
    long double v = std::ldexp(static_cast<long double>(static_cast<std::int64_t>(random())),
                               -static_cast<int>(random() % 70));
    if (random() % 3 == 0) v = std::nearbyint(v * 2) / 2;
    if (random() % 8 == 0) v = NativeFromSoft(source.Next());
    const SoftExtended s = SoftFromNative(v);
    if (llrintl(v) != RoundToInt64(s) || NativeTruncate<std::int64_t>(v) != TruncateToInt64(s) ||
        NativeTruncate<std::int32_t>(v) != TruncateToInt32(s)) {
      mismatches.Report("integer conversions of " + Bits(v));
    }
    // From integers, floats and doubles (every bit pattern, NaNs made quiet).
    const auto n64 = static_cast<std::int64_t>(random()) >> (random() % 64);
    const auto n32 = static_cast<std::int32_t>(n64);
    const std::uint64_t u64 = random() >> (random() % 64);
    const double dd = std::bit_cast<double>(random());
    const float ff = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (!SameBits(static_cast<long double>(n64), SoftExtended(n64)) ||
        !SameBits(static_cast<long double>(n32), SoftExtended(n32)) ||
        !SameBits(static_cast<long double>(u64), SoftExtended(u64)) ||
        !SameBits(static_cast<long double>(dd), SoftExtended(dd)) ||
        !SameBits(static_cast<long double>(ff), SoftExtended(ff))) {
      mismatches.Report("conversion from " + std::to_string(n64) + " / " + std::to_string(u64) +
                        " / " + std::to_string(dd) + " / " + std::to_string(ff));
    }
  }
  EXPECT_EQ(mismatches.Count, 0) << "of " << conversions << " values";
}

TEST(SoftExtended, MixedOperandsPromoteAsTheNativeTypeDoes) {
  const float f = 0.1f;
  const double d = 0.3;
  const int n = 7;
  const long double x = 2.0L / 3;
  const SoftExtended s = SoftFromNative(x);
  EXPECT_TRUE(SameBits(x * f + n, s * f + n));
  EXPECT_TRUE(SameBits(n / x - d, n / s - d));
  EXPECT_TRUE(SameBits(static_cast<long double>(f) * d, SoftExtended(f) * d));
  SoftExtended t = s;
  t += f;
  t *= n;
  t -= d;
  t /= 3;
  EXPECT_TRUE(SameBits(((x + f) * n - d) / 3, t));
  EXPECT_TRUE(s < 1 && 0 < s && s != 0 && !(s > SoftFromNative(x)) && s >= SoftFromNative(x));
  const SoftExtended nan = Sqrt(SoftExtended(-1));
  EXPECT_TRUE(IsNaN(nan));
  EXPECT_FALSE(nan == nan || nan < 0 || nan >= 0);
  EXPECT_TRUE(nan != nan);
  EXPECT_TRUE(SameBits(-x, -s));
  EXPECT_TRUE(SameBits(Abs(-x), Abs(-s)));
}

TEST(SoftExtended, ConstantsAreComputedAtCompileTimeWithTheNativeBits) {
  constexpr SoftExtended focal = SoftExtended(640) / 3;
  constexpr SoftExtended root = Sqrt(SoftExtended(2));
  constexpr SoftExtended pi = ExtendedFromFields<SoftExtended>(false, 0x4000, 0xC90FDAA22168C235);
  constexpr long double nativePi =
      ExtendedFromFields<long double>(false, 0x4000, 0xC90FDAA22168C235);
  EXPECT_TRUE(SameBits(640.0L / 3.0L, focal));
  EXPECT_TRUE(SameBits(sqrtl(2.0L), root));
  EXPECT_TRUE(SameBits(std::numbers::pi_v<long double>, pi));
  EXPECT_TRUE(SameBits(nativePi, pi));
  // Pi is the chosen Extended, native or soft.
  const auto asSoft = [](auto X) {
    if constexpr (std::same_as<decltype(X), SoftExtended>) {
      return X;
    } else {
      return SoftFromNative(X);
    }
  };
  EXPECT_TRUE(SameBits(std::numbers::pi_v<long double>, asSoft(Pi)));
}

// The exact decimal expansion of Odd * 2^Power, computed in limbs of nine
// decimal digits.
std::string ExactDecimal(unsigned __int128 Odd, int Power) {
  std::vector<std::uint32_t> limbs;  // least significant first, each below 10^9
  for (; Odd != 0; Odd /= 1'000'000'000)
    limbs.push_back(static_cast<std::uint32_t>(Odd % 1'000'000'000));
  const auto multiply = [&](std::uint32_t Factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t v = std::uint64_t{limb} * Factor + carry;
      limb = static_cast<std::uint32_t>(v % 1'000'000'000);
      carry = v / 1'000'000'000;
    }
    for (; carry != 0; carry /= 1'000'000'000)
      limbs.push_back(static_cast<std::uint32_t>(carry % 1'000'000'000));
  };
  // x * 2^-n = x * 5^n / 10^n.
  for (int left = Power; left > 0; left -= 30) multiply(std::uint32_t{1} << std::min(left, 30));
  for (int left = -Power; left > 0; left -= 13) {
    std::uint32_t factor = 1;
    for (int i = 0; i < std::min(left, 13); ++i) factor *= 5;
    multiply(factor);
  }
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(limbs[i]);
    digits += std::string(9 - limb.size(), '0') + limb;
  }
  const auto point = static_cast<std::size_t>(std::max(0, -Power));  // digits after the point
  if (digits.size() <= point) digits.insert(0, point + 1 - digits.size(), '0');
  if (point > 0) digits.insert(digits.size() - point, ".");
  return digits;
}

TEST(SoftExtended, DecimalReaderMatchesStrtold) {
  std::mt19937_64 random(3);
  Mismatches mismatches;
  const auto check = [&](const std::string& Text) {
    long double native = 0;
    SoftExtended soft;
    const std::size_t nativeLength = ParseExtended(Text, native);
    const std::size_t softLength = ParseExtended(Text, soft);
    if (nativeLength != softLength || !SameBits(native, soft)) {
      mismatches.Report("\"" + Text.substr(0, 200) + (Text.size() > 200 ? "...\"" : "\"") +
                        ": strtold " + Bits(native) + " (" + std::to_string(nativeLength) +
                        " characters), soft " + Bits(soft) + " (" + std::to_string(softLength) +
                        ")");
    }
  };
  const long strings = 100'000 / Scale;
  for (long i = 0; i < strings; ++i) {
    // Random digits with a point somewhere and an exponent: short ones, 19
    // to 40 digits around the mantissa's precision, and now and then long.
    std::string text = random() % 2 == 0 ? "-" : (random() % 4 == 0 ? "+" : "");
    const std::uint64_t lengthKind = random() % 64;
    const int length = 1 + static_cast<int>(lengthKind == 0   ? random() % 3000
                                            : lengthKind < 24 ? 18 + random() % 24
                                                              : random() % 18);
    for (int k = 0; k < length; ++k) text.push_back(static_cast<char>('0' + random() % 10));
    if (random() % 2 == 0) {
      const std::size_t signs = text.size() - static_cast<std::size_t>(length);
      text.insert(signs + random() % (static_cast<std::size_t>(length) + 1), ".");
    }
    if (random() % 2 == 0) {
      const int range = random() % 4 == 0 ? 10000 : 100;
      text += (random() % 2 == 0 ? "e" : "E") +
              std::to_string(static_cast<int>(random() % (2 * range + 1)) - range);
    }
    check(text);
  }
  // Exact halfway cases between neighbouring values, and a hair above and
  // below them, from the largest numbers down into the subnormals.
  const long halfways = 3'000 / Scale;
  for (long i = 0; i < halfways; ++i) {
    const std::uint64_t mantissa = random() | std::uint64_t{1} << 63;
    // Now and then a subnormal one: about 11,500 significant digits.
    const int power = random() % 64 == 0 ? -16445 - 64 + static_cast<int>(random() % 200)
                                         : static_cast<int>(random() % 400) - 250;
    const std::string half =
        ExactDecimal((static_cast<unsigned __int128>(mantissa) << 1) | 1, power - 1);
    check(half);
    check(half.find('.') == std::string::npos ? half + ".000000000000000000001"
                                              : half + "000000001");
    std::string below = half;
    std::size_t last = below.size() - 1;
    if (below[last] != '0') {
      below[last] = static_cast<char>(below[last] - 1);
      check(below + "999999999");
    }
  }
  // Edges: overflow, underflow, the smallest subnormal, forms that stop early.
  for (const char* text : {"1e4933",
                           "1.18973149535723176502e4932",
                           "1.18973149535723176508e4932",
                           "3.6e-4951",
                           "1.8e-4951",
                           "1.9e-4951",
                           "1e-4952",
                           "1e-100000",
                           "1e100000",
                           "0",
                           "-0",
                           "0.000",
                           "-0e5",
                           "1.",
                           ".5",
                           "1e",
                           "1e+",
                           "1.5e-",
                           "12abc",
                           "+.",
                           "-",
                           "",
                           "00012.5000e-0003",
                           "3.36210314311209350626e-4932",
                           "0.1",
                           "0.2",
                           "0.3"}) {
    check(text);
  }
  EXPECT_EQ(mismatches.Count, 0);
}

}  // namespace
}  // namespace brommel
