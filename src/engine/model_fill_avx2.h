// Pieces of the AVX2 model filler shared with its AVX-512 row drawer
// (internal to model_fill_avx2.cpp and model_fill_avx512.cpp): the list of
// held rows and the per-pixel fall-back of the exact span.
#pragma once

#include <cstdint>
#include <span>

#include "engine/engine_kernels.h"

namespace brommel::kernels::model {

// One row of an exact triangle (see ExactSpanTerms in model_fill_avx2.cpp):
// its unclipped ends LeftX < RightX (at most 2^15 apart), the values at the
// left end and their differences across the row (each one float subtraction,
// which rounds as the extended one does), the triangle's texel threshold and
// its coverage marks (or null).
struct ExactSpan {
  std::int64_t Row, LeftX, RightX;
  float LeftA, DeltaA, LeftB, DeltaB, LeftW, RightW;
  float Threshold;
  CoverageRow* Covered;
};

// conversions, and so is drawing one, and kept apart neither waits behind the
// other's latencies and branches. Rows are drawn in the order they were held,
// and before any row that is not held, so every pixel meets its triangles in
// list order. Each thread holds its own rows.
//
// The list keeps one array per field, so that the set-up can add the rows of
// a group of four with one vector store per field.

// Rows held at most (28 KB): enough for the rows of a few dozen triangles,
// few enough to stay in the first-level cache while they are drawn. A group
// of four rows is added only where all four fit.
constexpr int HeldSpanLimit = 512;

struct HeldSpans {
  alignas(16) std::int32_t Row[HeldSpanLimit], LeftX[HeldSpanLimit], RightX[HeldSpanLimit];
  alignas(16) float LeftA[HeldSpanLimit], DeltaA[HeldSpanLimit], LeftB[HeldSpanLimit],
      DeltaB[HeldSpanLimit], LeftW[HeldSpanLimit], RightW[HeldSpanLimit], Threshold[HeldSpanLimit];
  // The triangle's coverage marks, indexed by row (null for none).
  alignas(32) CoverageRow* Covered[HeldSpanLimit];
  alignas(32) const ModelTexture* Texture[HeldSpanLimit];
  int Count;

  CoverageRow* MarksOf(int i) const { return Covered[i] ? &Covered[i][Row[i]] : nullptr; }
  ExactSpan Span(int i) const {
    return {Row[i],    LeftX[i], RightX[i], LeftA[i],     DeltaA[i], LeftB[i],
            DeltaB[i], LeftW[i], RightW[i], Threshold[i], MarksOf(i)};
  }
};

// Texel reads of the AVX-512 set, made many at a time. A block of a span
// draws six or seven lanes on average, so the blocks' indices (all within
// the texture) are packed end to end and their texels read in one run; each
// block's texels are then unpacked into its lanes and stored. Depths and
// marks are written at once, in list order, so only the frame's pixels wait:
// they are stored in block order before any pixel is drawn another way (by

// The lanes Lanes of the block at column Block of an exact span, nearer than
// the stored depths but not certified: each pixel by the exact per-pixel
// rules. The caller has already written these lanes' depths (their W, which
// the exact rules give too); each is first put back to Before, the depth the
// pixel had, so that the exact rules meet it as they would have.
void DrawExactSpanPixels(const ExactSpan& Span, std::int64_t Block, std::uint32_t Lanes,
                         float* Depth, std::span<const float> Before, const ModelTexture& Texture);

// Draws the held rows in order and empties the list: eight columns at a
// time (model_fill_avx2.cpp) or sixteen (model_fill_avx512.cpp).
void DrawHeldSpansAvx2(HeldSpans& List);
void DrawHeldSpansAvx512(HeldSpans& List);

}  // namespace brommel::kernels::model
