// PNG writer over libpng's simplified API: one RGB row buffer, no state kept.
#include "formats/png_export.h"

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "formats/data_error.h"

namespace brommel {

// Checks the window against the buffer, repacks its rows without the pitch gaps into a temporary
// RGB buffer, and has libpng write that in one call.
void SavePng(const std::string& FileName, std::span<const Pixel> Pixels, int Width, int Height,
             int Pitch) {
  // The last row needs only Width pixels, not a full Pitch: a 4x3 window at pitch 10 needs 2 * 10
  // + 4 = 24.
  if (Width <= 0 || Height <= 0 || Pitch < Width ||
      static_cast<std::size_t>(Height - 1) * Pitch + Width > Pixels.size()) {
    throw std::out_of_range("SavePng: window larger than the pixel buffer");
  }
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Width) * Height * 3);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      const Pixel p = Pixels[static_cast<std::size_t>(y) * Pitch + x];
      std::uint8_t* out = &rgb[(static_cast<std::size_t>(y) * Width + x) * 3];
      // The casts keep the low byte, so 0x00123456 becomes 0x12, 0x34, 0x56.
      out[0] = static_cast<std::uint8_t>(p >> 16);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p);
    }
  }
  // libpng needs the struct zeroed and its version set before the write.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(Width);
  image.height = static_cast<png_uint_32>(Height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, FileName.c_str(), 0, rgb.data(), Width * 3, nullptr)) {
    const std::string reason = image.message[0] ? image.message : "cannot write the picture";
    png_image_free(&image);
    throw DataError(FileName, 0, reason);
  }
}

}  // namespace brommel
