// Program start: the shared state's start values, then scene 5's particle
// tables, which take the random generator's first draws. Runs once, before
// the loading sequence.
#include "shell/startup.h"

#include "scenes/scene5.h"
#include "state/init.h"

namespace brommel {

void InitialiseModules() {
  InitGlobals();
  InitScene5();
}

}  // namespace brommel
