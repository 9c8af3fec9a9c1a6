// The arithmetic of the exact span on one block of lanes, written once for
// both vector widths (internal to model_fill_avx2.cpp and
// model_fill_avx512.cpp). Each of the two files defines its lane type and
// includes this file between `#pragma GCC target` lines of its own
// instruction set, so the same body is compiled for eight lanes of AVX2 and
// sixteen of AVX-512: the values, their rounding and the lanes left to the
// per-pixel rules are the same at both widths by construction. The rule
// itself and its bounds are set out above ExactSpanTerms in
// model_fill_avx2.cpp.
//
// A lane type L has the vector types Float, Int and Mask and these
// functions: Set, SetInt, Numbers (0, 1, ... in the lanes), ToFloat (exact
// for the integers here), Nearest (halves to even), Add, Sub, Mul, Div,
// FusedMulAdd (a b + c, rounded once), Abs, Less (ordered: false for a
// NaN), Both (and of two masks), Madd16 (the products of the low 16 bits
// of each lane, which hold its value here) and Clamp (to 0..High).
//
// No include guard: each including file compiles its own copy.

namespace brommel::kernels::model {
namespace {

template <class L>
struct ExactSpanLanes {
  using Float = typename L::Float;
  using Int = typename L::Int;
  using Mask = typename L::Mask;

  Float Width, Wl, Dw, Al, Da, Bl, Db, Threshold;
  Int FromLeft;  // the lane number less the span's unclipped left end

  // Width, the corner values and 1/2 - Bound, each in every lane; Wr - Wl
  // is exact (see ExactSpanTerms).
  BROMMEL_ALWAYS_INLINE explicit ExactSpanLanes(const ExactSpan& Span)
      : Width(L::Set(static_cast<float>(Span.RightX - Span.LeftX))),
        Wl(L::Set(Span.LeftW)),
        Dw(L::Set(Span.RightW - Span.LeftW)),
        Al(L::Set(Span.LeftA)),
        Da(L::Set(Span.DeltaA)),
        Bl(L::Set(Span.LeftB)),
        Db(L::Set(Span.DeltaB)),
        Threshold(L::Set(Span.Threshold)),
        FromLeft(L::Add(L::Numbers(), L::SetInt(static_cast<std::int32_t>(-Span.LeftX)))) {}

  // S = (x - xl) / Width of the columns Block, Block + 1, ...: one
  // division of exact floats, as the extended one rounds.
  BROMMEL_ALWAYS_INLINE Float ParameterAt(std::int64_t Block) const {
    const Int Column = L::Add(L::SetInt(static_cast<std::int32_t>(Block)), FromLeft);
    return L::Div(L::ToFloat(Column), Width);
  }

  // 1/z at S: the exact Wl + (Wr - Wl) S rounded once, which the extended
  // evaluation gives too.
  BROMMEL_ALWAYS_INLINE Float InverseDepthAt(Float S) const { return L::FusedMulAdd(Dw, S, Wl); }

  // The texel index V * 1300 + U clamped to the texture, with U and V the
  // rounded (Al + Da S) / W and (Bl + Db S) / W; Certain holds the lanes
  // where both lie closer than Threshold to their integers, so that the
  // extended quotients round to the same ones.
  BROMMEL_ALWAYS_INLINE Int TexelIndexAt(Float S, Float W, Mask& Certain) const {
    const Float Reciprocal = L::Div(L::Set(1.0f), W);
    const Float Qu = L::Mul(L::FusedMulAdd(Da, S, Al), Reciprocal);
    const Float Qv = L::Mul(L::FusedMulAdd(Db, S, Bl), Reciprocal);
    const Int Ur = L::Nearest(Qu), Vr = L::Nearest(Qv);
    const Float OffU = L::Abs(L::Sub(Qu, L::ToFloat(Ur)));
    const Float OffV = L::Abs(L::Sub(Qv, L::ToFloat(Vr)));
    Certain = L::Both(L::Less(OffU, Threshold), L::Less(OffV, Threshold));
    // |U|, |V| <= 2^14: V's low 16 bits times 1300 (the high halves meet a
    // zero).
    constexpr auto TextureSize = static_cast<std::int32_t>(ModelTextureSize * ModelTextureSize);
    const Int Index = L::Add(L::Madd16(Vr, L::SetInt(ModelTextureSize)), Ur);
    return L::Clamp(Index, TextureSize - 1);
  }
};

}  // namespace
}  // namespace brommel::kernels::model
