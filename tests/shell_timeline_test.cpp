// The timeline with recording scene procedures: which scene draws with which
// local time at the boundaries, the one start of the looping sample, the
// presentation after drawing, the skip of a whole scene interval, and whole
// runs of the frame loop on a clock that wraps during them.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "shell/loading.h"
#include "shell/platform.h"
#include "shell/timeline.h"
#include "state/run_state.h"
#include "support/recording_platform.h"

namespace brommel {
namespace {

using testing::RecordingPlatform;

std::vector<std::pair<int, std::int32_t>> SceneCalls;

template <int Scene>
void RecordScene(std::int32_t T) {
  SceneCalls.emplace_back(Scene, T);
}

class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SceneProcedures;
    SceneProcedures = {RecordScene<0>, RecordScene<1>, RecordScene<2>,
                       RecordScene<3>, RecordScene<4>, RecordScene<5>};
    Restart();
  }
  // The state at the end of loading.
  void Restart() {
    SceneCalls.clear();
    platform_.Calls.clear();
    SceneActive = {true, false, false, false, false, false};
    StartTick = 0;
  }
  void TearDown() override { SceneProcedures = saved_; }

  // Runs one frame at Elapsed and returns the scenes it drew.
  std::vector<std::pair<int, std::int32_t>> Frame(std::int32_t Time) {
    SceneCalls.clear();
    RunFrame(static_cast<std::uint32_t>(Time));
    return SceneCalls;
  }

  std::array<SceneProcedure, 6> saved_;
  RecordingPlatform platform_;
};

using Calls = std::vector<std::pair<int, std::int32_t>>;

TEST_F(TimelineTest, EachFrameDrawsTheSceneOfItsIntervalWithItsLocalTime) {
  const std::pair<std::int32_t, Calls> frames[] = {
      {0, {{0, 0}}},           {9686, {{0, 9686}}},   {9687, {{1, 0}}},  {19373, {{1, 9686}}},
      {19374, {{2, 0}}},       {38747, {{2, 19373}}}, {38748, {{3, 0}}}, {58121, {{3, 19373}}},
      {58122, {{4, 0}}},       {77495, {{4, 19373}}}, {77496, {{5, 0}}}, {77496, {{5, 0}}},
      {1000000, {{5, 922504}}}};
  for (const auto& [time, calls] : frames) {
    EXPECT_EQ(Frame(time), calls) << "Elapsed " << time;
  }
  EXPECT_EQ(Elapsed, 1000000);
}

TEST_F(TimelineTest, TheLoopingSampleStartsOnceInTheFirstFrameOfScene5) {
  for (std::int32_t time : {77000, 77495}) Frame(time);
  EXPECT_EQ(std::count(platform_.Calls.begin(), platform_.Calls.end(), "PlayLoopSample"), 0);
  Frame(77496);
  // Started before the frame is drawn and presented.
  ASSERT_GE(platform_.Calls.size(), 2u);
  EXPECT_EQ(platform_.Calls[platform_.Calls.size() - 2], "PlayLoopSample");
  EXPECT_EQ(platform_.Calls.back(), "PresentFrame");
  for (std::int32_t time : {77496, 77497, 90000}) Frame(time);
  EXPECT_EQ(std::count(platform_.Calls.begin(), platform_.Calls.end(), "PlayLoopSample"), 1);
}

TEST_F(TimelineTest, EveryFramePresentsOnceAfterDrawing) {
  for (std::int32_t time : {0, 5000, 9687}) Frame(time);
  EXPECT_EQ(platform_.Calls, std::vector<std::string>(3, "PresentFrame"));
}

// Only the two camera flights centre the pointer, once per frame they draw.
TEST_F(TimelineTest, TheFlightScenesCentreThePointerInEveryFrame) {
  const std::pair<std::int32_t, bool> frames[] = {{0, false},     {9687, false},  {19374, true},
                                                  {38747, true},  {38748, true},  {58121, true},
                                                  {58122, false}, {77496, false}, {90000, false}};
  for (const auto& [time, centres] : frames) {
    platform_.Calls.clear();
    Frame(time);
    EXPECT_EQ(std::count(platform_.Calls.begin(), platform_.Calls.end(), "CentreMouseCursor"),
              centres ? 1 : 0)
        << "Elapsed " << time;
  }
}

// After a stall over a whole interval only the current scene draws; the
// earlier scene is not drawn on with times beyond its length.
TEST_F(TimelineTest, ASkippedIntervalLeavesOnlyTheCurrentSceneActive) {
  EXPECT_EQ(Frame(1000), (Calls{{0, 1000}}));
  EXPECT_EQ(Frame(30000), (Calls{{2, 10626}}));
  EXPECT_EQ(Frame(70000), (Calls{{4, 11878}}));
  EXPECT_EQ(Frame(80000), (Calls{{5, 2504}}));
  EXPECT_EQ(SceneActive, (std::array<bool, 6>{false, false, false, false, false, true}));

  Restart();
  EXPECT_EQ(Frame(100000), (Calls{{5, 22504}}));
  EXPECT_EQ(std::count(platform_.Calls.begin(), platform_.Calls.end(), "PlayLoopSample"), 1);
}

TEST_F(TimelineTest, ElapsedIsTheWrappingDifferenceFromStartTick) {
  StartTick = 0xFFFFFF00u;
  RunFrame(0x00000010u);
  EXPECT_EQ(Elapsed, 0x110);
  EXPECT_EQ(SceneCalls, (Calls{{0, 0x110}}));
}

