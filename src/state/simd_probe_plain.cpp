// The processor probe of builds for other processors than x86-64: they hold
// only the baseline level, whatever the processor.
#include "state/simd_level.h"

namespace brommel::detail {

SimdLevel ProbeProcessor() {
  return SimdLevel::Sse2;
}

}  // namespace brommel::detail
