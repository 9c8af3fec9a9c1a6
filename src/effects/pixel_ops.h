// Saturating pixel arithmetic on whole 32-bit pixels, four independent
// unsigned byte lanes (top byte included), no carry between lanes. Plain
// integer code: no packed-register state to close before float work.
#pragma once

#include <cstdint>

namespace brommel {

// Per byte: min(a + b, 255).
constexpr std::uint32_t AddSaturated(std::uint32_t A, std::uint32_t B) {
  const std::uint32_t sum = (A & 0x7F7F7F7Fu) + (B & 0x7F7F7F7Fu);  // no carry out of a lane
  const std::uint32_t high = (A | B) & 0x80808080u;                 // either top bit set
  const std::uint32_t both = A & B & 0x80808080u;                   // both top bits set
  const std::uint32_t carry = both | (high & sum);                  // lane overflowed
  const std::uint32_t mask = (carry >> 7) * 0xFFu;                  // 0xFF in overflowed lanes
  return (sum ^ high) | mask;
}

// Per byte: max(a - b, 0).
constexpr std::uint32_t SubSaturated(std::uint32_t A, std::uint32_t B) {
  // a - b saturates exactly where ~a + b overflows; reuse the add.
  return ~AddSaturated(~A, B);
}

}  // namespace brommel
