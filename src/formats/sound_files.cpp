// Structure checks of the sound files: the RIFF chunks of a WAVE file and the
// frame headers at the start of an MPEG audio stream. Every read is bounded by
// the bytes given; a size field that points past the end is never followed.
#include "formats/sound_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "formats/data_error.h"

namespace brommel {

namespace {

using Bytes = std::span<const std::uint8_t>;

// RIFF: "RIFF", a 32-bit size, "WAVE", then chunks of a 4-byte type and a
// 32-bit little-endian size, each padded to an even length.
constexpr std::size_t RiffHeaderBytes = 12;
constexpr std::size_t ChunkHeaderBytes = 8;
// The WAVE format chunk: tag, channels, rate, byte rate, block align, bits;
// the extensible form adds 24 bytes ending in a sub-format GUID whose first
// two bytes are the real tag.
constexpr std::size_t FormatBytes = 16;
constexpr std::size_t ExtensibleFormatBytes = 40;
constexpr std::size_t ExtensibleSubTagOffset = 24;
constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
constexpr std::uint16_t MaxWaveChannels = 8;  // 7.1 sound, the most a mixer takes

// ID3v2: "ID3", two version bytes, flags, a 28-bit size in four 7-bit bytes,
// and a 10-byte footer when flag 0x10 is set.
constexpr std::size_t Id3HeaderBytes = 10;
constexpr std::uint8_t Id3FooterFlag = 0x10;
constexpr std::size_t MpegHeaderBytes = 4;

bool HasTag(Bytes Data, std::size_t At, const char (&Tag)[5]) {
  return At + 4 <= Data.size() && std::memcmp(Data.data() + At, Tag, 4) == 0;
}

std::uint16_t Le16(Bytes Data, std::size_t At) {
  return static_cast<std::uint16_t>(Data[At] | Data[At + 1] << 8);
}

std::uint32_t Le32(Bytes Data, std::size_t At) {
  return static_cast<std::uint32_t>(Le16(Data, At)) | static_cast<std::uint32_t>(Le16(Data, At + 2))
                                                          << 16;
}

// The samples of a format chunk (Format: the chunk's bytes that are present,
// StatedSize: the size its header states). Returns what is wrong, or nothing.
std::optional<std::string> FormatProblem(Bytes Format, std::uint32_t StatedSize) {
  if (StatedSize < FormatBytes || Format.size() < FormatBytes) {
    return "the WAV format chunk is too short";
  }
  std::uint16_t tag = Le16(Format, 0);
  const std::uint16_t channels = Le16(Format, 2);
  const std::uint32_t rate = Le32(Format, 4);
  const std::uint16_t blockAlign = Le16(Format, 12);
  const std::uint16_t bits = Le16(Format, 14);
  if (tag == FormatExtensible) {
    if (StatedSize < ExtensibleFormatBytes || Format.size() < ExtensibleFormatBytes) {
      return "the WAV format chunk is too short for its extensible form";
    }
    tag = Le16(Format, ExtensibleSubTagOffset);
  }
  const bool pcm = tag == FormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool real = tag == FormatFloat && bits == 32;
  if (!pcm && !real) {
    return "the WAV samples (format " + std::to_string(tag) + ", " + std::to_string(bits) +
           " bits) are neither 8- to 32-bit integers nor 32-bit floats";
  }
  if (channels < 1 || channels > MaxWaveChannels || rate == 0 ||
      blockAlign != channels * (bits / 8)) {
    return "the WAV format chunk states " + std::to_string(channels) + " channels at " +
           std::to_string(rate) + " Hz in blocks of " + std::to_string(blockAlign) + " bytes";
  }
  return std::nullopt;
}

struct MpegFrame {
  int Version;     // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  int Layer;       // 3: layer I, 2: layer II, 1: layer III
  int SampleRate;  // Hz
  std::size_t Length;
};

// The bit rates in kbit/s by bit-rate index 1..14, per version and layer.
constexpr std::array<int, 14> Mpeg1Layer1Rates = {32,  64,  96,  128, 160, 192, 224,
                                                  256, 288, 320, 352, 384, 416, 448};
constexpr std::array<int, 14> Mpeg1Layer2Rates = {32,  48,  56,  64,  80,  96,  112,
                                                  128, 160, 192, 224, 256, 320, 384};
constexpr std::array<int, 14> Mpeg1Layer3Rates = {32,  40,  48,  56,  64,  80,  96,
                                                  112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 14> Mpeg2Layer1Rates = {32,  48,  56,  64,  80,  96,  112,
                                                  128, 144, 160, 176, 192, 224, 256};
constexpr std::array<int, 14> Mpeg2Layer23Rates = {8,  16, 24, 32,  40,  48,  56,
                                                   64, 80, 96, 112, 128, 144, 160};
constexpr std::array<int, 3> Mpeg1SampleRates = {44100, 48000, 32000};

// The frame whose header starts at At, when it is a valid one (free-format
// and reserved fields are not taken).
std::optional<MpegFrame> FrameAt(Bytes Data, std::size_t At) {
  if (At + MpegHeaderBytes > Data.size()) return std::nullopt;
  const std::uint8_t b1 = Data[At + 1];
  const std::uint8_t b2 = Data[At + 2];
  if (Data[At] != 0xFF || (b1 & 0xE0) != 0xE0) return std::nullopt;
  const int version = (b1 >> 3) & 3;
  const int layer = (b1 >> 1) & 3;
  const int rateIndex = b2 >> 4;
  const int sampleIndex = (b2 >> 2) & 3;
  const int padding = (b2 >> 1) & 1;
  if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3) {
    return std::nullopt;
  }
  const bool mpeg1 = version == 3;
  const std::array<int, 14>& rates = mpeg1 ? (layer == 3   ? Mpeg1Layer1Rates
                                              : layer == 2 ? Mpeg1Layer2Rates
                                                           : Mpeg1Layer3Rates)
                                           : (layer == 3 ? Mpeg2Layer1Rates : Mpeg2Layer23Rates);
  const long bitRate = rates[rateIndex - 1] * 1000L;
  // MPEG-2 halves the sample rate of MPEG-1, MPEG-2.5 quarters it.
  const int sampleRate = Mpeg1SampleRates[sampleIndex] / (mpeg1 ? 1 : version == 2 ? 2 : 4);
  long length = 0;
  if (layer == 3) {
    length = (12 * bitRate / sampleRate + padding) * 4;
  } else if (layer == 1 && !mpeg1) {
    length = 72 * bitRate / sampleRate + padding;
  } else {
    length = 144 * bitRate / sampleRate + padding;
  }
  return MpegFrame{version, layer, sampleRate, static_cast<std::size_t>(length)};
}

// A whole frame from At followed by the header of a second frame of the same
// stream, or by the end of the bytes before a second header is complete: a
// stream cut short after its first whole frame is still a stream.
bool StreamStartsAt(Bytes Data, std::size_t At) {
  const std::optional<MpegFrame> first = FrameAt(Data, At);
  if (!first || first->Length > Data.size() - At) return false;
  const std::size_t next = At + first->Length;
  if (Data.size() - next < MpegHeaderBytes) return true;
  const std::optional<MpegFrame> second = FrameAt(Data, next);
  return second && second->Version == first->Version && second->Layer == first->Layer &&
         second->SampleRate == first->SampleRate;
}

// The offset after the ID3v2 tags at the start (0 when there are none).
std::size_t SkipId3Tags(Bytes Data) {
  std::size_t at = 0;
  while (at + 3 <= Data.size() && std::memcmp(Data.data() + at, "ID3", 3) == 0) {
    if (at + Id3HeaderBytes > Data.size()) return Data.size();
    std::size_t size = 0;
    for (int i = 6; i < 10; ++i) {
      if (Data[at + i] & 0x80) return at;  // not a tag: its size bytes are 7-bit
      size = size << 7 | Data[at + i];
    }
    at += Id3HeaderBytes + size + ((Data[at + 5] & Id3FooterFlag) ? Id3HeaderBytes : 0);
    if (at >= Data.size()) return Data.size();
  }
  return at;
}

}  // namespace

void CheckWave(Bytes Data, const std::string& FileName) {
  if (Data.empty()) throw DataError(FileName, 0, "the file is empty");
  if (!HasTag(Data, 0, "RIFF") || !HasTag(Data, 8, "WAVE")) {
    throw DataError(FileName, 0, "not a WAV sound (no RIFF WAVE header)");
  }
  bool formatSeen = false;
  std::size_t at = RiffHeaderBytes;
  while (at + ChunkHeaderBytes <= Data.size()) {
    const std::uint32_t size = Le32(Data, at + 4);
    const std::size_t start = at + ChunkHeaderBytes;
    if (HasTag(Data, at, "fmt ")) {
      const Bytes present = Data.subspan(start, std::min<std::size_t>(size, Data.size() - start));
      if (const auto problem = FormatProblem(present, size)) {
        throw DataError(FileName, 0, *problem);
      }
      formatSeen = true;
    } else if (HasTag(Data, at, "data")) {
      if (!formatSeen) throw DataError(FileName, 0, "the WAV sound has its data before its format");
      return;  // a data chunk cut short plays what it holds
    }
    const std::uint64_t next = std::uint64_t{start} + size + (size & 1);
    if (next > Data.size()) break;
    at = static_cast<std::size_t>(next);
  }
  throw DataError(
      FileName, 0,
      formatSeen ? "the WAV sound has no data chunk" : "the WAV sound has no format chunk");
}

void TrimWaveData(std::span<std::uint8_t> Data) {
  std::uint16_t blockAlign = 1;
  std::size_t at = RiffHeaderBytes;
  while (at + ChunkHeaderBytes <= Data.size()) {
    const std::uint32_t size = Le32(Data, at + 4);
    const std::size_t start = at + ChunkHeaderBytes;
    if (HasTag(Data, at, "fmt ") && start + FormatBytes <= Data.size()) {
      blockAlign = std::max<std::uint16_t>(Le16(Data, start + 12), 1);
    } else if (HasTag(Data, at, "data")) {
      const std::size_t present = Data.size() - start;
      if (size <= present) return;
      const auto trimmed = static_cast<std::uint32_t>(present - present % blockAlign);
      for (int i = 0; i < 4; ++i) Data[at + 4 + i] = static_cast<std::uint8_t>(trimmed >> (8 * i));
      return;
    }
    const std::uint64_t next = std::uint64_t{start} + size + (size & 1);
    if (next > Data.size()) return;
    at = static_cast<std::size_t>(next);
  }
}

void CheckSoundtrack(Bytes Data, const std::string& FileName) {
  if (Data.empty()) throw DataError(FileName, 0, "the file is empty");
  if (HasTag(Data, 0, "RIFF")) return CheckWave(Data, FileName);
  const std::size_t start = SkipId3Tags(Data);
  const std::size_t end = std::min(Data.size(), start + MaxSoundtrackSyncSearch);
  for (std::size_t at = start; at < end; ++at) {
    if (StreamStartsAt(Data, at)) return;
  }
  throw DataError(FileName, 0,
                  "no MPEG audio frames in its first " + std::to_string(end - start) + " bytes" +
                      (start > 0 ? " after its tags" : "") + ": not an MP3 soundtrack");
}

}  // namespace brommel
