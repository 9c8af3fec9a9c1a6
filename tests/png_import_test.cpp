// Picture import: every colour type and depth a PNG can have, decoded into
// StagingImage as 0x00RRGGBB; what stays untouched around a picture and on a
// refused or damaged file; the copy window and its bounds.
#include "formats/png_import.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/data_error.h"
#include "formats/png_export.h"
#include "state/frame.h"
#include "support/temp_dir.h"

namespace brommel {
namespace {

// Whether Text contains Part, showing Text when it does not.
::testing::AssertionResult Mentions(const std::string& Text, const std::string& Part) {
  if (Text.find(Part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << Text << "\" does not mention \"" << Part << "\"";
}

// A picture in one of PNG's own layouts, written with libpng directly.
struct RawPng {
  int width = 0, height = 0;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;  // tRNS of a palette picture
  bool transparentColour = false;      // tRNS of a grey or RGB picture
  png_color_16 transparent{};
  std::vector<std::vector<png_byte>> rows;  // packed samples, as stored in the file
};

void WriteRawPng(const std::string& Path, const RawPng& Picture) {
  std::FILE* file = std::fopen(Path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << Path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  for (const auto& row : Picture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    FAIL() << "libpng could not write " << Path;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, Picture.width, Picture.height, Picture.bitDepth, Picture.colourType,
               Picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!Picture.palette.empty()) {
    png_set_PLTE(png, info, Picture.palette.data(), static_cast<int>(Picture.palette.size()));
  }
  if (!Picture.paletteAlpha.empty()) {
    png_set_tRNS(png, info, Picture.paletteAlpha.data(),
                 static_cast<int>(Picture.paletteAlpha.size()), nullptr);
  }
  if (Picture.transparentColour) png_set_tRNS(png, info, nullptr, 0, &Picture.transparent);
  png_write_info(png, info);
  if (Picture.interlaced) png_set_interlace_handling(png);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Appends one sample of BitDepth bits to a row (sub-byte samples packed from
// the high bits down, 16-bit ones big-endian).
void PutSample(std::vector<png_byte>& Row, int& BitPosition, int BitDepth, unsigned Value) {
  if (BitDepth == 16) {
    Row.push_back(static_cast<png_byte>(Value >> 8));
    Row.push_back(static_cast<png_byte>(Value));
  } else if (BitDepth == 8) {
    Row.push_back(static_cast<png_byte>(Value));
  } else {
    if (BitPosition % 8 == 0) Row.push_back(0);
    Row.back() |= static_cast<png_byte>(Value << (8 - BitDepth - BitPosition % 8));
    BitPosition += BitDepth;
  }
}

struct Layout {
  const char* name;
  int colourType;
  int bitDepth;
  bool interlaced = false;
  bool transparency = false;  // with a tRNS chunk
};

// A random picture in Layout's format and the pixels StagingImage must get.
struct Fixture {
  RawPng picture;
  std::vector<Pixel> expected;  // row by row, picture width
};

Fixture MakeFixture(const Layout& L, int Width, int Height, unsigned Seed) {
  std::mt19937 random(Seed);
  const unsigned maxSample = (1u << L.bitDepth) - 1;
  // A sample of the file's depth and the 8-bit value it decodes to.
  const auto to8 = [&](unsigned sample) {
    return L.bitDepth == 16 ? sample >> 8 : sample * 255 / maxSample;
  };
  Fixture f;
  RawPng& p = f.picture;
  p.width = Width;
  p.height = Height;
  p.colourType = L.colourType;
  p.bitDepth = L.bitDepth;
  p.interlaced = L.interlaced;
  if (L.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (unsigned i = 0; i <= maxSample; ++i) {
      p.palette.push_back({static_cast<png_byte>(random()), static_cast<png_byte>(random()),
                           static_cast<png_byte>(random())});
      if (L.transparency) p.paletteAlpha.push_back(static_cast<png_byte>(random()));
    }
  } else if (L.transparency) {
    p.transparentColour = true;
    p.transparent.red = p.transparent.green = p.transparent.blue = p.transparent.gray = 0;
  }
  const bool colour = (L.colourType & PNG_COLOR_MASK_COLOR) != 0;
  const bool alpha = (L.colourType & PNG_COLOR_MASK_ALPHA) != 0;
  for (int y = 0; y < Height; ++y) {
    std::vector<png_byte>& row = p.rows.emplace_back();
    int bitPosition = 0;
    for (int x = 0; x < Width; ++x) {
      // Some samples are the transparent value (0), so the tRNS chunk applies.
      const auto draw = [&] { return random() % 4 == 0 ? 0u : random() & maxSample; };
      Pixel expected = 0;
      if (L.colourType == PNG_COLOR_TYPE_PALETTE) {
        const unsigned index = draw();
        PutSample(row, bitPosition, L.bitDepth, index);
        const png_color c = p.palette[index];
        expected = c.blue + 256u * c.green + 65536u * c.red;
      } else if (colour) {
        for (const int shift : {16, 8, 0}) {
          const unsigned sample = draw();
          PutSample(row, bitPosition, L.bitDepth, sample);
          expected |= to8(sample) << shift;
        }
      } else {
        const unsigned sample = draw();
        PutSample(row, bitPosition, L.bitDepth, sample);
        expected = to8(sample) * 0x010101u;
      }
      if (alpha) PutSample(row, bitPosition, L.bitDepth, random() & maxSample);
      f.expected.push_back(expected);
    }
  }
  return f;
}

class PngImport : public ::testing::Test {
 protected:
  // A recognisable StagingImage to show what a load leaves alone.
  static void FillStaging() {
    for (int i = 0; i < StagingPixels; ++i) StagingImage[i] = 0xAB000000u | i;
  }
  testing::TempDir dir_;
};

TEST_F(PngImport, PacksRedGreenBlueAsOneWord) {
  const Pixel pixels[] = {0x00123456, 0x00FFFFFF, 0x00000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
  const std::string path = dir_.File("packing.png");
  SavePng(path, pixels, 3, 2, 3);
  FillStaging();
  LoadPng(path);
  EXPECT_EQ(StagingImage[0], 0x00123456u);
  EXPECT_EQ(StagingImage[1], 0x00FFFFFFu);
  EXPECT_EQ(StagingImage[2], 0x00000000u);
  EXPECT_EQ(StagingImage[StagingSize + 0], 0x00FF0000u);
  EXPECT_EQ(StagingImage[StagingSize + 1], 0x0000FF00u);
  EXPECT_EQ(StagingImage[StagingSize + 2], 0x000000FFu);
}

// Every layout gives 8-bit RGB: alpha and tRNS dropped, 16-bit samples cut to
// their high byte, grey and palette expanded. Only the picture's own area of
// StagingImage changes.
TEST_F(PngImport, EveryLayoutDecodesToRgb) {
  const Layout layouts[] = {
      {"RGB 8", PNG_COLOR_TYPE_RGB, 8},
      {"RGBA 8 (alpha dropped)", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"RGB 16", PNG_COLOR_TYPE_RGB, 16},
      {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true},
      {"RGB 8 with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"RGB 16 with a transparent colour", PNG_COLOR_TYPE_RGB, 16, false, true},
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
      {"grey 2", PNG_COLOR_TYPE_GRAY, 2},
      {"grey 4", PNG_COLOR_TYPE_GRAY, 4},
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
      {"grey 8 interlaced", PNG_COLOR_TYPE_GRAY, 8, true},
      {"grey 8 with a transparent value", PNG_COLOR_TYPE_GRAY, 8, false, true},
      {"grey 2 with a transparent value", PNG_COLOR_TYPE_GRAY, 2, false, true},
      {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
      {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
      {"palette 4", PNG_COLOR_TYPE_PALETTE, 4},
      {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
      {"palette 8 with alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {"palette 2 with alpha, interlaced", PNG_COLOR_TYPE_PALETTE, 2, true, true},
  };
  constexpr int Width = 13, Height = 11;  // odd sizes: partial bytes, every interlace pass
  unsigned seed = 1;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(::testing::Message() << layout.name << ", seed " << seed);
    const Fixture f = MakeFixture(layout, Width, Height, seed++);
    const std::string path = dir_.File("layout.png");
    WriteRawPng(path, f.picture);
    FillStaging();
    const auto before = StagingImage;
    LoadPng(path);
    for (int y = 0; y < Height + 1; ++y) {
      for (int x = 0; x < Width + 1; ++x) {
        const int i = y * StagingSize + x;
        const Pixel expected = (x < Width && y < Height) ? f.expected[y * Width + x] : before[i];
        ASSERT_EQ(StagingImage[i], expected) << "pixel (" << x << ", " << y << ")";
      }
    }
  }
}

TEST_F(PngImport, SmallerPictureLeavesTheRestOfTheWindowAsItWas) {
  std::vector<Pixel> large(6 * 4, 0x00AABBCC);
  std::vector<Pixel> small(3 * 2, 0x00112233);
  SavePng(dir_.File("large.png"), large, 6, 4, 6);
  SavePng(dir_.File("small.png"), small, 3, 2, 3);
  LoadPng(dir_.File("large.png"));
  LoadPng(dir_.File("small.png"));
  std::vector<Pixel> target(6 * 4);
  CopyFromStaging(target, 6, 4, 6);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(target[y * 6 + x], x < 3 && y < 2 ? 0x00112233u : 0x00AABBCCu)
          << "(" << x << ", " << y << ")";
    }
  }
}

// The window comes from StagingImage's corner, one row at a time, each at the
// target's pitch; the target outside the window is not written.
TEST_F(PngImport, LargerPictureIsCutToTheWindow) {
  std::vector<Pixel> picture(8 * 6);
  for (int i = 0; i < 8 * 6; ++i) picture[i] = 0x00010000u * (i % 8) + (i / 8);
  SavePng(dir_.File("picture.png"), picture, 8, 6, 8);
  LoadPng(dir_.File("picture.png"));
  constexpr Pixel Untouched = 0xDEADBEEF;
  std::vector<Pixel> target(5 * 4, Untouched);
  CopyFromStaging(target, 4, 3, 5);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      const Pixel expected = x < 4 && y < 3 ? picture[y * 8 + x] : Untouched;
      EXPECT_EQ(target[y * 5 + x], expected) << "(" << x << ", " << y << ")";
    }
  }
}

TEST_F(PngImport, RefusesPicturesLargerThanTheStagingImage) {
  const Layout rgb{"RGB 8", PNG_COLOR_TYPE_RGB, 8};
  for (const auto& [width, height] : {std::pair{StagingSize + 1, 1}, {1, StagingSize + 1}}) {
    const std::string path = dir_.File("huge.png");
    WriteRawPng(path, MakeFixture(rgb, width, height, 3).picture);
    FillStaging();
    const auto before = StagingImage;
    try {
      LoadPng(path);
      ADD_FAILURE() << width << "x" << height << " was accepted";
    } catch (const DataError& e) {
      EXPECT_EQ(e.File(), path);
      EXPECT_TRUE(Mentions(e.what(), std::to_string(width) + "x" + std::to_string(height)));
    }
    EXPECT_TRUE(StagingImage == before) << width << "x" << height;
  }
  // The largest size still loads.
  const std::string path = dir_.File("largest.png");
  WriteRawPng(path, MakeFixture(rgb, StagingSize, 2, 4).picture);
  EXPECT_NO_THROW(LoadPng(path));
}

TEST_F(PngImport, UnreadableFilesRaiseADataErrorNamingTheFile) {
  std::vector<Pixel> pixels(64 * 64);
  std::mt19937 random(17);  // noise, so the compressed data is long
  for (Pixel& p : pixels) p = random() & 0x00FFFFFF;
  const std::string good = dir_.File("good.png");
  SavePng(good, pixels, 64, 64, 64);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string flipped = bytes;
  flipped[bytes.size() / 2] ^= 0x20;  // inside the image data: a checksum error
  // The signature and the header chunk, then a text chunk that claims the
  // largest length a chunk may have and ends at once. The reader must skip
  // it rather than make room for it (the sanitizer run caps one allocation
  // below 2 GiB, so that this case would abort there).
  constexpr std::size_t SignatureAndHeaderBytes = 8 + 25;
  const std::string hugeText = bytes.substr(0, SignatureAndHeaderBytes) +
                               std::string("\x7F\xFF\xFF\xFFiTXt", 8) + "a few bytes";

  struct Case {
    const char* name;
    std::string path;
    const char* reason;  // part of the message
  };
  const Case cases[] = {
      {"missing", dir_.File("missing.png"), "no such file"},
      {"empty", dir_.Write("empty.png", ""), "the file is empty"},
      {"text", dir_.Write("text.png", "just some text, not a picture\n"), "not a PNG"},
      {"signature only", dir_.Write("signature.png", bytes.substr(0, 8)), "ends early"},
      {"truncated in the header", dir_.Write("header.png", bytes.substr(0, 20)), "ends early"},
      {"truncated in the pixels", dir_.Write("half.png", bytes.substr(0, bytes.size() / 2)),
       "ends early"},
      {"without its end chunk", dir_.Write("noend.png", bytes.substr(0, bytes.size() - 12)),
       "ends early"},
      {"damaged pixels", dir_.Write("damaged.png", flipped), "damaged IDAT chunk"},
      {"a text chunk claiming 2 GiB", dir_.Write("hugetext.png", hugeText), "ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillStaging();
    const auto before = StagingImage;
    try {
      LoadPng(c.path);
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      EXPECT_EQ(e.File(), c.path);
      EXPECT_TRUE(Mentions(e.what(), c.path));
      EXPECT_TRUE(Mentions(e.what(), c.reason));
    }
    EXPECT_TRUE(StagingImage == before);
  }
}

// A chunk of the given type and data, with its CRC right or off by one.
std::string Chunk(const std::string& Type, const std::string& Data, bool RightCrc = true) {
  const std::string typeAndData = Type + Data;
  std::uint32_t crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), typeAndData.size()));
  if (!RightCrc) crc ^= 1;
  std::string chunk;
  for (const std::uint32_t word : {static_cast<std::uint32_t>(Data.size()), crc}) {
    std::string be(4, '\0');
    for (int i = 0; i < 4; ++i) be[i] = static_cast<char>(word >> (24 - 8 * i));
    chunk += chunk.empty() ? be + typeAndData : be;
  }
  return chunk;
}

// One rule for every chunk wherever it stands: a damaged one (its CRC does not
// match) is refused, ancillary or critical; an unknown critical one is
// refused before or after the image data; an intact ancillary one, known or
// not, is skipped; bytes after IEND are not read.
TEST_F(PngImport, EveryChunkIsCheckedWhereverItStands) {
  std::vector<Pixel> pixels(8 * 4, 0x00102030);
  const std::string good = dir_.File("good.png");
  SavePng(good, pixels, 8, 4, 8);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  constexpr std::size_t AfterHeader = 8 + 25;
  const std::size_t beforeEnd = bytes.size() - 12;
  const auto insert = [&](std::size_t At, const std::string& Chunk) {
    return bytes.substr(0, At) + Chunk + bytes.substr(At);
  };
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Reason;  // "" when the picture loads
  };
  const Case cases[] = {
      {"an sRGB chunk", insert(AfterHeader, Chunk("sRGB", std::string(1, '\0'))), ""},
      {"a text chunk after the pixels", insert(beforeEnd, Chunk("tEXt", "Title\0x")), ""},
      {"a private ancillary chunk", insert(AfterHeader, Chunk("prVt", "abc")), ""},
      {"bytes after IEND", bytes + "trailing bytes", ""},
      {"a damaged sRGB chunk", insert(AfterHeader, Chunk("sRGB", std::string(1, '\0'), false)),
       "damaged sRGB chunk at byte 33: its CRC does not match"},
      {"a damaged text chunk after the pixels", insert(beforeEnd, Chunk("tEXt", "Title\0x", false)),
       "damaged tEXt chunk"},
      {"a damaged private chunk", insert(AfterHeader, Chunk("prVt", "abc", false)),
       "damaged prVt chunk"},
      {"an unknown critical chunk before the pixels", insert(AfterHeader, Chunk("QUUX", "abc")),
       "unknown critical chunk QUUX at byte 33"},
      {"an unknown critical chunk after the pixels", insert(beforeEnd, Chunk("QUUX", "abc")),
       "unknown critical chunk QUUX"},
      {"a chunk type that is not letters", insert(AfterHeader, Chunk("pr1t", "abc")),
       "its type is not 4 letters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir_.Write("chunks.png", c.Bytes);
    FillStaging();
    try {
      LoadPng(path);
      EXPECT_STREQ(c.Reason, "") << "loaded";
      EXPECT_EQ(StagingImage[3 * StagingSize + 7], 0x00102030u);
    } catch (const DataError& e) {
      EXPECT_TRUE(Mentions(e.what(), path));
      EXPECT_NE(*c.Reason, '\0') << e.what();
      EXPECT_TRUE(Mentions(e.Reason(), c.Reason));
    }
  }
}

// Image data that inflates to more than its picture holds (here 1 MB of
// zeros behind a 1x1 picture) is refused before libpng inflates it; the same
// picture with its 4 bytes loads.
TEST_F(PngImport, ImageDataBeyondThePictureIsRefused) {
  const auto picture = [](std::size_t DataBytes) {
    const std::string header("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13);  // 1x1 RGB, 8 bits
    std::string raw(DataBytes, '\0');
    raw[2] = '\x7F';  // the pixel's green
    std::vector<Bytef> packed(compressBound(raw.size()));
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
           Chunk("IDAT", std::string(packed.begin(), packed.begin() + packedSize)) +
           Chunk("IEND", "");
  };
  EXPECT_NO_THROW(LoadPng(dir_.Write("one.png", picture(4))));
  EXPECT_EQ(StagingImage[0], 0x00007F00u);
  const std::string bomb = dir_.Write("bomb.png", picture(1 << 20));
  try {
    LoadPng(bomb);
    ADD_FAILURE() << "loaded";
  } catch (const DataError& e) {
    EXPECT_TRUE(Mentions(e.Reason(), "the image data holds more than the 4 bytes of its picture"));
  }
}

TEST(CopyFromStaging, RefusesWindowsThatDoNotFit) {
  struct Case {
    int width, height, pitch;
    std::size_t targetSize;
    bool fits;
  };
  const Case cases[] = {
      {4, 3, 5, 2 * 5 + 4, true},  // the last row needs only Width pixels
      {4, 3, 5, 2 * 5 + 3, false},
      {StagingSize, StagingSize, StagingSize, StagingPixels, true},
      {StagingSize + 1, 1, StagingSize + 1, StagingSize + 1, false},
      {1, StagingSize + 1, 1, StagingSize + 1, false},
      {-1, 1, 1, 10, false},
      {1, -1, 1, 10, false},
      {4, 2, 3, 100, false},  // rows would overlap
      {0, 5, 0, 0, true},
      {5, 0, 5, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << "x" << c.height << " pitch " << c.pitch << " into " << c.targetSize);
    std::vector<Pixel> target(c.targetSize, 0xDEADBEEF);
    if (c.fits) {
      EXPECT_NO_THROW(CopyFromStaging(target, c.width, c.height, c.pitch));
    } else {
      EXPECT_THROW(CopyFromStaging(target, c.width, c.height, c.pitch), std::out_of_range);
      EXPECT_EQ(std::count(target.begin(), target.end(), 0xDEADBEEFu),
                static_cast<std::ptrdiff_t>(c.targetSize));
    }
  }
}

}  // namespace
}  // namespace brommel
