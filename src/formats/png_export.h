// Writes pixels (0x00RRGGBB, any pitch) as an 8-bit RGB PNG. Used by the
// capture tool, the content generator and test fixtures. Throws DataError
// when the file cannot be written.
#pragma once

#include <span>
#include <string>

#include "state/frame.h"

namespace brommel {

void SavePng(const std::string& FileName, std::span<const Pixel> Pixels, int Width, int Height,
             int Pitch);

}  // namespace brommel
