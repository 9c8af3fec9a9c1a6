// bad_data_damage CLASS SOURCE TARGET: writes a damaged copy of one data file
// of the content pack, for the bad-data matrix test. The kind of file comes
// from its name; the classes are
//   empty     a file of 0 bytes
//   half      the first half of the bytes (rounded down)
//   header    one byte of the header changed: the lowest bit of the first
//             byte of the count line (text files; the second line of an
//             .object file, whose first line is a block name), of the
//             low byte of the IHDR width (PNG, whose chunk CRC then no
//             longer matches), or of the first byte (the sounds)
//   capacity  one count beyond what the program can hold: the count line
//             set to its capacity plus one (for weight.dat the first pixel
//             index set to one past the last pixel), a valid PNG one
//             column wider than the staging image, a soundtrack padded
//             with zeros to one byte more than the music buffer, a WAV
//             whose data chunk claims far more bytes than it holds
// and, for the hostile cases, which are made as an attacker who controls the
// data directory would make them:
//   fifo      a FIFO with no writer
//   device    a symbolic link to /dev/zero
//   directory an empty directory
//   huge      the file followed by 2 GiB of zero bytes, as a sparse file
//   longcount the first count (text files) written with leading zeros to
//             one character more than the longest integer, or to 41
//             characters for weight.dat's first pixel index
//   longreal  the first real of the first record after the count (camera
//             files) written with trailing zeros to 74 characters
//   badcrc    a text chunk with a wrong CRC right after IHDR (PNG)
//   critical  an unknown critical chunk right before IEND (PNG)
//   oneframe  the first MPEG frame and one byte of the next (soundtrack)
// Exit code 0 when written, 2 for a wrong command line, 1 otherwise.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/file_limits.h"
#include "formats/png_export.h"
#include "state/camera_path.h"
#include "state/frame.h"
#include "state/mesh.h"
#include "state/run_state.h"
#include "state/triangles.h"
#include "state/warp.h"

