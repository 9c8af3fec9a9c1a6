// The player's command line: where the data is and how the picture is shown.
// Parsing never exits or prints; it returns the options, a request for help
// or one line saying what is wrong with the arguments.
#pragma once

#include <string>
#include <vector>

namespace brommel {

// The largest window scale accepted: 16 x 512 = 8192 pixels, wider than any
// display the window could go on.
constexpr int MaxWindowScale = 16;

struct PlayerOptions {
  std::string DataDir;    // empty: ./data if present, else the installed pack
  bool Windowed = false;  // fullscreen at the desktop's resolution by default
  int WindowScale = 1;    // window size in multiples of 512x384
  bool VSync = false;     // wait for the display at each presentation
  bool HelpRequested = false;
  std::string Error;  // non-empty: the arguments were not understood
};

PlayerOptions ParsePlayerOptions(const std::vector<std::string>& Arguments);
std::string PlayerUsage();

// The data directory to use: Requested if given, else ./data where it exists,
// else InstalledDir (the content pack that `cmake --install` put in place).
std::string ChooseDataDir(const std::string& Requested, const std::string& InstalledDir);

}  // namespace brommel
