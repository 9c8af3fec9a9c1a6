// The structure checks of the sound files: WAVE headers built byte by byte
// and MPEG streams of frames with silent bodies, whole, cut, damaged at the
// front and behind tags, against what each check must take or refuse.
#include "formats/sound_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/data_error.h"

namespace brommel {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& Out, const std::string& Text) {
  Out.insert(Out.end(), Text.begin(), Text.end());
}

void Append16(Bytes& Out, std::uint16_t Value) {
  Out.push_back(static_cast<std::uint8_t>(Value & 0xFF));
  Out.push_back(static_cast<std::uint8_t>(Value >> 8));
}

void Append32(Bytes& Out, std::uint32_t Value) {
  Append16(Out, static_cast<std::uint16_t>(Value & 0xFFFF));
  Append16(Out, static_cast<std::uint16_t>(Value >> 16));
}

struct WaveLayout {
  std::uint16_t Tag = 1;
  std::uint16_t Channels = 2;
  std::uint16_t Bits = 16;
  std::uint32_t FormatSize = 16;
  bool DataFirst = false;
  std::uint32_t DataBytes = 64;     // the size the data chunk states
  std::uint32_t PresentBytes = 64;  // the sample bytes the file holds
  bool ExtraChunk = true;           // a "LIST" chunk of odd size before the format
};

Bytes MakeWave(const WaveLayout& L) {
  Bytes out;
  Append(out, "RIFF");
  Append32(out, 0);  // never trusted
  Append(out, "WAVE");
  if (L.ExtraChunk) {
    Append(out, "LIST");
    Append32(out, 3);
    Append(out, "abc");
    out.push_back(0);  // padding to an even size
  }
  auto format = [&] {
    Bytes fields;
    Append16(fields, L.Tag);
    Append16(fields, L.Channels);
    Append32(fields, 44100);
    Append32(fields, 44100u * L.Channels * (L.Bits / 8));
    Append16(fields, static_cast<std::uint16_t>(L.Channels * (L.Bits / 8)));
    Append16(fields, L.Bits);
    fields.resize(L.FormatSize, 0);  // cut short, or extended with zeros
    Append(out, "fmt ");
    Append32(out, L.FormatSize);
    out.insert(out.end(), fields.begin(), fields.end());
  };
  auto data = [&] {
    Append(out, "data");
    Append32(out, L.DataBytes);
    out.resize(out.size() + L.PresentBytes, 0);
  };
  if (L.DataFirst) {
    data();
    format();
  } else {
    format();
    data();
  }
  return out;
}

// MPEG-1 layer III at 128 kbit/s and 44100 Hz: 417 bytes a frame (418 padded).
Bytes MakeMp3(int Frames) {
  Bytes out;
  for (int f = 0; f < Frames; ++f) {
    const bool padded = f % 3 == 1;
    out.push_back(0xFF);
    out.push_back(0xFB);
    out.push_back(padded ? 0x92 : 0x90);
    out.push_back(0x64);
    out.resize(out.size() + (padded ? 418 : 417) - 4, 0);
  }
  return out;
}

Bytes Id3Tag(std::uint32_t BodyBytes) {
  Bytes out;
  Append(out, "ID3");
  out.insert(out.end(), {4, 0, 0});
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back((BodyBytes >> shift) & 0x7F);
  out.resize(out.size() + BodyBytes, 0xFF);  // 0xFF bytes that would look like a sync
  return out;
}

