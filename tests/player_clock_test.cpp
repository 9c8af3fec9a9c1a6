// The player's clock across the wrap of the 32-bit millisecond counter: the
// hold of the second load screen lasts its 7500 ms whether or not the counter
// wraps during it, and a 64-bit reading becomes the tick the core expects.
#include "player/player_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace brommel {
namespace {

// A counter that moves on by Step ms at every reading; returns the number of
// presentations and the time the hold took.
struct HoldRun {
  int Presentations = 0;
  std::uint64_t Took = 0;
};

HoldRun Hold(std::uint32_t Milliseconds, std::uint64_t Start, std::uint64_t Step) {
  std::uint64_t clock = Start;  // the counter before it is cut to 32 bits
  HoldRun run;
  HoldOnClock(
      Milliseconds,
      [&] {
        const std::uint32_t tick = ClockTick(clock);
        clock += Step;
        return tick;
      },
      [&] { ++run.Presentations; });
  run.Took = clock - Step - Start;  // from the first reading to the last
  return run;
}

TEST(PlayerClock, TheHoldLastsItsTimeAcrossTheWrap) {
  constexpr std::uint32_t HoldMs = 7500;
  constexpr std::uint64_t Wrap = std::uint64_t{1} << 32;
  for (const std::uint64_t step : {1, 3, 7}) {
    const HoldRun reference = Hold(HoldMs, 0, step);
    EXPECT_GE(reference.Took, HoldMs);
    EXPECT_LT(reference.Took, HoldMs + step);
    // The counter wraps at the start, in the middle and at the very end of
    // the hold, and once more a full wrap later.
    for (const std::uint64_t start :
         {Wrap - 1, Wrap - 0x1000, Wrap - HoldMs, Wrap - HoldMs + 1, 2 * Wrap - 3000}) {
      const HoldRun run = Hold(HoldMs, start, step);
      EXPECT_EQ(run.Presentations, reference.Presentations)
          << "step " << step << ", counter starting at " << start;
      EXPECT_EQ(run.Took, reference.Took) << "step " << step << ", counter starting at " << start;
    }
  }
}

TEST(PlayerClock, ATickIsTheCounterCutTo32Bits) {
  EXPECT_EQ(ClockTick(0xFFFFFFFFull), 0xFFFFFFFFu);
  EXPECT_EQ(ClockTick(0x100000000ull), 0u);
  EXPECT_EQ(ClockTick(0x1234567890ull), 0x34567890u);
}

}  // namespace
}  // namespace brommel
