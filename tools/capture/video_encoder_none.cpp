// The video encoder of builds that cannot start other programs (WebAssembly
// under node): there is none, and brommel-capture refuses --video.
#include <stdexcept>

#include "video_encoder.h"

namespace brommel::capture {

bool VideoEncoder::Available() {
  return false;
}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::Start(const VideoSettings&) {
  throw std::runtime_error("this build cannot start ffmpeg");
}

void VideoEncoder::WriteFrame(std::span<const Pixel>) {}

void VideoEncoder::Finish() {}

}  // namespace brommel::capture
