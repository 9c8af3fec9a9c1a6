// The fast engine's kernel sets, one per SIMD level, in the order of the
// levels. Every set gives the same results; the Avx512 set differs from the
// Avx2 one in its transform (512-bit lanes), its screening (the same code
// compiled with 32 vector registers) and its drawer of the model's held rows
// (sixteen columns at a time).
#include "engine/engine_kernels.h"

namespace brommel::kernels {
namespace {

constexpr KernelTable PortableKernels = {
    TransformModelPortable, TransformSkyPortable, ScreenModelPortable,
    ScreenSkyPortable,      FillSkyPortable,      FinishSkyPortable,
    WalkSkyPortable,        FillModelPortable,    FinishModelPortable};
constexpr KernelTable Avx2Kernels = {TransformModelAvx2, TransformSkyAvx2, ScreenModelAvx2,
                                     ScreenSkyAvx2,      FillSkyAvx2,      FinishSkyAvx2,
                                     WalkSkyAvx2,        FillModelAvx2,    FinishModelAvx2};
constexpr KernelTable Avx512Kernels = {TransformModelAvx512, TransformSkyAvx512, ScreenModelAvx512,
                                       ScreenSkyAvx512,      FillSkyAvx2,        FinishSkyAvx2,
                                       WalkSkyAvx2,          FillModelAvx512,    FinishModelAvx512};

}  // namespace

const KernelTable KernelSets[SimdLevelCount] = {PortableKernels, Avx2Kernels, Avx512Kernels};

}  // namespace brommel::kernels
