// The loading sequence on a synthetic data set: what each progress display
// presents and in which order the platform is called, the turn of the scene 2
// model and the stretch of the scene 3 model, and the errors that stop it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/camera.h"
#include "formats/data_error.h"
#include "formats/png_export.h"
#include "formats/triangle_files.h"
#include "shell/loading.h"
#include "shell/startup.h"
#include "state/frame.h"
#include "state/run_state.h"
#include "state/triangles.h"
#include "support/recording_platform.h"
#include "support/shared_state.h"
#include "support/synthetic_data.h"
#include "support/temp_dir.h"

namespace brommel {
namespace {

using testing::RecordingPlatform;
using testing::TempDir;

constexpr Pixel White = 0x00FFFFFF;
constexpr Pixel LoadScreenColour = 0x00204060;
constexpr Pixel LoadScreen2Colour = 0x00507090;

// The frame a progress display with Count shows over a uniform Background.
FramePixels ProgressFrame(std::int32_t Count, Pixel Background) {
  FramePixels frame;
  frame.fill(Background);
  for (int y = 6; y <= 10; ++y) {
    for (int x = 0; x < 6 * (Count + 1) && x < ScreenWidth; ++x) {
      if (x % 6 != 5) frame[y * ScreenWidth + x] = White;
    }
  }
  return frame;
}

// The first pixel where two frames differ, for a readable failure.
std::string FirstDifference(const FramePixels& Actual, const FramePixels& Expected) {
  for (int i = 0; i < ScreenPixels; ++i) {
    if (Actual[i] != Expected[i]) {
      return "pixel (" + std::to_string(i % ScreenWidth) + ", " + std::to_string(i / ScreenWidth) +
             ") is " + std::to_string(Actual[i]) + ", expected " + std::to_string(Expected[i]);
    }
  }
  return "";
}

void WriteUniformPicture(const std::filesystem::path& File, Pixel Colour) {
  std::vector<Pixel> pixels(ScreenPixels, Colour);
  SavePng(File.string(), pixels, ScreenWidth, ScreenHeight, ScreenWidth);
}

class LoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetSharedState();
    InitialiseModules();
    testing::WriteSyntheticData(dir_.Path());
    WriteUniformPicture(dir_.Path() / "loadscreen.png", LoadScreenColour);
    WriteUniformPicture(dir_.Path() / "loadscreen2.png", LoadScreen2Colour);
  }
  std::string File(const std::string& Name) const { return dir_.File(Name); }

  TempDir dir_;
  RecordingPlatform platform_;
};

TEST_F(LoadingTest, PresentsThirtyProgressDisplaysInOrder) {
  LoadAssets(dir_.Path().string());

  std::vector<std::string> expected = {"PresentFrame", "HideMousePointer"};
  for (int i = 0; i < 28; ++i) expected.push_back("PresentFrame");
  expected.push_back("SetUpAudio " + File("loop.wav"));
  expected.push_back("PresentFrame");
  EXPECT_EQ(platform_.Calls, expected);

  ASSERT_EQ(platform_.Presented.size(), 30u);
  // The first display is drawn on the still black frame; the load screen
  // shows from the second on, under a row that grows by one square a time.
  EXPECT_EQ(FirstDifference(platform_.Presented[0], ProgressFrame(6, 0)), "");
  for (int k = 1; k < 30; ++k) {
    EXPECT_EQ(FirstDifference(platform_.Presented[k], ProgressFrame(6 + k, LoadScreenColour)), "")
        << "display " << k << " with count " << 6 + k;
  }
  // The second load screen replaces the whole frame, squares included.
  FramePixels second;
  second.fill(LoadScreen2Colour);
  EXPECT_EQ(FirstDifference(FrameBuffer, second), "");
  EXPECT_EQ(SceneActive, (std::array<bool, 6>{true, false, false, false, false, false}));
}

