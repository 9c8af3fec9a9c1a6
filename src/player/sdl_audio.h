// The sound: the default output at 44100 Hz through the mixer, the looping
// sample and the soundtrack played once from memory. Without an output device
// the player stays silent and says so in one line on stderr once loading has
// succeeded (a data error is then the only thing reported); the data files
// are still checked, so a bad file fails the same way with or without sound.
#pragma once

#include <SDL_mixer.h>

#include <cstdint>
#include <span>
#include <string>

namespace brommel {

class SdlAudio {
 public:
  SdlAudio() = default;
  ~SdlAudio() { Close(); }
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Drops any earlier set-up, opens the output and loads the sample from
  // LoopWavPath; throws DataError naming the file when it is not a WAV.
  void Open(const std::string& LoopWavPath);
  // Plays Music once, reading it in place; it must stay unchanged while it
  // plays. SoundtrackPath names the file in the error a bad soundtrack throws.
  void PlayMusic(std::span<const std::uint8_t> Music, const std::string& SoundtrackPath);
  // Starts the sample, repeating until Close.
  void PlayLoop();
  // Prints the one line about a missing output device, if there is one to
  // print and it has not been printed yet.
  void ReportSilence();
  // Stops everything and closes the output; nothing happens when closed.
  void Close();

 private:
  bool open_ = false;          // the output device is open
  std::string silenceReason_;  // why there is no output device; empty when none to report
  bool reported_ = false;      // the missing device has been reported
  Mix_Chunk* loop_ = nullptr;
  Mix_Music* music_ = nullptr;

  // Opens the output device; false, with silenceReason_ set, when none opens.
  bool OpenDevice();
};

}  // namespace brommel
