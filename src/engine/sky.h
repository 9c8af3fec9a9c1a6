// The sky filler's pieces shared by its portable form (sky.cpp) and its AVX2
// form (sky_avx2.cpp), internal to the two. The sky is affine, has no depth
// test, and skips the columns the model marked in its coverage.
#pragma once

#include <cstdint>

#include "engine/engine_kernels.h"

namespace brommel::kernels::sky {

// One sky span from its first on-screen column: the texel position (Su, Sv)
// of column First, stepped by (Du, Dv) with a float sum per column.
struct SkySpan {
  std::int64_t Row, First, Last;
  float Su, Sv, Du, Dv;
  const CoverageRow* Covered;  // columns to step over unwritten, or null
};

// Draws the span by the active WalkSky kernel where its positions stay within
// the walks' limits, else column by column by the extended formulas.
void DrawSkySpan(const SkySpan& Span);

// The rows of a sorted triangle within Band, each span set up exactly and
// drawn at once (no rows are held).
void ScanSkyRows(const SkyTriangle& Corners, const Coverage* Covered, RowBand Band);

// The columns of the triangle's bounding box on the screen, as marks (none
// when it lies wholly beside the screen).
CoverageRow BoxMarks(const SkyTriangle& Corners);

}  // namespace brommel::kernels::sky
