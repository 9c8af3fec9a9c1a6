// The CRC-32 of a byte block as zlib's crc32 computes it (reflected
// polynomial 0xEDB88320, start and end inverted), which the capture tool
// prints for every frame. Folds 64 bytes per step with carry-less products
// where the processor has them, else leaves the bytes to zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brommel {

// crc32(0, Bytes) in zlib's terms.
std::uint32_t Crc32(std::span<const std::uint8_t> Bytes);

// The same through zlib alone: the reference the folded version is tested
// against.
std::uint32_t Crc32Plain(std::span<const std::uint8_t> Bytes);

// The CRC of the whole FrameBuffer in memory order.
std::uint32_t FrameCrc();

// The folding form (frame_crc_avx2.cpp, x86-64 builds only): it takes 16-byte
// blocks, at least a Stride of them.
constexpr std::size_t CrcBlock = 16;
constexpr std::size_t CrcStride = 4 * CrcBlock;
// The reflected remainder Crc (not inverted) advanced over Size bytes, a
// whole number of blocks and at least a Stride.
std::uint32_t FoldedRemainder(std::uint32_t Crc, const std::uint8_t* Bytes, std::size_t Size);

}  // namespace brommel
