// The page's platform. Presenting converts FrameBuffer's 0x00RRGGBB words to
// the canvas's RGBA bytes (alpha 255, so reading the canvas back gives the
// same colours) in a buffer of its own, which the page puts on the canvas.
#include "web/web_platform.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/data_error.h"
#include "formats/data_file.h"
#include "formats/file_limits.h"
#include "state/frame.h"

// The calls into the page's script: each forwards to the module's `page`
// object (page/core_bridge.js), where the browser work is done. Only the
// wait for data files pauses the core (it is asynchronous for the page).
// Strings handed back are allocated with malloc and freed here.
// clang-format off
EM_JS(void, brommel_put_picture, (const std::uint8_t* Rgba), {
  Module.page.putPicture(Rgba);
});
EM_ASYNC_JS(int, brommel_await_data_files, (int Count), {
  return await Module.page.awaitDataFiles(Count);
});
EM_JS(char*, brommel_data_file_problem, (int Index), {
  const text = Module.page.dataFileProblem(Index);
  const size = lengthBytesUTF8(text) + 1;
  const pointer = _malloc(size);
  stringToUTF8(text, pointer, size);
  return pointer;
});
EM_JS(void, brommel_decode_sounds, (), { Module.page.decodeSounds(); });
EM_JS(void, brommel_start_soundtrack, (), { Module.page.startSoundtrack(); });
EM_JS(void, brommel_start_loop_sound, (), { Module.page.startLoopSound(); });
EM_JS(std::uint32_t, brommel_page_tick_count, (), { return Module.page.tickCount() >>> 0; });
// clang-format on

namespace brommel {

namespace {

// The canvas's pixels, bytes R, G, B, A in memory order.
std::array<std::uint32_t, ScreenPixels> CanvasPixels;

constexpr int DataFileCount = static_cast<int>(std::size(DataFileLimits));

void ConvertFrameToCanvas() {
  for (int i = 0; i < ScreenPixels; ++i) {
    const Pixel p = FrameBuffer[i];
    CanvasPixels[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
  }
}

// The page describes a file it could not fetch as "missing", "over SIZE"
// (SIZE left out when the server did not say it) or "failed WHY"; the
// reason is worded as the readers word it.
std::string ReasonOfProblem(std::string_view Problem, std::uint64_t Limit) {
  const std::size_t space = Problem.find(' ');
  const std::string_view kind = Problem.substr(0, space);
  const std::string_view detail =
      space == std::string_view::npos ? std::string_view() : Problem.substr(space + 1);
  if (kind == "missing") return NoSuchFile;
  if (kind == "over") {
    if (detail.empty()) {
      return "the file has more than its limit of " + std::to_string(Limit) + " bytes";
    }
    return TooLargeReason(std::strtoull(std::string(detail).c_str(), nullptr, 10), Limit);
  }
  return "cannot be fetched: " + std::string(detail);
}

[[noreturn]] void ThrowDataFileProblem(const std::string& DataDir, int Index) {
  char* problem = brommel_data_file_problem(Index);
  const std::string text = problem;
  std::free(problem);
  const DataFileLimit& file = DataFileLimits[Index];
  throw DataError(DataDir + "/" + file.Name, 0, ReasonOfProblem(text, file.MaxBytes));
}

}  // namespace

void WebPlatform::BeginLoading(const std::string& DataDir) {
  loading_ = true;
  loadingPresentations_ = 0;
  dataDir_ = DataDir;
}

void WebPlatform::EndLoading() {
  loading_ = false;
}

void WebPlatform::PresentFrame() {
  ConvertFrameToCanvas();
  brommel_put_picture(reinterpret_cast<const std::uint8_t*>(CanvasPixels.data()));
  if (!loading_) return;
  // The steps after presentation N read only files among the first N + 1 of
  // the loading order, which the limits table lists in the order the
  // sequence first reads them.
  ++loadingPresentations_;
  const int failed = brommel_await_data_files(std::min(loadingPresentations_, DataFileCount));
  if (failed >= 0) ThrowDataFileProblem(dataDir_, failed);
}

void WebPlatform::SetUpAudio(const std::string& LoopWavPath) {
  (void)LoopWavPath;
  brommel_decode_sounds();
}

void WebPlatform::HoldFrame(std::uint32_t Milliseconds) {
  (void)Milliseconds;
  PresentFrame();
}

void WebPlatform::StartMusic(std::span<const std::uint8_t> Music) {
  (void)Music;
  brommel_start_soundtrack();
}

void WebPlatform::PlayLoopSample() {
  brommel_start_loop_sound();
}

std::uint32_t WebPlatform::TickCount() {
  return brommel_page_tick_count();
}

}  // namespace brommel
