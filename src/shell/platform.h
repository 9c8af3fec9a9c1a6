// What the core asks of the machine it runs on: presentation, the pointer,
// audio and the millisecond clock. The player implements it with SDL; the
// capture tool and the tests use the silent default, whose every call does
// nothing (its clock reads 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace brommel {

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows FrameBuffer's current 512x384 pixels.
  virtual void PresentFrame() {}
  virtual void HideMousePointer() {}
  virtual void CentreMouseCursor() {}
  // Drops any earlier audio set-up, opens the output and loads the looping
  // sample from LoopWavPath.
  virtual void SetUpAudio(const std::string& LoopWavPath) { (void)LoopWavPath; }
  // Shows FrameBuffer for Milliseconds, presenting it as often as it can.
  virtual void HoldFrame(std::uint32_t Milliseconds) { (void)Milliseconds; }
  // Starts the soundtrack once from Music, which stays unchanged while it plays.
  virtual void StartMusic(std::span<const std::uint8_t> Music) { (void)Music; }
  virtual void PlayLoopSample() {}
  // A wrapping 32-bit millisecond counter.
  virtual std::uint32_t TickCount() { return 0; }
};

// The platform in use; the silent default until SetPlatform is called.
Platform& ActivePlatform();
void SetPlatform(Platform& P);
void ResetPlatform();

}  // namespace brommel
