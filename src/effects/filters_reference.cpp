// The frame filters written as plain loops in their defining order, pixel by
// pixel in unsigned 32-bit arithmetic with truncating shifts; only the low 8
// bits of a lane are stored. These are the measure for the fast versions.
#include "effects/filters_reference.h"

#include <cstddef>
#include <span>
#include <stdexcept>

#include "effects/pixel_ops.h"
#include "state/frame.h"
#include "state/warp.h"

namespace brommel::reference {

namespace {

constexpr Pixel TopByteMask = 0xFF000000u;

constexpr std::uint32_t Lane(Pixel P, int Shift) {
  return (P >> Shift) & 0xFFu;
}

// Each colour byte := (OwnWeight*own + OtherWeight*other) >> 8; top byte of
// Own kept. Callers' weights add up to at most 256, so a lane stays 0..255.
inline Pixel BlendColour(Pixel Own, std::uint32_t OwnWeight, Pixel Other,
                         std::uint32_t OtherWeight) {
  const std::uint32_t b = (OwnWeight * Lane(Own, 0) + OtherWeight * Lane(Other, 0)) >> 8;
  const std::uint32_t g = (OwnWeight * Lane(Own, 8) + OtherWeight * Lane(Other, 8)) >> 8;
  const std::uint32_t r = (OwnWeight * Lane(Own, 16) + OtherWeight * Lane(Other, 16)) >> 8;
  return (Own & TopByteMask) | (r & 0xFFu) << 16 | (g & 0xFFu) << 8 | (b & 0xFFu);
}

// Each colour byte := (2*own + next + below) >> 2; top byte of Own kept.
inline Pixel SoftenColour(Pixel Own, Pixel Next, Pixel Below) {
  const std::uint32_t b = (2 * Lane(Own, 0) + Lane(Next, 0) + Lane(Below, 0)) >> 2;
  const std::uint32_t g = (2 * Lane(Own, 8) + Lane(Next, 8) + Lane(Below, 8)) >> 2;
  const std::uint32_t r = (2 * Lane(Own, 16) + Lane(Next, 16) + Lane(Below, 16)) >> 2;
  return (Own & TopByteMask) | r << 16 | g << 8 | b;
}

// Row y of FrameBuffer as a span of ScreenWidth pixels.
inline std::span<Pixel, ScreenWidth> FrameRow(int Y) {
  return std::span<Pixel, ScreenWidth>(
      FrameBuffer.data() + static_cast<std::size_t>(Y) * ScreenWidth, ScreenWidth);
}

// SoftenFrame rewrites every pixel that has one below it: all rows but the last.
constexpr int SoftenedPixels = ScreenPixels - ScreenWidth;

template <typename Combine>
void CombinePicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                    int Top, Combine combine) {
  CheckOverlayWindow(Picture, Width, Height, Pitch, Left, Top);
  for (int y = 0; y < Height; ++y) {
    const Pixel* source = Picture.data() + static_cast<std::size_t>(y) * Pitch;
    Pixel* target = FrameBuffer.data() + (Top + y) * ScreenWidth + Left;
    for (int x = 0; x < Width; ++x) {
      const Pixel p = source[x];
      if (p != 0) target[x] = combine(target[x], p);
    }
  }
}

}  // namespace

void CheckOverlayWindow(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                        int Top) {
  const bool fits = Width > 0 && Height > 0 && Pitch >= Width && Left >= 0 && Top >= 0 &&
                    Left + Width <= ScreenWidth && Top + Height <= ScreenHeight &&
                    static_cast<std::size_t>(Height - 1) * Pitch + Width <= Picture.size();
  if (!fits) throw std::out_of_range("picture overlay outside its buffers");
}

void FillFrame(std::uint32_t Colour) {
  FrameBuffer.fill(Colour);
}

void FadeFrame(std::uint8_t Level) {
  // Each byte on its own, the top byte too: the frame as a run of bytes.
  const std::span<unsigned char> bytes(reinterpret_cast<unsigned char*>(FrameBuffer.data()),
                                       sizeof(FrameBuffer));
  for (unsigned char& b : bytes) b = static_cast<unsigned char>((b * Level) >> 8);
}

void BrightenFrame(std::uint32_t Colour) {
  for (Pixel& p : FrameBuffer) p = AddSaturated(p, Colour);
}

void SmearRight(std::uint8_t Amount) {
  // Weights add up to 255: every rewritten byte loses a little brightness.
  const std::uint32_t own = 255u - Amount;
  for (int y = 0; y < ScreenHeight; ++y) {
    const auto row = FrameRow(y);
    // Column 0 is never rewritten; each rewritten pixel feeds the next one.
    Pixel left = row[0];
    for (int x = 1; x < ScreenWidth; ++x) left = row[x] = BlendColour(row[x], own, left, Amount);
  }
}

void SmearBoth(std::uint8_t Amount) {
  const std::uint32_t own = 256u - Amount;
  for (int y = 0; y < ScreenHeight; ++y) {
    const auto row = FrameRow(y);
    // Rightwards first, then leftwards from the rightmost pixel, which keeps
    // its value from the first pass; each pass feeds on its own results.
    Pixel left = row[0];
    for (int x = 1; x < ScreenWidth; ++x) left = row[x] = BlendColour(row[x], own, left, Amount);
    Pixel right = row[ScreenWidth - 1];
    for (int x = ScreenWidth - 2; x >= 0; --x) {
      right = row[x] = BlendColour(row[x], own, right, Amount);
    }
  }
}

void SoftenFrame() {
  // Both neighbours come later in the walk, so they still hold their old
  // values; the last pixel of a row takes the first of the next row as "next".
  for (int i = 0; i < SoftenedPixels; ++i) {
    FrameBuffer[i] = SoftenColour(FrameBuffer[i], FrameBuffer[i + 1], FrameBuffer[i + ScreenWidth]);
  }
}

void WarpBlend(std::int32_t Amount) {
  // Unsigned wrap-around keeps even a weight outside 0..256 well defined; the
  // lane mask in BlendColour keeps every result a byte.
  const std::uint32_t source = static_cast<std::uint32_t>(Amount);
  const std::uint32_t target = 256u - source;
  for (int i = 0; i < WarpTableSize; ++i) {
    const auto t = static_cast<std::uint32_t>(WarpTargets[i]);
    const auto s = static_cast<std::uint32_t>(WarpSources[i]);
    // A negative index wraps to a huge unsigned one: one test rejects both.
    if (t >= static_cast<std::uint32_t>(ScreenPixels) ||
        s >= static_cast<std::uint32_t>(ScreenPixels)) {
      continue;
    }
    FrameBuffer[t] = BlendColour(FrameBuffer[t], target, FrameBuffer[s], source);
  }
}

void AddPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                int Top) {
  CombinePicture(Picture, Width, Height, Pitch, Left, Top, AddSaturated);
}

void SubtractPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                     int Top) {
  CombinePicture(Picture, Width, Height, Pitch, Left, Top, SubSaturated);
}

void InvertFrame() {
  for (Pixel& p : FrameBuffer) p ^= 0x00FFFFFFu;
}

}  // namespace brommel::reference
