// The loading sequence: every data file in its fixed order behind the load
// screen and its growing row of progress squares. The first file that is
// missing or bad throws DataError naming it, and the rest of the sequence does
// not run. Models, the sky and the camera paths must be complete and hold
// something to draw; only the warp table keeps the zero-fill of numbers
// missing at its end. Every file is read within its limit (file_limits.h),
// so the soundtrack is measured before a byte of it is stored, and both
// sound files are checked for their structure.
#include "shell/loading.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "effects/filters.h"
#include "engine/camera.h"
#include "formats/data_error.h"
#include "formats/data_file.h"
#include "formats/file_limits.h"
#include "formats/mesh_file.h"
#include "formats/path_files.h"
#include "formats/png_import.h"
#include "formats/sound_files.h"
#include "formats/text_reader.h"
#include "formats/triangle_files.h"
#include "shell/platform.h"
#include "state/camera_path.h"
#include "state/frame.h"
#include "state/mesh.h"
#include "state/pictures.h"
#include "state/run_state.h"
#include "state/triangles.h"

namespace brommel {

namespace {

// The progress row: 5x5 white squares one pixel apart along rows 6..10.
constexpr Pixel SquareColour = 0x00FFFFFF;
constexpr int SquareSize = 5;
constexpr int SquareSpacing = 6;
constexpr int SquareTopRow = 6;
// The first display shows 7 squares; each later one a square more.
constexpr std::int32_t FirstProgressCount = 6;

// The scene 2 model is turned once about the view axis by 11 pi / 32, the
// exact single-precision value the model's texture map was made for.
constexpr float Scene2TurnAngle = std::bit_cast<float>(0x3F8A3AE6u);
// The scene 3 landscape is stretched in x and z, not in height.
constexpr float Scene3Stretch = 3.0f;
constexpr float Scene1MeshScale = 0.5f;
constexpr float SkyScale = 100.0f;

std::string DataPath(const std::string& DataDir, const char* Name) {
  return DataDir + "/" + Name;
}

// Decodes a picture into StagingImage and copies the step's fixed window.
void LoadPicture(const std::string& FileName, std::span<Pixel> Target, int Width, int Height,
                 int Pitch) {
  LoadPng(FileName);
  CopyFromStaging(Target, Width, Height, Pitch);
}

// The weight reader treats a missing file as zeros; here a missing file is
// an error like any other.
void RequireFile(const std::string& FileName, std::uint64_t Limit) {
  DataFile file;
  file.OpenOrFail(FileName, Limit);
}

// Runs Read, a reader of the text file FileName, and refuses the file when it
// ended before its last record: the reader alone would read the missing
// numbers as 0 and leave a broken model or flight.
template <typename Reader>
void ReadWholeFile(const std::string& FileName, Reader&& Read) {
  const std::uint64_t missingBefore = NumbersReadPastEnd;
  Read();
  const std::uint64_t missing = NumbersReadPastEnd - missingBefore;
  if (missing == 0) return;
  std::error_code error;
  if (std::filesystem::file_size(FileName, error) == 0 && !error) {
    throw DataError(FileName, 0, "the file is empty");
  }
  throw DataError(FileName, 0,
                  "the file ends before its last record: " + std::to_string(missing) +
                      (missing == 1 ? " number is" : " numbers are") + " missing");
}

// A model, the sky or the scene 1 object that holds nothing to draw.
void RequireSomething(const std::string& FileName, std::int32_t Count, const char* What) {
  if (Count <= 0) throw DataError(FileName, 0, std::string("the file holds no ") + What);
}

void LoadModel(TriangleList& Model, const std::string& FileName) {
  ReadWholeFile(FileName, [&] { LoadRaw(Model, FileName); });
  RequireSomething(FileName, Model.Count, "triangles");
}

void LoadScene1Mesh(const std::string& FileName) {
  ReadWholeFile(FileName, [&] { LoadMesh(Scene1Mesh, FileName, Scene1MeshScale); });
  RequireSomething(FileName, Scene1Mesh.LastFace + 1, "faces");
}

void LoadSky(const std::string& FileName) {
  ReadWholeFile(FileName, [&] { LoadObject(SkyList, FileName, SkyScale); });
  RequireSomething(FileName, SkyList.Count, "triangles");
}

void LoadModelMap(TriangleList& Model, const std::string& FileName) {
  ReadWholeFile(FileName, [&] { LoadMap(Model, FileName); });
}

void LoadPath(CameraPath& Path, const std::string& FileName) {
  ReadWholeFile(FileName, [&] { LoadCameraPath(Path, FileName); });
}

void TurnScene2Model() {
  SetCamera(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, Scene2TurnAngle);
  TransformTriangles(Scene2Model);
  // The turned positions replace the model whole; its texture coordinates
  // are zero until the map is read.
  Scene2Model = ViewList;
}

void StretchScene3Model() {
  const std::int32_t count = std::min<std::int32_t>(Scene3Model.Count, MaxTriangles);
  for (std::int32_t i = 0; i < count; ++i) {
    Triangle& t = Scene3Model.Items[i];
    t.X1 *= Scene3Stretch;
    t.Z1 *= Scene3Stretch;
    t.X2 *= Scene3Stretch;
    t.Z2 *= Scene3Stretch;
    t.X3 *= Scene3Stretch;
    t.Z3 *= Scene3Stretch;
  }
}

// Reads the whole soundtrack into MusicData; a file that does not fit is
// refused before any byte is stored.
void ReadSoundtrack(const std::string& FileName) {
  DataFile file;
  file.OpenOrFail(FileName, SoundtrackFileBytes);
  file.ReadAll(std::as_writable_bytes(std::span(MusicData)));
  MusicSize = file.Size();
  CheckSoundtrack(std::span<const std::uint8_t>(MusicData.data(), MusicSize), FileName);
}

void CheckLoopSample(const std::string& FileName) {
  std::vector<std::uint8_t> bytes;
  ReadDataFile(FileName, LoopSampleFileBytes, bytes);
  CheckWave(bytes, FileName);
}

void SetUpAudio(const std::string& DataDir) {
  const std::string loop = DataPath(DataDir, "loop.wav");
  CheckLoopSample(loop);
  ActivePlatform().SetUpAudio(loop);
  ReadSoundtrack(DataPath(DataDir, "kwer_murkel_theme.mp3"));
}

std::span<Pixel> Scene4Frame(int Index) {
  return std::span<Pixel>(Scene4Frames)
      .subspan(static_cast<std::size_t>(Index) * Scene4FramePixels, Scene4FramePixels);
}

}  // namespace

void ShowLoadProgress(std::int32_t Count) {
  // Squares past the right edge are not drawn (the sequence never gets there).
  for (std::int32_t i = 0; i <= Count && i * SquareSpacing < ScreenWidth; ++i) {
    const int left = i * SquareSpacing;
    const int right = std::min(left + SquareSize, ScreenWidth);
    for (int r = 0; r < SquareSize; ++r) {
      const int row = (SquareTopRow + r) * ScreenWidth;
      for (int x = left; x < right; ++x) FrameBuffer[row + x] = SquareColour;
    }
  }
  ActivePlatform().PresentFrame();
}

void LoadAssets(const std::string& DataDir) {
  std::error_code error;
  if (!std::filesystem::is_directory(DataDir, error)) {
    throw DataError(DataDir, 0, "no such data directory");
  }
  auto file = [&DataDir](const char* Name) { return DataPath(DataDir, Name); };
  std::int32_t progress = FirstProgressCount - 1;
  auto showProgress = [&progress] { ShowLoadProgress(++progress); };

  showProgress();
  ActivePlatform().HideMousePointer();
  LoadPicture(file("loadscreen.png"), FrameBuffer, ScreenWidth, ScreenHeight, ScreenWidth);
  showProgress();
  LoadPicture(file("scene0_tarvel.png"), Scene0Picture, ScreenWidth, ScreenHeight, ScreenWidth);
  showProgress();
  LoadPicture(file("scene0_here.png"), Scene0Here, ScreenWidth, Scene0HereHeight, ScreenWidth);
  showProgress();
  LoadScene1Mesh(file("scene1_cutsphere.mesh"));
  showProgress();
  LoadPicture(file("scene1_reflection.png"), ReflectionMap, ReflectionWidth, ReflectionHeight,
              ReflectionWidth);
  showProgress();
  LoadPicture(file("scene1_brommel.png"), Scene1Logo, ScreenWidth, Scene1LogoHeight, ScreenWidth);
  showProgress();
  LoadPicture(file("scene2_text.png"), Scene2Text, ScreenWidth, ScreenHeight, ScreenWidth);
  showProgress();
  LoadModel(Scene2Model, file("scene2_bublo.raw"));
  showProgress();
  TurnScene2Model();
  LoadModelMap(Scene2Model, file("scene2.map"));
  showProgress();
  LoadPicture(file("scene2_totalmap.png"), Scene2Texture, TexturePictureSize, TexturePictureSize,
              ModelTextureSize);
  showProgress();
  LoadPicture(file("scene2_2003.png"), Scene2Strip, Scene2StripWidth, ScreenHeight,
              Scene2StripWidth);
  showProgress();
  LoadPath(Scene2Path, file("scene2.camera"));
  showProgress();
  LoadModel(Scene3Model, file("scene3_canava.raw"));
  showProgress();
  StretchScene3Model();
  LoadModelMap(Scene3Model, file("scene3.map"));
  showProgress();
  LoadPicture(file("scene3_totalmap.png"), Scene3Texture, TexturePictureSize, TexturePictureSize,
              ModelTextureSize);
  showProgress();
  LoadPath(Scene3Path, file("scene3.camera"));
  showProgress();
  LoadPicture(file("scene3_new.png"), Scene3New, ScreenWidth, ScreenHeight, ScreenWidth);
  showProgress();
  LoadPicture(file("scene3_sub.png"), Scene3Sub, ScreenWidth, ScreenHeight, ScreenWidth);
  // The animation runs forward and back: 1, 2, 3, 4, 3, 2.
  constexpr const char* Scene4Files[Scene4FrameCount] = {"scene4_fn001.png", "scene4_fn002.png",
                                                         "scene4_fn003.png", "scene4_fn004.png",
                                                         "scene4_fn003.png", "scene4_fn002.png"};
  for (int f = 0; f < Scene4FrameCount; ++f) {
    showProgress();
    LoadPicture(file(Scene4Files[f]), Scene4Frame(f), Scene4FrameWidth, ScreenHeight,
                Scene4FrameWidth);
  }
  showProgress();
  LoadPicture(file("scene5_back.png"), Scene5Back, ScreenWidth, ScreenHeight, ScreenWidth);
  showProgress();
  LoadPicture(file("scene5_list.png"), Scene5List, Scene5ListWidth, Scene5ListHeight,
              Scene5ListWidth);
  showProgress();
  LoadSky(file("sky.object"));
  LoadPicture(file("scene2_sky.png"), SkyTexture, SkyTextureSize, SkyTextureSize, SkyTextureSize);
  showProgress();
  // Pairs missing at the end of the warp table read as pixel 0 twice, which
  // leaves those pixels as they are.
  RequireFile(file("weight.dat"), WeightFileBytes);
  LoadWeights(file("weight.dat"));
  PrepareWarpTables();
  showProgress();
  SetUpAudio(DataDir);
  showProgress();
  SceneActive = {true, false, false, false, false, false};
  LoadPicture(file("loadscreen2.png"), FrameBuffer, ScreenWidth, ScreenHeight, ScreenWidth);
}

void StartTimeline() {
  Platform& platform = ActivePlatform();
  platform.HoldFrame(LoadScreenHold);
  platform.StartMusic(std::span<const std::uint8_t>(MusicData.data(), MusicSize));
  StartTick = platform.TickCount();
}

}  // namespace brommel
