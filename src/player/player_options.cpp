// The player's command line: --data DIR, --window, --scale N, --vsync, --help.
// Every option may also be written --name=value; anything else is an error.
#include "player/player_options.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace brommel {

namespace {

// Splits "--name=value" into its two halves; Value is empty without '='.
void SplitOption(const std::string& Argument, std::string& Name, std::string& Value,
                 bool& HasValue) {
  const std::size_t Equals = Argument.find('=');
  HasValue = Equals != std::string::npos && Argument.rfind("--", 0) == 0;
  Name = HasValue ? Argument.substr(0, Equals) : Argument;
  Value = HasValue ? Argument.substr(Equals + 1) : std::string();
}

bool ParseScale(const std::string& Text, int& Scale) {
  int Value = 0;
  const char* End = Text.data() + Text.size();
  const auto [Stop, Failure] = std::from_chars(Text.data(), End, Value);
  if (Failure != std::errc() || Stop != End || Value < 1 || Value > MaxWindowScale) return false;
  Scale = Value;
  return true;
}

}  // namespace

PlayerOptions ParsePlayerOptions(const std::vector<std::string>& Arguments) {
  PlayerOptions Options;
  for (std::size_t i = 0; i < Arguments.size() && Options.Error.empty(); ++i) {
    std::string Name, Value;
    bool HasValue = false;
    SplitOption(Arguments[i], Name, Value, HasValue);
    const bool TakesValue = Name == "--data" || Name == "--scale";
    if (TakesValue && !HasValue) {
      if (i + 1 >= Arguments.size()) {
        Options.Error = Name + " needs a value";
        break;
      }
      Value = Arguments[++i];
    } else if (!TakesValue && HasValue) {
      Options.Error = Name + " takes no value";
      break;
    }
    if (Name == "--help" || Name == "-h") {
      Options.HelpRequested = true;
    } else if (Name == "--window") {
      Options.Windowed = true;
    } else if (Name == "--vsync") {
      Options.VSync = true;
    } else if (Name == "--data") {
      if (Value.empty()) Options.Error = "--data needs a directory";
      Options.DataDir = Value;
    } else if (Name == "--scale") {
      if (!ParseScale(Value, Options.WindowScale)) {
        Options.Error = "--scale needs a whole number from 1 to " + std::to_string(MaxWindowScale) +
                        ", not '" + Value + "'";
      }
    } else {
      Options.Error = "unknown argument '" + Arguments[i] + "'";
    }
  }
  return Options;
}

std::string PlayerUsage() {
  return "Usage: brommel [--data DIR] [--window [--scale N]] [--vsync]\n"
         "Plays the demo, fullscreen at the desktop's resolution unless --window is given.\n"
         "\n"
         "  --data DIR   the data files (default: ./data where it exists, else the\n"
         "               installed content pack)\n"
         "  --window     open a window instead of going fullscreen\n"
         "  --scale N    the window shows every pixel N x N (1 to 16, default 1)\n"
         "  --vsync      wait for the display at each frame (default: no frame limit)\n"
         "  --help       show this text\n"
         "\n"
         "Keys: Esc quits; Alt+Enter or F11 switches between fullscreen and window.\n"
         "\n"
         "BROMMEL_SIMD=sse2|avx2|avx512 in the environment picks the instruction set of\n"
         "the fast paths (default: the highest this processor runs); every level draws\n"
         "the same frames. A level the processor lacks ends the player with code 2.\n";
}

std::string ChooseDataDir(const std::string& Requested, const std::string& InstalledDir) {
  if (!Requested.empty()) return Requested;
  std::error_code Ignored;
  if (std::filesystem::is_directory("data", Ignored)) return "data";
  return InstalledDir;
}

}  // namespace brommel
