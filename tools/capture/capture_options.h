// The command line of brommel-capture: which frames to render (a fixed frame
// rate up to a last time, or a list of times) and what to write for each.
// Parsing never exits; a bad command line throws UsageError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace brommel::capture {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest --scale: 4096x3072 pictures.
constexpr std::int32_t MaxScale = 8;

struct CaptureOptions {
  std::string DataDir;  // empty: searched like the player (shell/data_location.h)
  std::int32_t Fps = 60;
  std::int32_t Until = 100000;  // last Elapsed of the --fps schedule, in ms
  bool ListedTimes = false;     // --times given: Times replaces the --fps schedule
  std::vector<std::int32_t> Times;
  bool Crc = false;
  std::string PngDir;      // empty: no pictures
  std::string VideoFile;   // empty: no video
  std::int32_t Scale = 1;  // pictures and video show every pixel Scale x Scale
  bool Quiet = false;
  bool Stats = false;  // per-frame time and memory on standard error
  bool Help = false;
  bool Version = false;
  std::string Simd;  // --simd: a SIMD level by name; empty: BROMMEL_SIMD, else the highest
};

CaptureOptions ParseOptions(const std::vector<std::string>& Arguments);
const char* UsageText();

// The number of frames to draw, and the Elapsed of frame Index (0-based):
// the listed times, or floor(Index * 1000 / Fps) while it is at most Until.
std::int64_t FrameCount(const CaptureOptions& Options);
std::int32_t FrameTime(const CaptureOptions& Options, std::int64_t Index);

}  // namespace brommel::capture
