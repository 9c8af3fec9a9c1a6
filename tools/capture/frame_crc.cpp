// The frame CRC: folded with carry-less products at the AVX2 level
// (frame_crc_avx2.cpp, in builds that have it), the bytes past the last
// whole 16-byte block, and all bytes below that level, through zlib.
#include "frame_crc.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

#include "state/frame.h"
#include "state/simd_level.h"

namespace brommel {
namespace {

// Every processor at the AVX2 level has carry-less products and SSE4.1.
bool HasCarrylessProducts() {
  return WideSimdBuilt && SimdAtLeast(SimdLevel::Avx2);
}

}  // namespace

std::uint32_t Crc32Plain(std::span<const std::uint8_t> Bytes) {
  uLong Crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GiB - 1 per call.
  constexpr std::size_t Chunk = std::size_t{1} << 30;
  for (std::size_t At = 0; At < Bytes.size(); At += Chunk) {
    const std::size_t Size = std::min(Chunk, Bytes.size() - At);
    Crc = crc32(Crc, Bytes.data() + At, static_cast<uInt>(Size));
  }
  return static_cast<std::uint32_t>(Crc);
}

std::uint32_t Crc32(std::span<const std::uint8_t> Bytes) {
  if (Bytes.size() < CrcStride || !HasCarrylessProducts()) return Crc32Plain(Bytes);
  std::uint32_t Remainder = 0;
  const std::size_t Folded = Bytes.size() / CrcBlock * CrcBlock;
  if constexpr (WideSimdBuilt) Remainder = ~FoldedRemainder(0xFFFFFFFFu, Bytes.data(), Folded);
  const std::span<const std::uint8_t> Tail = Bytes.subspan(Folded);
  return static_cast<std::uint32_t>(crc32(Remainder, Tail.data(), static_cast<uInt>(Tail.size())));
}

std::uint32_t FrameCrc() {
  return Crc32(
      std::span(reinterpret_cast<const std::uint8_t*>(FrameBuffer.data()), sizeof(FrameBuffer)));
}

}  // namespace brommel
