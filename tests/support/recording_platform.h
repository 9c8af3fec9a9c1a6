// A Platform that records every call in order (with its argument) and a copy
// of FrameBuffer at every presentation; installed for the lifetime of the
// object and the silent default put back afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/platform.h"
#include "state/frame.h"

namespace brommel::testing {

class RecordingPlatform : public Platform {
 public:
  RecordingPlatform();
  ~RecordingPlatform() override;
  RecordingPlatform(const RecordingPlatform&) = delete;
  RecordingPlatform& operator=(const RecordingPlatform&) = delete;

  void PresentFrame() override;
  void HideMousePointer() override;
  void CentreMouseCursor() override;
  void SetUpAudio(const std::string& LoopWavPath) override;
  void HoldFrame(std::uint32_t Milliseconds) override;
  void StartMusic(std::span<const std::uint8_t> Music) override;
  void PlayLoopSample() override;
  std::uint32_t TickCount() override;

  // Calls by name: "PresentFrame", "SetUpAudio <path>", "HoldFrame <ms>",
  // "StartMusic <bytes>", ...
  std::vector<std::string> Calls;
  std::vector<FramePixels> Presented;
  std::uint32_t Tick = 0;  // what TickCount returns
};

}  // namespace brommel::testing
