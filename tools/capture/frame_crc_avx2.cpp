// CRC-32 by folding: the running remainder is kept as four 128-bit lanes,
// each multiplied (carry-less) by x^512 mod P and added to the next 64 bytes;
// the lanes are then folded into one, reduced to 64 bits and to the 32-bit
// remainder by a Barrett step. All constants are in the bit-reflected order
// the reflected CRC uses. Runs at the AVX2 level (see frame_crc.cpp).
#include <immintrin.h>

#include <cstddef>

#include "frame_crc.h"
#include "state/simd_targets.h"

namespace brommel {
namespace {

constexpr std::size_t Block = CrcBlock;
constexpr std::size_t Stride = CrcStride;

// Folding constants for P = 0x104C11DB7, reflected and shifted as the
// reflected products need them: x^(4*128+32) and x^(4*128-32) mod P fold by
// 64 bytes, x^(128+32) and x^(128-32) by 16 bytes, x^64 mod P folds the last
// 64 bits, and P' with the Barrett quotient u' = x^64 div P finish.
constexpr long long FoldBy4Low = 0x154442bd4, FoldBy4High = 0x1c6e41596;
constexpr long long FoldBy1Low = 0x1751997d0, FoldBy1High = 0x0ccaa009e;
constexpr long long Fold64 = 0x163cd6124;
constexpr long long Polynomial = 0x1db710641, BarrettQuotient = 0x1f7011641;

// Lane times the constant's two halves, added to Next: the lane moved Stride
// (or Block) bytes further along the message.
BROMMEL_CLMUL inline __m128i Fold(__m128i Lane, __m128i Constant, __m128i Next) {
  const __m128i Low = _mm_clmulepi64_si128(Lane, Constant, 0x00);
  const __m128i High = _mm_clmulepi64_si128(Lane, Constant, 0x11);
  return _mm_xor_si128(_mm_xor_si128(Low, High), Next);
}

BROMMEL_CLMUL inline __m128i Load(const std::uint8_t* Bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes));
}

}  // namespace

BROMMEL_CLMUL std::uint32_t FoldedRemainder(std::uint32_t Crc, const std::uint8_t* Bytes,
                                            std::size_t Size) {
  __m128i L0 = _mm_xor_si128(Load(Bytes), _mm_cvtsi32_si128(static_cast<int>(Crc)));
  __m128i L1 = Load(Bytes + Block), L2 = Load(Bytes + 2 * Block), L3 = Load(Bytes + 3 * Block);
  std::size_t At = Stride;
  const __m128i By4 = _mm_set_epi64x(FoldBy4High, FoldBy4Low);
  for (; At + Stride <= Size; At += Stride) {
    L0 = Fold(L0, By4, Load(Bytes + At));
    L1 = Fold(L1, By4, Load(Bytes + At + Block));
    L2 = Fold(L2, By4, Load(Bytes + At + 2 * Block));
    L3 = Fold(L3, By4, Load(Bytes + At + 3 * Block));
  }
  const __m128i By1 = _mm_set_epi64x(FoldBy1High, FoldBy1Low);
  __m128i Lane = Fold(L0, By1, L1);
  Lane = Fold(Lane, By1, L2);
  Lane = Fold(Lane, By1, L3);
  for (; At + Block <= Size; At += Block) Lane = Fold(Lane, By1, Load(Bytes + At));

  // 128 to 64 bits: the low half times x^(128-32), added to the high half;
  // this also appends the 32 zero bits a remainder needs.
  Lane = _mm_xor_si128(_mm_clmulepi64_si128(By1, Lane, 0x01), _mm_srli_si128(Lane, 8));
  const __m128i Mask32 = _mm_setr_epi32(-1, 0, 0, 0);
  const __m128i Low32 = _mm_and_si128(Lane, Mask32);
  Lane = _mm_xor_si128(_mm_clmulepi64_si128(Low32, _mm_cvtsi64_si128(Fold64), 0x00),
                       _mm_srli_si128(Lane, 4));
  // Barrett reduction of the remaining 64 bits to 32.
  const __m128i Barrett = _mm_set_epi64x(BarrettQuotient, Polynomial);
  __m128i Quotient = _mm_clmulepi64_si128(_mm_and_si128(Lane, Mask32), Barrett, 0x10);
  Quotient = _mm_clmulepi64_si128(_mm_and_si128(Quotient, Mask32), Barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(Lane, Quotient), 1));
}

}  // namespace brommel
