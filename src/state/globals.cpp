// Storage of every shared buffer and scalar: fixed size, zero at start,
// alive for the whole run.
#include "state/camera_path.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/init.h"
#include "state/mesh.h"
#include "state/particles.h"
#include "state/pictures.h"
#include "state/run_state.h"
#include "state/triangles.h"
#include "state/warp.h"

namespace brommel {

// The sizes the buffers are defined with (pixels are 4 bytes).
static_assert(sizeof(FramePixels) == 512u * 384 * 4);
static_assert(sizeof(std::array<Pixel, StagingPixels>) == 1281u * 1281 * 4);
static_assert(sizeof(ModelTexture) == 1300u * 1300 * 4);
static_assert(sizeof(std::array<Pixel, Scene4FrameCount * Scene4FramePixels>) ==
              6u * 296 * 384 * 4);
static_assert(MusicCapacity == 10'000'000u);

// The frame and the depths start on a cache line: the fast fillers read
// and write them in aligned blocks of eight.
alignas(64) FramePixels FrameBuffer;
std::array<Pixel, StagingPixels> StagingImage;
DepthValues DepthBuffer;
alignas(64) DepthValues InvDepthBuffer;

std::array<Pixel, ReflectionWidth * ReflectionHeight> ReflectionMap;
FramePixels Scene0Picture;
std::array<Pixel, ScreenWidth * Scene0HereHeight> Scene0Here;
std::array<Pixel, ScreenWidth * Scene1LogoHeight> Scene1Logo;
FramePixels Scene2Text;
std::array<Pixel, Scene2StripWidth * ScreenHeight> Scene2Strip;
ModelTexture Scene2Texture;
ModelTexture Scene3Texture;
FramePixels Scene3New;
FramePixels Scene3Sub;
std::array<Pixel, Scene4FrameCount * Scene4FramePixels> Scene4Frames;
FramePixels Scene5Back;
std::array<Pixel, Scene5ListWidth * Scene5ListHeight> Scene5List;
std::array<Pixel, SkyTextureSize * SkyTextureSize> SkyTexture;

TriangleList Scene2Model;
TriangleList Scene3Model;
TriangleList SkyList;
TriangleList ViewList;
TriangleList SkyViewList;

Mesh Scene1Mesh;
CameraPath Scene2Path;
CameraPath Scene3Path;
WarpTable WarpTargets;
WarpTable WarpSources;
std::uint32_t WarpTablesVersion;

float CameraX, CameraY, CameraZ;
float CameraAngleX, CameraAngleY, CameraAngleZ;
float Zoom;
bool SkyEnabled;
Matrix4 ViewMatrix;
float ProjectionDistance;
std::int32_t ScreenCentreX;
std::int32_t ScreenCentreY;
Matrix4 ObjectMatrix;

std::uint32_t RandomSeed;
std::uint32_t StartTick;
std::int32_t Elapsed;
std::array<bool, SceneCount> SceneActive;
std::uint32_t LoopSample;
std::uint32_t MusicStream;
std::array<std::uint8_t, MusicCapacity> MusicData;
std::size_t MusicSize;

std::array<Particle, ParticleLayer1Size> ParticleLayer1;
std::array<Particle, ParticleLayer2Size> ParticleLayer2;
std::array<Particle, ParticleLayer3Size> ParticleLayer3;

void InitGlobals() {
  Zoom = 1.0f;
  SkyEnabled = false;
  ProjectionDistance = -400.0f;
  ScreenCentreX = 256;
  ScreenCentreY = 192;
}

}  // namespace brommel
