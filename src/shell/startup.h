// Program start: the start values of the shared state, then scene 5's
// particles (the first draws of the random generator). Runs once, first.
#pragma once

namespace brommel {

void InitialiseModules();

}  // namespace brommel
