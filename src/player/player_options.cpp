// The player's command line: --data DIR, --window, --scale N, --vsync,
// --no-vsync, --help, --version. Options with a value may also be written
// --name=value; anything else is an error.
#include "player/player_options.h"

#include <charconv>
#include <system_error>

namespace brommel {

namespace {

// Splits "--name=value" into its two halves; Value is empty without '='.
void SplitOption(const std::string& Argument, std::string& Name, std::string& Value,
                 bool& HasValue) {
  const std::size_t Equals = Argument.find('=');
  // The rfind call with position 0 tests only the prefix. The first '=' splits, so "--data=a=b"
  // gives the value "a=b", while "-h=1" has no "--" and stays whole.
  HasValue = Equals != std::string::npos && Argument.rfind("--", 0) == 0;
  Name = HasValue ? Argument.substr(0, Equals) : Argument;
  Value = HasValue ? Argument.substr(Equals + 1) : std::string();
}

// Scale is written only on success, so a rejected value leaves the caller's setting alone.
// from_chars takes no leading space or plus sign and reports empty or overflowing text as a
// failure.
bool ParseScale(const std::string& Text, int& Scale) {
  int Value = 0;
  const char* End = Text.data() + Text.size();
  const auto [Stop, Failure] = std::from_chars(Text.data(), End, Value);
  // Stop must reach End, or "4x" would pass as 4.
  if (Failure != std::errc() || Stop != End || Value < 1 || Value > MaxWindowScale) return false;
  Scale = Value;
  return true;
}

}  // namespace

// Works left to right and stops at the first error. Options read before it stay set in the result,
// so Error has to be checked first. A later option overrides an earlier one: "--no-vsync --vsync"
// ends paced.
PlayerOptions ParsePlayerOptions(const std::vector<std::string>& Arguments) {
  PlayerOptions Options;
  for (std::size_t i = 0; i < Arguments.size() && Options.Error.empty(); ++i) {
    std::string Name, Value;
    bool HasValue = false;
    SplitOption(Arguments[i], Name, Value, HasValue);
    // A new option with a value has to be named here as well as in the chain below, or its value
    // is refused.
    const bool TakesValue = Name == "--data" || Name == "--scale";
    if (TakesValue && !HasValue) {
      if (i + 1 >= Arguments.size()) {
        Options.Error = Name + " needs a value";
        break;
      }
      // The next argument is taken whatever it looks like, so "--data --window" names a directory
      // "--window". Advancing i keeps the loop from reading it again as an option.
      Value = Arguments[++i];
    } else if (!TakesValue && HasValue) {
      Options.Error = Name + " takes no value";
      break;
    }
    if (Name == "--help" || Name == "-h") {
      Options.HelpRequested = true;
    } else if (Name == "--version") {
      Options.VersionRequested = true;
    } else if (Name == "--window") {
      Options.Windowed = true;
    } else if (Name == "--vsync") {
      Options.Paced = true;
    } else if (Name == "--no-vsync") {
      Options.Paced = false;
    } else if (Name == "--data") {
      // Reached by "--data=" or an empty next argument. An empty DataDir means a search, so
      // without this error a blank value would quietly start one.
      if (Value.empty()) Options.Error = "--data needs a directory";
      Options.DataDir = Value;
    } else if (Name == "--scale") {
      if (!ParseScale(Value, Options.WindowScale)) {
        Options.Error = "--scale needs a whole number from 1 to " + std::to_string(MaxWindowScale) +
                        ", not '" + Value + "'";
      }
      Options.Windowed = true;
    } else {
      // Only options with a value advance i, so it still points at the argument being reported.
      Options.Error = "unknown argument '" + Arguments[i] + "'";
    }
  }
  return Options;
}

// The range 1 to 16 is written out in this text and has to be changed together with
// MaxWindowScale.
std::string PlayerUsage() {
  return "Usage: brommel [--data DIR] [--window] [--scale N] [--no-vsync]\n"
         "Plays the demo, fullscreen at the desktop's resolution unless --window is given.\n"
         "The last scene runs until you leave.\n"
         "\n"
         "  --data DIR   the data files (default: ./data where it exists, else the content\n"
         "               pack installed beside the program, then under its install prefix)\n"
         "  --window     open a window instead of going fullscreen\n"
         "  --scale N    a window showing every pixel N x N (1 to 16, lowered to what fits\n"
         "               the screen; implies --window)\n"
         "  --vsync      one frame per display refresh (the default)\n"
         "  --no-vsync   draw as many frames as the machine can, and print the average\n"
         "               frame rate at exit\n"
         "  --version    print the version\n"
         "  --help       show this text\n"
         "\n"
         "Keys: Esc quits; Alt+Enter or F11 switches between fullscreen and window.\n"
         "\n"
         "A fatal error is printed on standard error and, when standard error is not a\n"
         "terminal (a desktop launcher), also shown in a message box. The environment\n"
         "variable BROMMEL_NO_MESSAGE_BOX=1 leaves the box out (for scripts).\n"
         "BROMMEL_SIMD=sse2|avx2|avx512 picks the instruction set of the fast paths\n"
         "(default: the highest this processor runs); every level draws the same frames.\n"
         "A build without SSE2 has the one level plain. A level the processor or the\n"
         "build lacks ends the player with code 2.\n"
         "\n"
         "Exit status: 0 when you leave, 1 without a display or with missing or bad data,\n"
         "2 for arguments it does not understand.\n";
}

}  // namespace brommel