namespace {

using Bytes = std::string;

// PNG layout: 8-byte signature, then the IHDR chunk (length, type, data);
// the width is the first field of its data, big-endian.
constexpr std::size_t PngWidthLowByte = 8 + 4 + 4 + 3;
// WAV layout: "RIFF", size, "WAVE", then chunks of a 4-byte type and a
// 32-bit little-endian size; the sound is in the chunk of type "data".
constexpr std::size_t WavFirstChunk = 12;
constexpr std::uint32_t HugeChunkSize = 0xFFFFFF00u;

bool EndsWith(const std::string& Text, const std::string& Tail) {
  return Text.size() >= Tail.size() &&
         Text.compare(Text.size() - Tail.size(), Tail.size(), Tail) == 0;
}

Bytes ReadAll(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + Name);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& Name, const Bytes& Data) {
  std::ofstream out(Name, std::ios::binary | std::ios::trunc);
  out.write(Data.data(), static_cast<std::streamsize>(Data.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + Name);
}

// Offset of the first byte of line Line (0-based).
std::size_t LineStart(const Bytes& Data, int Line) {
  std::size_t at = 0;
  for (int i = 0; i < Line; ++i) {
    at = Data.find('\n', at);
    if (at == Bytes::npos) throw std::runtime_error("the file has too few lines");
    ++at;
  }
  return at;
}

// The line that holds a text file's first count: the second line of an
// .object file (the first is a block name), the first line of every other.
int CountLine(const std::string& Name) {
  return EndsWith(Name, ".object") ? 1 : 0;
}

// Replaces the first whitespace-separated token of line Line with Token.
Bytes ReplaceFirstToken(const Bytes& Data, int Line, const std::string& Token) {
  std::size_t start = LineStart(Data, Line);
  while (start < Data.size() && (Data[start] == ' ' || Data[start] == '\t')) ++start;
  std::size_t end = start;
  while (end < Data.size() && static_cast<unsigned char>(Data[end]) > ' ') ++end;
  return Data.substr(0, start) + Token + Data.substr(end);
}

// The count that no longer fits, by kind of text file.
int BeyondCapacity(const std::string& Name) {
  if (EndsWith(Name, ".mesh")) return brommel::MaxMeshVertices + 1;
  if (EndsWith(Name, ".raw")) return brommel::MaxTriangles + 1;
  if (EndsWith(Name, ".map")) return brommel::MaxMapPairs + 1;
  if (EndsWith(Name, ".object")) return brommel::MaxBlockVertices + 1;
  if (EndsWith(Name, ".camera")) return brommel::MaxCameraKeys + 1;
  if (EndsWith(Name, "weight.dat")) return brommel::WarpTableSize;  // one past the last pixel
  throw std::runtime_error("no count to overflow in " + Name);
}

void PutLittleEndian32(Bytes& Data, std::size_t At, std::uint32_t Value) {
  if (At + 4 > Data.size()) throw std::runtime_error("the file is too short for its header");
  for (int i = 0; i < 4; ++i) Data[At + i] = static_cast<char>((Value >> (8 * i)) & 0xFF);
}

void WriteWidePng(const std::string& Target) {
  constexpr int Width = brommel::StagingSize + 1;
  constexpr int Height = 2;
  std::vector<brommel::Pixel> pixels(static_cast<std::size_t>(Width) * Height, 0x00336699);
  brommel::SavePng(Target, pixels, Width, Height, Width);
}

// Zero bytes added after a file by "huge": far beyond every limit.
constexpr std::uintmax_t HugeTail = std::uintmax_t{1} << 31;
// weight.dat's first index in the case: 41 characters.
constexpr std::size_t LongWeightIndex = 41;
constexpr std::size_t LongReal = 74;

// The first token of line Line.
std::string FirstToken(const Bytes& Data, int Line) {
  std::size_t start = LineStart(Data, Line);
  while (start < Data.size() && (Data[start] == ' ' || Data[start] == '\t')) ++start;
  std::size_t end = start;
  while (end < Data.size() && static_cast<unsigned char>(Data[end]) > ' ') ++end;
  return Data.substr(start, end - start);
}

// Token with leading zeros (after its sign) up to Length characters: the same
// integer, written too long.
std::string PadLeft(const std::string& Token, std::size_t Length) {
  const std::size_t sign = !Token.empty() && (Token[0] == '-' || Token[0] == '+') ? 1 : 0;
  if (Token.size() >= Length) return Token;
  return Token.substr(0, sign) + std::string(Length - Token.size(), '0') + Token.substr(sign);
}

// A chunk of Type and Data whose CRC is right, or off by one.
Bytes PngChunk(const std::string& Type, const std::string& Data, bool RightCrc) {
  const Bytes typeAndData = Type + Data;
  auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), typeAndData.size()));
  if (!RightCrc) crc ^= 1;
  Bytes chunk(4, '\0');
  for (int i = 0; i < 4; ++i) chunk[i] = static_cast<char>(Data.size() >> (24 - 8 * i));
  chunk += typeAndData;
  for (int i = 0; i < 4; ++i) chunk += static_cast<char>(crc >> (24 - 8 * i));
  return chunk;
}

// The length of the MPEG-1 layer III frame at the start of Data.
std::size_t FirstMp3FrameLength(const Bytes& Data) {
  constexpr int Rates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  constexpr int SampleRates[] = {44100, 48000, 32000};
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(Data.at(i)); };
  const int rate = b(2) >> 4;
  const int sampleRate = (b(2) >> 2) & 3;
  if (b(0) != 0xFF || (b(1) & 0xFE) != 0xFA || rate == 0 || rate == 15 || sampleRate == 3) {
    throw std::runtime_error("the soundtrack does not start with an MPEG-1 layer III frame");
  }
  return 144 * Rates[rate] * 1000 / SampleRates[sampleRate] + ((b(2) >> 1) & 1);
}

