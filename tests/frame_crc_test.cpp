// The folded CRC-32 against zlib's, bit for bit: every length up to a few
// strides (the tail and the 16- and 64-byte folds), unaligned starts, whole
// frames of seeded random bytes, and the known check value.
#include "frame_crc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "state/frame.h"

namespace brommel {
namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t Size, std::uint32_t Seed) {
  std::mt19937 random(Seed);
  std::vector<std::uint8_t> bytes(Size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(FrameCrc, GivesTheCheckValue) {
  constexpr std::string_view Check = "123456789";
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(Check.data()), Check.size());
  EXPECT_EQ(Crc32(bytes), 0xCBF43926u);
  EXPECT_EQ(Crc32Plain(bytes), 0xCBF43926u);
}

TEST(FrameCrc, MatchesZlibForEveryLengthAndStart) {
  const std::vector<std::uint8_t> bytes = RandomBytes(600, 1);
  for (std::size_t start = 0; start < 16; ++start) {
    for (std::size_t size = 0; start + size <= bytes.size(); ++size) {
      const auto block = std::span(bytes).subspan(start, size);
      ASSERT_EQ(Crc32(block), Crc32Plain(block)) << "seed 1, start " << start << ", size " << size;
    }
  }
}

TEST(FrameCrc, MatchesZlibOnWholeFrames) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    const std::vector<std::uint8_t> bytes = RandomBytes(sizeof(FrameBuffer), seed);
    std::memcpy(FrameBuffer.data(), bytes.data(), bytes.size());
    ASSERT_EQ(FrameCrc(), Crc32Plain(bytes)) << "frame of random bytes, seed " << seed;
  }
  FrameBuffer.fill(0);
  EXPECT_EQ(FrameCrc(),
            Crc32Plain(std::span(reinterpret_cast<const std::uint8_t*>(FrameBuffer.data()),
                                 sizeof(FrameBuffer))));
}

}  // namespace
}  // namespace brommel
