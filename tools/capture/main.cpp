// brommel-capture: renders the demo headless, frame by frame, exactly as the
// player draws it (same start-up, loading sequence and Render), and writes
// CRC lines, PNG pictures or a video. Only CRC lines go to standard output.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "build_info.h"
#include "capture_options.h"
#include "formats/png_export.h"
#include "frame_crc.h"
#include "frame_scale.h"
#include "frame_stats.h"
#include "progress_bar.h"
#include "shell/data_location.h"
#include "shell/loading.h"
#include "shell/startup.h"
#include "shell/timeline.h"
#include "state/frame.h"
#include "state/run_state.h"
#include "state/simd_level.h"
#include "video_encoder.h"

namespace brommel::capture {

namespace {

// The index is padded to six digits so names sort in frame order: 42 gives frame_000042.png.
// Larger indexes just take more digits, and 32 bytes hold the longest 64-bit number.
std::string PngName(const std::string& Dir, std::int64_t Index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(Index));
  return (std::filesystem::path(Dir) / name).string();
}

// The first frame drawn at or after the start of scene 5 starts the sample.
std::optional<std::int32_t> LoopStartTime(const CaptureOptions& Options, std::int64_t Frames) {
  // The result is the time of a drawn frame, which may lie later than SceneStart[5] when no frame
  // falls exactly on it. When no frame gets that far the result is empty, and EncoderArguments
  // leaves the sample out.
  for (std::int64_t i = 0; i < Frames; ++i) {
    const std::int32_t time = FrameTime(Options, i);
    if (time >= SceneStart[5]) return time;
  }
  return std::nullopt;
}

// The data directory as the player finds it; throws with the player's words
// when there is none.
std::string FindDataDir(const CaptureOptions& Options) {
  DataSearch search;
  search.Requested = Options.DataDir;
  search.ProgramDir = brommel::RunningProgramDir();
  search.FromProgram = DataDirFromPrograms;
  search.Configured = ConfiguredDataDir;
  const DataLocation data = LocateData(search);
  if (data.Dir.empty()) throw std::runtime_error(data.Problem);
  return data.Dir;
}

// With no output asked for, the frames are only drawn: says so, and how long
// that took.
void ReportDrawnOnly(const CaptureOptions& Options, std::int64_t Frames, double Seconds) {
  // Without frames there is no last one, and FrameTime would be asked for index -1.
  if (Frames == 0) return;
  std::fprintf(stderr,
               "brommel-capture: drew %lld frames (Elapsed %d to %d ms) in %.2f s and wrote "
               "nothing; --crc, --png or --video write them\n",
               static_cast<long long>(Frames), FrameTime(Options, 0),
               FrameTime(Options, Frames - 1), Seconds);
}

void Capture(const CaptureOptions& Options) {
  // The directory is looked up before the clock starts and before the modules are set up, so
  // missing data fails early. The time reported at the end includes loading.
  const std::string dataDir = FindDataDir(Options);
  const auto start = std::chrono::steady_clock::now();
  InitialiseModules();
  LoadAssets(dataDir);
  // With a start of zero the tick handed to RunFrame equals the frame's time, whatever the real
  // clock says.
  StartTick = 0;

  if (!Options.PngDir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(Options.PngDir, error);
    // The error code is not consulted; this test decides. An existing directory is accepted, and a
    // plain file of that name is refused.
    if (!std::filesystem::is_directory(Options.PngDir)) {
      throw std::runtime_error("cannot make the picture directory " + Options.PngDir);
    }
  }
  const std::int64_t frames = FrameCount(Options);
  // Declared outside the block so that it lives through the loop: if a frame throws, the
  // destructor closes the pipe and ends ffmpeg.
  VideoEncoder video;
  if (!Options.VideoFile.empty()) {
    VideoSettings settings;
    settings.FileName = Options.VideoFile;
    settings.Fps = Options.Fps;
    settings.FrameCount = frames;
    settings.Scale = Options.Scale;
    settings.SoundtrackFile = dataDir + "/kwer_murkel_theme.mp3";
    settings.LoopFile = dataDir + "/loop.wav";
    settings.LoopStart = LoopStartTime(Options, frames);
    video.Start(settings);
  }

  const bool pictures = !Options.PngDir.empty() || !Options.VideoFile.empty();
  // ScaleFrame writes into ScaledFrame without sizing it, so this must come before the loop. Runs
  // with only CRC lines or no output skip the scaling altogether.
  if (pictures) PrepareScaledFrame(Options.Scale);
  const int outWidth = ScreenWidth * Options.Scale;
  const int outHeight = ScreenHeight * Options.Scale;
  // The bar stays off with --stats because both write to standard error and the redrawn line would
  // run into the stats lines.
  ProgressBar progress(frames, !Options.Quiet && !Options.Stats);
  FrameStats stats;
  for (std::int64_t i = 0; i < frames; ++i) {
    // The measured span runs from here to EndFrame and so covers the CRC, PNG and video work too.
    // EndFrame must follow RunFrame, since it reads the scene flags.
    if (Options.Stats) stats.StartFrame();
    const std::int32_t time = FrameTime(Options, i);
    RunFrame(StartTick + static_cast<std::uint32_t>(time));
    if (Options.Crc) {
      // The CRC is taken from FrameBuffer before enlarging, so the scale does not affect it.
      std::printf("frame %lld %d %08x\n", static_cast<long long>(i), time, FrameCrc());
    }
    // This is a view, not a copy: of FrameBuffer at scale 1, else of ScaledFrame. It has to be
    // written out before the next turn of the loop draws over it.
    const std::span<const Pixel> out =
        pictures ? ScaleFrame(FrameBuffer, Options.Scale) : std::span<const Pixel>();
    if (!Options.PngDir.empty()) {
      SavePng(PngName(Options.PngDir, i), out, outWidth, outHeight, outWidth);
    }
    if (!Options.VideoFile.empty()) video.WriteFrame(out);
    if (Options.Stats) stats.EndFrame(i, time);
    progress.Update(i + 1);
  }
  // Only a started encoder may be finished: without a child, waitpid inside Finish has nothing to
  // wait for and the call throws.
  if (!Options.VideoFile.empty()) video.Finish();
  progress.Finish();
  if (!Options.Crc && !pictures) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ReportDrawnOnly(Options, frames, took.count());
  }
  // Buffered lines may fail to be written only at this flush, while ferror remembers earlier
  // failures. Either one turns into exit code 1.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw std::runtime_error("cannot write to standard output");
  }
}

}  // namespace

}  // namespace brommel::capture