TEST_F(LoadingTest, ReadsTheSoundtrackWholeAndStartsTheTimeline) {
  LoadAssets(dir_.Path().string());
  std::ifstream in(File("kwer_murkel_theme.mp3"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(MusicSize, bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), MusicData.begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));

  platform_.Calls.clear();
  platform_.Tick = 0xFFFFF000u;
  StartTimeline();
  EXPECT_EQ(platform_.Calls,
            (std::vector<std::string>{"HoldFrame 7500",
                                      "StartMusic " + std::to_string(bytes.size()), "TickCount"}));
  EXPECT_EQ(StartTick, 0xFFFFF000u);
}

TEST_F(LoadingTest, TurnsTheScene2ModelAndStretchesTheScene3Model) {
  LoadAssets(dir_.Path().string());
  auto raw = std::make_unique<TriangleList>();
  auto mapped = std::make_unique<TriangleList>();

  // Scene 2: the positions TransformTriangles gives for the camera turned by
  // 11 pi / 32 about the view axis, the texture coordinates of the map.
  LoadRaw(*raw, File("scene2_bublo.raw"));
  *mapped = *raw;
  LoadMap(*mapped, File("scene2.map"));
  SetCamera(0, 0, 0, 0, 0, std::bit_cast<float>(0x3F8A3AE6u));
  TransformTriangles(*raw);
  ASSERT_EQ(Scene2Model.Count, raw->Count);
  ASSERT_GT(Scene2Model.Count, 0);
  const double angle = 11 * std::acos(-1.0) / 32;
  for (int i = 0; i < Scene2Model.Count; ++i) {
    const Triangle& t = Scene2Model.Items[i];
    const Triangle& v = ViewList.Items[i];
    const Triangle& m = mapped->Items[i];
    const Triangle& r = raw->Items[i];
    EXPECT_EQ(std::vector<float>({t.X1, t.Y1, t.Z1, t.X2, t.Y2, t.Z2, t.X3, t.Y3, t.Z3}),
              std::vector<float>({v.X1, v.Y1, v.Z1, v.X2, v.Y2, v.Z2, v.X3, v.Y3, v.Z3}))
        << "triangle " << i;
    EXPECT_EQ(std::vector<float>({t.U1, t.V1, t.U2, t.V2, t.U3, t.V3}),
              std::vector<float>({m.U1, m.V1, m.U2, m.V2, m.U3, m.V3}))
        << "triangle " << i;
    // And the turn is the one meant: x' = x cos a - y sin a, y' = x sin a + y cos a.
    EXPECT_NEAR(t.X1, r.X1 * std::cos(angle) - r.Y1 * std::sin(angle), 1e-3);
    EXPECT_NEAR(t.Y1, r.X1 * std::sin(angle) + r.Y1 * std::cos(angle), 1e-3);
    EXPECT_EQ(t.Z1, r.Z1);
  }

  // Scene 3: x and z three times as large, y as read, then the map.
  LoadRaw(*raw, File("scene3_canava.raw"));
  *mapped = *raw;
  LoadMap(*mapped, File("scene3.map"));
  ASSERT_EQ(Scene3Model.Count, raw->Count);
  for (int i = 0; i < Scene3Model.Count; ++i) {
    const Triangle& t = Scene3Model.Items[i];
    const Triangle& r = raw->Items[i];
    const Triangle& m = mapped->Items[i];
    EXPECT_EQ(std::vector<float>({t.X1, t.Y1, t.Z1, t.X2, t.Y2, t.Z2, t.X3, t.Y3, t.Z3}),
              std::vector<float>({r.X1 * 3.0f, r.Y1, r.Z1 * 3.0f, r.X2 * 3.0f, r.Y2, r.Z2 * 3.0f,
                                  r.X3 * 3.0f, r.Y3, r.Z3 * 3.0f}))
        << "triangle " << i;
    EXPECT_EQ(std::vector<float>({t.U1, t.V1, t.U2, t.V2, t.U3, t.V3}),
              std::vector<float>({m.U1, m.V1, m.U2, m.V2, m.U3, m.V3}))
        << "triangle " << i;
  }
}

