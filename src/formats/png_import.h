// Picture import: LoadPng decodes a PNG into the top-left corner of
// StagingImage (pitch 1281) as 0x00RRGGBB; CopyFromStaging copies a fixed
// window from StagingImage's (0, 0) into a target buffer with its own pitch.
// RGB and RGBA at 8 or 16 bits (high byte kept, alpha dropped), greyscale and
// palette pictures expanded to RGB. Errors throw DataError; a picture larger
// than 1281x1281 is refused before StagingImage is touched.
#pragma once

#include <span>
#include <string>

#include "state/frame.h"

namespace brommel {

void LoadPng(const std::string& FileName);

// Target element y*Pitch + x := StagingImage element y*1281 + x, for the
// Width x Height window. The window must fit both buffers (checked: a window
// that does not fit throws std::out_of_range and copies nothing).
void CopyFromStaging(std::span<Pixel> Target, int Width, int Height, int Pitch);

}  // namespace brommel
