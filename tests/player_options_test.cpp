// The player's command line and the placement of the frame in its output.
#include "player/player_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/frame_placement.h"

namespace brommel {
namespace {

// One command line and the options it should give. The rows below fill the fields by position, so
// a field added or moved here shifts the meaning of every row; three of the bools stand side by
// side and would swap without a compiler error.
struct OptionsCase {
  std::vector<std::string> Arguments;
  std::string DataDir;
  bool Windowed;
  int Scale;
  bool Paced;
  bool Help;
  bool Version;
  // Otherwise a piece of text that the reported error must contain, such as the refused argument
  // or the option's name.
  std::string ErrorPart;  // empty: accepted
};

TEST(PlayerOptions, ParsesEveryFormAndRefusesTheRest) {
  // In rows with an ErrorPart the values between the arguments and that text are only fillers,
  // since the loop never compares them.
  const OptionsCase Cases[] = {
      {{}, "", false, 1, true, false, false, ""},
      {{"--window", "--scale", "3"}, "", true, 3, true, false, false, ""},
      {{"--scale=16", "--no-vsync"}, "", true, 16, false, false, false, ""},  // --scale: a window
      {{"--no-vsync", "--vsync"}, "", false, 1, true, false, false, ""},      // the last one wins
      {{"--data", "pack", "--window"}, "pack", true, 1, true, false, false, ""},
      {{"--data=/opt/pack"}, "/opt/pack", false, 1, true, false, false, ""},
      {{"-h"}, "", false, 1, true, true, false, ""},
      {{"--window", "--help"}, "", true, 1, true, true, false, ""},
      {{"--version"}, "", false, 1, true, false, true, ""},
      {{"--scale", "0"}, "", false, 1, true, false, false, "--scale"},
      {{"--scale", "17"}, "", false, 1, true, false, false, "--scale"},
      {{"--scale", "2x"}, "", false, 1, true, false, false, "'2x'"},
      {{"--scale"}, "", false, 1, true, false, false, "needs a value"},
      {{"--data"}, "", false, 1, true, false, false, "needs a value"},
      {{"--data="}, "", false, 1, true, false, false, "--data"},
      {{"--window=yes"}, "", false, 1, true, false, false, "takes no value"},
      {{"--no-vsync=1"}, "", false, 1, true, false, false, "takes no value"},
      {{"--fullscreen"}, "", false, 1, true, false, false, "'--fullscreen'"},
      {{"data"}, "", false, 1, true, false, false, "'data'"},
  };
  for (const OptionsCase& Case : Cases) {
    std::string Line;
    // Joined only to label failures, because the expectations below don't say which row they
    // belong to.
    for (const std::string& A : Case.Arguments) Line += A + " ";
    SCOPED_TRACE("arguments: " + Line);
    const PlayerOptions Options = ParsePlayerOptions(Case.Arguments);
    if (!Case.ErrorPart.empty()) {
      EXPECT_NE(Options.Error.find(Case.ErrorPart), std::string::npos) << Options.Error;
      // A refused command line is judged by its message alone; what the other options hold after
      // an error is left open.
      continue;
    }
    EXPECT_EQ(Options.Error, "");
    EXPECT_EQ(Options.DataDir, Case.DataDir);
    EXPECT_EQ(Options.Windowed, Case.Windowed);
    EXPECT_EQ(Options.WindowScale, Case.Scale);
    EXPECT_EQ(Options.Paced, Case.Paced);
    EXPECT_EQ(Options.HelpRequested, Case.Help);
    EXPECT_EQ(Options.VersionRequested, Case.Version);
  }
}

// The expected scale is the smaller of Width / 512 and Height / 384 in whole numbers, at least 1,
// and the offsets are half of what remains. For 1920x1080 that is min(3, 2) = 2, so 1024x768 at
// (1920 - 1024) / 2 = 448 and (1080 - 768) / 2 = 156. An odd remainder rounds down: 1535 - 1024 =
// 511 gives 255. An output smaller than the frame gives negative offsets.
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

// The request is an upper limit, lowered to what both sides allow: 16 on 3840x2160 becomes min(16,
// 7, 5) = 5. An exact fit counts as fitting.
TEST(FramePlacement, WindowScaleLoweredToTheUsableArea) {
  struct Case {
    int Requested, Width, Height, Expected;
  };
  const Case Cases[] = {
      {3, 1920, 1040, 2},   // a 1080-line screen less a panel: 3 x 384 = 1152 does not fit
      {2, 1920, 1040, 2},   // fits: unchanged
      {16, 3840, 2160, 5},  // 8192 wide: the largest that fits
      {16, 2560, 1536, 4},  // exactly 4 x 384 high
      {2, 800, 600, 1},     // only one fits
      {4, 500, 300, 1},     // smaller than the frame: never below 1
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(FitWindowScale(C.Requested, C.Width, C.Height), C.Expected)
        << "--scale " << C.Requested << " on " << C.Width << "x" << C.Height;
  }
}

}  // namespace
}  // namespace brommel
