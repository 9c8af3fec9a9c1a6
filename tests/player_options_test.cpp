// The player's command line and the placement of the frame in its output.
#include "player/player_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "player/frame_placement.h"
#include "support/temp_dir.h"

namespace brommel {
namespace {

struct OptionsCase {
  std::vector<std::string> Arguments;
  std::string DataDir;
  bool Windowed;
  int Scale;
  bool VSync;
  bool Help;
  std::string ErrorPart;  // empty: accepted
};

TEST(PlayerOptions, ParsesEveryFormAndRefusesTheRest) {
  const OptionsCase Cases[] = {
      {{}, "", false, 1, false, false, ""},
      {{"--window", "--scale", "3"}, "", true, 3, false, false, ""},
      {{"--window", "--scale=16", "--vsync"}, "", true, 16, true, false, ""},
      {{"--data", "pack", "--window"}, "pack", true, 1, false, false, ""},
      {{"--data=/opt/pack"}, "/opt/pack", false, 1, false, false, ""},
      {{"-h"}, "", false, 1, false, true, ""},
      {{"--window", "--help"}, "", true, 1, false, true, ""},
      {{"--scale", "0"}, "", false, 1, false, false, "--scale"},
      {{"--scale", "17"}, "", false, 1, false, false, "--scale"},
      {{"--scale", "2x"}, "", false, 1, false, false, "'2x'"},
      {{"--scale"}, "", false, 1, false, false, "needs a value"},
      {{"--data"}, "", false, 1, false, false, "needs a value"},
      {{"--data="}, "", false, 1, false, false, "--data"},
      {{"--window=yes"}, "", false, 1, false, false, "takes no value"},
      {{"--fullscreen"}, "", false, 1, false, false, "'--fullscreen'"},
      {{"data"}, "", false, 1, false, false, "'data'"},
  };
  for (const OptionsCase& Case : Cases) {
    std::string Line;
    for (const std::string& A : Case.Arguments) Line += A + " ";
    SCOPED_TRACE("arguments: " + Line);
    const PlayerOptions Options = ParsePlayerOptions(Case.Arguments);
    if (!Case.ErrorPart.empty()) {
      EXPECT_NE(Options.Error.find(Case.ErrorPart), std::string::npos) << Options.Error;
      continue;
    }
    EXPECT_EQ(Options.Error, "");
    EXPECT_EQ(Options.DataDir, Case.DataDir);
    EXPECT_EQ(Options.Windowed, Case.Windowed);
    EXPECT_EQ(Options.WindowScale, Case.Scale);
    EXPECT_EQ(Options.VSync, Case.VSync);
    EXPECT_EQ(Options.HelpRequested, Case.Help);
  }
}

TEST(PlayerOptions, DataDirFallsBackToTheInstalledPackWithoutLocalData) {
  testing::TempDir Dir;
  const std::filesystem::path Before = std::filesystem::current_path();
  std::filesystem::current_path(Dir.Path());
  EXPECT_EQ(ChooseDataDir("", "/installed/data"), "/installed/data");
  EXPECT_EQ(ChooseDataDir("mine", "/installed/data"), "mine");
  std::filesystem::create_directory(Dir.Path() / "data");
  EXPECT_EQ(ChooseDataDir("", "/installed/data"), "data");
  EXPECT_EQ(ChooseDataDir("mine", "/installed/data"), "mine");
  std::filesystem::current_path(Before);
}

TEST(FramePlacement, LargestWholeScaleCentred) {
  struct Case {
    int Width, Height;
    FramePlacement Expected;
  };
  const Case Cases[] = {
      {512, 384, {0, 0, 512, 384}},         {1920, 1080, {448, 156, 1024, 768}},  // height allows 2
      {2560, 1440, {512, 144, 1536, 1152}},                                       // 3
      {1024, 2000, {0, 616, 1024, 768}},                                          // width allows 2
      {1535, 1151, {255, 191, 1024, 768}},   // one short of 3 both ways
      {3840, 2160, {640, 120, 2560, 1920}},  // 5
      {500, 300, {-6, -42, 512, 384}},       // too small: 1, cut evenly
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Width) + "x" + std::to_string(C.Height));
    const FramePlacement P = PlaceFrame(C.Width, C.Height);
    EXPECT_EQ(P.X, C.Expected.X);
    EXPECT_EQ(P.Y, C.Expected.Y);
    EXPECT_EQ(P.Width, C.Expected.Width);
    EXPECT_EQ(P.Height, C.Expected.Height);
  }
}

}  // namespace
}  // namespace brommel