// Exit code 2 means the request could not be taken up (bad options, no video support, SIMD level),
// 1 that the capture itself failed, 0 success.
int main(int argc, char** argv) {
  using namespace brommel::capture;
  // A reader that goes away (ffmpeg or the consumer of the CRC lines) shows
  // up as a write error, reported like any other.
  signal(SIGPIPE, SIG_IGN);
  CaptureOptions options;
  try {
    options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::fprintf(stderr, "brommel-capture: %s\nTry 'brommel-capture --help'.\n", e.what());
    return 2;
  }
  if (!options.VideoFile.empty() && !VideoEncoder::Available()) {
    std::fputs(
        "brommel-capture: --video is not available in this build: under node it cannot start "
        "ffmpeg; write the frames with --png and encode them with ffmpeg\n",
        stderr);
    return 2;
  }
  if (options.Help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("brommel-capture %s\n", brommel::ProjectVersion);
    return 0;
  }
  // The option wins over the environment, which is asked only when no level was named. An empty
  // string means the level was selected.
  const std::string simdProblem = options.Simd.empty()
                                      ? brommel::SelectSimdLevelFromEnvironment()
                                      : brommel::SelectSimdLevelByName(options.Simd);
  if (!simdProblem.empty()) {
    std::fprintf(stderr, "brommel-capture: %s\n", simdProblem.c_str());
    return 2;
  }
  try {
    Capture(options);
  } catch (const std::exception& e) {
    // Pushes out the CRC lines of the frames already done, so that they come before the error
    // message where both streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "brommel-capture: %s\n", e.what());
    return 1;
  }
  return 0;
}
