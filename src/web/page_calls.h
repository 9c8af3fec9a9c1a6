// The calls from the web shell into the page's script (page/core_bridge.js
// provides them on the module as `page`). Strings handed back are allocated
// with malloc and freed by the caller.
#pragma once

#include <cstdint>

namespace brommel {

// Puts the 512x384 RGBA pixels at Rgba on the canvas.
void PutPictureOnCanvas(const std::uint8_t* Rgba);
// Waits until the first Count data files of the loading order are settled and
// the picture has had a chance to be shown. Returns the index of the first
// of them the page could not fetch, or -1.
int AwaitDataFiles(int Count);
// The reason the page gives for data file Index; malloc'd.
char* DataFileProblem(int Index);
void DecodeSounds();
void StartSoundtrack();
void StartLoopSound();
std::uint32_t PageTickCount();

}  // namespace brommel
