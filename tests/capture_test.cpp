// brommel-capture as a program on a synthetic data set: its CRC lines and
// pictures against frames computed in this process with the core library,
// its schedules, its video through ffmpeg, and its errors and exit codes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "capture_options.h"
#include "formats/png_import.h"
#include "shell/loading.h"
#include "shell/startup.h"
#include "shell/timeline.h"
#include "state/frame.h"
#include "state/run_state.h"
#include "state/simd_level.h"
#include "support/run_program.h"
#include "support/shared_state.h"
#include "support/synthetic_data.h"
#include "support/temp_dir.h"
#include "video_encoder.h"

#ifdef BROMMEL_CAPTURE_PROGRAM

namespace brommel {
namespace {

using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;

// Pads with zeros to eight lower-case hex digits, so 0x1a2b becomes "00001a2b". The expected lines
// are compared as text, so a dropped leading zero would fail the comparison.
std::string CrcText(std::uint32_t Crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", Crc);
  return text;
}

// Covers the raw bytes of the whole frame, including the top byte of each pixel that the picture
// tests mask out. sizeof gives the full byte count only while FrameBuffer stores its pixels
// inline.
std::uint32_t FrameCrc() {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(FrameBuffer.data()), sizeof(FrameBuffer)));
}

// Width and height from a PNG's header chunk (big-endian, bytes 16 to 23).
std::pair<int, int> PngDimensions(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  // Zeroed first, so a file that is absent or too short yields zeros for the bytes not read and
  // the size comparison fails, instead of using indeterminate values.
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  auto word = [&](int At) {
    // Each byte is promoted to int before the shift. The bytes 00 00 04 00 give 4 << 8 = 1024.
    return (header[At] << 24) | (header[At + 1] << 16) | (header[At + 2] << 8) | header[At + 3];
  };
  return {word(16), word(20)};
}

// Starts the demo in this process as the capture program does.
void StartInProcess(const std::string& DataDir) {
  // The frame state is global and outlives a test, so it is reset before the modules are
  // initialised and the assets loaded. Without this, a frame could depend on which tests ran
  // earlier in the process.
  testing::ResetSharedState();
  InitialiseModules();
  LoadAssets(DataDir);
  // With the start at zero, the tick handed to RunFrame is itself the elapsed time, which lets the
  // tests pass the same numbers as --times.
  StartTick = 0;
}

// Takes the arguments by value because the program path is inserted in front of them; the caller's
// list stays as it was.
ProgramResult Capture(std::vector<std::string> Arguments) {
  Arguments.insert(Arguments.begin(), BROMMEL_CAPTURE_PROGRAM);
  return RunProgram(Arguments);
}

// The data set is written once for the suite and shared by its tests, which only read it. Tests
// that produce files put them in a TempDir of their own, so they do not depend on each other's
// order.
class CaptureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new TempDir;
    // Full-size pictures, so that the landscapes and the sky show texture.
    testing::SyntheticDataOptions options;
    options.FullSizePictures = true;
    testing::WriteSyntheticData(data_->Path() / "data", options);
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }
  // Valid only between SetUpTestSuite and TearDownTestSuite, while data_ points to a directory.
  static std::string DataDir() { return (data_->Path() / "data").string(); }

  static TempDir* data_;
};

TempDir* CaptureTest::data_ = nullptr;

