// Holds the active platform; the silent default serves headless programs.
#include "shell/platform.h"

namespace brommel {

namespace {

Platform SilentPlatform;
Platform* Current = &SilentPlatform;

}  // namespace

Platform& ActivePlatform() { return *Current; }
void SetPlatform(Platform& P) { Current = &P; }
void ResetPlatform() { Current = &SilentPlatform; }

}  // namespace brommel