// A missing file stops the sequence at its step with an error naming it, in
// the same words for every file; nothing after the step runs (no later
// display, no scene flags before the last picture).
TEST_F(LoadingTest, AMissingFileStopsAtItsStepNamingIt) {
  struct Case {
    const char* Name;
    std::size_t DisplaysBefore;  // progress displays shown before the step
  };
  const Case cases[] = {{"loadscreen.png", 1},
                        {"scene1_cutsphere.mesh", 4},
                        {"scene2_text.png", 7},
                        {"scene2_bublo.raw", 8},
                        {"scene2.camera", 12},
                        {"scene3.map", 14},
                        {"scene4_fn003.png", 21},
                        {"sky.object", 27},
                        {"weight.dat", 28},
                        {"loop.wav", 29},
                        {"kwer_murkel_theme.mp3", 29},
                        {"loadscreen2.png", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = File(c.Name);
    const std::string saved = path + ".saved";
    std::filesystem::rename(path, saved);
    platform_.Presented.clear();
    SceneActive = {};
    try {
      LoadAssets(dir_.Path().string());
      ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
      EXPECT_EQ(e.File(), path);
      EXPECT_EQ(e.Reason(), "no such file");
    }
    EXPECT_EQ(platform_.Presented.size(), c.DisplaysBefore);
    // The scene flags are set just before the second load screen is read.
    EXPECT_EQ(SceneActive[0], c.DisplaysBefore == 30);
    std::filesystem::rename(saved, path);
  }
}

TEST_F(LoadingTest, AMissingDataDirectoryIsAnError) {
  EXPECT_THROW(LoadAssets(File("no-such-dir")), DataError);
  EXPECT_TRUE(platform_.Presented.empty());
}

TEST_F(LoadingTest, ASoundtrackLargerThanMusicDataIsRefused) {
  const std::string path = File("kwer_murkel_theme.mp3");
  std::filesystem::resize_file(path, MusicCapacity);
  LoadAssets(dir_.Path().string());
  EXPECT_EQ(MusicSize, MusicCapacity);

  std::filesystem::resize_file(path, MusicCapacity + 1);
  MusicSize = 0;
  try {
    LoadAssets(dir_.Path().string());
    ADD_FAILURE() << "no error";
  } catch (const DataError& e) {
    EXPECT_EQ(e.File(), path);
    EXPECT_NE(std::string(e.what()).find("10000001"), std::string::npos) << e.what();
  }
  EXPECT_EQ(MusicSize, 0u);
}

// A FIFO, a link to a device and a file far above its limit (sparse) in
// place of a data file: each is refused at once, naming the file.
TEST_F(LoadingTest, NonRegularAndOversizedFilesAreRefused) {
  struct Case {
    const char* Name;
    const char* Make;  // "fifo", "device" or "huge"
    const char* Reason;
  };
  const Case cases[] = {
      {"loadscreen.png", "fifo", "not a regular file but a FIFO"},
      {"scene1_cutsphere.mesh", "device", "not a regular file but a character device"},
      {"sky.object", "device", "not a regular file but a character device"},
      {"weight.dat", "huge", "more than its limit of 37748736"},
      {"scene2.camera", "huge", "more than its limit of"},
      {"loop.wav", "huge", "the file has 600000000 bytes, more than its limit of 16777216"},
      {"kwer_murkel_theme.mp3", "fifo", "not a regular file but a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " as " + c.Make);
    const std::string path = File(c.Name);
    const std::string saved = path + ".saved";
    std::filesystem::rename(path, saved);
    const std::string make = c.Make;
    if (make == "fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (make == "device") {
      std::filesystem::create_symlink("/dev/zero", path);
    } else {
      std::filesystem::copy_file(saved, path);
      std::filesystem::resize_file(path, 600'000'000);
    }
    try {
      LoadAssets(dir_.Path().string());
      ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
      EXPECT_EQ(e.File(), path);
      EXPECT_NE(e.Reason().find(c.Reason), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);
    std::filesystem::rename(saved, path);
  }
}

// A file cut short: the models, the sky, the scene 1 object, the maps and the
// camera paths are refused (their readers alone would read the missing
// numbers as 0); the warp table and the sounds load with what they hold.
// Files that hold nothing to draw are refused too.
TEST_F(LoadingTest, ACutOrEmptyFileIsRefusedUnlessItKeepsTheZeroFill) {
  struct Case {
    const char* Name;
    std::uintmax_t KeepBytes;  // cut to this size
    bool Loads;
  };
  const Case cases[] = {{"scene1_cutsphere.mesh", 40, false},
                        {"scene2_bublo.raw", 40, false},
                        {"scene2.map", 40, false},
                        {"scene3.camera", 40, false},
                        {"sky.object", 40, false},
                        {"scene2_bublo.raw", 0, false},
                        {"sky.object", 0, false},
                        {"scene1_cutsphere.mesh", 0, false},
                        {"weight.dat", 40, true},
                        {"weight.dat", 0, true},
                        {"loop.wav", 200, true},
                        {"kwer_murkel_theme.mp3", 200, true},
                        {"loop.wav", 0, false},
                        {"kwer_murkel_theme.mp3", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " cut to " + std::to_string(c.KeepBytes) + " bytes");
    const std::string path = File(c.Name);
    const std::string saved = path + ".saved";
    std::filesystem::copy_file(path, saved);
    std::filesystem::resize_file(path, c.KeepBytes);
    try {
      LoadAssets(dir_.Path().string());
      EXPECT_TRUE(c.Loads) << "no error";
    } catch (const DataError& e) {
      EXPECT_FALSE(c.Loads) << e.what();
      EXPECT_EQ(e.File(), path) << e.what();
    }
    std::filesystem::rename(saved, path);
  }
}

// A count that asks for nothing loads an empty list in the reader; the
// loading sequence refuses it.
TEST_F(LoadingTest, AModelWithNoTrianglesIsRefused) {
  std::ofstream(File("scene3_canava.raw")) << "0\n";
  try {
    LoadAssets(dir_.Path().string());
    ADD_FAILURE() << "no error";
  } catch (const DataError& e) {
    EXPECT_EQ(e.File(), File("scene3_canava.raw"));
    EXPECT_NE(std::string(e.what()).find("no triangles"), std::string::npos) << e.what();
  }
}

TEST(ShowLoadProgress, DrawsCountPlusOneSquaresOverTheFrameAndPresents) {
  RecordingPlatform platform;
  FrameBuffer.fill(0x00123456);
  ShowLoadProgress(35);
  ASSERT_EQ(platform.Presented.size(), 1u);
  // 36 squares reach column 214; column 215 and beyond keep the frame.
  EXPECT_EQ(FirstDifference(FrameBuffer, ProgressFrame(35, 0x00123456)), "");
  EXPECT_EQ(FrameBuffer[6 * ScreenWidth + 214], White);
  EXPECT_EQ(FrameBuffer[6 * ScreenWidth + 216], 0x00123456u);

  FrameBuffer.fill(0);
  ShowLoadProgress(-1);  // nothing drawn, still presented
  EXPECT_EQ(platform.Presented.size(), 2u);
  EXPECT_EQ(FirstDifference(FrameBuffer, ProgressFrame(-1, 0)), "");
  ShowLoadProgress(1000);  // squares past the right edge are cut off
  EXPECT_EQ(FrameBuffer[10 * ScreenWidth + 511], White);
  EXPECT_EQ(FrameBuffer[11 * ScreenWidth + 0], 0u);
}

}  // namespace
}  // namespace brommel
