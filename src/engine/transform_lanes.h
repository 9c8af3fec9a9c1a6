// The arithmetic of the batched view transform on a vector of corners,
// written once for both vector widths (internal to transform_avx2.cpp and
// transform_avx512.cpp). Each of the two files defines its lane type and
// includes this file between `#pragma GCC target` lines of its own
// instruction set, so that four lanes of AVX2 and eight of AVX-512 turn and
// certify every coordinate by the same operations.
//
// A lane type L has the vector types Double and Narrow (its lanes rounded to
// floats) and the functions Set, Add, Sub, Mul, Abs, FusedMulAdd (a b + c,
// rounded once) and ToFloats (rounds each lane to a float).
//
// No include guard: each including file compiles its own copy.

namespace brommel::kernels {
namespace {

template <class L>
struct TurnLanes {
  using Double = typename L::Double;
  using Narrow = typename L::Narrow;

  Double M[3][3];
  Double Camera[3];
  Double BoundScale;

  // The rotation, the camera and the bound scale of View in every lane.
  BROMMEL_ALWAYS_INLINE explicit TurnLanes(const ViewTransform& View) {
#pragma GCC unroll 9
    for (int i = 0; i < 3; ++i) {
#pragma GCC unroll 9
      for (int j = 0; j < 3; ++j) M[i][j] = L::Set(View.M[i][j]);
    }
    Camera[0] = L::Set(View.Cx);
    Camera[1] = L::Set(View.Cy);
    Camera[2] = L::Set(View.Cz);
    BoundScale = L::Set(View.BoundScale);
  }

  // x', y', z' of the corners (X, Y, Z), one per lane, each summed as the
  // extended formula sums it, M0 dx + M1 dy + M2 dz from the left, but with
  // the two additions fused with their products. Both evaluations stay
  // within four roundings per term of the exact sum (difference, product,
  // two sums: a fused step only drops one), 2^-53 each in double and 2^-64
  // in extended precision, so they differ by less than 2^-50.99 max|M|
  // (|dx| + |dy| + |dz|); the bound of ViewTransform, DoubleBound max|M|
  // times that sum, covers this and the rounding of the check. Below and
  // Above are the float roundings of the sums minus and plus the bound: where
  // they agree bit for bit, every value in between, the extended one
  // included, rounds to them.
  BROMMEL_ALWAYS_INLINE void Turn(Double X, Double Y, Double Z, Narrow (&Below)[3],
                                  Narrow (&Above)[3]) const {
    const Double Dx = L::Sub(X, Camera[0]);
    const Double Dy = L::Sub(Y, Camera[1]);
    const Double Dz = L::Sub(Z, Camera[2]);
    const Double Bound = L::Mul(BoundScale, L::Add(L::Add(L::Abs(Dx), L::Abs(Dy)), L::Abs(Dz)));
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
      const Double Sum =
          L::FusedMulAdd(M[i][2], Dz, L::FusedMulAdd(M[i][1], Dy, L::Mul(M[i][0], Dx)));
      Below[i] = L::ToFloats(L::Sub(Sum, Bound));
      Above[i] = L::ToFloats(L::Add(Sum, Bound));
    }
  }
};

}  // namespace
}  // namespace brommel::kernels
