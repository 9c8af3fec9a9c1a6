// The pictures the scenes read, each filled once while loading and read-only
// afterwards. Sizes and pitches are fixed; the loader copies a fixed window of
// the decoded picture into each (see CopyFromStaging).
#pragma once

#include <array>

#include "state/frame.h"

namespace brommel {

// A model texture holds a 1280x1280 picture in its top-left corner; the 20
// columns and rows beyond it stay 0 so that rounding at the far edge of a
// texture coordinate of 1.0 still reads inside the buffer.
constexpr int TexturePictureSize = 1280;
constexpr int ModelTextureSize = 1300;  // pitch of a ModelTexture
using ModelTexture = std::array<Pixel, ModelTextureSize * ModelTextureSize>;

constexpr int ReflectionWidth = 1024;
constexpr int ReflectionHeight = 768;

constexpr int Scene0HereHeight = 64;
constexpr int Scene1LogoHeight = 128;
constexpr int Scene2StripWidth = 128;
constexpr int Scene4FrameWidth = 296;
constexpr int Scene4FrameCount = 6;
constexpr int Scene4FramePixels = Scene4FrameWidth * ScreenHeight;
constexpr int Scene5ListWidth = 256;
constexpr int Scene5ListHeight = 1280;
constexpr int SkyTextureSize = 1280;

extern std::array<Pixel, ReflectionWidth * ReflectionHeight> ReflectionMap;  // pitch 1024
extern FramePixels Scene0Picture;                                            // pitch 512
extern std::array<Pixel, ScreenWidth * Scene0HereHeight> Scene0Here;         // pitch 512
extern std::array<Pixel, ScreenWidth * Scene1LogoHeight> Scene1Logo;         // pitch 512
extern FramePixels Scene2Text;                                               // pitch 512
extern std::array<Pixel, Scene2StripWidth * ScreenHeight> Scene2Strip;       // pitch 128
extern ModelTexture Scene2Texture;                                           // pitch 1300
extern ModelTexture Scene3Texture;                                           // pitch 1300
extern FramePixels Scene3New;                                                // pitch 512
extern FramePixels Scene3Sub;                                                // pitch 512
// Six frames of 296x384, frame f starting at element f * Scene4FramePixels.
extern std::array<Pixel, Scene4FrameCount * Scene4FramePixels> Scene4Frames;  // pitch 296
extern FramePixels Scene5Back;                                                // pitch 512
extern std::array<Pixel, Scene5ListWidth * Scene5ListHeight> Scene5List;      // pitch 256
extern std::array<Pixel, SkyTextureSize * SkyTextureSize> SkyTexture;         // pitch 1280

}  // namespace brommel
