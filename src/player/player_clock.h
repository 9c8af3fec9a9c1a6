// The player's clock arithmetic, apart from SDL so that it can be tested: the
// millisecond counter is an unsigned 32-bit value that wraps to 0 after about
// 49.7 days, and every duration is the wrapping difference of two readings,
// which stays right across the wrap.
#pragma once

#include <cstdint>

namespace brommel {

// A reading of a millisecond counter of any width, as the wrapping 32-bit
// tick the core's timeline expects.
constexpr std::uint32_t ClockTick(std::uint64_t Milliseconds) {
  return static_cast<std::uint32_t>(Milliseconds);
}

// Calls PresentOnce until Milliseconds have passed on Now, a wrapping 32-bit
// clock: the second load screen's hold.
template <typename Clock, typename Present>
void HoldOnClock(std::uint32_t Milliseconds, Clock&& Now, Present&& PresentOnce) {
  const std::uint32_t start = Now();
  while (static_cast<std::uint32_t>(Now() - start) < Milliseconds) PresentOnce();
}

}  // namespace brommel