Bytes Concat(Bytes A, const Bytes& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// Returns "" when Check took the bytes, otherwise the error's message.
template <typename Check>
std::string Verdict(Check&& Run, const Bytes& Data) {
  try {
    Run(Data, "sound");
    return "";
  } catch (const DataError& e) {
    EXPECT_EQ(e.File(), "sound");
    return e.what();
  }
}

TEST(CheckWave, TakesPcmAndFloatWavesAndRefusesBrokenHeaders) {
  struct Case {
    const char* Name;
    Bytes Data;
    bool Taken;
  };
  const Bytes whole = MakeWave({});
  Bytes notRiff = whole;
  notRiff[0] = 'S';
  Bytes notWave = whole;
  notWave[8] = 'X';
  const Case cases[] = {
      {"16-bit PCM with a LIST chunk", whole, true},
      {"8-bit mono", MakeWave({.Channels = 1, .Bits = 8}), true},
      {"32-bit float", MakeWave({.Tag = 3, .Bits = 32}), true},
      {"a longer format chunk", MakeWave({.FormatSize = 18}), true},
      {"data cut short", MakeWave({.DataBytes = 1000, .PresentBytes = 10}), true},
      {"data claiming 4 GB", MakeWave({.DataBytes = 0xFFFFFFF0u}), true},
      {"cut right after the data chunk header", Bytes(whole.begin(), whole.end() - 64), true},
      {"empty", {}, false},
      {"not RIFF", notRiff, false},
      {"not WAVE", notWave, false},
      {"cut inside the format chunk", Bytes(whole.begin(), whole.begin() + 30), false},
      {"12-bit samples", MakeWave({.Bits = 12}), false},
      {"64-bit float", MakeWave({.Tag = 3, .Bits = 64}), false},
      {"compressed (format 85)", MakeWave({.Tag = 85}), false},
      {"no channels", MakeWave({.Channels = 0}), false},
      {"format chunk of 14 bytes", MakeWave({.FormatSize = 14}), false},
      {"data before format", MakeWave({.DataFirst = true}), false},
      {"no data chunk", Bytes(whole.begin(), whole.end() - 72), false},
  };
  for (const Case& c : cases) {
    const std::string verdict = Verdict(CheckWave, c.Data);
    EXPECT_EQ(verdict.empty(), c.Taken) << c.Name << ": " << verdict;
  }
}

// The stated data size after TrimWaveData, and every other byte unchanged.
TEST(TrimWaveData, CutsTheStatedDataSizeToTheWholeBlocksPresent) {
  struct Case {
    const char* Name;
    WaveLayout Layout;
    std::uint32_t Stated;
  };
  const Case cases[] = {
      {"fits", {.DataBytes = 64, .PresentBytes = 64}, 64},
      {"states less than present", {.DataBytes = 16, .PresentBytes = 64}, 16},
      {"claims 4 GB, holds 10 bytes of 4-byte blocks",
       {.DataBytes = 0xFFFFFFF0u, .PresentBytes = 10},
       8},
      {"8-bit mono cut short", {.Channels = 1, .Bits = 8, .DataBytes = 1000, .PresentBytes = 7}, 7},
      {"24-bit stereo cut short", {.Bits = 24, .DataBytes = 600, .PresentBytes = 25}, 24},
      {"no sample bytes", {.DataBytes = 0x7FFFFFFFu, .PresentBytes = 0}, 0},
  };
  for (const Case& c : cases) {
    const Bytes original = MakeWave(c.Layout);
    Bytes trimmed = original;
    TrimWaveData(trimmed);
    const std::size_t sizeField = original.size() - c.Layout.PresentBytes - 4;
    const std::uint32_t stated = trimmed[sizeField] | trimmed[sizeField + 1] << 8 |
                                 trimmed[sizeField + 2] << 16 |
                                 static_cast<std::uint32_t>(trimmed[sizeField + 3]) << 24;
    EXPECT_EQ(stated, c.Stated) << c.Name;
    for (std::size_t i = 0; i < original.size(); ++i) {
      if (i >= sizeField && i < sizeField + 4) continue;
      ASSERT_EQ(trimmed[i], original[i]) << c.Name << " byte " << i;
    }
  }
}

TEST(CheckSoundtrack, FindsTheMpegStreamAndRefusesWhatHoldsNone) {
  struct Case {
    const char* Name;
    Bytes Data;
    bool Taken;
  };
  const Bytes stream = MakeMp3(10);
  Bytes firstByteChanged = stream;
  firstByteChanged[0] = 0xFE;
  Bytes freeFormat = MakeMp3(3);
  for (std::size_t at : {std::size_t{0}, std::size_t{417}, std::size_t{835}})
    freeFormat[at + 2] &= 0x0F;
  const Bytes junk(MaxSoundtrackSyncSearch, 0x20);
  const Case cases[] = {
      {"ten frames", stream, true},
      {"one whole frame", MakeMp3(1), true},
      // The first frame has 417 bytes: whether a cut file is taken depends on
      // that frame being whole, not on how much of the next one is left.
      {"one whole frame and 1 byte", Bytes(stream.begin(), stream.begin() + 418), true},
      {"one whole frame and 3 bytes", Bytes(stream.begin(), stream.begin() + 420), true},
      {"one whole frame and a header", Bytes(stream.begin(), stream.begin() + 421), true},
      {"one frame but its last byte", Bytes(stream.begin(), stream.begin() + 416), false},
      {"cut in the middle", Bytes(stream.begin(), stream.begin() + 2000), true},
      {"first byte changed", firstByteChanged, true},
      // Longer than the search, so the stream is found only by skipping the tag.
      {"behind an ID3 tag full of 0xFF", Concat(Id3Tag(MaxSoundtrackSyncSearch + 100), stream),
       true},
      {"behind 1000 bytes of junk", Concat(Bytes(1000, 0x20), stream), true},
      {"a WAV soundtrack", MakeWave({}), true},
      {"empty", {}, false},
      {"only a tag", Id3Tag(100), false},
      {"a frame header cut short", Bytes(stream.begin(), stream.begin() + 300), false},
      {"free-format frames", freeFormat, false},
      {"junk longer than the search", Concat(junk, stream), false},
      {"a broken WAV", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
  };
  for (const Case& c : cases) {
    const std::string verdict = Verdict(CheckSoundtrack, c.Data);
    EXPECT_EQ(verdict.empty(), c.Taken) << c.Name << ": " << verdict;
  }
}

}  // namespace
}  // namespace brommel
