// The page's entry points into the core, called from page/core_bridge.js.
// The page drives the run: it loads (the loading sequence, waiting for the
// data files as they arrive), waits for the viewer, starts the timeline, and
// then asks for one frame per display refresh. Frames for a given moment
// (a still, the benchmark) are drawn as the capture tool draws them: right
// after loading, the music's start taken as clock value 0.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <iterator>
#include <string>

#include "formats/file_limits.h"
#include "shell/loading.h"
#include "shell/platform.h"
#include "shell/startup.h"
#include "shell/timeline.h"
#include "state/run_state.h"
#include "web/web_platform.h"

namespace brommel {

namespace {

WebPlatform Page;
// The message of the error that stopped loading, for the page to show.
std::string LoadError;

}  // namespace

}  // namespace brommel

using namespace brommel;

extern "C" {

// The number of data files, and the name and byte limit of each, in the
// order the loading sequence first reads them: the page fetches them in
// this order and refuses a file above its limit before reading it whole.
EMSCRIPTEN_KEEPALIVE int BrommelDataFileCount() {
  return static_cast<int>(std::size(DataFileLimits));
}
EMSCRIPTEN_KEEPALIVE const char* BrommelDataFileName(int Index) {
  return DataFileLimits[Index].Name;
}
EMSCRIPTEN_KEEPALIVE double BrommelDataFileLimit(int Index) {
  return static_cast<double>(DataFileLimits[Index].MaxBytes);
}

// Runs the start-up and the loading sequence on the files the page puts
// under DataDir. Returns 0 when everything loaded (the second load screen is
// then in FrameBuffer, not yet shown), 1 after an error, whose message
// BrommelLoadError gives.
EMSCRIPTEN_KEEPALIVE int BrommelLoad(const char* DataDir) {
  SetPlatform(Page);
  InitialiseModules();
  Page.BeginLoading(DataDir);
  try {
    LoadAssets(DataDir);
  } catch (const std::exception& Error) {
    Page.EndLoading();
    LoadError = Error.what();
    return 1;
  }
  Page.EndLoading();
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* BrommelLoadError() {
  return LoadError.c_str();
}

// Shows the second load screen, which stays until the viewer starts.
EMSCRIPTEN_KEEPALIVE void BrommelShowHold() {
  Page.PresentFrame();
}

// The hold's end, the music start and time zero; AtMs > 0 starts the timeline
// that far in (the page starts the music there too).
EMSCRIPTEN_KEEPALIVE void BrommelStart(std::int32_t AtMs) {
  StartTimeline();
  StartTick -= static_cast<std::uint32_t>(AtMs);
}

// One frame of the running demo at the page's clock.
EMSCRIPTEN_KEEPALIVE void BrommelFrame() {
  RunFrame(Page.TickCount());
}

// The frame at Elapsed = Ms on the capture tool's terms: the music started at
// clock value 0 and nothing else changed since the last frame drawn.
EMSCRIPTEN_KEEPALIVE void BrommelDrawAt(std::int32_t Ms) {
  StartTick = 0;
  RunFrame(static_cast<std::uint32_t>(Ms));
}

EMSCRIPTEN_KEEPALIVE int BrommelSceneAt(std::int32_t Ms) {
  return SceneAt(Ms);
}

}  // extern "C"
