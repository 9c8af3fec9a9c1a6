// The player's clock across the wrap of the 32-bit millisecond counter: the
// hold of the second load screen lasts its 7500 ms whether or not the counter
// wraps during it, and a 64-bit reading becomes the tick the core expects.
// The frame pacer against a display that waits for its refresh and one that
// does not.
#include "player/player_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brommel {
namespace {

// A counter that moves on by Step ms at every reading; returns the number of
// waits and the time the hold took.
struct HoldRun {
  int Presentations = 0;  // waits asked for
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
      [&](std::uint32_t Left) {
        EXPECT_GE(Left, 1u);
        EXPECT_LE(Left, Milliseconds);
        ++run.Presentations;
      });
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

TEST(PlayerClock, TheHoldWaitsForWhatIsLeft) {
  // A waiter that sleeps exactly as long as it is asked: one wait does it.
  std::uint64_t clock = 1000;
  std::vector<std::uint32_t> waits;
  HoldOnClock(
      7500, [&] { return ClockTick(clock); },
      [&](std::uint32_t Left) {
        waits.push_back(Left);
        clock += Left;
      });
  EXPECT_EQ(waits, std::vector<std::uint32_t>{7500});
  // Woken early by events, it waits again for the rest.
  clock = 0;
  waits.clear();
  HoldOnClock(
      100, [&] { return ClockTick(clock); },
      [&](std::uint32_t Left) {
        waits.push_back(Left);
        clock += 40;
      });
  EXPECT_EQ(waits, (std::vector<std::uint32_t>{100, 60, 20}));
}

// Presentations on a simulated display for Seconds: each frame takes Work ns
// to draw; while the display waits for its refresh (WaitsFrom <= t < WaitsTo,
// seconds) a presentation returns at the next multiple of Refresh, otherwise
// at once. Counts the frames and the waits asked for from MeasureFrom on.
struct PacedRun {
  double Rate = 0;          // frames per second from MeasureFrom on
  std::int64_t Waited = 0;  // ns asked for from MeasureFrom on
};

struct SimulatedDisplay {
  std::int64_t Period = 0;  // the pacer's
  std::int64_t Refresh = 0;
  double WaitsFrom = 0, WaitsTo = 0;
  std::int64_t Work = 0;
};

PacedRun RunPaced(const SimulatedDisplay& Display, int Seconds, int MeasureFrom) {
  constexpr std::int64_t Second = 1'000'000'000;
  FramePacing pacing;
  pacing.Period = Display.Period;
  std::int64_t now = 0;
  PacedRun run;
  int frames = 0;
  while (now < Seconds * Second) {
    now += Display.Work;
    const double t = static_cast<double>(now) / Second;
    if (t >= Display.WaitsFrom && t < Display.WaitsTo) {
      now = (now / Display.Refresh + 1) * Display.Refresh;
    }
    const std::int64_t wait = PaceAfterPresent(pacing, now);
    EXPECT_GE(wait, 0);
    EXPECT_LE(wait, Display.Period);
    if (now >= MeasureFrom * Second) {
      ++frames;
      run.Waited += wait;
    }
    now += wait;
  }
  run.Rate = static_cast<double>(frames) / (Seconds - MeasureFrom);
  return run;
}

constexpr std::int64_t Hz60 = 1'000'000'000 / 60;

TEST(FramePacing, CapsADisplayThatDoesNotWaitAtItsRefreshRate) {
  for (const std::int64_t work : {100'000, 1'000'000, 10'000'000}) {
    const PacedRun run = RunPaced({Hz60, Hz60, 0, 0, work}, 20, 1);
    EXPECT_NEAR(run.Rate, 60.0, 0.2) << "work " << work << " ns";
  }
  // Frames slower than the refresh are never held back.
  const PacedRun slow = RunPaced({Hz60, Hz60, 0, 0, 25'000'000}, 20, 1);
  EXPECT_NEAR(slow.Rate, 40.0, 0.2);
  EXPECT_EQ(slow.Waited, 0);
  // Unpaced: as fast as the frames come.
  const PacedRun unpaced = RunPaced({0, Hz60, 0, 0, 1'000'000}, 2, 0);
  EXPECT_NEAR(unpaced.Rate, 1000.0, 1.0);
  EXPECT_EQ(unpaced.Waited, 0);
}

TEST(FramePacing, LeavesADisplayThatWaitsForItsRefreshAlone) {
  // The display's own rate, whether it is the one assumed or another.
  for (const int hz : {60, 59, 75}) {
    const PacedRun run = RunPaced({Hz60, 1'000'000'000 / hz, 0, 1e9, 1'000'000}, 20, 0);
    EXPECT_NEAR(run.Rate, hz, 0.2) << hz << " Hz";
    EXPECT_EQ(run.Waited, 0) << hz << " Hz";
  }
}

TEST(FramePacing, FollowsADisplayThatStartsOrStopsWaiting) {
  // Waiting until 10 s (a window then hidden): capped from then on.
  const PacedRun stops = RunPaced({Hz60, Hz60, 0, 10, 1'000'000}, 30, 11);
  EXPECT_NEAR(stops.Rate, 60.0, 0.2);
  EXPECT_GT(stops.Waited, 0);
  // Waiting from 10 s on (shown again): left alone once it is watched again.
  const PacedRun starts = RunPaced({Hz60, Hz60, 10, 1e9, 1'000'000}, 60, 40);
  EXPECT_NEAR(starts.Rate, 60.0, 0.2);
  EXPECT_EQ(starts.Waited, 0);
}

TEST(PlayerClock, ATickIsTheCounterCutTo32Bits) {
  EXPECT_EQ(ClockTick(0xFFFFFFFFull), 0xFFFFFFFFu);
  EXPECT_EQ(ClockTick(0x100000000ull), 0u);
  EXPECT_EQ(ClockTick(0x1234567890ull), 0x34567890u);
}

}  // namespace
}  // namespace brommel
