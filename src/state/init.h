// Start values of the shared state. Every global is zero when the program
// starts; InitGlobals gives the few that are not their start values. It runs
// once, before anything else.
#pragma once

namespace brommel {

void InitGlobals();

}  // namespace brommel
