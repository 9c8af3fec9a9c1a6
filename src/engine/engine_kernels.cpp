// The fast engine's kernel sets, one per SIMD level: the portable ones, the
// AVX2 ones and the AVX-512 ones. All sets give the same results.
#include "engine/engine_kernels.h"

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

const KernelTable KernelSets[SimdLevelCount] = {PortableKernels, Avx2Kernels, Avx512Kernels};

}  // namespace kernels
}  // namespace brommel