// A platform whose millisecond clock the test sets; the hold moves it on by
// the hold's length. It keeps no frames, so a whole run of the timeline fits.
class ClockPlatform : public Platform {
 public:
  ClockPlatform() { SetPlatform(*this); }
  ~ClockPlatform() override { ResetPlatform(); }
  ClockPlatform(const ClockPlatform&) = delete;
  ClockPlatform& operator=(const ClockPlatform&) = delete;

  void HoldFrame(std::uint32_t Milliseconds) override { Tick += Milliseconds; }
  void PlayLoopSample() override { LoopStarts.push_back(Elapsed); }
  std::uint32_t TickCount() override { return Tick; }

  std::uint32_t Tick = 0;
  std::vector<std::int32_t> LoopStarts;
};

class ClockWrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SceneProcedures;
    SceneProcedures = {RecordScene<0>, RecordScene<1>, RecordScene<2>,
                       RecordScene<3>, RecordScene<4>, RecordScene<5>};
  }
  void TearDown() override { SceneProcedures = saved_; }

  struct Run {
    Calls Scenes;  // every scene call of every frame, in order
    std::vector<std::int32_t> LoopStarts;
  };

  // The player's frame loop on a clock reading MusicTick when the music
  // starts (the hold before it begins 7500 ms earlier): one frame whenever
  // the clock has moved on by each of Times since then.
  Run RunFrom(std::uint32_t MusicTick, const std::vector<std::int32_t>& Times) {
    ClockPlatform clock;
    clock.Tick = MusicTick - LoadScreenHold;
    SceneActive = {true, false, false, false, false, false};
    SceneCalls.clear();
    StartTimeline();
    EXPECT_EQ(StartTick, MusicTick);
    for (const std::int32_t time : Times) {
      clock.Tick = MusicTick + static_cast<std::uint32_t>(time);
      RunFrame(clock.TickCount());
    }
    return {SceneCalls, clock.LoopStarts};
  }

  std::array<SceneProcedure, 6> saved_;
};

// Whole runs through every scene and 200 s of scene 5, with the clock
// wrapping from 0xFFFFFFFF to 0 at different moments: during the hold, at
// the first frame, inside scene 0, exactly at the start of scene 1 and of
// scene 5, and inside scene 5. Each draws what the run on a clock starting
// at 0 draws, frame for frame.
TEST_F(ClockWrapTest, TheTimelineRunsTheSameAcrossTheWrap) {
  constexpr std::uint64_t Wrap = std::uint64_t{1} << 32;
  const std::uint32_t musicTicks[] = {
      static_cast<std::uint32_t>(0xFFFFF000u + LoadScreenHold),  // wraps during the hold
      0xFFFFFFFFu,                                               // wraps after 1 ms
      0xFFFFF000u,                                               // wraps in scene 0
      static_cast<std::uint32_t>(Wrap - SceneStart[1]),          // wraps as scene 1 starts
      static_cast<std::uint32_t>(Wrap - SceneStart[5]),          // wraps as scene 5 starts
      static_cast<std::uint32_t>(Wrap - 200000)};                // wraps in scene 5

  // Every 11 ms, each scene's first and last millisecond, and the
  // milliseconds around every wrap.
  std::vector<std::int32_t> times;
  for (std::int32_t t = 0; t <= 280000; t += 11) times.push_back(t);
  for (const std::int32_t start : SceneStart) {
    for (const std::int32_t t : {start - 1, start, start + 1}) times.push_back(t);
  }
  for (const std::uint32_t tick : musicTicks) {
    const auto wrapAt = static_cast<std::int64_t>(Wrap - tick);
    for (const std::int64_t t : {wrapAt - 1, wrapAt, wrapAt + 1}) {
      if (t >= 0 && t <= 280000) times.push_back(static_cast<std::int32_t>(t));
    }
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  times.erase(times.begin(), std::find(times.begin(), times.end(), 0));

  const Run reference = RunFrom(0, times);
  // The reference itself: one call a frame, from the scene whose interval
  // holds the time, with the time since that scene's start.
  ASSERT_EQ(reference.Scenes.size(), times.size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    const int scene = SceneAt(times[i]);
    ASSERT_EQ(reference.Scenes[i], std::make_pair(scene, times[i] - SceneStart[scene]))
        << "at " << times[i] << " ms";
  }
  EXPECT_EQ(reference.LoopStarts, std::vector<std::int32_t>{SceneStart[5]});

  for (const std::uint32_t tick : musicTicks) {
    SCOPED_TRACE("clock at the music start: " + std::to_string(tick));
    const Run run = RunFrom(tick, times);
    ASSERT_EQ(run.Scenes.size(), reference.Scenes.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
      ASSERT_EQ(run.Scenes[i], reference.Scenes[i]) << "frame at " << times[i] << " ms";
    }
    EXPECT_EQ(run.LoopStarts, reference.LoopStarts);
  }
}

TEST(SceneAt, ChoosesTheSceneWhoseIntervalHoldsTheTime) {
  const std::pair<std::int32_t, int> cases[] = {{-5, 0},    {0, 0},     {9686, 0},      {9687, 1},
                                                {19374, 2}, {38747, 2}, {38748, 3},     {58122, 4},
                                                {77495, 4}, {77496, 5}, {2147483647, 5}};
  for (const auto& [time, scene] : cases) EXPECT_EQ(SceneAt(time), scene) << time;
}

}  // namespace
}  // namespace brommel
