// The timeline with recording scene procedures: which scene draws with which
// local time at the boundaries, the one start of the looping sample, the
// presentation after drawing, the skip of a whole scene interval and the
// wrapping clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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

TEST(SceneAt, ChoosesTheSceneWhoseIntervalHoldsTheTime) {
  const std::pair<std::int32_t, int> cases[] = {{-5, 0},    {0, 0},     {9686, 0},      {9687, 1},
                                                {19374, 2}, {38747, 2}, {38748, 3},     {58122, 4},
                                                {77495, 4}, {77496, 5}, {2147483647, 5}};
  for (const auto& [time, scene] : cases) EXPECT_EQ(SceneAt(time), scene) << time;
}

}  // namespace
}  // namespace brommel
