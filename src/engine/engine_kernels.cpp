// Chooses the fast engine's kernels once, at start-up: the AVX2 ones where
// the processor has AVX2, the portable ones elsewhere. Tests switch between
// them with UseRasterKernels; both sets give the same results.
#include "engine/engine_kernels.h"

#include "engine/rasteriser.h"

namespace brommel {
namespace kernels {
namespace {

constexpr KernelTable PortableKernels = {WalkSkyPortable, FillModelPortable, TransformModelPortable,
                                         TransformSkyPortable};
constexpr KernelTable Avx2Kernels = {WalkSkyAvx2, FillModelAvx2, TransformModelAvx2,
                                     TransformSkyAvx2};

}  // namespace

bool HasAvx2() {
  // Also called from a static initializer, before the run-time library may
  // have set up its processor description.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

KernelTable Active = HasAvx2() ? Avx2Kernels : PortableKernels;

}  // namespace kernels

bool UseRasterKernels(RasterKernels Choice) {
  if (Choice == RasterKernels::Avx2 && !kernels::HasAvx2()) return false;
  kernels::Active = Choice == RasterKernels::Avx2 ? kernels::Avx2Kernels : kernels::PortableKernels;
  return true;
}

}  // namespace brommel
