// Command-line parsing of brommel-capture: "--name value" and "--name=value"
// forms, every number range-checked, conflicting options refused.
#include "capture_options.h"

#include <charconv>
#include <limits>

#include "state/simd_level.h"

namespace brommel::capture {

namespace {

// Turns the arguments into CaptureOptions in one pass from left to right, then refuses
// combinations that conflict. Numbers go through ParseNumber, and bad input leaves as a
// UsageError. FrameCount and FrameTime then derive the schedule from the finished options: frames
// 0 to FrameCount - 1, each with its time from FrameTime.
constexpr std::int32_t MaxFps = 1000;  // one frame per millisecond at most

// Accepts Text only when the whole of it is a decimal number from Low to High. from_chars takes a
// minus sign but no plus sign or leading blanks, and for 60x it stops at the x, which the
// comparison with end refuses.
std::int32_t ParseNumber(const std::string& Option, const std::string& Text, std::int32_t Low,
                         std::int32_t High) {
  // Wider than the result, so a value such as 2147483648 reaches the range check; numbers beyond
  // 64 bits come back as an error from from_chars.
  std::int64_t value = 0;
  const char* end = Text.data() + Text.size();
  const auto [stop, error] = std::from_chars(Text.data(), end, value);
  if (Text.empty() || error != std::errc() || stop != end || value < Low || value > High) {
    throw UsageError(Option + " needs a whole number from " + std::to_string(Low) + " to " +
                     std::to_string(High) + ", not '" + Text + "'");
  }
  return static_cast<std::int32_t>(value);
}

// Keeps the order and any repeats. An empty item is an error, so 10,,20 and a trailing comma are
// refused, and the returned list has at least one time.
std::vector<std::int32_t> ParseTimes(const std::string& Text) {
  std::vector<std::int32_t> times;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = Text.find(',', start);
    // Without a further comma the npos length takes the rest of the text. For 0,500 the first item
    // is 0, start moves to 2, and the second item is 500.
    const std::string item = Text.substr(start, comma == std::string::npos ? comma : comma - start);
    times.push_back(ParseNumber("--times", item, 0, std::numeric_limits<std::int32_t>::max()));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return times;
}

}  // namespace

// The limits and defaults are written out in the text, so a change to MaxFps, MaxScale or the
// defaults in CaptureOptions must be repeated here.
const char* UsageText() {
  return R"(Usage: brommel-capture [OPTION]...
Renders the demo frame by frame, exactly as the player draws it, without a
display or sound, and writes checksums, pictures or a video of the frames.

The data set is loaded as by the player (every progress display and the second
load screen are drawn into the frame buffer); the music starts at time 0.
Frame i is drawn with Elapsed = floor(i * 1000 / FPS) milliseconds.

  --data DIR        the data directory (default: ./data where it exists, else
                    the content pack installed beside the program, then
                    under its install prefix)
  --fps N           frames per second of the schedule, 1 to 1000 (default: 60)
  --until MS        last time of the --fps schedule: frames run while
                    Elapsed <= MS (default: 100000)
  --times T1,T2,... draw exactly these times (ms), in this order, instead of
                    the --fps schedule; frame indices count from 0
  --crc             print one line per frame on standard output:
                    "frame <index> <elapsed> <crc32 of the frame buffer>",
                    the CRC as 8 lowercase hex digits over the 786432 bytes
                    of the 512x384 frame in memory order (B, G, R, top byte)
  --png DIR         write each frame as DIR/frame_NNNNNN.png (8-bit RGB, NNNNNN
                    the zero-padded frame index); DIR is created if missing
  --video FILE      encode the frames at FPS with the soundtrack from time 0
                    and the looping sample from the first frame of scene 5,
                    through the ffmpeg program: H.264 and AAC (.mp4, .mkv,
                    .mov, ...) or VP9 and Opus (.webm); not with --times.
                    The picture is kept sharp: H.264 at constant quality
                    (CRF 16) in yuv420p, VP9 at CRF 24 in yuv420p
  --scale N         --png and --video show every pixel as an N x N block
                    (nearest neighbour), 1 to 8 (default: 1); video sites
                    blur small videos, so upload at 2 or more
  --quiet           no progress bar (it shows only while standard error is
                    a terminal)
  --stats           after each frame, one line on standard error instead of
                    the progress bar: "stats <index> <elapsed> <wall us>
                    <cpu us> <rss KiB> <scenes>": the frame's time (drawing
                    and writing its outputs) by the clock and in processor
                    time of the process, the memory the process then holds
                    and the scenes that drew the frame (e.g. "2")
  --simd LEVEL      the instruction set of the fast paths: sse2, avx2 or
                    avx512 (default: BROMMEL_SIMD when set, else the highest
                    this processor runs); every level draws the same frames.
                    A build without SSE2 has the one level plain
  --help            show this text and exit
  --version         print the version and exit

Without --crc, --png or --video the frames are only drawn, and a line on
standard error says how many and how long that took.

Exit status: 0 on success, 1 when a data file is missing or bad or an output
cannot be written, 2 when the command line is wrong (or asks for a SIMD level
this processor or this build lacks).
)";
}

