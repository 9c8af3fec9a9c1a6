// The sound through SDL's mixer. The soundtrack is decoded straight from the
// caller's bytes (a read-only memory stream), so they are never copied or
// changed; the sample loops on the first free channel.
#include "player/sdl_audio.h"

#include <SDL.h>

#include <cstring>
#include <iostream>
#include <vector>

#include "formats/data_error.h"
#include "formats/data_file.h"
#include "formats/file_limits.h"
#include "formats/sound_files.h"
#include "player/quiet_stderr.h"

namespace brommel {

namespace {

constexpr int OutputRate = 44100;         // Hz, the rate the demo was made for
constexpr int OutputChannels = 2;         // stereo
constexpr int OutputBufferFrames = 1024;  // about 23 ms at 44100 Hz: music close to the clock
constexpr int AnyFreeChannel = -1;
constexpr int LoopForever = -1;
constexpr int NoRepeats = 0;  // Mix_PlayMusic: play once, no loop

// The loading sequence has found the soundtrack to be a RIFF WAVE or an MPEG
// stream; the decoder is named rather than guessed from the first bytes, so
// that a stream whose first frame is damaged still plays from the next one.
Mix_MusicType SoundtrackType(std::span<const std::uint8_t> Music) {
  constexpr char Riff[] = {'R', 'I', 'F', 'F'};
  const bool wave =
      Music.size() >= sizeof Riff && std::memcmp(Music.data(), Riff, sizeof Riff) == 0;
  return wave ? MUS_WAV : MUS_MP3;
}

// The whole sample file, within the same limit as the loading sequence,
// which has read and checked it already; it is read again here because the
// platform is handed its name.
std::vector<std::uint8_t> ReadWave(const std::string& Path) {
  std::vector<std::uint8_t> Bytes;
  ReadDataFile(Path, LoopSampleFileBytes, Bytes);
  return Bytes;
}

}  // namespace

void SdlAudio::ReportSilence() {
  if (silenceReason_.empty() || reported_) return;
  std::cerr << "brommel: no audio device (" << silenceReason_ << "), playing without sound\n";
  reported_ = true;
}

bool SdlAudio::OpenDevice() {
  // The sound library prints a line of its own for every step of a probe that
  // finds no card; the one line of ReportSilence says it all.
  QuietStandardError Quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    silenceReason_ = SDL_GetError();
    return false;
  }
  Mix_Init(MIX_INIT_MP3);
  if (Mix_OpenAudio(OutputRate, MIX_DEFAULT_FORMAT, OutputChannels, OutputBufferFrames) != 0) {
    silenceReason_ = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

void SdlAudio::Open(const std::string& LoopWavPath) {
  Close();
  open_ = OpenDevice();

  // The decoder makes room for the size the data chunk states before it
  // reads, so that size is first cut to what the file holds.
  std::vector<std::uint8_t> Wave = ReadWave(LoopWavPath);
  TrimWaveData(Wave);
  SDL_RWops* Stream = SDL_RWFromConstMem(Wave.data(), static_cast<int>(Wave.size()));
  if (Stream == nullptr) throw DataError(LoopWavPath, 0, SDL_GetError());
  if (open_) {
    loop_ = Mix_LoadWAV_RW(Stream, 1);
    if (loop_ == nullptr) throw DataError(LoopWavPath, 0, Mix_GetError());
    return;
  }
  // Silent: the sample is still decoded, so a bad file is found either way.
  SDL_AudioSpec Format;
  Uint8* Samples = nullptr;
  Uint32 Length = 0;
  if (SDL_LoadWAV_RW(Stream, 1, &Format, &Samples, &Length) == nullptr) {
    throw DataError(LoopWavPath, 0, SDL_GetError());
  }
  SDL_FreeWAV(Samples);
}

void SdlAudio::PlayMusic(std::span<const std::uint8_t> Music, const std::string& SoundtrackPath) {
  if (!open_) return;
  SDL_RWops* Stream = SDL_RWFromConstMem(Music.data(), static_cast<int>(Music.size()));
  if (Stream != nullptr) music_ = Mix_LoadMUSType_RW(Stream, SoundtrackType(Music), 1);
  if (music_ == nullptr) {
    throw DataError(SoundtrackPath, 0, std::string("not a playable soundtrack: ") + Mix_GetError());
  }
  Mix_PlayMusic(music_, NoRepeats);
}

void SdlAudio::PlayLoop() {
  if (open_ && loop_ != nullptr) Mix_PlayChannel(AnyFreeChannel, loop_, LoopForever);
}

void SdlAudio::Close() {
  if (!open_) return;
  Mix_HaltMusic();
  Mix_HaltChannel(-1);
  if (music_ != nullptr) Mix_FreeMusic(music_);
  if (loop_ != nullptr) Mix_FreeChunk(loop_);
  music_ = nullptr;
  loop_ = nullptr;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

}  // namespace brommel
