// The player's command line: where the data is and how the picture is shown.
// Parsing never exits or prints; it returns the options, a request for help
// or the version, or one line saying what is wrong with the arguments.
#pragma once

#include <string>
#include <vector>

namespace brommel {

// The largest window scale accepted on the command line; the player then
// lowers it to what fits the display.
constexpr int MaxWindowScale = 16;

struct PlayerOptions {
  std::string DataDir;    // empty: searched (shell/data_location.h)
  bool Windowed = false;  // fullscreen at the desktop's resolution by default
  int WindowScale = 1;    // window size in multiples of 512x384; --scale implies --window
  bool Paced = true;      // one frame per display refresh; --no-vsync draws unpaced
  bool HelpRequested = false;
  bool VersionRequested = false;
  std::string Error;  // non-empty: the arguments were not understood
};

PlayerOptions ParsePlayerOptions(const std::vector<std::string>& Arguments);
std::string PlayerUsage();

}  // namespace brommel
