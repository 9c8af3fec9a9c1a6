// The whole-factor placement of the frame in the player's output.
#include "player/frame_placement.h"

#include <algorithm>

#include "state/frame.h"

namespace brommel {

FramePlacement PlaceFrame(int OutputWidth, int OutputHeight) {
  const int Scale = std::max(1, std::min(OutputWidth / ScreenWidth, OutputHeight / ScreenHeight));
  FramePlacement Place;
  Place.Width = ScreenWidth * Scale;
  Place.Height = ScreenHeight * Scale;
  Place.X = (OutputWidth - Place.Width) / 2;
  Place.Y = (OutputHeight - Place.Height) / 2;
  return Place;
}

}  // namespace brommel
