// player_screen_check: the helper of the player's window test. It turns a
// screenshot of the player's window into the CRC that brommel-capture prints
// for the same frame, lists the CRCs of the loading displays, and writes the
// synthetic data set the test plays.
//   player_screen_check crc SHOT.xwd     the CRC of a 512x384 window screenshot
//   player_screen_check loading DATADIR  "display N CRC" per progress display,
//                                        then "hold CRC" and "black CRC"
//   player_screen_check data DIR         writes the synthetic data set
#include <zlib.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/data_error.h"
#include "shell/loading.h"
#include "shell/platform.h"
#include "shell/startup.h"
#include "state/frame.h"
#include "support/synthetic_data.h"

namespace {

using brommel::FramePixels;
using brommel::Pixel;

std::uint32_t CrcOf(const FramePixels& Frame) {
  const auto* Bytes = reinterpret_cast<const Bytef*>(Frame.data());
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), Bytes, sizeof(Frame)));
}

void PrintCrc(const char* Label, std::uint32_t Crc) {
  std::printf("%s%08x\n", Label, Crc);
}

// An X window dump: a header of big-endian 32-bit fields, a colour table,
// then the pixels row by row.
constexpr std::size_t XwdHeaderFields = 25;
constexpr std::size_t XwdColourBytes = 12;
enum XwdField : std::size_t {
  HeaderSize = 0,
  PixmapFormat = 2,
  Width = 4,
  Height = 5,
  ByteOrder = 7,
  BitsPerPixel = 11,
  BytesPerLine = 12,
  RedMask = 14,
  GreenMask = 15,
  BlueMask = 16,
  ColourCount = 19,
};
constexpr std::uint32_t ZPixmap = 2;
constexpr std::uint32_t LsbFirst = 0;

std::uint32_t ReadBigEndian(const std::vector<std::uint8_t>& Bytes, std::size_t Offset) {
  return std::uint32_t{Bytes[Offset]} << 24 | std::uint32_t{Bytes[Offset + 1]} << 16 |
         std::uint32_t{Bytes[Offset + 2]} << 8 | std::uint32_t{Bytes[Offset + 3]};
}

// The 8-bit channel under Mask.
std::uint32_t Channel(std::uint32_t Value, std::uint32_t Mask) {
  return (Value & Mask) >> std::countr_zero(Mask) & 0xFF;
}

// Reads a 512x384 true-colour window dump into Frame as 0x00RRGGBB pixels.
void ReadWindowDump(const std::string& FileName, FramePixels& Frame) {
  std::ifstream In(FileName, std::ios::binary);
  const std::vector<std::uint8_t> Bytes{std::istreambuf_iterator<char>(In),
                                        std::istreambuf_iterator<char>()};
  if (Bytes.size() < XwdHeaderFields * 4)
    throw std::runtime_error(FileName + ": not a window dump");
  std::uint32_t Field[XwdHeaderFields];
  for (std::size_t i = 0; i < XwdHeaderFields; ++i) Field[i] = ReadBigEndian(Bytes, 4 * i);
  if (Field[Width] != brommel::ScreenWidth || Field[Height] != brommel::ScreenHeight) {
    throw std::runtime_error(FileName + ": the window is " + std::to_string(Field[Width]) + "x" +
                             std::to_string(Field[Height]) + ", not 512x384");
  }
  const std::uint32_t Bpp = Field[BitsPerPixel];
  if (Field[PixmapFormat] != ZPixmap || (Bpp != 32 && Bpp != 24) ||
      std::popcount(Field[RedMask]) != 8 || std::popcount(Field[GreenMask]) != 8 ||
      std::popcount(Field[BlueMask]) != 8) {
    throw std::runtime_error(FileName + ": not a 24-bit true-colour dump");
  }
  const std::size_t Start =
      std::size_t{Field[HeaderSize]} + std::size_t{Field[ColourCount]} * XwdColourBytes;
  const std::size_t PixelBytes = Bpp / 8;
  const std::size_t Pitch = Field[BytesPerLine];
  if (Pitch < PixelBytes * brommel::ScreenWidth ||
      Bytes.size() < Start + Pitch * brommel::ScreenHeight) {
    throw std::runtime_error(FileName + ": the dump is cut short");
  }
  for (int y = 0; y < brommel::ScreenHeight; ++y) {
    for (int x = 0; x < brommel::ScreenWidth; ++x) {
      const std::size_t At = Start + y * Pitch + x * PixelBytes;
      std::uint32_t Value = 0;
      for (std::size_t b = 0; b < PixelBytes; ++b) {
        const std::size_t Shift = Field[ByteOrder] == LsbFirst ? b : PixelBytes - 1 - b;
        Value |= std::uint32_t{Bytes[At + b]} << (8 * Shift);
      }
      Frame[y * brommel::ScreenWidth + x] = Channel(Value, Field[RedMask]) << 16 |
                                            Channel(Value, Field[GreenMask]) << 8 |
                                            Channel(Value, Field[BlueMask]);
    }
  }
}

// Notes the CRC of FrameBuffer at every presentation of the loading sequence.
class RecordingPlatform final : public brommel::Platform {
 public:
  std::vector<std::uint32_t> Displays;
  void PresentFrame() override { Displays.push_back(CrcOf(brommel::FrameBuffer)); }
};

void ListLoadingDisplays(const std::string& DataDir) {
  RecordingPlatform Recorder;
  brommel::SetPlatform(Recorder);
  brommel::InitialiseModules();
  brommel::LoadAssets(DataDir);
  brommel::ResetPlatform();
  // The progress displays receive 6, 7, ..., one more at each step.
  constexpr int FirstProgressCount = 6;
  for (std::size_t i = 0; i < Recorder.Displays.size(); ++i) {
    std::printf("display %d %08x\n", FirstProgressCount + static_cast<int>(i),
                Recorder.Displays[i]);
  }
  PrintCrc("hold ", CrcOf(brommel::FrameBuffer));
  static const FramePixels Black{};
  PrintCrc("black ", CrcOf(Black));
}

void WriteTestData(const std::string& Dir) {
  brommel::testing::SyntheticDataOptions Options;
  // Pictures that fill their windows, and a soundtrack that lasts the test.
  Options.FullSizePictures = true;
  Options.SoundtrackSeconds = 60.0;
  brommel::testing::WriteSyntheticData(Dir, Options);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> Arguments(argv + 1, argv + argc);
  try {
    if (Arguments.size() == 2 && Arguments[0] == "crc") {
      static FramePixels Shot;
      ReadWindowDump(Arguments[1], Shot);
      PrintCrc("", CrcOf(Shot));
    } else if (Arguments.size() == 2 && Arguments[0] == "loading") {
      ListLoadingDisplays(Arguments[1]);
    } else if (Arguments.size() == 2 && Arguments[0] == "data") {
      WriteTestData(Arguments[1]);
    } else {
      std::fprintf(stderr,
                   "usage: player_screen_check crc SHOT.xwd | loading DATADIR | data DIR\n");
      return 2;
    }
  } catch (const std::exception& Failure) {
    std::fprintf(stderr, "player_screen_check: %s\n", Failure.what());
    return 1;
  }
  return 0;
}
