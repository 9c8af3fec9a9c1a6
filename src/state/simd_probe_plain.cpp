// The processor probe of builds without x86-64's wider forms (other
// processors, WebAssembly, BROMMEL_PLAIN_SIMD): they hold only the lowest
// level, whatever the processor.
#include "state/simd_level.h"

namespace brommel::detail {

SimdLevel ProbeProcessor() {
  return SimdLevel::Sse2;
}

}  // namespace brommel::detail
