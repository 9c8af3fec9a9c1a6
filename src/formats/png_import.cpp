// Picture import: the file is read whole (within the picture limit) into a
// buffer of its own and its chunks are checked, then libpng decodes the
// picture to 8-bit RGB in a buffer of its own, and only a fully decoded picture that fits is packed
// into the top-left corner of StagingImage; pixels outside it keep what they held. libpng reports
// errors by longjmp, so every call that can fail runs inside a small step function whose frame
// holds nothing that needs destroying.
#include "formats/png_import.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "formats/data_error.h"
#include "formats/data_file.h"
#include "formats/file_limits.h"

namespace brommel {

namespace {

constexpr std::size_t PngSignatureBytes = 8;
constexpr int RgbBytes = 3;  // bytes per decoded pixel: red, green, blue
// A chunk: a 32-bit big-endian data length, a 4-letter type, the data, and
// the CRC of type and data. Lengths above 2^31 - 1 are not allowed.
constexpr std::size_t ChunkFrameBytes = 12;
constexpr std::uint32_t MaxChunkLength = 0x7FFFFFFF;

// The file being decoded and its decoded rows, kept from picture to picture
// so that loading the next one touches no new memory.
std::array<std::uint8_t, PictureFileBytes> PictureFile;
std::array<png_byte, std::size_t{StagingSize} * StagingSize * RgbBytes> DecodedRgb;
std::array<png_bytep, StagingSize> DecodedRows;

// The file's bytes with the read position, and libpng's objects, released
// however decoding ends, plus the message of the first libpng error.
struct PngReader {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::array<char, 256> error{};  // libpng messages are short; longer ones are cut

  PngReader() = default;
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  ~PngReader() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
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
  if (Length > reader.bytes.size() - reader.position) {
    png_error(Png, "the file ends early (truncated or unreadable)");
  }
  std::memcpy(Data, reader.bytes.data() + reader.position, Length);
  reader.position += Length;
}

std::uint32_t BigEndian32(const std::uint8_t* Bytes) {
  return std::uint32_t{Bytes[0]} << 24 | std::uint32_t{Bytes[1]} << 16 |
         std::uint32_t{Bytes[2]} << 8 | Bytes[3];
}

// The chunks that make a picture; every other critical chunk (one whose type
// starts with a capital letter) is one this reader cannot honour.
bool IsPictureChunk(std::string_view Type) {
  return Type == "IHDR" || Type == "PLTE" || Type == "IDAT" || Type == "IEND";
}

// Walks the chunks from the signature to IEND and refuses, wherever it stands,
// a chunk that runs past the end of the file, a chunk whose CRC does not
// match (ancillary or critical alike) and a critical chunk other than the
// four a picture is made of. Unknown ancillary chunks are skipped by the
// decoder; bytes after IEND are never read.
void CheckChunks(std::span<const std::uint8_t> Bytes, const std::string& FileName) {
  std::size_t at = PngSignatureBytes;
  for (;;) {
    if (Bytes.size() - at < ChunkFrameBytes) {
      throw DataError(FileName, 0, "the file ends early, before its IEND chunk");
    }
    const std::uint32_t length = BigEndian32(Bytes.data() + at);
    const std::string_view type(reinterpret_cast<const char*>(Bytes.data() + at + 4), 4);
    if (length > MaxChunkLength || length > Bytes.size() - at - ChunkFrameBytes) {
      throw DataError(FileName, 0,
                      "the file ends early, inside the chunk at byte " + std::to_string(at));
    }
    for (const char c : type) {
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
        throw DataError(
            FileName, 0,
            "damaged chunk at byte " + std::to_string(at) + ": its type is not 4 letters");
      }
    }
    const std::uint8_t* const typeAndData = Bytes.data() + at + 4;
    const auto crc = static_cast<std::uint32_t>(crc32(0, typeAndData, 4 + length));
    if (crc != BigEndian32(typeAndData + 4 + length)) {
      throw DataError(FileName, 0,
                      "damaged " + std::string(type) + " chunk at byte " + std::to_string(at) +
                          ": its CRC does not match");
    }
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && !IsPictureChunk(type)) {
      throw DataError(
          FileName, 0,
          "unknown critical chunk " + std::string(type) + " at byte " + std::to_string(at));
    }
    if (type == "IEND") return;
    at += ChunkFrameBytes + length;
  }
}

