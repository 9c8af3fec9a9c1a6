// Picture import: libpng decodes a whole picture to 8-bit RGB in a temporary
// buffer, and only a fully decoded picture that fits is packed into the
// top-left corner of StagingImage; pixels outside it keep what they held.
// libpng reports errors by longjmp, so every call that can fail runs inside a
// small step function whose frame holds nothing that needs destroying.
#include "formats/png_import.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "formats/data_error.h"

namespace brommel {

namespace {

constexpr std::size_t PngSignatureBytes = 8;
constexpr int RgbBytes = 3;  // bytes per decoded pixel: red, green, blue

// The open file and libpng's objects, released however decoding ends, plus
// the message of the first libpng error.
struct PngReader {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::array<char, 256> error{};  // libpng messages are short; longer ones are cut

  PngReader() = default;
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  ~PngReader() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

[[noreturn]] void OnPngError(png_structp Png, png_const_charp Message) {
  auto& reader = *static_cast<PngReader*>(png_get_error_ptr(Png));
  std::snprintf(reader.error.data(), reader.error.size(), "%s", Message);
  png_longjmp(Png, 1);
}

// Warnings (unknown or damaged ancillary chunks) do not stop a picture.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp Png, png_bytep Data, png_size_t Length) {
  auto& reader = *static_cast<PngReader*>(png_get_io_ptr(Png));
  if (std::fread(Data, 1, Length, reader.file) != Length) {
    png_error(Png, "the file ends early (truncated or unreadable)");
  }
}

// Each step returns false when libpng raised an error; the message is then in
// reader.error.

bool ReadHeader(PngReader& Reader, png_uint_32& Width, png_uint_32& Height) {
  if (setjmp(png_jmpbuf(Reader.png))) return false;
  png_read_info(Reader.png, Reader.info);
  Width = png_get_image_width(Reader.png, Reader.info);
  Height = png_get_image_height(Reader.png, Reader.info);
  return true;
}

// Asks libpng for 8-bit RGB rows whatever the file holds: palette and
// greyscale expanded, 16-bit samples cut to their high byte, alpha (including
// alpha made from a transparency chunk) dropped.
bool RequestRgb8(PngReader& Reader) {
  if (setjmp(png_jmpbuf(Reader.png))) return false;
  png_set_expand(Reader.png);
  png_set_strip_16(Reader.png);
  png_set_strip_alpha(Reader.png);
  png_set_gray_to_rgb(Reader.png);
  png_set_interlace_handling(Reader.png);
  png_read_update_info(Reader.png, Reader.info);
  return true;
}

bool ReadRows(PngReader& Reader, png_bytepp Rows) {
  if (setjmp(png_jmpbuf(Reader.png))) return false;
  png_read_image(Reader.png, Rows);
  png_read_end(Reader.png, nullptr);
  return true;
}

[[noreturn]] void ThrowDecodeError(const std::string& FileName, const PngReader& Reader) {
  throw DataError(FileName, 0,
                  std::string("cannot decode the PNG picture: ") + Reader.error.data());
}

// 0x00RRGGBB from red, green, blue bytes.
constexpr Pixel PackRgb(const png_byte* Rgb) {
  return Rgb[2] + 256u * Rgb[1] + 65536u * Rgb[0];
}

// PackRgb of each of Count pixels of Rgb into Out. All but the very last
// pixel read four bytes at once (the fourth belongs to the next pixel and is
// shifted out): on this little-endian machine the word is red, green, blue,
// next in its bytes from the lowest; shifted up a byte and byte-swapped, it is
// 0x00RRGGBB.
void PackRgbRow(const png_byte* Rgb, Pixel* Out, std::size_t Count, bool LastRow) {
  static_assert(std::endian::native == std::endian::little);
  const std::size_t wordPixels = LastRow && Count > 0 ? Count - 1 : Count;
  for (std::size_t x = 0; x < wordPixels; ++x) {
    std::uint32_t word;
    std::memcpy(&word, Rgb + x * RgbBytes, sizeof word);
    Out[x] = __builtin_bswap32(word << 8);
  }
  for (std::size_t x = wordPixels; x < Count; ++x) Out[x] = PackRgb(Rgb + x * RgbBytes);
}

}  // namespace

void LoadPng(const std::string& FileName) {
  PngReader reader;
  reader.file = std::fopen(FileName.c_str(), "rb");
  if (reader.file == nullptr) {
    throw DataError(FileName, 0, std::string("cannot open the file: ") + std::strerror(errno));
  }
  std::array<png_byte, PngSignatureBytes> signature{};
  if (std::fread(signature.data(), 1, signature.size(), reader.file) != signature.size() ||
      png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
    throw DataError(FileName, 0, "not a PNG picture");
  }

  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnPngError, OnPngWarning);
  if (reader.png != nullptr) reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) throw DataError(FileName, 0, "out of memory for the PNG decoder");
  png_set_read_fn(reader.png, &reader, ReadPngBytes);
  png_set_sig_bytes(reader.png, PngSignatureBytes);
  // Only the header, palette, transparency and pixel chunks shape the
  // picture. Every other chunk is skipped unread: libpng would otherwise make
  // room for a text or profile chunk as long as its stated length, up to
  // 2 GiB for a file of a few bytes.
  png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  if (!ReadHeader(reader, width, height)) ThrowDecodeError(FileName, reader);
  if (width > StagingSize || height > StagingSize) {
    throw DataError(FileName, 0,
                    "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                        "; pictures may be at most " + std::to_string(StagingSize) + "x" +
                        std::to_string(StagingSize));
  }
  if (!RequestRgb8(reader)) ThrowDecodeError(FileName, reader);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * RgbBytes;
  if (png_get_channels(reader.png, reader.info) != RgbBytes ||
      png_get_bit_depth(reader.png, reader.info) != 8 ||
      png_get_rowbytes(reader.png, reader.info) != rowBytes) {
    throw DataError(FileName, 0, "the picture's pixels cannot be turned into 8-bit RGB");
  }

  // The whole picture is decoded before StagingImage is written, so a damaged
  // file leaves StagingImage as it was.
  std::vector<png_byte> rgb(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgb.data() + y * rowBytes;
  if (!ReadRows(reader, rows.data())) ThrowDecodeError(FileName, reader);

  // The rows lie one after the other in rgb, so only the last row's last
  // pixel has no byte after it.
  for (png_uint_32 y = 0; y < height; ++y) {
    PackRgbRow(rows[y], StagingImage.data() + static_cast<std::size_t>(y) * StagingSize, width,
               y + 1 == height);
  }
}

void CopyFromStaging(std::span<Pixel> Target, int Width, int Height, int Pitch) {
  const auto describe = [&] {
    return "CopyFromStaging: a " + std::to_string(Width) + "x" + std::to_string(Height) +
           " window with pitch " + std::to_string(Pitch);
  };
  if (Width < 0 || Height < 0 || Width > StagingSize || Height > StagingSize) {
    throw std::out_of_range(describe() + " does not fit the staging image");
  }
  if (Width == 0 || Height == 0) return;
  const auto lastRowStart = static_cast<std::int64_t>(Height - 1) * Pitch;
  if (Pitch < Width || lastRowStart + Width > static_cast<std::int64_t>(Target.size())) {
    throw std::out_of_range(describe() + " does not fit a target of " +
                            std::to_string(Target.size()) + " pixels");
  }
  for (int y = 0; y < Height; ++y) {
    const auto from = StagingImage.begin() + static_cast<std::ptrdiff_t>(y) * StagingSize;
    std::copy_n(from, Width, Target.begin() + static_cast<std::ptrdiff_t>(y) * Pitch);
  }
}

}  // namespace brommel
