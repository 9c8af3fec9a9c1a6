// Whole-frame filters on FrameBuffer, each in the form of the active SIMD
// level: AVX2 (filters_avx2.cpp) at that level and above; below it the
// 128-bit SSE2 form (filters_sse2.cpp) where it is built, else the plain
// loop of filters_reference.cpp. Every form gives exactly the bits of the
// plain loops. WarpBlend follows the plan made by PrepareWarpTables while it
// is current, and otherwise takes the plain walk in table order.
#include "effects/filters.h"

#include <cstdint>
#include <span>

#include "effects/filter_forms.h"
#include "effects/filters_reference.h"
#include "effects/warp_plan.h"
#include "state/frame.h"
#include "state/simd_level.h"

namespace brommel {

namespace {

// The AVX2 forms at the AVX2 level and above, in builds that have them (the
// callers test WideSimdBuilt first, so other builds need no AVX2 file).
bool UseAvx2() {
  return WideSimdBuilt && SimdAtLeast(SimdLevel::Avx2);
}

}  // namespace

void PrepareWarpTables() {
  MakeWarpPlan();
}

void FillFrame(std::uint32_t Colour) {
  FrameBuffer.fill(Colour);
}

void FadeFrame(std::uint8_t Level) {
  if constexpr (WideSimdBuilt) {
    if (UseAvx2()) return avx2::FadeFrame(Level);
  }
  if constexpr (Sse2Built) {
    sse2::FadeFrame(Level);
  } else {
    reference::FadeFrame(Level);
  }
}

void BrightenFrame(std::uint32_t Colour) {
  if constexpr (WideSimdBuilt) {
    if (UseAvx2()) return avx2::BrightenFrame(Colour);
  }
  if constexpr (Sse2Built) {
    sse2::BrightenFrame(Colour);
  } else {
    reference::BrightenFrame(Colour);
  }
}

void SmearRight(std::uint8_t Amount) {
  if constexpr (WideSimdBuilt) {
    if (UseAvx2()) return avx2::SmearRight(Amount);
  }
  if constexpr (Sse2Built) {
    sse2::SmearRight(Amount);
  } else {
    reference::SmearRight(Amount);
  }
}

void SmearBoth(std::uint8_t Amount) {
  if constexpr (WideSimdBuilt) {
    if (UseAvx2()) return avx2::SmearBoth(Amount);
  }
  if constexpr (Sse2Built) {
    sse2::SmearBoth(Amount);
  } else {
    reference::SmearBoth(Amount);
  }
}

void SoftenFrame() {
  if constexpr (WideSimdBuilt) {
    if (UseAvx2()) return avx2::SoftenFrame();
  }
  if constexpr (Sse2Built) {
    sse2::SoftenFrame();
  } else {
    reference::SoftenFrame();
  }
}

void WarpBlend(std::int32_t Amount) {
  if (Amount < 0 || Amount > 256) {
    // Outside 0..256 the weights wrap around in 32 bits, which the 16-bit
    // lanes of the vector steps cannot follow; no scene asks for it.
    reference::WarpBlend(Amount);
  } else if (!WarpPlanIsCurrent()) {
    // Tables changed since the plan was made (never after loading).
    reference::WarpBlend(Amount);
  } else if (UseAvx2()) {
    if constexpr (WideSimdBuilt)
      avx2::RunWarpPlan(CurrentWarpPlan(), static_cast<std::uint32_t>(Amount));
  } else if constexpr (Sse2Built) {
    sse2::RunWarpPlan(CurrentWarpPlan(), static_cast<std::uint32_t>(Amount));
  } else {
    // The walk in table order is the plain form.
    reference::WarpBlend(Amount);
  }
}

void AddPicture(std::span<const Pixel> Picture, int Width, int Height, int Pitch, int Left,
                int Top) {
  if constexpr (Sse2Built) {
    reference::CheckOverlayWindow(Picture, Width, Height, Pitch, Left, Top);
    const bool wide = UseAvx2();
    for (int y = 0; y < Height; ++y) {
      const auto source = Picture.subspan(static_cast<std::size_t>(y) * Pitch, Width);
      const auto target =
          std::span<Pixel>(FrameBuffer).subspan((Top + y) * ScreenWidth + Left, Width);
      if (wide) {
        if constexpr (WideSimdBuilt) avx2::AddPictureRow(target, source);
      } else {
        sse2::AddPictureRow(target, source);
      }
    }
  } else {
    reference::AddPicture(Picture, Width, Height, Pitch, Left, Top);
  }
}

void SubtractThenAddPictures(const FramePixels& Cut, const FramePixels& Added) {
  if constexpr (WideSimdBuilt) {
    if (UseAvx2()) return avx2::SubtractThenAddPictures(Cut, Added);
  }
  if constexpr (Sse2Built) {
    sse2::SubtractThenAddPictures(Cut, Added);
  } else {
    // Two whole-frame passes: each pixel takes the same two steps in order.
    reference::SubtractPicture(Cut, ScreenWidth, ScreenHeight, ScreenWidth, 0, 0);
    reference::AddPicture(Added, ScreenWidth, ScreenHeight, ScreenWidth, 0, 0);
  }
}

void InvertFrame() {
  if constexpr (Sse2Built) {
    sse2::InvertFrame();
  } else {
    reference::InvertFrame();
  }
}

}  // namespace brommel
