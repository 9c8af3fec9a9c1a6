// The whole-factor placement of the frame in the player's output.
#include "player/frame_placement.h"

#include <algorithm>

#include "state/frame.h"

namespace brommel {

namespace {

int LargestScale(int Width, int Height) {
  // Division drops the remainder and the tighter side decides: 1920x1080 gives min(3, 2) = 2. A
  // side below the frame's gives 0, raised to 1.
  return std::max(1, std::min(Width / ScreenWidth, Height / ScreenHeight));
}

}  // namespace

FramePlacement PlaceFrame(int OutputWidth, int OutputHeight) {
  const int Scale = LargestScale(OutputWidth, OutputHeight);
  FramePlacement Place;
  Place.Width = ScreenWidth * Scale;
  Place.Height = ScreenHeight * Scale;
  // 1920 wide at scale 2 leaves (1920 - 1024) / 2 = 448 on the left.
  Place.X = (OutputWidth - Place.Width) / 2;
  Place.Y = (OutputHeight - Place.Height) / 2;
  return Place;
}

int FitWindowScale(int Requested, int UsableWidth, int UsableHeight) {
  // On 1920x1080 a request of 4 becomes 2.
  return std::min(Requested, LargestScale(UsableWidth, UsableHeight));
}

}  // namespace brommel
