// Chooses the fast engine's kernels once, at start-up: the AVX-512 ones
// where the processor has AVX-512, else the AVX2 ones where it has AVX2, the
// portable ones elsewhere. Tests switch between them with UseRasterKernels;
// all sets give the same results.
#include "engine/engine_kernels.h"

#include "engine/rasteriser.h"

namespace brommel {
namespace kernels {
namespace {

constexpr KernelTable PortableKernels = {
    WalkSkyPortable,      FillModelPortable,   FinishModelPortable, TransformModelPortable,
    TransformSkyPortable, ScreenModelPortable, ScreenSkyPortable,   false};
constexpr KernelTable Avx2Kernels = {
    WalkSkyAvx2,           FillModelAvx2,   FinishModelAvx2, TransformModelBatchAvx2,
    TransformSkyBatchAvx2, ScreenModelAvx2, ScreenSkyAvx2,   true};
// The AVX2 set with the transform eight triangles at a time in 512-bit
// lanes, the screening compiled for 32 vector registers and the model's
// held rows drawn sixteen columns at a time.
constexpr KernelTable Avx512Kernels = {
    WalkSkyAvx2,        FillModelAvx512,   FinishModelAvx512, TransformModelAvx512,
    TransformSkyAvx512, ScreenModelAvx512, ScreenSkyAvx512,   true};

}  // namespace

bool HasAvx2() {
  // Also called from a static initializer, before the run-time library may
  // have set up its processor description.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool HasAvx512() {
  __builtin_cpu_init();
  return HasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
}

KernelTable Active = HasAvx512() ? Avx512Kernels : HasAvx2() ? Avx2Kernels : PortableKernels;

}  // namespace kernels

bool UseRasterKernels(RasterKernels Choice) {
  switch (Choice) {
    case RasterKernels::Portable:
      kernels::Active = kernels::PortableKernels;
      return true;
    case RasterKernels::Avx2:
      if (!kernels::HasAvx2()) return false;
      kernels::Active = kernels::Avx2Kernels;
      return true;
    case RasterKernels::Avx512:
      if (!kernels::HasAvx512()) return false;
      kernels::Active = kernels::Avx512Kernels;
      return true;
  }
  return false;
}

}  // namespace brommel