// The kinds of file that are not a regular file with data in it.
void MakeHostile(const std::string& Class, const std::string& Source, const std::string& Target) {
  if (Class == "fifo") {
    if (mkfifo(Target.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO");
  } else if (Class == "device") {
    std::filesystem::create_symlink("/dev/zero", Target);
  } else if (Class == "directory") {
    std::filesystem::create_directory(Target);
  } else {  // huge
    std::filesystem::copy_file(Source, Target);
    std::filesystem::resize_file(Target, std::filesystem::file_size(Source) + HugeTail);
  }
}

void Damage(const std::string& Class, const std::string& Source, const std::string& Target) {
  if (Class == "fifo" || Class == "device" || Class == "directory" || Class == "huge") {
    return MakeHostile(Class, Source, Target);
  }
  const bool png = EndsWith(Source, ".png");
  const bool mp3 = EndsWith(Source, ".mp3");
  const bool wav = EndsWith(Source, ".wav");
  Bytes data = ReadAll(Source);
  if (Class == "empty") {
    data.clear();
  } else if (Class == "half") {
    data.resize(data.size() / 2);
  } else if (Class == "header") {
    std::size_t at = 0;
    if (png) {
      at = PngWidthLowByte;
    } else if (!mp3 && !wav) {
      at = LineStart(data, CountLine(Source));
    }
    if (at >= data.size()) throw std::runtime_error("the file is too short for its header");
    data[at] = static_cast<char>(data[at] ^ 0x01);
  } else if (Class == "capacity") {
    if (png) return WriteWidePng(Target);
    if (mp3) {
      data.resize(brommel::MusicCapacity + 1, '\0');
    } else if (wav) {
      const std::size_t chunk = data.find("data", WavFirstChunk);
      if (chunk == Bytes::npos) throw std::runtime_error("no data chunk");
      PutLittleEndian32(data, chunk + 4, HugeChunkSize);
    } else {
      data = ReplaceFirstToken(data, CountLine(Source), std::to_string(BeyondCapacity(Source)));
    }
  } else if (Class == "longcount") {
    const int line = CountLine(Source);
    const std::size_t length =
        EndsWith(Source, "weight.dat") ? LongWeightIndex : brommel::MaxIntegerLength + 1;
    data = ReplaceFirstToken(data, line, PadLeft(FirstToken(data, line), length));
  } else if (Class == "longreal") {
    std::string real = FirstToken(data, 1);
    if (real.find('.') == std::string::npos) real += '.';
    data = ReplaceFirstToken(data, 1, real + std::string(LongReal - real.size(), '0'));
  } else if (Class == "badcrc" || Class == "critical") {
    constexpr std::size_t AfterHeader = 8 + 25;
    constexpr std::size_t EndChunkBytes = 12;
    if (!png || data.size() < AfterHeader + EndChunkBytes) throw std::runtime_error("not a PNG");
    if (Class == "badcrc") {
      data.insert(AfterHeader, PngChunk("tEXt", std::string("Comment\0damaged", 15), false));
    } else {
      data.insert(data.size() - EndChunkBytes, PngChunk("QUUX", "unknown", true));
    }
  } else if (Class == "oneframe") {
    if (!mp3) throw std::runtime_error("not the soundtrack");
    data.resize(FirstMp3FrameLength(data) + 1);
  } else {
    throw std::invalid_argument("unknown damage class '" + Class + "'");
  }
  WriteAll(Target, data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: bad_data_damage empty|half|header|capacity|fifo|device|directory|huge|"
                 "longcount|longreal|badcrc|critical|oneframe SOURCE TARGET\n");
    return 2;
  }
  try {
    Damage(argv[1], argv[2], argv[3]);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "bad_data_damage: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bad_data_damage: %s: %s\n", argv[2], e.what());
    return 1;
  }
  return 0;
}
