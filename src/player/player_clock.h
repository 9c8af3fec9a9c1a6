// The player's clock arithmetic, apart from SDL so that it can be tested: the
// millisecond counter is an unsigned 32-bit value that wraps to 0 after about
// 49.7 days, and every duration is the wrapping difference of two readings,
// which stays right across the wrap. Frame pacing works on a nanosecond clock
// that never wraps.
#pragma once

#include <cstdint>

namespace brommel {

// A reading of a millisecond counter of any width, as the wrapping 32-bit
// tick the core's timeline expects.
constexpr std::uint32_t ClockTick(std::uint64_t Milliseconds) {
  return static_cast<std::uint32_t>(Milliseconds);
}

// Calls WaitAtMost with the milliseconds left until Milliseconds have passed
// on Now, a wrapping 32-bit clock: the second load screen's hold. WaitAtMost
// may return sooner (an event came).
template <typename Clock, typename Wait>
void HoldOnClock(std::uint32_t Milliseconds, Clock&& Now, Wait&& WaitAtMost) {
  const std::uint32_t start = Now();
  for (;;) {
    const std::uint32_t passed = Now() - start;
    if (passed >= Milliseconds) return;
    WaitAtMost(Milliseconds - passed);
  }
}

// Paced drawing. After each presentation the pacer says how long to wait
// before the next frame. It first watches a window of presentations without
// waiting: a display that waits for its refresh (vsync) spaces them a refresh
// period apart by itself, and is left to it. One whose presentations return
// at once is capped: frames are held to one per period on a fixed schedule,
// so that the average rate is the refresh rate. After a while the display is
// watched again, since it may start or stop waiting (a window that was hidden
// is shown again).
struct FramePacing {
  std::int64_t Period = 0;       // ns per display refresh; 0: unpaced
  std::int64_t WindowStart = 0;  // watching: the first presentation of the window
  int WindowFrames = 0;          // watching: presentations since then
  bool Capped = false;           // frames are held to the period
  std::int64_t Due = 0;          // capped: when the last frame was due
  int CappedFrames = 0;          // capped: frames since the cap began
};

constexpr int PacingWindowFrames = 32;   // intervals watched before judging
constexpr int CappedJudgedAgain = 1800;  // capped frames before watching again (~30 s)

// Call right after each presentation with the time Now (ns); returns how long
// to wait (ns) before drawing the next frame.
constexpr std::int64_t PaceAfterPresent(FramePacing& Pacing, std::int64_t Now) {
  if (Pacing.Period <= 0) return 0;
  if (!Pacing.Capped) {
    if (Pacing.WindowFrames == 0) Pacing.WindowStart = Now;
    if (Pacing.WindowFrames++ < PacingWindowFrames) return 0;
    // The display paces when the intervals average three quarters of a
    // period or more (a busy machine may shorten a few).
    const bool DisplayPaces =
        (Now - Pacing.WindowStart) * 4 >= std::int64_t{3} * PacingWindowFrames * Pacing.Period;
    Pacing.WindowStart = Now;
    Pacing.WindowFrames = 1;
    if (DisplayPaces) return 0;
    Pacing.Capped = true;
    Pacing.CappedFrames = 0;
    Pacing.Due = Now;
  }
  if (++Pacing.CappedFrames > CappedJudgedAgain) {
    Pacing.Capped = false;
    Pacing.WindowStart = Now;
    Pacing.WindowFrames = 1;
    return 0;
  }
  const std::int64_t Next = Pacing.Due + Pacing.Period;
  if (Next <= Now) {  // the frame took a whole period: go on from now
    Pacing.Due = Now;
    return 0;
  }
  Pacing.Due = Next;
  return Next - Now;
}

}  // namespace brommel
