// The functions of the software extended type: sine, cosine and arctangent
// evaluated with about 125 significant bits and rounded once, and the
// correctly rounded decimal reader. The table of 2/pi holds enough bits to
// reduce every finite argument exactly enough (about 16,900 bits).
#include "state/soft_extended.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <string>
#include <vector>

namespace brommel {
namespace {

using soft_extended_detail::U128;
constexpr int Bias = soft_extended_detail::Bias;

// A wide intermediate: (Mantissa / 2^127) * 2^Exponent with the top bit of
// Mantissa set, or zero when Mantissa is 0. Operations truncate; each loses
// at most about 2^-126 of its result.
struct Wide {
  bool Negative = false;
  std::int32_t Exponent = 0;
  U128 Mantissa = 0;
};

constexpr U128 Make128(std::uint64_t High, std::uint64_t Low) {
  return (U128{High} << 64) | Low;
}

Wide Normalised(bool Negative, std::int32_t Exponent, U128 Mantissa) {
  if (Mantissa == 0) return {};
  const int zeros = soft_extended_detail::LeadingZeros(Mantissa);
  return {Negative, Exponent - zeros, Mantissa << zeros};
}

Wide Negated(Wide X) {
  X.Negative = !X.Negative;
  return X;
}

Wide Multiply(const Wide& A, const Wide& B) {
  if (A.Mantissa == 0 || B.Mantissa == 0) return {};
  const auto a1 = static_cast<std::uint64_t>(A.Mantissa >> 64);
  const auto a0 = static_cast<std::uint64_t>(A.Mantissa);
  const auto b1 = static_cast<std::uint64_t>(B.Mantissa >> 64);
  const auto b0 = static_cast<std::uint64_t>(B.Mantissa);
  const U128 cross1 = U128{a1} * b0, cross0 = U128{a0} * b1;
  const U128 middle = ((U128{a0} * b0) >> 64) + static_cast<std::uint64_t>(cross1) +
                      static_cast<std::uint64_t>(cross0);
  const U128 high = U128{a1} * b1 + (cross1 >> 64) + (cross0 >> 64) + (middle >> 64);
  // high / 2^126 is the product of the two mantissas over 2^127 each.
  const bool top = (high >> 127) != 0;
  const U128 mantissa = top ? high : (high << 1) | ((middle >> 63) & 1);
  return {A.Negative != B.Negative, A.Exponent + B.Exponent + (top ? 1 : 0), mantissa};
}

Wide Add(Wide A, Wide B) {
  if (B.Mantissa == 0) return A;
  if (A.Mantissa == 0) return B;
  if (B.Exponent > A.Exponent || (B.Exponent == A.Exponent && B.Mantissa > A.Mantissa)) {
    std::swap(A, B);
  }
  const int shift = A.Exponent - B.Exponent;
  // One bit of headroom for the carry of a sum.
  const U128 big = A.Mantissa >> 1;
  const U128 small = shift >= 127 ? 0 : (B.Mantissa >> 1) >> shift;
  const U128 sum = A.Negative == B.Negative ? big + small : big - small;
  return Normalised(A.Negative, A.Exponent + 1, sum);
}

Wide Subtract(const Wide& A, const Wide& B) {
  return Add(A, Negated(B));
}

Wide FromSoft(SoftExtended X) {
  // Finite and nonzero only.
  std::int32_t field = X.SignExponentBits() & 0x7FFF;
  if (field == 0) field = 1;
  const std::uint64_t mantissa = X.MantissaBits();
  return Normalised((X.SignExponentBits() & 0x8000) != 0, field - Bias, U128{mantissa} << 64);
}

Wide FromInteger(std::uint64_t Value) {
  return Normalised(false, 127, U128{Value});
}

Wide FromDouble(double Value) {
  // Finite, normal and positive only: the estimates below.
  const auto bits = std::bit_cast<std::uint64_t>(Value);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  return {false, static_cast<std::int32_t>(bits >> 52) - 1023, U128{mantissa} << 75};
}

double ToDouble(const Wide& X) {
  // The top 53 bits, truncated; only for estimates of values near 1.
  const auto top = static_cast<double>(static_cast<std::uint64_t>(X.Mantissa >> 75));
  double value = top * 0x1p-52;
  for (std::int32_t e = X.Exponent; e > 0; --e) value *= 2;
  for (std::int32_t e = X.Exponent; e < 0; ++e) value /= 2;
  return X.Negative ? -value : value;
}

SoftExtended ToSoft(const Wide& X) {
  if (X.Mantissa == 0) return SoftExtended(0);
  // The lowest bit marks the value as inexact, so that no false tie rounds
  // to even.
  return SoftExtended::RoundPack(X.Negative, X.Exponent + Bias, X.Mantissa | 1);
}

// 1 / X by Newton's iteration from a double estimate: 53, 106, then about
// 125 correct bits.
Wide Reciprocal(const Wide& X) {
  const Wide unit = FromInteger(1);
  Wide magnitude = X;
  magnitude.Negative = false;
  const std::int32_t exponent = magnitude.Exponent;
  magnitude.Exponent = 0;
  Wide y = FromDouble(1 / ToDouble(magnitude));
  for (int i = 0; i < 2; ++i) {
    y = Add(y, Multiply(y, Subtract(unit, Multiply(magnitude, y))));
  }
  y.Exponent -= exponent;
  y.Negative = X.Negative;
  return y;
}

Wide Divide(const Wide& A, const Wide& B) {
  return Multiply(A, Reciprocal(B));
}

constexpr Wide HalfPi{false, 0, Make128(0xC90FDAA22168C234, 0xC4C6628B80DC1CD1)};

// atan(j/16) for j = 1..16.
constexpr std::array<Wide, 16> ArctangentTable = {{
    {false, -5, Make128(0xFFAADDB967EF4E36, 0xCB2792DC0E2E0D51)},
    {false, -4, Make128(0xFEADD4D5617B6E32, 0xC897989F3E888EF7)},
    {false, -3, Make128(0xBDCBDA5E72D81134, 0x7B0B4F881C9C7487)},
    {false, -3, Make128(0xFADBAFC96406EB15, 0x6DC79EF5F7A217E5)},
    {false, -2, Make128(0x9B13B9B83F5E5E69, 0xC5ABB498D27AF328)},
    {false, -2, Make128(0xB7B0CA0F26F78473, 0x8AA32122DCFE4483)},
    {false, -2, Make128(0xD327761E611FE5B6, 0x427C95E9001E7136)},
    {false, -2, Make128(0xED63382B0DDA7B45, 0x6FE445ECBC3A8D03)},
    {false, -1, Make128(0x832BF4A6D9867E2A, 0x4B6A09CB61A515C0)},
    {false, -1, Make128(0x8F005D5EF7F59F9B, 0x5C835E1665C43747)},
    {false, -1, Make128(0x9A2F80E671BDDA20, 0x4226F8E2204FF3BC)},
    {false, -1, Make128(0xA4BC7D1934F70924, 0x19A87F2A457DAC9E)},
    {false, -1, Make128(0xAEAC4C38B4D8C080, 0x14725E2F3E52070A)},
    {false, -1, Make128(0xB8053E2BC2319E73, 0xCB2DA55210A4443D)},
    {false, -1, Make128(0xC0CE85B8AC526640, 0x89DD62C46E92FA24)},
    {false, -1, Make128(0xC90FDAA22168C234, 0xC4C6628B80DC1CD1)},
}};

// The binary digits of 2/pi, most significant first: word i holds the bits
// of weights 2^(-64 i - 1) down to 2^(-64 i - 64).
constexpr std::uint64_t TwoOverPi[] = {
    0xA2F9836E4E441529, 0xFC2757D1F534DDC0, 0xDB6295993C439041, 0xFE5163ABDEBBC561,
    0xB7246E3A424DD2E0, 0x06492EEA09D1921C, 0xFE1DEB1CB129A73E, 0xE88235F52EBB4484,
    0xE99C7026B45F7E41, 0x3991D639835339F4, 0x9C845F8BBDF9283B, 0x1FF897FFDE05980F,
    0xEF2F118B5A0A6D1F, 0x6D367ECF27CB09B7, 0x4F463F669E5FEA2D, 0x7527BAC7EBE5F17B,
    0x3D0739F78A5292EA, 0x6BFB5FB11F8D5D08, 0x56033046FC7B6BAB, 0xF0CFBC209AF4361D,
    0xA9E391615EE61B08, 0x6599855F14A06840, 0x8DFFD8804D732731, 0x06061556CA73A8C9,
    0x60E27BC08C6B47C4, 0x19C367CDDCE8092A, 0x8359C4768B961CA6, 0xDDAF44D15719053E,
    0xA5FF07053F7E33E8, 0x32C2DE4F98327DBB, 0xC33D26EF6B1E5EF8, 0x9F3A1F35CAF27F1D,
    0x87F121907C7C246A, 0xFA6ED5772D30433B, 0x15C614B59D19C3C2, 0xC4AD414D2C5D000C,
    0x467D862D71E39AC6, 0x9B0062337CD2B497, 0xA7B4D55537F63ED7, 0x1810A3FC764D2A9D,
    0x64ABD770F87C6357, 0xB07AE715175649C0, 0xD9D63B3884A7CB23, 0x24778AD623545AB9,
    0x1F001B0AF1DFCE19, 0xFF319F6A1E666157, 0x9947FBACD87F7EB7, 0x652289E83260BFE6,
    0xCDC4EF09366CD43F, 0x5DD7DE16DE3B5892, 0x9BDE2822D2E88628, 0x4D58E232CAC616E3,
    0x08CB7DE050C017A7, 0x1DF35BE01834132E, 0x6212830148835B8E, 0xF57FB0ADF2E91E43,
    0x4A48D36710D8DDAA, 0x425FAECE616AA428, 0x0AB499D3F2A6067F, 0x775C83C2A3883C61,
    0x78738A5A8CAFBDD7, 0x6F63A62DCBBFF4EF, 0x818D67C12645CA55, 0x36D9CAD2A8288D61,
    0xC277C9121426049B, 0x4612C459C444C5C8, 0x91B24DF31700AD43, 0xD4E5492910D5FDFC,
    0xBE00CC941EEECE70, 0xF53E1380F1ECC3E7, 0xB328F8C79405933E, 0x71C1B3092EF3450B,
    0x9C12887B20AB9FB5, 0x2EC292472F327B6D, 0x550C90A7721FE76B, 0x96CB314A1679E279,
    0x4189DFF49794E884, 0xE6E29731996BED88, 0x365F5F0EFDBBB49A, 0x486CA46742727132,
    0x5D8DB8159F09E5BC, 0x25318D3974F71C05, 0x30010C0D68084B58, 0xEE2C90AA4702E774,
    0x24D6BDA67DF77248, 0x6EEF169FA6948EF6, 0x91B45153D1F20ACF, 0x3398207E4BF56863,
    0xB25F3EDD035D407F, 0x8985295255C06437, 0x10D86D324832754C, 0x5BD4714E6E5445C1,
    0x090B69F52AD56614, 0x9D072750045DDB3B, 0xB4C576EA17F9877D, 0x6B49BA271D296996,
    0xACCCC65414AD6AE2, 0x9089D98850722CBE, 0xA4049407777030F3, 0x27FC00A871EA49C2,
    0x663DE06483DD9797, 0x3FA3FD94438C860D, 0xDE41319D39928C70, 0xDDE7B7173BDF082B,
    0x3715A0805C93805A, 0x921110D8E80FAF80, 0x6C4BFFDB0F903876, 0x185915A562BBCB61,
    0xB989C7BD401004F2, 0xD2277549F6B6EBBB, 0x22DBAA140A2F2689, 0x768364333B091A94,
    0x0EAA3A51C2A31DAE, 0xEDAF12265C4DC26D, 0x9C7A2D9756C0833F, 0x03F6F0098C402B99,
    0x316D07B43915200C, 0x5BC3D8C492F54BAD, 0xC6A5CA4ECD37A736, 0xA9E69492AB6842DD,
    0xDE6319EF8C76528B, 0x6837DBFCABA1AE31, 0x15DFA1AE00DAFB0C, 0x664D64B705ED3065,
    0x29BF56573AFF47B9, 0xF96AF3BE75DF9328, 0x3080ABF68C6615CB, 0x040622FA1DE4D9A4,
    0xB33D8F1B5709CD36, 0xE9424EA4BE13B523, 0x331AAAF0A8654FA5, 0xC1D20F3F0BCD785B,
    0x76F923048B7B7217, 0x8953A6C6E26E6F00, 0xEBEF584A9BB7DAC4, 0xBA66AACFCF761D02,
    0xD12DF1B1C1998C77, 0xADC3DA4886A05DF7, 0xF480C62FF0AC9AEC, 0xDDBC5C3F6DDED01F,
    0xC790B6DB2A3A25A3, 0x9AAF009353AD0457, 0xB6B42D297E804BA7, 0x07DA0EAA76A1597B,
    0x2A12162DB7DCFDE5, 0xFAFEDB89FDBE896C, 0x76E4FCA90670803E, 0x156E85FF87FD073E,
    0x2833676186182AEA, 0xBD4DAFE7B36E6D8F, 0x3967955BBF3148D7, 0x8416DF30432DC735,
    0x6125CE70C9B8CB30, 0xFD6CBFA200A4E46C, 0x05A0DD5A476F21D2, 0x1262845CB9496170,
    0xE0566B0152993755, 0x50B7D51EC4F1335F, 0x6E13E4305DA92E85, 0xC3B21D3632A1A4B7,
    0x08D4B1EA21F716E4, 0x698F77FF2780030C, 0x2D408DA0CD4F99A5, 0x20D3A2B30A5D2F42,
    0xF9B4CBDA11D0BE7D, 0xC1DB9BBD17AB81A2, 0xCA5C6A0817552E55, 0x0027F0147F8607E1,
    0x640B148D4196DEBE, 0x872AFDDAB6256B34, 0x897BFEF3059EBFB9, 0x4F6A68A82A4A5AC4,
    0x4FBCF82D985AD795, 0xC7F48D4D0DA63A20, 0x5F57A4B13F149538, 0x800120CC86DD71B6,
    0xDEC9F560BF11654D, 0x6B0701ACB08CD0C0, 0xB24855510EFB1EC3, 0x72953B06A33540C0,
    0x7BDC06CC45E0FA29, 0x4EC8CAD641F3E8DE, 0x647CD8649B31BED9, 0xC397A4D45877C5E3,
    0x6913DAF03C3ABA46, 0x18465F7555F5BDD2, 0xC6926E5D2EACED44, 0x0E423E1C87C461E9,
    0xFD29F3D6E7CA7C22, 0x35916FC5E0088DD7, 0xFFE26A6EC6FDB0C1, 0x0893745D7CB2AD6B,
    0x9D6ECD7B723E6A11, 0xC6A9CFF7DF7329BA, 0xC9B55100B70DB2E2, 0x24BA74607DE58AD8,
    0x742C150D0C188194, 0x667E162901767A9F, 0xBEFDFDEF4556367E, 0xD913D9ECB9BA8BFC,
    0x97C427A831C36EF1, 0x36C59456A8D8B5A8, 0xB40ECCCF2D891234, 0x576F89562CE3CE99,
    0xB920D6AA5E6B9C2A, 0x3ECC5F114A0BFDFB, 0xF4E16D3B8E2C86E2, 0x84D4E9A9B4FCD1EE,
    0xEFC9352E61392F44, 0x2138C8D91B0AFC81, 0x6A4AFBD81C2F84B4, 0x538C994ECC2254DC,
    0x552AD6C6C096190B, 0xB8701A649569605A, 0x26EE523F0F117F11, 0xB5F4F5CBFC2DBC34,
    0xEEBC34CC5DE8605E, 0xDD9B8E67EF3392B8, 0x17C99B5861BC57E1, 0xC68351103ED84871,
    0xDDDD1C2DA118AF46, 0x2C21D7F359987AD9, 0xC0549EFA864FFC06, 0x56AE79E536228922,
    0xAD38DC9367AAE855, 0x3826829BE7CAA40D, 0x51B133990ED7A948, 0x0569F0B265A7887F,
    0x974C8836D1F9B392, 0x214A827B21CF98DC, 0x9F405547DC3A74E1, 0x42EB67DF9DFE5FD4,
    0x5EA4677B7AACBAA2, 0xF65523882B55BA41, 0x086E59862A218347, 0x39E6E389D49EE540,
    0xFB49E956FFCA0F1C, 0x8A59C52BFA94C5C1, 0xD3CFC50FAE5ADB86, 0xC5476243853B8621,
    0x94792C8761107B4C, 0x2A1A2C8012BF4390, 0x2688893C78E4C4A8, 0x7BDBE5C23AC4EAF4,
    0x268A67F7BF920D2B, 0xA365B1933D0B7CBD, 0xDC51A463DD27DDE1, 0x6919949A9529A828,
    0xCE68B4ED09209F44, 0xCA984E638270237C, 0x7E32B90F8EF5A7E7, 0x561408F1212A9DB5,
    0x4D7E6F5119A5ABF9, 0xB5D6DF8261DD9602, 0x36169F3AC4A1A283, 0x6DED727A8D39A9B8,
    0x825C326B5B2746ED, 0x34007700D255F4FC, 0x4D59018071E0E13F, 0x89B295F364A8F1AE,
    0xA74B38FC4CEAB2BB, 0x47270BABC3A734BA, 0x6052DD34F8563AEB, 0x7E8A31BB365895B7,
};

// Word W of the table, zero past its end.
std::uint64_t TwoOverPiTableWord(int W) {
  return W < static_cast<int>(std::size(TwoOverPi)) ? TwoOverPi[W] : 0;
}

// 64 bits of 2/pi from weight 2^-First (First >= 1) down to 2^-(First + 63).
std::uint64_t TwoOverPiWord(int First) {
  const int index = First - 1;
  const int word = index / 64, offset = index % 64;
  if (offset == 0) return TwoOverPiTableWord(word);
  return (TwoOverPiTableWord(word) << offset) | (TwoOverPiTableWord(word + 1) >> (64 - offset));
}

// A finite X with |X| >= pi/4 as Quadrant * pi/2 + Reduced, |Reduced| <= pi/4
// (Quadrant taken mod 4). X * 2/pi is formed from the 256 bits of 2/pi that
// matter: the ones above them add multiples of 4, the ones below them less
// than 2^-190.
struct Reduction {
  int Quadrant;
  Wide Reduced;
};

Reduction ReduceQuarterTurns(const Wide& X) {
  // X = m * 2^k with the 64-bit integer m.
  const auto m = static_cast<std::uint64_t>(X.Mantissa >> 64);
  const std::int32_t k = X.Exponent - 63;
  const int first = std::max(1, k - 1);
  // Window W: bits first .. first + 255 as a 256-bit integer, words high first.
  std::array<std::uint64_t, 4> window{};
  for (int w = 0; w < 4; ++w) window[w] = TwoOverPiWord(first + 64 * w);
  // Product P = m * W in five words, low first.
  std::array<std::uint64_t, 5> product{};
  U128 carry = 0;
  for (int w = 3; w >= 0; --w) {
    const U128 part = U128{m} * window[w] + carry;
    product[3 - w] = static_cast<std::uint64_t>(part);
    carry = part >> 64;
  }
  product[4] = static_cast<std::uint64_t>(carry);
  const int shift = first + 255 - k;
  // X * 2/pi = P / 2^shift (mod 4): the quadrant is bits shift + 1 and
  // shift, the fraction the 192 bits below them (the rest is below the
  // precision of the window).
  const auto word = [&](int Index) -> std::uint64_t {
    return Index < 0 || Index >= 5 ? 0 : product[static_cast<std::size_t>(Index)];
  };
  // 64 bits of P from bit Low upwards (Low may be negative).
  const auto bits64 = [&](int Low) -> std::uint64_t {
    const int index = (Low + 320) / 64 - 5, offset = (Low + 320) % 64;
    if (offset == 0) return word(index);
    return (word(index) >> offset) | (word(index + 1) << (64 - offset));
  };
  int quadrant = static_cast<int>(bits64(shift) & 3);
  U128 high = Make128(bits64(shift - 64), bits64(shift - 128));
  std::uint64_t low = bits64(shift - 192);
  // Above one half the fraction becomes a negative one of the next quadrant:
  // 1 - F, the 192-bit two's complement.
  const bool upper = (high >> 127) != 0;
  if (upper) {
    quadrant = (quadrant + 1) & 3;
    low = ~low + 1;
    high = ~high + (low == 0 ? 1 : 0);
  }
  // Normalised: the 192-bit fraction shifted until its top bit is set.
  int zeros = 0;
  if (high == 0) {
    high = U128{low} << 64;
    low = 0;
    zeros = 128;
    if (high == 0) return {quadrant, Wide{}};
  }
  int more = soft_extended_detail::LeadingZeros(high);
  if (more >= 64) {
    high = (high << 64) | low;
    low = 0;
    more -= 64;
    zeros += 64;
  }
  if (more > 0) {
    high = (high << more) | (U128{low} >> (64 - more));
    low <<= more;
  }
  zeros += more;
  // The top bit of the 192-bit fraction has weight 2^-1.
  const Wide f = Normalised(upper, -1 - zeros, high);
  return {quadrant, Multiply(f, HalfPi)};
}

constexpr int SeriesTerms = 17;

// The divisors of the three series as wide reciprocals, made once:
// 1/((2n)(2n+1)) for the sine, 1/((2n-1)(2n)) for the cosine, 1/(2n+1) for
// the arctangent.
struct SeriesTables {
  std::array<Wide, SeriesTerms + 1> Sine, Cosine, Arctangent;
};

const SeriesTables& Series() {
  static const SeriesTables tables = [] {
    SeriesTables t;
    for (int n = 1; n <= SeriesTerms; ++n) {
      t.Sine[n] = Reciprocal(FromInteger(static_cast<std::uint64_t>((2 * n) * (2 * n + 1))));
      t.Cosine[n] = Reciprocal(FromInteger(static_cast<std::uint64_t>((2 * n - 1) * (2 * n))));
    }
    for (int n = 0; n <= SeriesTerms; ++n) {
      t.Arctangent[n] = Reciprocal(FromInteger(static_cast<std::uint64_t>(2 * n + 1)));
    }
    return t;
  }();
  return tables;
}

// 1 - R^2 D[1] (1 - R^2 D[2] (1 - ...)) over Terms divisors, in Horner form.
Wide AlternatingSeries(const Wide& Square, const std::array<Wide, SeriesTerms + 1>& Divisors) {
  const Wide unit = FromInteger(1);
  Wide sum = unit;
  for (int n = SeriesTerms; n >= 1; --n)
    sum = Subtract(unit, Multiply(Multiply(Square, Divisors[n]), sum));
  return sum;
}

// sin(R) and cos(R) for |R| <= pi/4 by their series, 17 terms each (the
// next term is below 2^-130 of the result).
Wide SineSeries(const Wide& R) {
  return Multiply(R, AlternatingSeries(Multiply(R, R), Series().Sine));
}

Wide CosineSeries(const Wide& R) {
  return AlternatingSeries(Multiply(R, R), Series().Cosine);
}

// atan(U) for |U| <= 1/32: 15 terms of its series (the next is below
// 2^-150 of the result).
Wide ArctangentSeries(const Wide& U) {
  const Wide square = Multiply(U, U);
  const auto& divisors = Series().Arctangent;
  Wide sum = divisors[14];
  for (int n = 13; n >= 0; --n) sum = Subtract(divisors[n], Multiply(square, sum));
  return Multiply(U, sum);
}

bool IsSpecial(SoftExtended X) {
  const int field = X.SignExponentBits() & 0x7FFF;
  return field == 0x7FFF || (field != 0 && (X.MantissaBits() >> 63) == 0);
}

bool IsZeroValue(SoftExtended X) {
  return (X.SignExponentBits() & 0x7FFF) == 0 && X.MantissaBits() == 0;
}

// NaN in, quiet NaN out; an infinity or an invalid encoding gives the
// default NaN, as for the x87 unit.
SoftExtended SpecialResult(SoftExtended X) {
  const bool nan = (X.MantissaBits() >> 63) != 0 && (X.MantissaBits() << 1) != 0 &&
                   (X.SignExponentBits() & 0x7FFF) == 0x7FFF;
  if (nan) {
    return SoftExtended::FromBits((X.SignExponentBits() & 0x8000) != 0, 0x7FFF,
                                  X.MantissaBits() | soft_extended_detail::QuietBit);
  }
  return SoftExtended::FromBits(true, 0x7FFF, 0xC000000000000000);
}

// |X| < pi/4: no reduction needed.
bool WithinQuarterPi(const Wide& X) {
  return X.Exponent < -1 || (X.Exponent == -1 && X.Mantissa < HalfPi.Mantissa);
}

// sin (Cosine false) or cos (Cosine true) of a finite nonzero X.
Wide SineOrCosine(const Wide& X, bool Cosine) {
  Wide magnitude = X;
  magnitude.Negative = false;
  Reduction reduction{0, magnitude};
  if (!WithinQuarterPi(magnitude)) reduction = ReduceQuarterTurns(magnitude);
  // cos x = sin(x + pi/2): one quarter turn further.
  const int quadrant = (reduction.Quadrant + (Cosine ? 1 : 0)) & 3;
  Wide result =
      (quadrant & 1) != 0 ? CosineSeries(reduction.Reduced) : SineSeries(reduction.Reduced);
  if (quadrant >= 2) result = Negated(result);
  // sin is odd, cos even.
  if (X.Negative && !Cosine) result = Negated(result);
  return result;
}

}  // namespace

SoftExtended Sin(SoftExtended X) {
  if (IsSpecial(X)) return SpecialResult(X);
  if (IsZeroValue(X)) return X;
  return ToSoft(SineOrCosine(FromSoft(X), false));
}

SoftExtended Cos(SoftExtended X) {
  if (IsSpecial(X)) return SpecialResult(X);
  if (IsZeroValue(X)) return SoftExtended(1);
  return ToSoft(SineOrCosine(FromSoft(X), true));
}

SoftExtended Atan(SoftExtended X) {
  const bool negative = (X.SignExponentBits() & 0x8000) != 0;
  if (IsSpecial(X)) {
    const bool infinity = (X.SignExponentBits() & 0x7FFF) == 0x7FFF &&
                          X.MantissaBits() == soft_extended_detail::IntegerBit;
    if (!infinity) return SpecialResult(X);
    return ToSoft(Wide{negative, HalfPi.Exponent, HalfPi.Mantissa});
  }
  if (IsZeroValue(X)) return X;
  Wide t = FromSoft(X);
  t.Negative = false;
  // Beyond 1: atan t = pi/2 - atan(1/t).
  const bool inverted = t.Exponent >= 0 && !(t.Exponent == 0 && t.Mantissa == (U128{1} << 127));
  if (inverted) t = Reciprocal(t);
  // t = c + d with c = j/16 the nearest sixteenth: atan t = atan c + atan u,
  // u = (t - c) / (1 + t c).
  const auto j = static_cast<int>(std::min<std::uint64_t>(
      16, (t.Exponent < -6 ? 0 : static_cast<std::uint64_t>(ToDouble(t) * 16 + 0.5))));
  Wide result;
  if (j == 0) {
    result = ArctangentSeries(t);
  } else {
    Wide c = FromInteger(static_cast<std::uint64_t>(j));
    c.Exponent -= 4;
    const Wide u = Divide(Subtract(t, c), Add(FromInteger(1), Multiply(t, c)));
    result = Add(ArctangentTable[j - 1], ArctangentSeries(u));
  }
  if (inverted) result = Subtract(HalfPi, result);
  result.Negative = negative;
  return ToSoft(result);
}

namespace {

// Unsigned big integers, 32-bit limbs, least significant first.
using BigInteger = std::vector<std::uint32_t>;

void MultiplyAdd(BigInteger& X, std::uint32_t Factor, std::uint32_t Addend) {
  std::uint64_t carry = Addend;
  for (std::uint32_t& limb : X) {
    const std::uint64_t part = std::uint64_t{limb} * Factor + carry;
    limb = static_cast<std::uint32_t>(part);
    carry = part >> 32;
  }
  if (carry != 0) X.push_back(static_cast<std::uint32_t>(carry));
}

// X := X / Divisor; returns whether a remainder was left.
bool DivideSmall(BigInteger& X, std::uint32_t Divisor) {
  std::uint64_t remainder = 0;
  for (std::size_t i = X.size(); i-- > 0;) {
    const std::uint64_t part = (remainder << 32) | X[i];
    X[i] = static_cast<std::uint32_t>(part / Divisor);
    remainder = part % Divisor;
  }
  while (!X.empty() && X.back() == 0) X.pop_back();
  return remainder != 0;
}

std::int64_t BitLength(const BigInteger& X) {
  if (X.empty()) return 0;
  return static_cast<std::int64_t>(X.size()) * 32 - std::countl_zero(X.back());
}

void ShiftLeft(BigInteger& X, std::int64_t Bits) {
  const auto words = static_cast<std::size_t>(Bits / 32);
  const int bits = static_cast<int>(Bits % 32);
  X.insert(X.begin(), words, 0);
  if (bits != 0) {
    std::uint32_t carry = 0;
    for (std::size_t i = words; i < X.size(); ++i) {
      const std::uint32_t limb = X[i];
      X[i] = (limb << bits) | carry;
      carry = limb >> (32 - bits);
    }
    if (carry != 0) X.push_back(carry);
  }
}

// The 128 bits of X from its top bit down, and whether any bit below them
// is set.
U128 TopBits(const BigInteger& X, bool& Sticky) {
  const std::int64_t length = BitLength(X);
  U128 top = 0;
  for (std::int64_t i = length - 1; i >= length - 128; --i) {
    const std::uint32_t bit = i < 0 ? 0 : (X[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1;
    top = (top << 1) | bit;
  }
  for (std::int64_t i = 0; i < length - 128 && !Sticky; ++i) {
    Sticky = ((X[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1) != 0;
  }
  return top;
}

constexpr std::uint32_t FivePower13 = 1220703125;  // 5^13, the largest power of 5 below 2^32
// Decimal digits kept exactly. Every midpoint between two neighbouring
// values of the format has fewer significant digits than this (at most
// about 11,500, for the subnormals), so the digits past it only matter as
// "more than zero".
constexpr std::size_t KeptDigits = 12000;
// Beyond these decimal exponents every value overflows or rounds to zero.
constexpr std::int64_t LargestDecimalExponent = 4933;
constexpr std::int64_t SmallestDecimalExponent = -4952;

bool IsDigitChar(char C) {
  return C >= '0' && C <= '9';
}
bool IsSpaceChar(char C) {
  return C == ' ' || (C >= '\t' && C <= '\r');
}

}  // namespace

std::size_t ParseExtended(std::string_view Text, SoftExtended& Value) {
  std::size_t p = 0;
  while (p < Text.size() && IsSpaceChar(Text[p])) ++p;
  bool negative = false;
  if (p < Text.size() && (Text[p] == '+' || Text[p] == '-')) negative = Text[p++] == '-';
  // Significant digits (no leading zeros) and the power of ten they are
  // scaled by; digits past KeptDigits only set Sticky.
  std::string digits;
  std::int64_t exponent = 0;
  bool sticky = false;
  std::size_t digitCount = 0;
  const auto takeDigit = [&](char C, bool Fraction) {
    ++digitCount;
    if (digits.empty() && C == '0') {
      if (Fraction) --exponent;
      return;
    }
    if (digits.size() < KeptDigits) {
      digits.push_back(C);
      if (Fraction) --exponent;
    } else {
      sticky = sticky || C != '0';
      if (!Fraction) ++exponent;
    }
  };
  for (; p < Text.size() && IsDigitChar(Text[p]); ++p) takeDigit(Text[p], false);
  if (p < Text.size() && Text[p] == '.') {
    std::size_t q = p + 1;
    for (; q < Text.size() && IsDigitChar(Text[q]); ++q) takeDigit(Text[q], true);
    if (digitCount > 0) p = q;
  }
  if (digitCount == 0) {
    Value = SoftExtended(0);
    return 0;
  }
  if (p < Text.size() && (Text[p] == 'e' || Text[p] == 'E')) {
    std::size_t q = p + 1;
    bool negativeExponent = false;
    if (q < Text.size() && (Text[q] == '+' || Text[q] == '-')) negativeExponent = Text[q++] == '-';
    if (q < Text.size() && IsDigitChar(Text[q])) {
      std::int64_t written = 0;
      for (; q < Text.size() && IsDigitChar(Text[q]); ++q) {
        written = std::min<std::int64_t>(written * 10 + (Text[q] - '0'), 1'000'000'000);
      }
      exponent += negativeExponent ? -written : written;
      p = q;
    }
  }
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  const SoftExtended zero = negative ? -SoftExtended(0) : SoftExtended(0);
  if (digits.empty()) {
    Value = zero;
    return p;
  }
  if (sticky) {
    // A 1 past the kept digits stands for the nonzero digits dropped.
    digits.push_back('1');
    --exponent;
  }
  const auto magnitude = static_cast<std::int64_t>(digits.size()) + exponent;
  if (magnitude > LargestDecimalExponent + 1) {
    Value = SoftExtended::RoundPack(negative, 0x7FFF, U128{1} << 127);
    return p;
  }
  if (magnitude < SmallestDecimalExponent) {
    Value = zero;
    return p;
  }
  BigInteger number;
  // Nine digits at a time.
  for (std::size_t i = 0; i < digits.size(); i += 9) {
    const std::size_t count = std::min<std::size_t>(9, digits.size() - i);
    std::uint32_t chunk = 0, scale = 1;
    for (std::size_t k = 0; k < count; ++k) {
      chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i + k] - '0');
      scale *= 10;
    }
    MultiplyAdd(number, scale, chunk);
  }
  std::int64_t binaryExponent = 0;  // value = number * 2^binaryExponent (plus Sticky)
  bool inexact = false;
  if (exponent >= 0) {
    // D * 10^e = (D * 5^e) * 2^e.
    std::int64_t left = exponent;
    for (; left >= 13; left -= 13) MultiplyAdd(number, FivePower13, 0);
    for (; left > 0; --left) MultiplyAdd(number, 5, 0);
    binaryExponent = exponent;
  } else {
    // D * 10^-n = (D * 2^s / 5^n) * 2^(-s - n), with s making the quotient
    // at least 130 bits long; floor divisions by the factors of 5^n in turn
    // give the floor of the whole quotient.
    const std::int64_t n = -exponent;
    const std::int64_t fiveBits = n * 2321928 / 1000000 + 2;  // > log2(5^n)
    const std::int64_t shift = std::max<std::int64_t>(0, 130 + fiveBits - BitLength(number));
    ShiftLeft(number, shift);
    std::int64_t left = n;
    for (; left >= 13; left -= 13) inexact = DivideSmall(number, FivePower13) || inexact;
    std::uint32_t rest = 1;
    for (; left > 0; --left) rest *= 5;
    if (rest > 1) inexact = DivideSmall(number, rest) || inexact;
    binaryExponent = -shift - n;
  }
  U128 significand = TopBits(number, inexact);
  if (inexact) significand |= 1;
  const std::int64_t top = BitLength(number) - 1 + binaryExponent;  // weight of the top bit
  const std::int64_t biased = std::clamp<std::int64_t>(top + Bias, -100000, 100000);
  Value = SoftExtended::RoundPack(negative, static_cast<std::int32_t>(biased), significand);
  return p;
}

}  // namespace brommel
