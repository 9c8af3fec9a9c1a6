// The CRC-32 of a byte block as zlib's crc32 computes it (reflected
// polynomial 0xEDB88320, start and end inverted), which the capture tool
// prints for every frame. Folds 64 bytes per step with carry-less products
// where the processor has them, else leaves the bytes to zlib.
#pragma once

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

}  // namespace brommel
