// The page's platform: FrameBuffer goes to the page's canvas, the sound and
// the clock are the page's Web Audio (or its silent clock), and while the
// loading sequence runs every presentation waits, without blocking the
// browser, until the data files the next steps read have arrived. A file the
// page could not fetch (missing, above its limit, a network error) is thrown
// as a DataError naming it, at the step where the sequence reaches it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "shell/platform.h"

namespace brommel {

class WebPlatform final : public Platform {
 public:
  // From here until EndLoading, presentation N (counted from 0) returns once
  // the first N + 1 data files of the loading order have arrived in DataDir.
  void BeginLoading(const std::string& DataDir);
  void EndLoading();

  void PresentFrame() override;
  // Asks the page to decode both sounds; playing waits for the viewer.
  void SetUpAudio(const std::string& LoopWavPath) override;
  // The page holds the second load screen until the viewer starts the demo,
  // so by the time the core asks for the hold it is over: presents once.
  void HoldFrame(std::uint32_t Milliseconds) override;
  void StartMusic(std::span<const std::uint8_t> Music) override;
  void PlayLoopSample() override;
  // The page's clock in ms: the audio position being heard (it stays at the
  // music's first sample until that is heard), or a plain clock without sound.
  std::uint32_t TickCount() override;

 private:
  bool loading_ = false;
  int loadingPresentations_ = 0;
  std::string dataDir_;
};

}  // namespace brommel
