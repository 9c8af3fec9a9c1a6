// player_screen_check: the helper of the player's window test. It turns a
// screenshot of the player into the CRC that brommel-capture prints for the
// same frame, lists the CRCs of the loading displays, and writes the
// synthetic data set the test plays.
//   player_screen_check crc SHOT.xwd [LEFT TOP SCALE]
//       the CRC of the frame in a screenshot: the whole 512x384 dump, or the
//       frame shown at LEFT, TOP with every pixel SCALE x SCALE on black
//   player_screen_check loading DATADIR
//       "display N CRC" for each progress display, then "hold CRC" (the
//       second load screen) and "black CRC"
//   player_screen_check data DIR
//       writes the synthetic data set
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

// A screen or window dump as 0x00RRGGBB pixels, row by row.
struct Dump {
  int Width = 0;
  int Height = 0;
  std::vector<Pixel> Pixels;
  Pixel At(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
};

// Reads a true-colour dump of any size.
Dump ReadDump(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  const std::vector<std::uint8_t> Bytes{std::istreambuf_iterator<char>(In),
                                        std::istreambuf_iterator<char>()};
  if (Bytes.size() < XwdHeaderFields * 4) {
    throw std::runtime_error(FileName + ": not a window dump");
  }
  std::uint32_t Field[XwdHeaderFields];
  for (std::size_t i = 0; i < XwdHeaderFields; ++i) Field[i] = ReadBigEndian(Bytes, 4 * i);
  const std::uint32_t Bpp = Field[BitsPerPixel];
  if (Field[PixmapFormat] != ZPixmap || (Bpp != 32 && Bpp != 24) ||
      std::popcount(Field[RedMask]) != 8 || std::popcount(Field[GreenMask]) != 8 ||
      std::popcount(Field[BlueMask]) != 8) {
    throw std::runtime_error(FileName + ": not a 24-bit true-colour dump");
  }
  // The largest screen the test makes; it also keeps the sizes below in range.
  constexpr std::uint32_t MaxSide = 8192;
  if (Field[Width] == 0 || Field[Height] == 0 || Field[Width] > MaxSide ||
      Field[Height] > MaxSide) {
    throw std::runtime_error(FileName + ": implausible size");
  }
  Dump Result;
  Result.Width = static_cast<int>(Field[Width]);
  Result.Height = static_cast<int>(Field[Height]);
  const std::size_t Start =
      std::size_t{Field[HeaderSize]} + std::size_t{Field[ColourCount]} * XwdColourBytes;
  const std::size_t PixelBytes = Bpp / 8;
  const std::size_t Pitch = Field[BytesPerLine];
  if (Pitch < PixelBytes * Result.Width || Bytes.size() < Start + Pitch * Result.Height) {
    throw std::runtime_error(FileName + ": the dump is cut short");
  }
  Result.Pixels.resize(static_cast<std::size_t>(Result.Width) * Result.Height);
  for (int y = 0; y < Result.Height; ++y) {
    for (int x = 0; x < Result.Width; ++x) {
      const std::size_t At = Start + y * Pitch + x * PixelBytes;
      std::uint32_t Value = 0;
      for (std::size_t b = 0; b < PixelBytes; ++b) {
        const std::size_t Shift = Field[ByteOrder] == LsbFirst ? b : PixelBytes - 1 - b;
        Value |= std::uint32_t{Bytes[At + b]} << (8 * Shift);
      }
      Result.Pixels[static_cast<std::size_t>(y) * Result.Width + x] =
          Channel(Value, Field[RedMask]) << 16 | Channel(Value, Field[GreenMask]) << 8 |
          Channel(Value, Field[BlueMask]);
    }
  }
  return Result;
}

// Takes the frame shown at (Left, Top) with every pixel Scale x Scale out of
// Shot. Every block must be one colour and everything around the frame
// black: the player scales by whole factors, nearest-neighbour, on black.
void ExtractFrame(const Dump& Shot, int Left, int Top, int Scale, FramePixels& Frame) {
  const int Right = Left + brommel::ScreenWidth * Scale;
  const int Bottom = Top + brommel::ScreenHeight * Scale;
  if (Scale < 1 || Left < 0 || Top < 0 || Right > Shot.Width || Bottom > Shot.Height) {
    throw std::runtime_error("the frame does not fit the screenshot");
  }
  for (int y = 0; y < Shot.Height; ++y) {
    for (int x = 0; x < Shot.Width; ++x) {
      const bool Inside = x >= Left && x < Right && y >= Top && y < Bottom;
      if (!Inside && Shot.At(x, y) != 0) {
        throw std::runtime_error("not black around the frame at (" + std::to_string(x) + ", " +
                                 std::to_string(y) + ")");
      }
      if (!Inside) continue;
      const int FrameX = (x - Left) / Scale;
      const int FrameY = (y - Top) / Scale;
      const Pixel Corner = Shot.At(Left + FrameX * Scale, Top + FrameY * Scale);
      if (Shot.At(x, y) != Corner) {
        throw std::runtime_error("the frame pixel (" + std::to_string(FrameX) + ", " +
                                 std::to_string(FrameY) + ") is not one flat square");
      }
      Frame[FrameY * brommel::ScreenWidth + FrameX] = Corner;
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
    if ((Arguments.size() == 2 || Arguments.size() == 5) && Arguments[0] == "crc") {
      const bool Placed = Arguments.size() == 5;
      static FramePixels Frame;
      ExtractFrame(ReadDump(Arguments[1]), Placed ? std::stoi(Arguments[2]) : 0,
                   Placed ? std::stoi(Arguments[3]) : 0, Placed ? std::stoi(Arguments[4]) : 1,
                   Frame);
      PrintCrc("", CrcOf(Frame));
    } else if (Arguments.size() == 2 && Arguments[0] == "loading") {
      ListLoadingDisplays(Arguments[1]);
    } else if (Arguments.size() == 2 && Arguments[0] == "data") {
      WriteTestData(Arguments[1]);
    } else {
      std::fprintf(stderr,
                   "usage: player_screen_check crc SHOT.xwd [LEFT TOP SCALE] | loading DATADIR | "
                   "data DIR\n");
      return 2;
    }
  } catch (const std::exception& Failure) {
    std::fprintf(stderr, "player_screen_check: %s\n", Failure.what());
    return 1;
  }
  return 0;
}
