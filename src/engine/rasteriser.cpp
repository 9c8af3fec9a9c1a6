// Projection and filling of the view-space lists, bit for bit equal to the
// plain renderer (rasteriser_reference.cpp). The lists are screened eight
// triangles at a time by the active ScreenModel/ScreenSky kernels; a lane
// they leave open is decided here triangle by triangle, with every value the
// rules compute in extended precision estimated in double precision and
// certified against its bound (certified_rounding.h), the extended formulas
// taken otherwise. The model is drawn before the sky, which then skips the
// pixels the model covered; a second core may take the lower half of the
// rows. The fillers are kernels too: see README.md for the whole walk.
#include "engine/rasteriser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#include "engine/camera.h"
#include "engine/certified_rounding.h"
#include "engine/engine_kernels.h"
#include "engine/second_core.h"
#include "engine/triangle_formulas.h"
#include "state/engine_state.h"

namespace brommel {
namespace {

using certified::DoubleBound;
using certified::DoubleProductLimit;
using formulas::FocalFactorEstimate;
using formulas::LastColumn;
using formulas::NearLimit;
using formulas::OrderRows;
using kernels::Coverage;
using kernels::RowBand;

// Projection R((f X Zoom) / Z + Centre) of both coordinates in double
// precision. Each quotient goes through four roundings (f, two products, the
// division) and each sum through one, in double (2^-53) as in extended
// precision (2^-64), so the results differ from the extended ones by less
// than 2^-50.99 |quotient| + 2^-52.99 |sum|; DoubleBound times their sum
// covers that, and IntegerSlack the check's own rounding.
std::int32_t ProjectCoordinate(float Coordinate, float Z, double Centre) {
  const double Quotient = ((FocalFactorEstimate * Coordinate) * Zoom) / Z;
  const double Value = Quotient + Centre;
  const double Bound =
      (std::fabs(Quotient) + std::fabs(Value)) * DoubleBound + certified::IntegerSlack;
  std::int32_t Result;
  if (certified::RoundToInteger(Value, Bound, Result)) return Result;
  return formulas::ProjectedCoordinate(Coordinate, Z, Centre);
}

ScreenPoint Project(float X, float Y, float Z) {
  return {ProjectCoordinate(X, Z, ScreenWidth / 2), ProjectCoordinate(Y, Z, ScreenHeight / 2)};
}

// U * W for a model corner: exact in double below 2^29, so one rounding to
// float as in extended precision.
float CornerOverDepth(std::int32_t U, float W) {
  if (U > -DoubleProductLimit && U < DoubleProductLimit) {
    return static_cast<float>(static_cast<double>(U) * W);
  }
  return formulas::CornerOverDepth(U, W);
}

// Whether the model triangle faces the viewer: the float-rounded extended
// determinant is positive exactly when the extended value exceeds 2^-150.
// The double evaluation goes through at most four roundings per term, so it
// lies within 2^-50.99 of the sum of the terms' magnitudes; only a
// determinant within 2^-49 of that sum from the threshold is decided by the
// extended formula.
bool FacesViewer(const Triangle& T) {
  const double X1 = T.X1, Y1 = T.Y1, Z1 = T.Z1, X2 = T.X2, Y2 = T.Y2, Z2 = T.Z2;
  const double X3 = T.X3, Y3 = T.Y3, Z3 = T.Z3;
  const double A1 = Z1 * Y2, A2 = Y1 * Z2, B1 = X1 * Z2, B2 = Z1 * X2, C1 = Y1 * X2, C2 = X1 * Y2;
  const double D = (A1 - A2) * X3 + (B1 - B2) * Y3 + (C1 - C2) * Z3;
  const double Magnitude = (std::fabs(A1) + std::fabs(A2)) * std::fabs(X3) +
                           (std::fabs(B1) + std::fabs(B2)) * std::fabs(Y3) +
                           (std::fabs(C1) + std::fabs(C2)) * std::fabs(Z3);
  const double Bound = Magnitude * DoubleBound;
  if (D - Bound > 0x1p-149) return true;
  if (D + Bound <= 0x1p-151) return false;
  return formulas::FacingDeterminant(T.X1, T.Y1, T.Z1, T.X2, T.Y2, T.Z2, T.X3, T.Y3, T.Z3) > 0.0f;
}

bool BeyondNearLimit(const Triangle& View) {
  return View.Z1 > NearLimit && View.Z2 > NearLimit && View.Z3 > NearLimit;
}

// Whether a corner in front of the viewer (z > 4) lies beyond each screen
// edge: beyond the right one when f Zoom x > 255.55 z, and so on. The margin
// of 0.05 pixel is far above the rounding of the double products, so the
// projected (extended-precision) coordinate then rounds to column 512 or more
// (-1 or less on the left, rows 384 or more and -1 or less below and above).
// Bits 0 to 3: right, below, left, above.
int EdgesBeyond(double Scale, float X, float Y, float Z) {
  const double Px = X * Scale, Py = Y * Scale, Depth = Z;
  return (Px > 255.55 * Depth) | (Py > 191.55 * Depth) << 1 | (Px < -256.55 * Depth) << 2 |
         (Py < -192.55 * Depth) << 3;
}

// True only when all three corners lie beyond one and the same screen edge:
// every span lies between the corners' columns and every drawn row between
// their rows, so such a triangle draws nothing.
bool SurelyOffScreen(const Triangle& View) {
  const double Scale = FocalFactorEstimate * Zoom;
  return (EdgesBeyond(Scale, View.X1, View.Y1, View.Z1) &
          EdgesBeyond(Scale, View.X2, View.Y2, View.Z2) &
          EdgesBeyond(Scale, View.X3, View.Y3, View.Z3)) != 0;
}

// Every span lies between the leftmost and rightmost corner (edge points are
// truncated interpolations between corners), and rows outside the corners'
// rows draw nothing, so a triangle wholly beside the screen draws nothing.
template <class Corner>
bool MissesScreen(const std::array<Corner, 3>& C, RowBand Band) {
  const auto [MinX, MaxX] = std::minmax({C[0].X, C[1].X, C[2].X});
  return MaxX < 0 || MinX > LastColumn || C[2].Y < Band.Top || C[0].Y > Band.Bottom;
}

// The columns the model drew in this DrawTriangles call, row by row.
Coverage ModelCoverage;

// A projected model corner: screen position, 1/z and texel coordinates.
struct ModelCorner {
  std::int64_t X, Y;
  float W;
  std::int32_t U, V;
};

// A triangle's corners sorted by row, and the fillers only for one that may
// draw something.
void FillSky(kernels::SkyTriangle& Corners, const Coverage* Covered, RowBand Band) {
  if (!OrderRows(Corners) || MissesScreen(Corners, Band)) return;
  kernels::ActiveKernels().FillSky(Corners, Covered, Band);
}

void FillModel(std::array<ModelCorner, 3>& Corners, const ModelTexture& Texture, Coverage* Covered,
               RowBand Band) {
  if (!OrderRows(Corners) || MissesScreen(Corners, Band)) return;
  kernels::ModelTriangle Sorted;
  for (int k = 0; k < 3; ++k) {
    const ModelCorner& C = Corners[k];
    Sorted[k] = {C.X, C.Y, C.W, CornerOverDepth(C.U, C.W), CornerOverDepth(C.V, C.W)};
  }
  kernels::ActiveKernels().FillModel(
      Sorted, Texture, Covered ? std::span(*Covered) : std::span<kernels::CoverageRow>(), Band);
}

// ---------------------------------------------------------------- lists

// A sky triangle the batch left to the exact code.
void DrawSkyTriangle(int i, const Coverage* Covered, RowBand Band) {
  const Triangle& View = SkyViewList.Items[i];
  if (!BeyondNearLimit(View) || SurelyOffScreen(View)) return;
  const Triangle& World = SkyList.Items[i];
  const ScreenPoint P1 = Project(View.X1, View.Y1, View.Z1);
  const ScreenPoint P2 = Project(View.X2, View.Y2, View.Z2);
  const ScreenPoint P3 = Project(View.X3, View.Y3, View.Z3);
  kernels::SkyTriangle Corners = {{
      {P1.X, P1.Y, TexelCoordinate(World.U1), TexelCoordinate(World.V1)},
      {P2.X, P2.Y, TexelCoordinate(World.U2), TexelCoordinate(World.V2)},
      {P3.X, P3.Y, TexelCoordinate(World.U3), TexelCoordinate(World.V3)},
  }};
  FillSky(Corners, Covered, Band);
}

// A model triangle the batch left to the exact code.
void DrawModelTriangle(const TriangleList& List, int i, const ModelTexture& Texture,
                       Coverage* Covered, RowBand Band) {
  const Triangle& View = ViewList.Items[i];
  if (!BeyondNearLimit(View) || SurelyOffScreen(View) || !FacesViewer(View)) return;
  const Triangle& World = List.Items[i];
  const ScreenPoint P1 = Project(View.X1, View.Y1, View.Z1);
  const ScreenPoint P2 = Project(View.X2, View.Y2, View.Z2);
  const ScreenPoint P3 = Project(View.X3, View.Y3, View.Z3);
  // A single float division rounds as the extended one does.
  std::array<ModelCorner, 3> Corners = {{
      {P1.X, P1.Y, 1.0f / View.Z1, TexelCoordinate(World.U1), TexelCoordinate(World.V1)},
      {P2.X, P2.Y, 1.0f / View.Z2, TexelCoordinate(World.U2), TexelCoordinate(World.V2)},
      {P3.X, P3.Y, 1.0f / View.Z3, TexelCoordinate(World.U3), TexelCoordinate(World.V3)},
  }};
  FillModel(Corners, Texture, Covered, Band);
}

// The eight triangles of List from Start on (within its capacity).
kernels::TriangleBatch Batch8(const TriangleList& List, int Start) {
  return std::span(List.Items).subspan(static_cast<std::size_t>(Start)).first<kernels::BatchSize>();
}

// The lists are screened eight triangles at a time; the triangles are then
// drawn in list order (a later model triangle meets the depths of the
// earlier ones, a later sky triangle overwrites them), each settled lane
// from its batch values and each other lane the exact way.
void DrawSky(const Coverage* Covered, RowBand Band) {
  const int Length = ListLength(SkyList);
  kernels::ScreenedBatch Batch;
  for (int Start = 0; Start < Length; Start += kernels::BatchSize) {
    const auto Count = static_cast<std::size_t>(std::min(kernels::BatchSize, Length - Start));
    kernels::ActiveKernels().ScreenSky(Batch8(SkyViewList, Start), Batch8(SkyList, Start), Count,
                                       Band, Batch);
    for (std::uint32_t Lanes = Batch.Settled | Batch.Exact; Lanes != 0; Lanes &= Lanes - 1) {
      const int Lane = std::countr_zero(Lanes);
      if (!((Batch.Settled >> Lane) & 1)) {
        DrawSkyTriangle(Start + Lane, Covered, Band);
        continue;
      }
      kernels::SkyTriangle Corners;
      for (int k = 0; k < 3; ++k) {
        Corners[k] = {Batch.X[k][Lane], Batch.Y[k][Lane], Batch.U[k][Lane], Batch.V[k][Lane]};
      }
      FillSky(Corners, Covered, Band);
    }
  }
  kernels::ActiveKernels().FinishSky();
}

void DrawModel(const TriangleList& List, const ModelTexture& Texture, Coverage* Covered,
               RowBand Band) {
  const int Length = ListLength(ViewList);
  const std::span<kernels::CoverageRow> Rows =
      Covered ? std::span(*Covered) : std::span<kernels::CoverageRow>();
  kernels::ScreenedBatch Batch;
  for (int Start = 0; Start < Length; Start += kernels::BatchSize) {
    const auto Count = static_cast<std::size_t>(std::min(kernels::BatchSize, Length - Start));
    kernels::ActiveKernels().ScreenModel(Batch8(ViewList, Start), Batch8(List, Start), Count, Band,
                                         Batch);
    for (std::uint32_t Lanes = Batch.Settled | Batch.Exact; Lanes != 0; Lanes &= Lanes - 1) {
      const int Lane = std::countr_zero(Lanes);
      if (!((Batch.Settled >> Lane) & 1)) {
        DrawModelTriangle(List, Start + Lane, Texture, Covered, Band);
        continue;
      }
      kernels::ActiveKernels().FillModel(Batch.Model[Lane], Texture, Rows, Band);
    }
  }
  kernels::ActiveKernels().FinishModel();
}

// The model is drawn first: the sky never reads the frame or the depths and
// the model never reads the frame, and every pixel the model draws replaces
// whatever the sky drew there before it. So drawing the sky afterwards on
// the columns the model left open gives the same frame with less work.
void DrawBand(const TriangleList& List, const ModelTexture& Texture, RowBand Band) {
  if (!SkyEnabled) {
    DrawModel(List, Texture, nullptr, Band);
    return;
  }
  for (std::int64_t Row = Band.Top; Row <= Band.Bottom; ++Row) ModelCoverage[Row].fill(0);
  DrawModel(List, Texture, &ModelCoverage, Band);
  DrawSky(&ModelCoverage, Band);
}

struct BandJob {
  const TriangleList* List;
  const ModelTexture* Texture;
  RowBand Band;
};

}  // namespace

ScreenPoint ProjectPoint(float X, float Y, float Z) {
  return Project(X, Y, Z);
}

std::int32_t TexelCoordinate(float U) {
  // 1279 U is exact in double precision.
  const double Value = 1279.0 * U;
  if (std::fabs(Value) < certified::IntegerLimit) return certified::NearestInteger(Value);
  return formulas::TexelCoordinate(U);
}

// Rows are independent of each other, so with a second core each thread
// draws all triangles clipped to one half of the screen.
void DrawTriangles(const TriangleList& List, const ModelTexture& Texture) {
  constexpr std::int64_t Middle = ScreenHeight / 2;
  if (!SecondCore::Available()) {
    DrawBand(List, Texture, kernels::WholeScreen);
    return;
  }
  const BandJob Lower = {&List, &Texture, {Middle, ScreenHeight - 1}};
  SecondCore::Start(
      [](const void* Job) {
        const auto& J = *static_cast<const BandJob*>(Job);
        DrawBand(*J.List, *J.Texture, J.Band);
      },
      &Lower);
  DrawBand(List, Texture, {0, Middle - 1});
  SecondCore::Finish();
}

void FillSkyTriangle(const SkyFillTriangle& In) {
  kernels::SkyTriangle Corners;
  for (int k = 0; k < 3; ++k) Corners[k] = {In[k].X, In[k].Y, In[k].U, In[k].V};
  FillSky(Corners, nullptr, kernels::WholeScreen);
  kernels::ActiveKernels().FinishSky();
}

void FillTexturedTriangle(const ModelFillTriangle& In, const ModelTexture& Texture) {
  std::array<ModelCorner, 3> Corners;
  for (int k = 0; k < 3; ++k) Corners[k] = {In[k].X, In[k].Y, In[k].W, In[k].U, In[k].V};
  FillModel(Corners, Texture, nullptr, kernels::WholeScreen);
  kernels::ActiveKernels().FinishModel();
}

namespace kernels {

// The portable screening leaves every triangle to the per-triangle code.
void ScreenModelPortable(TriangleBatch, TriangleBatch, std::size_t Count, RowBand,
                         ScreenedBatch& Out) {
  Out.Settled = 0;
  Out.Exact = (std::uint32_t{1} << Count) - 1;
}

void ScreenSkyPortable(TriangleBatch, TriangleBatch, std::size_t Count, RowBand,
                       ScreenedBatch& Out) {
  Out.Settled = 0;
  Out.Exact = (std::uint32_t{1} << Count) - 1;
}

}  // namespace kernels

}  // namespace brommel
