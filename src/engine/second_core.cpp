// The engine's second thread: a job slot and a state word. The caller posts a
// job and later waits for its end; the worker sleeps on the state word
// between jobs. Waits spin briefly first, as a frame's jobs are short.
#include "engine/second_core.h"

#include <sched.h>

#include <atomic>
#include <thread>

#include "engine/rasteriser.h"

namespace brommel {
namespace {

enum State : int { Idle, Posted, Done, Quit };

// Spins for up to this many pauses before sleeping: about ten microseconds,
// long against a job hand-over and short against a frame.
constexpr int SpinPauses = 4000;

// The processor's hint that a loop spins (x86's PAUSE; elsewhere nothing).
inline void PauseInSpin() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

class Worker {
 public:
  Worker() : Thread([this] { Run(); }) {}
  ~Worker() {
    Slot.store(Quit, std::memory_order_release);
    Slot.notify_one();
    Thread.join();
  }
  void Start(void (*Job)(const void*), const void* Context) {
    PendingJob = Job;
    PendingContext = Context;
    Slot.store(Posted, std::memory_order_release);
    Slot.notify_one();
  }
  void Finish() {
    WaitFor([](int S) { return S == Done; });
    Slot.store(Idle, std::memory_order_relaxed);
  }

 private:
  // Returns the first state for which Stop holds, spinning briefly before
  // sleeping on the state word.
  template <class Condition>
  int WaitFor(Condition Stop) {
    int Now = Slot.load(std::memory_order_acquire);
    for (int i = 0; i < SpinPauses && !Stop(Now); ++i) {
      PauseInSpin();
      Now = Slot.load(std::memory_order_acquire);
    }
    while (!Stop(Now)) {
      Slot.wait(Now, std::memory_order_acquire);
      Now = Slot.load(std::memory_order_acquire);
    }
    return Now;
  }
  void Run() {
    for (;;) {
      const int Now = WaitFor([](int S) { return S == Posted || S == Quit; });
      if (Now == Quit) return;
      PendingJob(PendingContext);
      Slot.store(Done, std::memory_order_release);
      Slot.notify_one();
    }
  }

  std::atomic<int> Slot{Idle};
  void (*PendingJob)(const void*) = nullptr;
  const void* PendingContext = nullptr;
  std::thread Thread;
};

bool Wanted = true;

// The cores this process may run on (its affinity mask, which taskset and
// container limits narrow), not the machine's: on one core a second thread
// only takes turns with the first.
int UsableCores() {
  cpu_set_t Set;
  if (sched_getaffinity(0, sizeof(Set), &Set) == 0) return CPU_COUNT(&Set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

Worker& TheWorker() {
  static Worker W;
  return W;
}

}  // namespace

namespace SecondCore {

bool Available() {
  static const bool HasTwoCores = UsableCores() >= 2;
  return Wanted && HasTwoCores;
}

void Start(void (*Job)(const void*), const void* Context) {
  TheWorker().Start(Job, Context);
}

void Finish() {
  TheWorker().Finish();
}

}  // namespace SecondCore

void UseSecondCore(bool Enabled) {
  Wanted = Enabled;
}

}  // namespace brommel
