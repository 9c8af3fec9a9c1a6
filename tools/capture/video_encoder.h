// Encodes captured frames into a video file through the ffmpeg program,
// started as a child process with an argument vector (no shell), fed raw
// frames (512x384 times the scale) in FrameBuffer's memory order on its
// standard input. The soundtrack plays from time 0; the looping sample joins
// at a given time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "state/frame.h"

namespace brommel::capture {

struct VideoSettings {
  std::string FileName;
  std::int32_t Fps = 60;
  std::int64_t FrameCount = 0;
  int Scale = 1;  // the frames are (512 x 384) * Scale
  std::string SoundtrackFile;
  std::string LoopFile;
  // Milliseconds from the start of the video at which the looping sample
  // starts; none when the video ends before scene 5.
  std::optional<std::int32_t> LoopStart;
};

// The ffmpeg command line for Settings, program name first.
std::vector<std::string> EncoderArguments(const VideoSettings& Settings);

class VideoEncoder {
 public:
  VideoEncoder() = default;
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;
  // Ends a still running encoder without waiting for a finished file.
  ~VideoEncoder();

  // Whether this build can start ffmpeg at all: not under node
  // (WebAssembly), where video_encoder_none.cpp stands in for the encoder.
  static bool Available();
  // Starts ffmpeg; throws std::runtime_error when it cannot be started.
  void Start(const VideoSettings& Settings);
  // Sends Pixels (a whole frame at the scale of the settings) as the next
  // frame; throws when ffmpeg has stopped.
  void WriteFrame(std::span<const Pixel> Pixels);
  // Closes the frame stream and waits; throws unless ffmpeg succeeded.
  void Finish();

 private:
  pid_t child_ = -1;
  int input_ = -1;
};

}  // namespace brommel::capture
