// The processor probe of x86-64 builds: the highest SIMD level whose
// instructions this processor has.
#include "state/simd_level.h"

namespace brommel::detail {

SimdLevel ProbeProcessor() {
  // May run from a static initialiser, before the run-time library has
  // filled in its processor description.
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                    __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  if (!avx2) return SimdLevel::Sse2;
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
  return avx512 ? SimdLevel::Avx512 : SimdLevel::Avx2;
}

}  // namespace brommel::detail
