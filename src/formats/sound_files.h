// Structure checks of the two sound files, made by the loading sequence before
// either program uses them, so that the player (which decodes them) and the
// capture tool (which never does) accept and refuse the same files. Only the
// structure is checked; a sound cut short passes and plays what it holds.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brommel {

// A RIFF WAVE file: a "fmt " chunk of 8- to 32-bit integer or 32-bit float
// samples, then the header of a "data" chunk (whose sound may end before the
// size it states). Throws DataError naming FileName otherwise.
void CheckWave(std::span<const std::uint8_t> Bytes, const std::string& FileName);

// For a file CheckWave took: cuts the size the "data" chunk states down to
// the whole sample blocks present, so that a decoder which makes room for
// the stated size first never asks for more than the file holds. A chunk
// that states no more than is present is left as it is.
void TrimWaveData(std::span<std::uint8_t> Bytes);

// An MPEG audio stream (optionally behind ID3v2 tags) in which, within the
// first MaxSoundtrackSyncSearch bytes after the tags, a whole frame is found
// that is followed by a second frame of the same stream or by the end of the
// file (a stream cut after its first whole frame), or a RIFF WAVE as
// CheckWave takes it. Throws DataError naming FileName otherwise.
constexpr std::size_t MaxSoundtrackSyncSearch = 65536;
void CheckSoundtrack(std::span<const std::uint8_t> Bytes, const std::string& FileName);

}  // namespace brommel