// The bytes of filtered image data a picture holds: a filter byte and the
// packed samples of every row, of each of the seven passes when interlaced.
std::uint64_t ImageDataBytes(std::uint64_t Width, std::uint64_t Height, int BitsPerPixel,
                             bool Interlaced) {
  const auto rows = [&](std::uint64_t PassWidth, std::uint64_t PassHeight) -> std::uint64_t {
    if (PassWidth == 0 || PassHeight == 0) return 0;
    return PassHeight * (1 + (PassWidth * BitsPerPixel + 7) / 8);
  };
  if (!Interlaced) return rows(Width, Height);
  // Each pass: first column and row, column and row steps.
  constexpr int Passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t total = 0;
  for (const auto& p : Passes) {
    const auto count = [](std::uint64_t Size, int First, int Step) -> std::uint64_t {
      return Size > static_cast<std::uint64_t>(First) ? (Size - First + Step - 1) / Step : 0;
    };
    total += rows(count(Width, p[0], p[2]), count(Height, p[1], p[3]));
  }
  return total;
}

// An inflate stream, ended however the check ends.
struct Inflater {
  z_stream stream{};
  bool open = inflateInit(&stream) == Z_OK;
  ~Inflater() {
    if (open) inflateEnd(&stream);
  }
};

// Inflates the image data of the IDAT chunks (whose framing CheckChunks has
// checked) and refuses the picture when it holds more than Expected bytes:
// libpng inflates whatever follows the last row before it says so, and a few
// megabytes of compressed zeros inflate to gigabytes. Damaged data is left
// for libpng to report.
void CheckImageDataSize(std::span<const std::uint8_t> Bytes, std::uint64_t Expected,
                        const std::string& FileName) {
  Inflater inflater;
  if (!inflater.open) throw DataError(FileName, 0, "out of memory for the PNG decoder");
  z_stream& z = inflater.stream;
  std::array<Bytef, 65536> scratch;
  std::uint64_t inflated = 0;
  for (std::size_t at = PngSignatureBytes;;) {
    const std::uint32_t length = BigEndian32(Bytes.data() + at);
    const std::string_view type(reinterpret_cast<const char*>(Bytes.data() + at + 4), 4);
    if (type == "IEND") return;
    if (type == "IDAT") {
      z.next_in = const_cast<Bytef*>(Bytes.data() + at + 8);
      z.avail_in = length;
      while (z.avail_in > 0) {
        z.next_out = scratch.data();
        z.avail_out = scratch.size();
        const int result = inflate(&z, Z_NO_FLUSH);
        inflated += scratch.size() - z.avail_out;
        if (inflated > Expected) {
          throw DataError(FileName, 0,
                          "the image data holds more than the " + std::to_string(Expected) +
                              " bytes of its picture");
        }
        if (result != Z_OK) return;  // the end of the stream, or damage
      }
    }
    at += ChunkFrameBytes + length;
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
  DataFile file;
  file.OpenOrFail(FileName, PictureFileBytes);
  file.ReadAll(std::as_writable_bytes(std::span(PictureFile)));
  reader.bytes = std::span(PictureFile).first(file.Size());
  if (reader.bytes.empty()) throw DataError(FileName, 0, "the file is empty");
  if (reader.bytes.size() < PngSignatureBytes ||
      png_sig_cmp(reader.bytes.data(), 0, PngSignatureBytes) != 0) {
    throw DataError(FileName, 0, "not a PNG picture");
  }
  CheckChunks(reader.bytes, FileName);
  reader.position = PngSignatureBytes;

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
  const int bitsPerPixel =
      png_get_bit_depth(reader.png, reader.info) * png_get_channels(reader.png, reader.info);
  const bool interlaced = png_get_interlace_type(reader.png, reader.info) != PNG_INTERLACE_NONE;
  CheckImageDataSize(reader.bytes, ImageDataBytes(width, height, bitsPerPixel, interlaced),
                     FileName);
  if (!RequestRgb8(reader)) ThrowDecodeError(FileName, reader);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * RgbBytes;
  if (png_get_channels(reader.png, reader.info) != RgbBytes ||
      png_get_bit_depth(reader.png, reader.info) != 8 ||
      png_get_rowbytes(reader.png, reader.info) != rowBytes) {
    throw DataError(FileName, 0, "the picture's pixels cannot be turned into 8-bit RGB");
  }

  // The whole picture is decoded before StagingImage is written, so a damaged
  // file leaves StagingImage as it was.
  png_bytep* const rows = DecodedRows.data();
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = DecodedRgb.data() + y * rowBytes;
  if (!ReadRows(reader, rows)) ThrowDecodeError(FileName, reader);

  // The rows lie one after the other in DecodedRgb, so only the last row's last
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
