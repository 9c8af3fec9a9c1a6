// Records the platform calls of the code under test.
#include "support/recording_platform.h"

namespace brommel::testing {

RecordingPlatform::RecordingPlatform() {
  SetPlatform(*this);
}
// This puts back the default, not the platform that was active before, so a recorder nested inside
// another leaves the outer one uninstalled when it ends.
RecordingPlatform::~RecordingPlatform() {
  ResetPlatform();
}

void RecordingPlatform::PresentFrame() {
  Calls.push_back("PresentFrame");
  // The whole frame is copied, so later drawing leaves it alone; entry n belongs to the n-th
  // "PresentFrame" in Calls.
  Presented.push_back(FrameBuffer);
}
void RecordingPlatform::HideMousePointer() {
  Calls.push_back("HideMousePointer");
}
void RecordingPlatform::CentreMouseCursor() {
  Calls.push_back("CentreMouseCursor");
}
void RecordingPlatform::SetUpAudio(const std::string& LoopWavPath) {
  Calls.push_back("SetUpAudio " + LoopWavPath);
}
void RecordingPlatform::HoldFrame(std::uint32_t Milliseconds) {
  Calls.push_back("HoldFrame " + std::to_string(Milliseconds));
}
void RecordingPlatform::StartMusic(std::span<const std::uint8_t> Music) {
  Calls.push_back("StartMusic " + std::to_string(Music.size()));
}
void RecordingPlatform::PlayLoopSample() {
  Calls.push_back("PlayLoopSample");
}
// Tick moves only when a test sets it; neither this call nor HoldFrame advances it.
std::uint32_t RecordingPlatform::TickCount() {
  Calls.push_back("TickCount");
  return Tick;
}

}  // namespace brommel::testing
