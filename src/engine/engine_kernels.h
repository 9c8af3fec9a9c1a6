// The fast engine's kernels (internal to it), one table of them per SIMD
// level: the view transform, the screening of the lists eight triangles at a
// time, the sky filler and its texel walk, and the model filler. Each has a
// portable form (transform.cpp, rasteriser.cpp, sky.cpp, model_fill.cpp) and
// vector forms in files named for their instruction set (_avx2, _avx512).
// Every form writes exactly what the plain engine writes; the vector ones hand
// whatever they cannot certify to the portable code or the extended formulas.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "state/frame.h"
#include "state/pictures.h"
#include "state/simd_level.h"
#include "state/triangles.h"

namespace brommel::kernels {

// Rows Top..Bottom of the screen: the share of one thread when two draw a
// frame together (rows are drawn independently, so each thread draws every
// triangle clipped to its own rows).
struct RowBand {
  std::int64_t Top, Bottom;
};
constexpr RowBand WholeScreen = {0, ScreenHeight - 1};

// The columns of one row the model drew in the current DrawTriangles call:
// bit x % 64 of word x / 64. The sky, drawn after the model, skips them
// (the model always overwrites what the sky drew before it).
using CoverageRow = std::array<std::uint64_t, ScreenWidth / 64>;

inline void MarkCovered(CoverageRow& Row, std::int64_t X) {
  Row[X >> 6] |= std::uint64_t{1} << (X & 63);
}
inline bool IsCovered(const CoverageRow& Row, std::int64_t X) {
  return (Row[X >> 6] >> (X & 63)) & 1;
}
// Marks the columns X..X+7 whose bits are set in Bits (none past the row).
// Without a branch: whether the eight straddle two words follows no
// pattern. The spill into the next word is empty unless they do, and in
// the row's last word it is empty too (no bits past the row).
inline void MarkEight(CoverageRow& Row, std::int64_t X, std::uint32_t Bits) {
  constexpr auto LastWord = static_cast<std::int64_t>(std::tuple_size_v<CoverageRow>) - 1;
  const std::int64_t Word = X >> 6, Shift = X & 63;
  Row[Word] |= std::uint64_t{Bits} << Shift;
  Row[std::min(Word + 1, LastWord)] |= (std::uint64_t{Bits} >> 1) >> (63 - Shift);
}
// The last column of First..Last not covered, or First - 1 when all are.
inline std::int64_t LastUncovered(const CoverageRow& Row, std::int64_t First, std::int64_t Last) {
  for (std::int64_t Word = Last >> 6; Word >= (First >> 6); --Word) {
    std::uint64_t Open = ~Row[Word];
    if (Word == (Last >> 6)) Open &= ~std::uint64_t{0} >> (63 - (Last & 63));
    if (Open != 0) {
      const std::int64_t X = Word * 64 + 63 - std::countl_zero(Open);
      return X >= First ? X : First - 1;
    }
  }
  return First - 1;
}

// The columns the model drew, row by row.
using Coverage = std::array<CoverageRow, ScreenHeight>;

// A sky walk starts below 2^16 and steps by less than 2^10, so that its
// position stays below 2^20 over a span (at most 512 columns): R is then a
// plain conversion and a texel index fits in 32 bits.
constexpr float SkyWalkStartLimit = 0x1p16f;
constexpr float SkyWalkStepLimit = 0x1p10f;

// Count pixels of row Row from column First, the first at the texel position
// (Su, Sv), each next one stepped by (Du, Dv) with float sums. Columns marked
// in Covered (when given) are stepped over but not written.
void WalkSkyPortable(std::int64_t Row, std::int32_t First, std::int32_t Count, float Su, float Sv,
                     float Du, float Dv, const CoverageRow* Covered);
void WalkSkyAvx2(std::int64_t Row, std::int32_t First, std::int32_t Count, float Su, float Sv,
                 float Du, float Dv, const CoverageRow* Covered);

// A corner of a sky triangle as the row walk takes it: screen position and
// texel coordinates.
struct SkyVertex {
  std::int64_t X, Y, U, V;
};
// Corners sorted by row, a flat top or bottom widened by one row, the
// triangle not wholly beside the screen.
using SkyTriangle = std::array<SkyVertex, 3>;

// Draws the triangle's rows within Band, skipping the columns marked in
// Covered (when given). The AVX2 filler holds rows back and walks them with
// later triangles' rows, in the order given; FinishSky walks all it holds on
// the calling thread, and must be called before anything else writes the
// frame.
void FillSkyPortable(const SkyTriangle& Corners, const Coverage* Covered, RowBand Band);
void FillSkyAvx2(const SkyTriangle& Corners, const Coverage* Covered, RowBand Band);
void FinishSkyPortable();
void FinishSkyAvx2();

// One model span as the fillers hand it over: the unclipped ends and the
// on-screen columns First..Last of row Row.
struct ModelSpan {
  std::int64_t Row, LeftX, First, Last;
  std::int64_t Width;  // RightX - LeftX, below 2^24
  float LeftA, DeltaA, LeftB, DeltaB, LeftW, RightW;
  CoverageRow* Covered;  // marked where a pixel is drawn, when given
};

// Pixel X of a span, from the exact per-pixel rules (double precision with
// certified rounding, else the extended formulas).
void DrawModelPixel(const ModelSpan& Span, std::int64_t X, const ModelTexture& Texture);
// The whole span, eight pixels at a time; spans whose values lie outside
// the ranges its float arithmetic is certified for go pixel by pixel.
void DrawModelSpanAvx2(const ModelSpan& Span, const ModelTexture& Texture);

// Four pixels at a time in SSE2 (model_fill_sse2.cpp), with the same
// certificates as the AVX2 form.
void DrawModelSpanSse2(const ModelSpan& Span, const ModelTexture& Texture);
void DrawModelSpanPortable(const ModelSpan& Span, const ModelTexture& Texture);
// A span of 2^24 columns or more: its width is not an exact float, and every
// pixel follows the extended formulas.
void DrawWideModelSpan(const ModelSpan& Span, const ModelTexture& Texture);

// A corner of a model triangle as the row walk takes it: screen position,
// 1/z, and texel coordinates times 1/z.
struct ModelVertex {
  std::int64_t X, Y;
  float W, A, B;
};
// Corners sorted by row, a flat top or bottom widened by one row, the
// triangle not wholly beside the screen.
using ModelTriangle = std::array<ModelVertex, 3>;

// Draws the triangle's rows within Band; marks drawn pixels in Covered (one
// row each) unless it is empty. A filler may hold rows back and draw them
// with later triangles' rows, in the order given: its FinishModel draws all
// it holds on the calling thread, and must be called before anything else
// reads or writes the frame, the depths or Covered.
void FillModelPortable(const ModelTriangle& Corners, const ModelTexture& Texture,
                       std::span<CoverageRow> Covered, RowBand Band);
void FillModelSse2(const ModelTriangle& Corners, const ModelTexture& Texture,
                   std::span<CoverageRow> Covered, RowBand Band);
// The portable filler's row walk with DrawNarrowSpan for every span narrower
// than 2^24 columns: the portable and 128-bit fillers differ only there.
using ModelSpanDrawer = void (*)(const ModelSpan& Span, const ModelTexture& Texture);
void FillModelRows(const ModelTriangle& Corners, const ModelTexture& Texture,
                   std::span<CoverageRow> Covered, RowBand Band, ModelSpanDrawer DrawNarrowSpan);
void FillModelAvx2(const ModelTriangle& Corners, const ModelTexture& Texture,
                   std::span<CoverageRow> Covered, RowBand Band);
void FillModelAvx512(const ModelTriangle& Corners, const ModelTexture& Texture,
                     std::span<CoverageRow> Covered, RowBand Band);
void FinishModelPortable();
void FinishModelAvx2();
void FinishModelAvx512();

// The view rotation (ViewMatrix) in double precision and the camera position.
// Each rotated coordinate (M0 dx + M1 dy) + M2 dz, summed in double precision,
// lies within BoundScale (|dx| + |dy| + |dz|) of the extended sum: each term
// goes through at most four roundings (difference, product, two sums) of
// 2^-53 in double and 2^-64 in extended precision, below 2^-50.99 max|M|
// (|dx| + |dy| + |dz|); BoundScale = 2^-49 max|M| leaves room for the
// rounding of the check itself.
struct ViewTransform {
  double M[3][3];
  double BoundScale;
  float Cx, Cy, Cz;
};

// The three coordinates of a corner (x, y, z at Corner[0..2]) by the extended
// formulas; with DepthOnly, x' and y' only when z' > 0.
void TurnCornerExtended(const ViewTransform& View, const float* Corner, float (&Turned)[3],
                        bool DepthOnly);

// Writes the view-space positions of Source's triangles into Target (which
// may be Source itself): corner by corner (portable), or eight triangles at a
// time (AVX2, AVX-512), with the portable kernel for what a batch leaves.
void TransformModelPortable(const ViewTransform& View, std::span<const Triangle> Source,
                            std::span<Triangle> Target);
void TransformModelAvx2(const ViewTransform& View, std::span<const Triangle> Source,
                        std::span<Triangle> Target);
void TransformModelAvx512(const ViewTransform& View, std::span<const Triangle> Source,
                          std::span<Triangle> Target);
// The sky: a corner whose z' is 0 or less (or NaN) ends its triangle after
// its z' is written.
void TransformSkyPortable(const ViewTransform& View, std::span<const Triangle> Source,
                          std::span<Triangle> Target);
void TransformSkyAvx2(const ViewTransform& View, std::span<const Triangle> Source,
                      std::span<Triangle> Target);
void TransformSkyAvx512(const ViewTransform& View, std::span<const Triangle> Source,
                        std::span<Triangle> Target);
// What the batched kernels leave (a list's last partial batch, a triangle
// with an uncertain coordinate), one triangle at a time by the same AVX2
// body; Sky as TransformSky writes.
void TurnEachTriangleAvx2(const ViewTransform& View, std::span<const Triangle> Source,
                          std::span<Triangle> Target, bool Sky);

// Eight consecutive triangles of a list screened at once (the front end of
// DrawTriangles): each lane is dropped, settled (its corners projected and
// its texel coordinates taken), or left to the exact per-triangle code.
constexpr int BatchSize = 8;
struct ScreenedBatch {
  std::uint32_t Settled;  // lanes whose corners below are final
  std::uint32_t Exact;    // lanes the per-triangle code must decide
  // Sky, per corner (in list order) and lane: screen column and row, texel
  // coordinates.
  std::int32_t X[3][BatchSize], Y[3][BatchSize], U[3][BatchSize], V[3][BatchSize];
  // Model, per lane: the corners as the filler takes them.
  ModelTriangle Model[BatchSize];
};
// View holds eight triangles and World the same triangles of the
// world-space list (texture coordinates); only the first Count are screened.
// Settled lanes are exactly those the per-triangle code would hand on to the
// filler: beyond the near limit, not wholly beside the screen or Band,
// facing the viewer (model).
using TriangleBatch = std::span<const Triangle, BatchSize>;
void ScreenModelPortable(TriangleBatch View, TriangleBatch World, std::size_t Count, RowBand Band,
                         ScreenedBatch& Out);
void ScreenModelAvx2(TriangleBatch View, TriangleBatch World, std::size_t Count, RowBand Band,
                     ScreenedBatch& Out);
void ScreenSkyPortable(TriangleBatch View, TriangleBatch World, std::size_t Count, RowBand Band,
                       ScreenedBatch& Out);
void ScreenSkyAvx2(TriangleBatch View, TriangleBatch World, std::size_t Count, RowBand Band,
                   ScreenedBatch& Out);
// The AVX2 screening compiled for processors with AVX-512 (more registers).
void ScreenModelAvx512(TriangleBatch View, TriangleBatch World, std::size_t Count, RowBand Band,
                       ScreenedBatch& Out);
void ScreenSkyAvx512(TriangleBatch View, TriangleBatch World, std::size_t Count, RowBand Band,
                     ScreenedBatch& Out);
// A batch never reaches past the lists' capacity.
static_assert(MaxTriangles % BatchSize == 0);

// One set of kernels per SIMD level; the active level picks the set.
struct KernelTable {
  decltype(&TransformModelPortable) TransformModel;
  decltype(&TransformSkyPortable) TransformSky;
  decltype(&ScreenModelPortable) ScreenModel;
  decltype(&ScreenSkyPortable) ScreenSky;
  decltype(&FillSkyPortable) FillSky;
  decltype(&FinishSkyPortable) FinishSky;
  decltype(&WalkSkyPortable) WalkSky;
  decltype(&FillModelPortable) FillModel;
  decltype(&FinishModelPortable) FinishModel;
};
extern const KernelTable KernelSets[SimdLevelCount];
inline const KernelTable& ActiveKernels() {
  return KernelSets[static_cast<int>(ActiveSimdLevel())];
}

}  // namespace brommel::kernels