// Arguments must not include the program name, since entry 0 is already read as an option. When an
// option is repeated the last value wins. --help and --version do not end the pass, so a bad
// argument after them still throws.
CaptureOptions ParseOptions(const std::vector<std::string>& Arguments) {
  CaptureOptions options;
  // The defaults in options cannot show whether the user gave a value, so these two record it for
  // the conflict check below.
  bool fpsGiven = false;
  bool untilGiven = false;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    std::string name = Arguments[i];
    std::string value;
    bool hasValue = false;
    // Splits at the first equals sign only, so --png=a=b has the value a=b. An empty value, as in
    // --fps=, still counts as given and keeps the next argument from being taken.
    if (const std::size_t equals = name.find('=');
        name.rfind("--", 0) == 0 && equals != name.npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasValue = true;
    }
    // Advances i past the argument it takes, so the loop does not read it again as an option. The
    // next argument is taken whatever it looks like: --png --crc names a directory called --crc.
    auto takeValue = [&]() -> const std::string& {
      if (!hasValue) {
        if (i + 1 >= Arguments.size()) throw UsageError(name + " needs a value");
        value = Arguments[++i];
        hasValue = true;
      }
      return value;
    };
    // A new option without a value must be added here too, otherwise a value attached with an
    // equals sign would be silently ignored.
    const bool flag = name == "--crc" || name == "--quiet" || name == "--stats" ||
                      name == "--help" || name == "-h" || name == "--version";
    if (flag && hasValue) throw UsageError(name + " takes no value");
    if (name == "--data") {
      options.DataDir = takeValue();
      // An empty DataDir means that the directory is searched for, so an empty value must not pass
      // as if the option were absent.
      if (options.DataDir.empty()) throw UsageError("--data needs a directory");
    } else if (name == "--fps") {
      options.Fps = ParseNumber(name, takeValue(), 1, MaxFps);
      fpsGiven = true;
    } else if (name == "--until") {
      options.Until = ParseNumber(name, takeValue(), 0, std::numeric_limits<std::int32_t>::max());
      untilGiven = true;
    } else if (name == "--times") {
      options.Times = ParseTimes(takeValue());
      options.ListedTimes = true;
    } else if (name == "--crc") {
      options.Crc = true;
    } else if (name == "--png") {
      options.PngDir = takeValue();
      if (options.PngDir.empty()) throw UsageError("--png needs a directory");
    } else if (name == "--video") {
      options.VideoFile = takeValue();
      if (options.VideoFile.empty()) throw UsageError("--video needs a file name");
    } else if (name == "--scale") {
      options.Scale = ParseNumber(name, takeValue(), 1, MaxScale);
    } else if (name == "--quiet") {
      options.Quiet = true;
    } else if (name == "--stats") {
      options.Stats = true;
    } else if (name == "--simd") {
      options.Simd = takeValue();
      // The parsed level serves only as a check here; the option keeps the text.
      if (!ParseSimdLevel(options.Simd)) {
        throw UsageError("--simd needs " + SimdLevelChoices() + ", not '" + options.Simd + "'");
      }
    } else if (name == "--help" || name == "-h") {
      options.Help = true;
    } else if (name == "--version") {
      options.Version = true;
    } else {
      throw UsageError("unknown option '" + name + "'");
    }
  }
  // Checked after the loop so that the order of the options does not matter.
  if (options.ListedTimes && (fpsGiven || untilGiven)) {
    throw UsageError("--times replaces the --fps schedule; it cannot go with --fps or --until");
  }
  if (options.ListedTimes && !options.VideoFile.empty()) {
    throw UsageError("--video needs the evenly spaced frames of the --fps schedule, not --times");
  }
  return options;
}

std::int64_t FrameCount(const CaptureOptions& Options) {
  if (Options.ListedTimes) return static_cast<std::int64_t>(Options.Times.size());
  // The largest i with i * 1000 / Fps <= Until is ((Until + 1) * Fps - 1) div 1000.
  return ((static_cast<std::int64_t>(Options.Until) + 1) * Options.Fps - 1) / 1000 + 1;
}

// Index must lie from 0 to FrameCount - 1; the listed times are read without a bounds check.
std::int32_t FrameTime(const CaptureOptions& Options, std::int64_t Index) {
  if (Options.ListedTimes) return Options.Times[static_cast<std::size_t>(Index)];
  // Computed afresh from Index so that rounding does not add up: at 60 FPS the times are 0, 16,
  // 33, 50, where steps of 16 would reach only 48.
  return static_cast<std::int32_t>(Index * 1000 / Options.Fps);
}

}  // namespace brommel::capture
