// A second thread for the engine (internal to it): one job at a time, handed
// over and awaited without locks or allocation, on a thread started on first
// use and stopped at exit. Jobs share the frame by disjoint rows or list
// ranges, so results do not depend on the timing.
#pragma once

namespace brommel::SecondCore {

// Whether jobs may be handed over: the process may run on two cores or more and
// the second core has not been switched off (see UseSecondCore).
bool Available();

// Runs Job(Context) on the second thread; Finish waits for it to end. Only
// one job at a time, started and finished by the same thread.
void Start(void (*Job)(const void*), const void* Context);
void Finish();

}  // namespace brommel::SecondCore
