// The engine without a second thread, for builds that have no threads
// (WebAssembly): no job is ever handed over, so every frame is drawn by the
// calling thread alone, with the same results.
#include "engine/rasteriser.h"
#include "engine/second_core.h"

namespace brommel {

namespace SecondCore {

bool Available() {
  return false;
}

// Not called while Available() is false; a job run here would still be done.
void Start(void (*Job)(const void*), const void* Context) {
  Job(Context);
}

void Finish() {}

}  // namespace SecondCore

void UseSecondCore(bool) {}

}  // namespace brommel
