// The bodies of the page calls: each forwards to the page's script object
// `Module.page` (see page/core_bridge.js), where the browser work is done.
#include "web/page_calls.h"

#include <emscripten/emscripten.h>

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

void PutPictureOnCanvas(const std::uint8_t* Rgba) { brommel_put_picture(Rgba); }
int AwaitDataFiles(int Count) { return brommel_await_data_files(Count); }
char* DataFileProblem(int Index) { return brommel_data_file_problem(Index); }
void DecodeSounds() { brommel_decode_sounds(); }
void StartSoundtrack() { brommel_start_soundtrack(); }
void StartLoopSound() { brommel_start_loop_sound(); }
std::uint32_t PageTickCount() { return brommel_page_tick_count(); }

}  // namespace brommel
