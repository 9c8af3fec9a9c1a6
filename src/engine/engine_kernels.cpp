// The fast engine's kernel sets, one per SIMD level, in the order of the
// levels. Every set gives the same results; the Avx512 set differs from the
// Avx2 one in its transform (512-bit lanes), its screening (the same code
// compiled with 32 vector registers) and its drawer of the model's held rows
// (sixteen columns at a time). The Sse2 set is the portable one with the
// 128-bit model span drawer; builds without the wide forms (WebAssembly)
// have it at every level, and builds without the 128-bit forms the portable
// set.
#include "engine/engine_kernels.h"

namespace brommel::kernels {
namespace {

constexpr KernelTable PortableKernels = {
    TransformModelPortable, TransformSkyPortable, ScreenModelPortable,
    ScreenSkyPortable,      FillSkyPortable,      FinishSkyPortable,
    WalkSkyPortable,        FillModelPortable,    FinishModelPortable};

constexpr KernelTable KernelsOf(SimdLevel Level) {
  if constexpr (WideSimdBuilt) {
    if (Level == SimdLevel::Avx2) {
      return {TransformModelAvx2, TransformSkyAvx2, ScreenModelAvx2, ScreenSkyAvx2,  FillSkyAvx2,
              FinishSkyAvx2,      WalkSkyAvx2,      FillModelAvx2,   FinishModelAvx2};
    }
    if (Level == SimdLevel::Avx512) {
      return {TransformModelAvx512, TransformSkyAvx512, ScreenModelAvx512,
              ScreenSkyAvx512,      FillSkyAvx2,        FinishSkyAvx2,
              WalkSkyAvx2,          FillModelAvx512,    FinishModelAvx512};
    }
  }
  if constexpr (Sse2Built) {
    KernelTable Sse2 = PortableKernels;
    Sse2.FillModel = FillModelSse2;
    return Sse2;
  }
  return PortableKernels;
}

}  // namespace

const KernelTable KernelSets[SimdLevelCount] = {
    KernelsOf(SimdLevel::Sse2), KernelsOf(SimdLevel::Avx2), KernelsOf(SimdLevel::Avx512)};

}  // namespace brommel::kernels
