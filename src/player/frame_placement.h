// Where the 512x384 frame goes in an output of any size: scaled by the
// largest whole factor that fits (never below 1), centred, the rest black.
// Whole factors keep every pixel a flat square of the same size. The same
// rule bounds the window scale by the screen's usable area.
#pragma once

namespace brommel {

struct FramePlacement {
  int X = 0;  // left edge in the output; negative when the output is smaller
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

FramePlacement PlaceFrame(int OutputWidth, int OutputHeight);

// Requested, lowered to the largest scale whose window fits an area of
// UsableWidth x UsableHeight (never below 1).
int FitWindowScale(int Requested, int UsableWidth, int UsableHeight);

}  // namespace brommel