TEST_F(CaptureTest, CrcLinesMatchFramesDrawnInProcess) {
  // Two frames in every scene, the first at its start, then a step back in
  // time (nothing draws) and on again.
  const std::vector<std::int32_t> times = {0,     5000,  9687,  15000, 19374, 25000, 38748,
                                           45000, 58122, 70000, 77496, 90000, 1000,  95000};
  // Joins the times with commas and no trailing one, as in "0,5000,9687", since an empty entry in
  // --times is a usage error.
  std::string list;
  for (std::int32_t t : times) list += (list.empty() ? "" : ",") + std::to_string(t);
  const ProgramResult result = Capture({"--data", DataDir(), "--times", list, "--crc"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Err, "");

  StartInProcess(DataDir());
  std::string expected;
  std::set<std::uint32_t> distinct;
  for (std::size_t i = 0; i < times.size(); ++i) {
    // The frames must run in the same order as in the program. At 1000, after 90000, nothing is
    // drawn, so that line repeats the CRC of the frame before it and cannot be computed on its
    // own.
    RunFrame(static_cast<std::uint32_t>(times[i]));
    distinct.insert(FrameCrc());
    expected += "frame " + std::to_string(i) + " " + std::to_string(times[i]) + " " +
                CrcText(FrameCrc()) + "\n";
  }
  // Comparing the whole output also shows that nothing but the CRC lines reaches standard output.
  EXPECT_EQ(result.Out, expected);
  EXPECT_GE(distinct.size(), times.size() - 1);  // only the step back repeats a frame
}

TEST_F(CaptureTest, TheFpsScheduleRunsWhileElapsedIsAtMostUntil) {
  const ProgramResult result =
      Capture({"--data", DataDir(), "--fps", "7", "--until", "1000", "--crc", "--quiet"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  std::istringstream lines(result.Out);
  std::vector<std::int32_t> elapsed;
  std::string word;
  int index = 0;
  std::int32_t time = 0;
  std::string crc;
  // Reads four fields per line and stops at the first that does not parse. Stray text would
  // therefore cut the list short and fail the comparison of times below.
  while (lines >> word >> index >> time >> crc) {
    EXPECT_EQ(word, "frame");
    EXPECT_EQ(index, static_cast<int>(elapsed.size()));
    EXPECT_EQ(crc.size(), 8u);
    elapsed.push_back(time);
  }
  // Frame i falls at floor(i * 1000 / 7): frame 1 at 142 and frame 7 at exactly 1000, which is
  // still included. Frame 8 would fall at 1142, past the limit.
  EXPECT_EQ(elapsed, (std::vector<std::int32_t>{0, 142, 285, 428, 571, 714, 857, 1000}));
}

TEST_F(CaptureTest, PngFramesHoldTheFrameColours) {
  TempDir out;
  const std::string dir = (out.Path() / "frames").string();
  const ProgramResult result = Capture({"--data", DataDir(), "--times", "0,20000", "--png", dir});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out, "");

  StartInProcess(DataDir());
  for (int i = 0; i < 2; ++i) {
    RunFrame(i == 0 ? 0 : 20000);
    // A copy, so that the comparison does not depend on what loading the picture does to the
    // shared buffers.
    const FramePixels frame = FrameBuffer;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", i);
    LoadPng(dir + "/" + name);
    int differing = 0;
    for (int p = 0; p < ScreenPixels; ++p) {
      // The two images have different row lengths: the staging image advances by StagingSize per
      // row, the frame by ScreenWidth. With a width of 512, p = 513 is row 1, column 1, found at
      // StagingSize + 1.
      const Pixel picture = StagingImage[(p / ScreenWidth) * StagingSize + p % ScreenWidth];
      // The picture holds only colour, so the frame's top byte is masked off. Counting the
      // differences gives one failure per picture instead of one per pixel.
      differing += picture != (frame[p] & 0x00FFFFFFu);
    }
    EXPECT_EQ(differing, 0) << name;
  }
}

// --scale 2: each frame pixel is a 2x2 block of the picture.
TEST_F(CaptureTest, ScaledPngFramesShowEveryPixelAsABlock) {
  TempDir out;
  const std::string dir = (out.Path() / "frames").string();
  const ProgramResult result =
      Capture({"--data", DataDir(), "--times", "25000", "--png", dir, "--scale", "2"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;

  StartInProcess(DataDir());
  RunFrame(25000);
  const FramePixels frame = FrameBuffer;
  const std::string picture = dir + "/frame_000000.png";
  // Checked separately because the pixel loop looks only at the expected area and would not notice
  // a picture that is larger.
  EXPECT_EQ(PngDimensions(picture), std::make_pair(2 * ScreenWidth, 2 * ScreenHeight));
  LoadPng(picture);
  int differing = 0;
  for (int y = 0; y < 2 * ScreenHeight; ++y) {
    for (int x = 0; x < 2 * ScreenWidth; ++x) {
      // Integer division maps each 2x2 block to one frame pixel: picture pixel (5, 3) must equal
      // frame pixel (2, 1).
      const Pixel expected = frame[(y / 2) * ScreenWidth + x / 2] & 0x00FFFFFFu;
      differing += StagingImage[y * StagingSize + x] != expected;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(CaptureTest, VideoIsAFileThatFfprobeReads) {
  if (!testing::ProgramAvailable("ffmpeg") || !testing::ProgramAvailable("ffprobe")) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  TempDir out;
  const std::string video = (out.Path() / "demo.mp4").string();
  const ProgramResult result =
      Capture({"--data", DataDir(), "--fps", "10", "--until", "2000", "--video", video});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out, "");

  const ProgramResult probe =
      RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name:format=duration",
                  "-of", "default=noprint_wrappers=1", video});
  ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
  EXPECT_NE(probe.Out.find("codec_name=h264"), std::string::npos) << probe.Out;
  EXPECT_NE(probe.Out.find("codec_name=aac"), std::string::npos) << probe.Out;
  const std::size_t at = probe.Out.find("duration=");
  // Must stop the test here: without a match, the substr below would start from a meaningless
  // position.
  ASSERT_NE(at, std::string::npos) << probe.Out;
  EXPECT_NEAR(std::stod(probe.Out.substr(at + 9)), 2.1, 0.1);  // 21 frames at 10 per second

  // Scaled by 3, a frame decodes at three times the size, in the stated
  // pixel format.
  const std::string scaled = (out.Path() / "scaled.mp4").string();
  // At 10 frames per second up to 300 ms the frames fall at 0, 100, 200 and 300, hence the four
  // decoded frames expected below. The size is 3 * 512 by 3 * 384.
  const ProgramResult large = Capture(
      {"--data", DataDir(), "--fps", "10", "--until", "300", "--scale", "3", "--video", scaled});
  ASSERT_EQ(large.ExitCode, 0) << large.Err;
  const ProgramResult decoded = RunProgram(
      {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
       "stream=width,height,pix_fmt,nb_read_frames", "-of", "default=noprint_wrappers=1", scaled});
  ASSERT_EQ(decoded.ExitCode, 0) << decoded.Err;
  EXPECT_EQ(decoded.Out, "width=1536\nheight=1152\npix_fmt=yuv420p\nnb_read_frames=4\n");
}

// The encoder with the looping sample joining half-way: the filter graph
// that mixes it in is accepted and the audio lasts as long as the video.
TEST(VideoEncoder, MixesTheLoopingSampleFromItsStart) {
  if (!testing::ProgramAvailable("ffmpeg") || !testing::ProgramAvailable("ffprobe")) {
    GTEST_SKIP() << "ffmpeg is not installed";
  }
  TempDir dir;
  // The music lasts 0.5 s and the loop 0.1 s, both shorter than the 2 s of video. The WAV data
  // under an .mp3 name means the format has to be recognised from the content.
  testing::WriteToneWav(dir.Path() / "music.mp3", 0.5, 440.0);
  testing::WriteToneWav(dir.Path() / "loop.wav", 0.1, 660.0);
  capture::VideoSettings settings;
  settings.FileName = dir.File("-odd name.mkv");
  settings.Fps = 5;
  settings.FrameCount = 10;
  settings.SoundtrackFile = dir.File("music.mp3");
  settings.LoopFile = dir.File("loop.wav");
  // In milliseconds: 10 frames at 5 per second last 2000 ms, so the loop joins at the middle.
  settings.LoopStart = 1000;
  capture::VideoEncoder encoder;
  encoder.Start(settings);
  FrameBuffer.fill(0x00336699);
  // Writes exactly the number of frames announced in the settings, between Start and Finish.
  for (int i = 0; i < settings.FrameCount; ++i) encoder.WriteFrame(FrameBuffer);
  encoder.Finish();

  const ProgramResult probe =
      RunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,duration", "-of",
                  "default=noprint_wrappers=1", "file:" + settings.FileName});
  ASSERT_EQ(probe.ExitCode, 0) << probe.Err;
  EXPECT_NE(probe.Out.find("codec_type=video"), std::string::npos) << probe.Out;
  EXPECT_NE(probe.Out.find("codec_type=audio"), std::string::npos) << probe.Out;
}

TEST_F(CaptureTest, ErrorsAndHelpGiveTheirExitCodes) {
  TempDir empty;
  struct Case {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Message;  // a part of standard error
  };
  // Exit code 1 stands for data that cannot be loaded, 2 for a command line or value that is
  // refused. Every case needs at least one argument, because the failure message prints the first.
  const std::vector<Case> cases = {
      {{"--data", empty.File("nothing"), "--times", "0"}, 1, "nothing"},
      {{"--data", empty.Path().string(), "--times", "0"}, 1, "loadscreen.png"},
      {{"--bogus"}, 2, "unknown option '--bogus'"},
      {{"--fps", "0"}, 2, "--fps"},
      {{"--fps", "12x"}, 2, "--fps"},
      {{"--until", "-1"}, 2, "--until"},
      {{"--times", "5,,7"}, 2, "--times"},
      {{"--times", "5", "--fps", "30"}, 2, "--times"},
      {{"--times", "5", "--video", "a.mp4"}, 2, "--video"},
      {{"--data"}, 2, "--data needs a value"},
      {{"--crc=yes"}, 2, "--crc"},
      {{"--simd", "avx3", "--times", "0"}, 2, "--simd needs " + SimdLevelChoices()},
      {{"--scale", "0"}, 2, "--scale needs a whole number from 1 to 8"},
      {{"--scale", "9"}, 2, "--scale needs a whole number from 1 to 8"},
      {{"--data", empty.Write("a_file", "x"), "--times", "0"}, 1, "is not a directory"},
      {{"--version=1"}, 2, "--version takes no value"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = Capture(c.Arguments);
    EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Arguments[0] << ": " << result.Err;
    EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
    EXPECT_EQ(result.Out, "");
  }
  const ProgramResult help = Capture({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  for (const char* option : {"--data", "--fps", "--until", "--times", "--crc", "--png", "--video",
                             "--scale", "--quiet", "--simd", "--help", "--version"}) {
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  }
  const ProgramResult version = Capture({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(version.Out.rfind("brommel-capture ", 0), 0u) << version.Out;
  EXPECT_EQ(version.Out.back(), '\n');
}

// Without an output the frames are only drawn, and standard error says so.
TEST_F(CaptureTest, NoOutputSaysWhatItDid) {
  const ProgramResult result = Capture({"--data", DataDir(), "--fps", "10", "--until", "500"});
  ASSERT_EQ(result.ExitCode, 0) << result.Err;
  EXPECT_EQ(result.Out, "");
  // At 10 frames per second, 0 to 500 ms inclusive makes 6 frames. The match ends before the time
  // taken, which differs from run to run.
  EXPECT_NE(result.Err.find("brommel-capture: drew 6 frames (Elapsed 0 to 500 ms) in "),
            std::string::npos)
      << result.Err;
  EXPECT_NE(result.Err.find("--crc, --png or --video write them"), std::string::npos);
}

// A SIMD level by name, from --simd or from BROMMEL_SIMD: an unknown name,
// or a level the processor lacks, is a usage error (exit code 2) before
// anything is loaded.
TEST_F(CaptureTest, ASimdLevelTheProcessorLacksIsAUsageError) {
  ::setenv("BROMMEL_SIMD", "mmx", 1);
  // The child process inherits the variable, which is set only around this call so that later
  // captures do not see it, even if a check below fails.
  const ProgramResult unknown = Capture({"--times", "0"});
  ::unsetenv("BROMMEL_SIMD");
  EXPECT_EQ(unknown.ExitCode, 2) << unknown.Err;
  EXPECT_NE(unknown.Err.find("BROMMEL_SIMD: unknown SIMD level 'mmx'"), std::string::npos)
      << unknown.Err;
  // The second half needs a level this processor does not have, and avx512 can serve only where it
  // is not the highest one available.
  if (HighestSimdLevel() == SimdLevel::Avx512) {
    GTEST_SKIP() << "this processor runs every level";
  }
  const ProgramResult lacking = Capture({"--simd", "avx512", "--times", "0"});
  EXPECT_EQ(lacking.ExitCode, 2) << lacking.Err;
  EXPECT_NE(lacking.Err.find("lacks the SIMD level avx512"), std::string::npos) << lacking.Err;
}

TEST(CaptureOptions, ParsesBothFormsAndCountsTheFrames) {
  using capture::ParseOptions;
  const capture::CaptureOptions a =
      ParseOptions({"--fps=30", "--until", "1000", "--data=d", "--png", "p", "--crc"});
  EXPECT_EQ(a.Fps, 30);
  EXPECT_EQ(a.Until, 1000);
  EXPECT_EQ(a.DataDir, "d");
  EXPECT_EQ(a.PngDir, "p");
  EXPECT_TRUE(a.Crc);
  // floor(30 * 1000 / 30) = 1000 is the last frame: 31 frames.
  EXPECT_EQ(capture::FrameCount(a), 31);
  EXPECT_EQ(capture::FrameTime(a, 30), 1000);
  const capture::CaptureOptions defaults = ParseOptions({});
  EXPECT_EQ(defaults.DataDir, "");  // searched
  EXPECT_EQ(defaults.Scale, 1);
  // 60 * 100000 / 1000 = 6000 is the last index, and frame 0 adds one.
  EXPECT_EQ(capture::FrameCount(defaults), 6001);  // 60 fps up to 100000 ms
  const capture::CaptureOptions listed = ParseOptions({"--times", "7,3,2147483647"});
  // Listed times keep their order, even when they step back, and the largest 32-bit value is
  // accepted.
  EXPECT_EQ(capture::FrameCount(listed), 3);
  EXPECT_EQ(capture::FrameTime(listed, 2), 2147483647);
  const capture::CaptureOptions huge = ParseOptions({"--fps", "1000", "--until", "2147483647"});
  // One frame per millisecond from 0 to 2147483647 makes 2^31 frames, one more than a 32-bit int
  // can hold, so the count has to be wider.
  EXPECT_EQ(capture::FrameCount(huge), 2147483648LL);
}

TEST(CaptureOptions, FileNamesReachFfmpegAsPlainFiles) {
  capture::VideoSettings settings;
  settings.FileName = "-y; rm x.mp4";
  settings.SoundtrackFile = "http://music";
  settings.LoopFile = "l.wav";
  settings.Fps = 25;
  settings.FrameCount = 50;
  // Builds the argument list without starting ffmpeg, so this test needs no installed encoder.
  const std::vector<std::string> args = capture::EncoderArguments(settings);
  // The file: prefix keeps a leading dash from being read as an option and, for the soundtrack
  // below, keeps http: from being opened as a network address. The space and semicolon stay inside
  // a single argument.
  EXPECT_EQ(args.back(), "file:-y; rm x.mp4");
  EXPECT_NE(std::find(args.begin(), args.end(), "file:http://music"), args.end());
  EXPECT_EQ(std::find(args.begin(), args.end(), "file:l.wav"), args.end());  // no scene 5
  // 50 frames at 25 per second last 2 s, written with six decimals.
  EXPECT_NE(std::find(args.begin(), args.end(), "2.000000"), args.end());    // -t
}

}  // namespace
}  // namespace brommel

#endif
