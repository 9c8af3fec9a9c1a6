// The loading sequence: every data file in its fixed order behind the load
// screen and its growing row of progress squares, the turn of the scene 2
// model and the stretch of the scene 3 model, the audio set-up, the second
// load screen, the hold and the music start (time zero). A picture, mesh or
// triangle file that fails throws DataError naming the file.
#pragma once

#include <cstdint>
#include <string>

namespace brommel {

constexpr std::uint32_t LoadScreenHold = 7500;  // ms on the second load screen

// Draws Count + 1 white 5x5 squares along rows 6..10 and presents.
void ShowLoadProgress(std::int32_t Count);

// DataDir holds the data files ("data" for the player's default).
// Everything up to the second load screen in FrameBuffer (step 62).
void LoadAssets(const std::string& DataDir);
// The hold, then the music start and StartTick.
void StartTimeline();

}  // namespace brommel
