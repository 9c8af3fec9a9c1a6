// The fast TransformTriangles, DrawTriangles and fillers against their plain
// reference versions, bit for bit, on seeded random inputs: triangles on and
// off the screen, near the depth limit, flat, degenerate and huge; random
// textures and depth contents; the benchmark landscape from random cameras.
// A failure prints the seed and the input that reproduce it.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/camera.h"
#include "engine/engine_kernels.h"
#include "engine/rasteriser.h"
#include "state/engine_state.h"
#include "state/frame.h"
#include "state/pictures.h"
#include "state/triangles.h"
#include "support/landscape.h"
#include "support/simd_levels.h"

namespace brommel {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

using Random = std::mt19937_64;

std::int32_t Between(Random& R, std::int64_t Low, std::int64_t High) {
  return static_cast<std::int32_t>(std::uniform_int_distribution<std::int64_t>(Low, High)(R));
}
float Uniform(Random& R, double Low, double High) {
  return static_cast<float>(std::uniform_real_distribution<double>(Low, High)(R));
}
bool Chance(Random& R, double P) {
  return std::bernoulli_distribution(P)(R);
}
// A float of any sign and magnitude between 2^Low and 2^High.
float AnyMagnitude(Random& R, int Low, int High) {
  const float Value = std::ldexp(Uniform(R, 1, 2), Between(R, Low, High));
  return Chance(R, 0.5) ? -Value : Value;
}

// The buffers DrawTriangles writes, saved and compared as a whole.
struct Screen {
  FramePixels Frame;
  DepthValues Depth;

  static std::unique_ptr<Screen> Current() {
    auto S = std::make_unique<Screen>();
    S->Frame = FrameBuffer;
    S->Depth = InvDepthBuffer;
    return S;
  }
  void Restore() const {
    FrameBuffer = Frame;
    InvDepthBuffer = Depth;
  }
  // Empty when equal bit for bit, else the first differing pixel.
  std::string Difference(const Screen& Other) const {
    for (int P = 0; P < ScreenPixels; ++P) {
      const auto W = std::bit_cast<std::uint32_t>(Depth[P]);
      const auto OtherW = std::bit_cast<std::uint32_t>(Other.Depth[P]);
      if (Frame[P] != Other.Frame[P] || W != OtherW) {
        std::ostringstream Out;
        Out << "pixel (" << P % ScreenWidth << ", " << P / ScreenWidth << "): texel " << Frame[P]
            << " vs " << Other.Frame[P] << ", 1/z " << Depth[P] << " vs " << Other.Depth[P];
        return Out.str();
      }
    }
    return {};
  }
};

// Random texels everywhere, so that a wrong texel index shows.
void FillRandomTextures(Random& R, ModelTexture& Texture) {
  for (Pixel& T : Texture) T = static_cast<Pixel>(R());
  for (Pixel& T : SkyTexture) T = static_cast<Pixel>(R());
}

// A screen of random pixels with 1/z values around those of the model, so
// that depth tests go both ways.
void FillRandomScreen(Random& R) {
  for (Pixel& P : FrameBuffer) P = static_cast<Pixel>(R());
  const bool Cleared = Chance(R, 0.5);
  for (float& W : InvDepthBuffer) W = Cleared ? -1.0f : Uniform(R, 0.0, 0.3);
}

// Runs the reference and the fast version of one drawing step from the same
// screen; true when they leave the same screen (the fast one's stays).
template <class Step>
::testing::AssertionResult SameScreen(Step Draw) {
  const auto Start = Screen::Current();
  Draw(true);
  const auto Expected = Screen::Current();
  Start->Restore();
  Draw(false);
  const std::string Difference = Screen::Current()->Difference(*Expected);
  if (Difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "fast differs from reference at " << Difference;
}

// Runs Body at every SIMD level the processor has, on one core and (above
// the portable level) on two, ending with the default: two cores.
template <class Body>
void ForEachKernels(Body Run) {
  testing::ForEachSimdLevel([&] {
    for (const bool secondCore : {false, true}) {
      if (secondCore && ActiveSimdLevel() == SimdLevel::Sse2) continue;
      UseSecondCore(secondCore);
      SCOPED_TRACE(secondCore ? "two cores" : "one core");
      Run();
      if (::testing::Test::HasFatalFailure()) break;
    }
  });
  UseSecondCore(true);
}

// ------------------------------------------------------------ fillers

struct FillerCorner {
  std::int32_t X, Y, U, V;
  float W;
};
struct FillerTriangle {
  FillerCorner C[3];
};

std::ostream& operator<<(std::ostream& Out, const FillerTriangle& T) {
  Out << "{";
  for (const FillerCorner& C : T.C) {
    Out << " (x " << C.X << ", y " << C.Y << ", u " << C.U << ", v " << C.V << ", w "
        << std::hexfloat << C.W << std::defaultfloat << ")";
  }
  return Out << " }";
}

std::int32_t RandomCoordinate(Random& R, int Kind, int Size) {
  switch (Kind) {
    case 0:  // on and just around the screen
      return Between(R, -60, Size + 60);
    case 1:  // well beyond it
      return Between(R, -20000, 20000);
    case 2:  // a corner just beyond the near limit
      return Between(R, -3000000, 3000000);
    default:  // anywhere in 32 bits
      return Chance(R, 0.2) ? (Chance(R, 0.5) ? Int32Min : Int32Max)
                            : Between(R, Int32Min, Int32Max);
  }
}

std::int32_t RandomTexel(Random& R) {
  const int Kind = Between(R, 0, 9);
  if (Kind < 7) return Between(R, 0, 1279);
  if (Kind < 9) return Between(R, -3000, 5000);
  return Between(R, Int32Min, Int32Max);
}

float RandomInverseDepth(Random& R) {
  const int Kind = Between(R, 0, 19);
  if (Kind < 14) return Uniform(R, 0.0005, 0.25);
  if (Kind < 16) return std::ldexp(Uniform(R, 1, 2), Between(R, -140, 0));
  if (Kind == 16) return 0.0f;
  if (Kind == 17) return Chance(R, 0.5) ? -Uniform(R, 0, 1) : Uniform(R, 1, 1e6);
  if (Kind == 18) return Chance(R, 0.5) ? NaN : Infinity;
  return 0.125f;
}

FillerTriangle RandomFillerTriangle(Random& R) {
  FillerTriangle T;
  const int Kind = Between(R, 0, 9) < 8 ? 0 : Between(R, 1, 3);
  for (FillerCorner& C : T.C) {
    C = {RandomCoordinate(R, Kind, ScreenWidth), RandomCoordinate(R, Kind, ScreenHeight),
         RandomTexel(R), RandomTexel(R), RandomInverseDepth(R)};
  }
  // Shapes the row walk treats apart: flat tops and bottoms, one row, one
  // point, and equal depths or texels at all corners.
  switch (Between(R, 0, 11)) {
    case 0:
      T.C[1].Y = T.C[0].Y;
      break;
    case 1:
      T.C[2].Y = T.C[1].Y;
      break;
    case 2:
      T.C[1].Y = T.C[2].Y = T.C[0].Y;
      break;
    case 3:
      T.C[1] = T.C[2] = T.C[0];
      break;
    case 4:
      T.C[1].W = T.C[2].W = T.C[0].W;
      break;
    case 5:
      T.C[1].U = T.C[2].U = T.C[0].U;
      T.C[1].V = T.C[2].V = T.C[0].V;
      break;
    default:
      break;
  }
  return T;
}

void FillModel(const FillerTriangle& T, const ModelTexture& Texture, bool Reference) {
  const auto& [A, B, C] = T.C;
  (Reference ? reference::FillTexturedTriangle : FillTexturedTriangle)(
      {{{A.X, A.Y, A.W, A.U, A.V}, {B.X, B.Y, B.W, B.U, B.V}, {C.X, C.Y, C.W, C.U, C.V}}}, Texture);
}

void FillSky(const FillerTriangle& T, bool Reference) {
  const auto& [A, B, C] = T.C;
  (Reference ? reference::FillSkyTriangle : FillSkyTriangle)(
      {{{A.X, A.Y, A.U, A.V}, {B.X, B.Y, B.U, B.V}, {C.X, C.Y, C.U, C.V}}});
}

ModelTexture& TestTexture() {
  static auto Texture = std::make_unique<ModelTexture>();
  return *Texture;
}

// Triangles are drawn in batches onto one screen (so that later ones meet the
// depths of earlier ones); a batch that differs is replayed one triangle at a
// time to name the triangle.
template <class Fill>
void CompareFillers(std::uint64_t Seed, Fill DrawOne) {
  Random R(Seed);
  FillRandomTextures(R, TestTexture());
  FillRandomScreen(R);
  constexpr int Batches = 10, BatchSize = 20;
  for (int Batch = 0; Batch < Batches; ++Batch) {
    std::vector<FillerTriangle> Triangles;
    for (int i = 0; i < BatchSize; ++i) Triangles.push_back(RandomFillerTriangle(R));
    const auto Start = Screen::Current();
    const auto Result = SameScreen([&](bool Reference) {
      for (const FillerTriangle& T : Triangles) DrawOne(T, Reference);
    });
    if (Result) continue;
    Start->Restore();
    for (std::size_t i = 0; i < Triangles.size(); ++i) {
      const auto One = SameScreen([&](bool Reference) { DrawOne(Triangles[i], Reference); });
      ASSERT_TRUE(One) << "seed " << Seed << ", batch " << Batch << ", triangle " << i << " "
                       << Triangles[i];
    }
    FAIL() << "seed " << Seed << ", batch " << Batch << ": differs only as a whole";
  }
}

TEST(FastEngine, ModelFillerMatchesReference) {
  ForEachKernels([] {
    for (std::uint64_t Seed = 1; Seed <= 8; ++Seed) {
      CompareFillers(Seed, [](const FillerTriangle& T, bool Reference) {
        FillModel(T, TestTexture(), Reference);
      });
      if (HasFatalFailure()) return;
    }
  });
}

TEST(FastEngine, SkyFillerMatchesReference) {
  ForEachKernels([] {
    for (std::uint64_t Seed = 1; Seed <= 8; ++Seed) {
      CompareFillers(Seed, FillSky);
      if (HasFatalFailure()) return;
    }
  });
}

// ------------------------------------------------------------ projection

TEST(FastEngine, ProjectionAndTexelCoordinatesMatchReference) {
  Random R(7);
  for (int i = 0; i < 200000; ++i) {
    const int Kind = Between(R, 0, 9);
    float X, Y, Z;
    if (Kind < 6) {
      Z = Uniform(R, 4, 3000);
      X = Uniform(R, -2, 2) * Z;
      Y = Uniform(R, -2, 2) * Z;
    } else if (Kind < 8) {
      // Screen positions near half-integers: the rounding must follow the
      // extended quotient.
      Z = Uniform(R, 4, 100);
      X = static_cast<float>((Between(R, -400, 400) + 0.5) * Z / (640.0 / 3.0));
      Y = static_cast<float>((Between(R, -400, 400) + 0.5) * Z / (640.0 / 3.0));
    } else {
      X = AnyMagnitude(R, -149, 127);
      Y = Chance(R, 0.05) ? NaN : AnyMagnitude(R, -149, 127);
      Z = Chance(R, 0.05) ? 0.0f : AnyMagnitude(R, -149, 127);
    }
    Zoom = Chance(R, 0.8) ? 1.0f : (Chance(R, 0.5) ? 2.0f : Uniform(R, 0.1, 4));
    const ScreenPoint Fast = ProjectPoint(X, Y, Z);
    const ScreenPoint Expected = reference::ProjectPoint(X, Y, Z);
    ASSERT_TRUE(Fast.X == Expected.X && Fast.Y == Expected.Y)
        << "sample " << i << std::hexfloat << ": (" << X << ", " << Y << ", " << Z << ") zoom "
        << Zoom << std::defaultfloat << " gives " << Fast.X << ", " << Fast.Y << " instead of "
        << Expected.X << ", " << Expected.Y;
    const float U = Kind < 7 ? Between(R, 0, 2558) / 2558.0f : AnyMagnitude(R, -149, 127);
    ASSERT_EQ(TexelCoordinate(U), reference::TexelCoordinate(U)) << std::hexfloat << U;
  }
  Zoom = 1.0f;
}

// ------------------------------------------------------------ whole lists

struct Lists {
  TriangleList Model, View, SkyView, StartView, StartSkyView;
};

// Both versions of TransformTriangles from the same starting lists.
::testing::AssertionResult SameTransform(const TriangleList& Model, Lists& Saved) {
  Saved.StartView = ViewList;
  Saved.StartSkyView = SkyViewList;
  reference::TransformTriangles(Model);
  Saved.View = ViewList;
  Saved.SkyView = SkyViewList;
  ViewList = Saved.StartView;
  SkyViewList = Saved.StartSkyView;
  TransformTriangles(Model);
  if (ViewList.Count != Saved.View.Count) return ::testing::AssertionFailure() << "count differs";
  for (const auto& [Fast, Expected, Source, Name] :
       {std::tuple{&ViewList, &Saved.View, &Model, "model"},
        std::tuple{&SkyViewList, &Saved.SkyView, static_cast<const TriangleList*>(&SkyList),
                   "sky"}}) {
    for (int i = 0; i < MaxTriangles; ++i) {
      if (std::memcmp(&Fast->Items[i], &Expected->Items[i], sizeof(Triangle)) != 0) {
        const Triangle& T = Source->Items[i];
        return ::testing::AssertionFailure()
               << Name << " triangle " << i << std::hexfloat << " (" << T.X1 << ", " << T.Y1 << ", "
               << T.Z1 << ") (" << T.X2 << ", " << T.Y2 << ", " << T.Z2 << ") (" << T.X3 << ", "
               << T.Y3 << ", " << T.Z3 << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::ostream& PrintCamera(std::ostream& Out) {
  return Out << std::hexfloat << "camera (" << CameraX << ", " << CameraY << ", " << CameraZ
             << ") angles (" << CameraAngleX << ", " << CameraAngleY << ", " << CameraAngleZ
             << ") zoom " << Zoom << std::defaultfloat << " sky " << SkyEnabled;
}

// Random view-space triangles: mostly in front of the viewer, some at or near
// the depth limit, behind it, huge or not a number.
Triangle RandomViewTriangle(Random& R) {
  float P[3][5];
  const int Kind = Between(R, 0, 9);
  const float Depth = Uniform(R, 4, 400);
  for (auto& C : P) {
    float Z;
    switch (Kind) {
      case 0:
        Z = Chance(R, 0.5) ? 4.0f : std::nextafter(4.0f, 5.0f);
        break;
      case 1:
        Z = Uniform(R, -50, 50);
        break;
      case 2:
        Z = Chance(R, 0.1) ? NaN : AnyMagnitude(R, -20, 40);
        break;
      default:
        Z = Depth + Uniform(R, -3, 3);
    }
    const float Spread = Kind == 2 ? AnyMagnitude(R, -10, 40) : Uniform(R, 0.01, 2);
    C[0] = Uniform(R, -1.5, 1.5) * Depth + Uniform(R, -1, 1) * Spread;
    C[1] = Uniform(R, -1.5, 1.5) * Depth + Uniform(R, -1, 1) * Spread;
    C[2] = Z;
    C[3] = Chance(R, 0.9) ? Uniform(R, 0, 1) : Uniform(R, -2, 3);
    C[4] = Chance(R, 0.9) ? Uniform(R, 0, 1) : Uniform(R, -2, 3);
  }
  return {P[0][0], P[0][1], P[0][2], P[0][3], P[0][4], P[1][0], P[1][1], P[1][2],
          P[1][3], P[1][4], P[2][0], P[2][1], P[2][2], P[2][3], P[2][4], 0};
}

Lists& TestLists() {
  static auto L = std::make_unique<Lists>();
  return *L;
}

void CompareRandomLists();

// View lists filled directly (the camera at the origin, no turn), drawn by
// both versions of DrawTriangles.
TEST(FastEngine, DrawTrianglesMatchesReferenceOnRandomLists) {
  ForEachKernels(CompareRandomLists);
  Zoom = 1.0f;
  SkyEnabled = false;
}

void CompareRandomLists() {
  Lists& L = TestLists();
  for (std::uint64_t Seed = 1; Seed <= 30; ++Seed) {
    Random R(Seed);
    FillRandomTextures(R, TestTexture());
    FillRandomScreen(R);
    L.Model.Count = Between(R, 0, 300);
    SkyList.Count = Between(R, 0, 100);
    for (int i = 0; i < L.Model.Count; ++i) L.Model.Items[i] = RandomViewTriangle(R);
    for (int i = 0; i < SkyList.Count; ++i) SkyList.Items[i] = RandomViewTriangle(R);
    SkyEnabled = Chance(R, 0.7);
    Zoom = Chance(R, 0.7) ? 1.0f : Uniform(R, 0.5, 3);
    SetCamera(0, 0, 0, 0, 0, 0);
    TransformTriangles(L.Model);
    const auto Result = SameScreen([&](bool Reference) {
      (Reference ? reference::DrawTriangles : DrawTriangles)(L.Model, TestTexture());
    });
    if (Result) continue;
    // Name the first triangle whose drawing differs.
    const int Count = L.Model.Count;
    const auto Draw = [&](int Sky, int Model, bool Reference) {
      L.Model.Count = ViewList.Count = Model;
      SkyList.Count = Sky;
      (Reference ? reference::DrawTriangles : DrawTriangles)(L.Model, TestTexture());
    };
    int Sky = SkyEnabled ? SkyList.Count : 0;
    for (int Length = 1; Length <= Sky; ++Length) {
      ASSERT_TRUE(SameScreen([&](bool Ref) { Draw(Length, 0, Ref); }))
          << "seed " << Seed << ", sky triangle " << Length - 1;
    }
    for (int Length = 1; Length <= Count; ++Length) {
      ASSERT_TRUE(SameScreen([&](bool Ref) { Draw(Sky, Length, Ref); }))
          << "seed " << Seed << ", model triangle " << Length - 1;
    }
    FAIL() << "seed " << Seed << ": " << Result.message();
  }
}

// A pile of small triangles on one spot at depth 50, the centre of each
// within 4 of (X, 0), with texture coordinates U in [Far, Far + 1) for
// every Every-th triangle (from the third) and in [0, 1) for the others.
void PileTriangles(Random& R, TriangleList& List, int Count, float X, int Every, float Far) {
  List.Count = Count;
  for (int i = 0; i < Count; ++i) {
    float P[3][5];
    const float Offset = i % Every == 3 ? Far : 0.0f;
    const float CentreX = X + Uniform(R, -4, 4), CentreY = Uniform(R, -4, 4);
    for (auto& C : P) {
      C[0] = CentreX + Uniform(R, -3, 3);
      C[1] = CentreY + Uniform(R, -3, 3);
      C[2] = 50.0f;
      C[3] = Offset + Uniform(R, 0, 1);
      C[4] = Uniform(R, 0, 1);
    }
    List.Items[i] = {P[0][0], P[0][1], P[0][2], P[0][3], P[0][4], P[1][0], P[1][1], P[1][2],
                     P[1][3], P[1][4], P[2][0], P[2][1], P[2][2], P[2][3], P[2][4], 0};
  }
}

// Rows the fast fillers hold back and draw later must keep list order.
// Model: small triangles piled at one depth, so that each pixel keeps the
// first triangle drawn there (a later one must be strictly nearer); every
// seventh has texture coordinates too large for the held rows (texel
// coordinates 1279 U above 2^14) and is drawn as it is set up, tying with
// the held rows around it. Sky, beside it: a later triangle replaces an
// earlier one; every seventh starts its texel walks beyond 2^16 (drawn at
// once, row by row) and every eleventh lies beyond the packed walks'
// 2^20 (drawn at once, whole). Both piles hold more rows than the fillers
// hold at once. Any row drawn out of order shows as a different pixel.
TEST(FastEngine, HeldRowsKeepListOrder) {
  Lists& L = TestLists();
  Random R(77);
  FillRandomTextures(R, TestTexture());
  Zoom = 1.0f;
  PileTriangles(R, L.Model, 2000, -15, 7, 13.0f);
  PileTriangles(R, SkyList, 3000, 15, 7, 60.0f);
  for (int i = 10; i < SkyList.Count; i += 11) {
    for (float* U : {&SkyList.Items[i].U1, &SkyList.Items[i].U2, &SkyList.Items[i].U3}) {
      *U += 900.0f;
    }
  }
  SetCamera(0, 0, 0, 0, 0, 0);
  for (const bool Sky : {false, true}) {
    SkyEnabled = Sky;
    ForEachKernels([&] {
      TransformTriangles(L.Model);
      InvDepthBuffer.fill(-1.0f);
      ASSERT_TRUE(SameScreen([&](bool Reference) {
        (Reference ? reference::DrawTriangles : DrawTriangles)(L.Model, TestTexture());
      })) << (Sky ? "with the sky" : "without the sky");
    });
  }
  SkyEnabled = false;
  SkyList.Count = 0;
}

// A filler may hold rows of triangles with different textures; each row
// keeps its own. Small triangles piled on one spot, every third (and a few
// more) with a second texture, handed to the filler straight and finished
// once, against the portable filler.
TEST(FastEngine, HeldRowsKeepTheirTexture) {
  Random R(91);
  static const auto Second = std::make_unique<ModelTexture>();
  FillRandomTextures(R, TestTexture());
  FillRandomTextures(R, *Second);
  std::vector<kernels::ModelTriangle> Pile(400);
  for (kernels::ModelTriangle& C : Pile) {
    const std::int64_t X = Between(R, 100, 130), Y = Between(R, 100, 120);
    const std::int64_t Rows[3] = {Y, Y + Between(R, 1, 5), Y + Between(R, 6, 12)};
    for (int k = 0; k < 3; ++k) {
      const float W = Uniform(R, 0.02, 0.03);
      C[k] = {X + Between(R, -12, 12), Rows[k], W, Between(R, 0, 1279) * W,
              Between(R, 0, 1279) * W};
    }
  }
  const auto TextureOf = [&](std::size_t i) -> const ModelTexture& {
    return i % 3 == 0 || i % 7 == 0 ? *Second : TestTexture();
  };
  ForEachKernels([&] {
    FillRandomScreen(R);
    ASSERT_TRUE(SameScreen([&](bool Reference) {
      for (std::size_t i = 0; i < Pile.size(); ++i) {
        (Reference ? kernels::FillModelPortable : kernels::ActiveKernels().FillModel)(
            Pile[i], TextureOf(i), {}, kernels::WholeScreen);
      }
      (Reference ? kernels::FinishModelPortable : kernels::ActiveKernels().FinishModel)();
    }));
  });
}

// An edge of four rows whose A runs from 2^-54 to 11184814 2^-24: on its
// fourth row the exact value lies 2^-56 above a float midpoint, which the
// extended formula keeps and a double sum loses (To - From needs 54 bits),
// so the value rounds up only when taken exactly. With 1/z = 1 + 2^-22 the
// texel coordinate there is just above 1/2, or exactly 1/2 for the value
// one float lower, and the two round to different texels.
TEST(FastEngine, EdgeValuesNearMidpointsFollowTheExtendedFormula) {
  Random R(5);
  FillRandomTextures(R, TestTexture());
  const float W = 1 + 0x1p-22f;
  const kernels::ModelTriangle Triangle = {
      {{100, 10, W, 0x1p-54f, 0}, {200, 12, W, 0.5f, 0}, {100, 14, W, 11184814 * 0x1p-24f, 0}}};
  ForEachKernels([&] {
    FillRandomScreen(R);
    InvDepthBuffer.fill(-1.0f);
    ASSERT_TRUE(SameScreen([&](bool Reference) {
      (Reference ? kernels::FillModelPortable : kernels::ActiveKernels().FillModel)(
          Triangle, TestTexture(), {}, kernels::WholeScreen);
      (Reference ? kernels::FinishModelPortable : kernels::ActiveKernels().FinishModel)();
    }));
  });
}

// A view-space corner at depth Z whose projection lands near a half-integer
// column and row, where the rounding must follow the extended quotient.
void NearHalfPixel(Random& R, float Z, float (&Corner)[5]) {
  const double Scale = Z / (640.0 / 3.0) / Zoom;
  Corner[0] = static_cast<float>((Between(R, -300, 300) + 0.5) * Scale);
  Corner[1] = static_cast<float>((Between(R, -250, 250) + 0.5) * Scale);
  Corner[2] = Z;
}

// Lists whose values sit on the batched front end's rounding boundaries:
// projections near half-integers, texture coordinates k / 2558 (1279 U near
// a half-integer), depths at and just beyond the near limit, corners in one
// line (facing determinant near zero), among ordinary triangles; lengths
// that leave partial batches of eight.
Triangle BoundaryTriangle(Random& R) {
  if (Chance(R, 0.3)) return RandomViewTriangle(R);
  float P[3][5];
  const float Depth = Chance(R, 0.2) ? std::nextafter(4.0f, 5.0f) : Uniform(R, 4, 120);
  for (auto& C : P) {
    NearHalfPixel(R, Chance(R, 0.5) ? Depth : Uniform(R, 4, 120), C);
    C[3] = Between(R, 0, 2558) / 2558.0f;
    C[4] = Between(R, 0, 2558) / 2558.0f;
  }
  if (Chance(R, 0.25)) {
    // Corner 3 on the line through corners 1 and 2.
    const float T = Uniform(R, -1, 2);
    for (int i = 0; i < 3; ++i) P[2][i] = P[0][i] + T * (P[1][i] - P[0][i]);
  }
  if (Chance(R, 0.5)) std::swap(P[1], P[2]);  // facing either way
  return {P[0][0], P[0][1], P[0][2], P[0][3], P[0][4], P[1][0], P[1][1], P[1][2],
          P[1][3], P[1][4], P[2][0], P[2][1], P[2][2], P[2][3], P[2][4], 0};
}

TEST(FastEngine, BatchedFrontEndSettlesRoundingBoundaries) {
  Lists& L = TestLists();
  ForEachKernels([&] {
    for (std::uint64_t Seed = 1; Seed <= 12; ++Seed) {
      Random R(Seed);
      FillRandomTextures(R, TestTexture());
      FillRandomScreen(R);
      Zoom = Chance(R, 0.6) ? 1.0f : Uniform(R, 0.5, 3);
      SkyEnabled = Chance(R, 0.7);
      L.Model.Count = Between(R, 1, 203);
      SkyList.Count = Between(R, 1, 43);
      for (int i = 0; i < L.Model.Count; ++i) L.Model.Items[i] = BoundaryTriangle(R);
      for (int i = 0; i < SkyList.Count; ++i) SkyList.Items[i] = BoundaryTriangle(R);
      SetCamera(0, 0, 0, 0, 0, 0);
      TransformTriangles(L.Model);
      const auto Draw = [&](int Model, bool Reference) {
        ViewList.Count = Model;
        L.Model.Count = Model;
        (Reference ? reference::DrawTriangles : DrawTriangles)(L.Model, TestTexture());
      };
      const int Count = L.Model.Count;
      if (SameScreen([&](bool Reference) { Draw(Count, Reference); })) continue;
      // Name the first model triangle (after the whole sky) that differs.
      for (int Length = 0; Length <= Count; ++Length) {
        ASSERT_TRUE(SameScreen([&](bool Reference) { Draw(Length, Reference); }))
            << "seed " << Seed << ", " << (SkyEnabled ? "sky, " : "") << "model triangles 0 to "
            << Length - 1 << ", zoom " << std::hexfloat << Zoom;
      }
    }
  });
  Zoom = 1.0f;
  SkyEnabled = false;
  SkyList.Count = 0;
}

// Corners whose extended projection is exactly a half-integer column (so it
// rounds to even) while double arithmetic lands just beside it, and corners
// whose float projection lands just beyond a half-integer column while the
// extended one stays short of it: the batched front end must leave them to
// the exact code. Each is drawn as a corner of a model triangle in both
// windings and of a sky triangle.
TEST(FastEngine, BatchedFrontEndSettlesExactHalfColumns) {
  const float Corners[][2] = {{-0x1.8b0b14p+4f, 0x1.b5ccp+4f},   {-0x1.8b2a16p+5f, 0x1.af36p+5f},
                              {-0x1.61b7ap+4f, 0x1.a92p+4f},     {-0x1.8db456p+2f, 0x1.ddfep+2f},
                              {-0x1.aa7a52p+4f, 0x1.d3c6p+4f},   {-0x1.7c0616p+5f, 0x1.c8bep+5f},
                              {-0x1.8c908ap+7f, 0x1.7faceep+7f}, {-0x1.6d6b9ep+7f, 0x1.8ec0f2p+7f},
                              {-0x1.faed3cp+4f, 0x1.106768p+5f}, {-0x1.dac0f6p+6f, 0x1.840c8ep+7f},
                              {-0x1.1b16c6p+6f, 0x1.11e356p+6f}, {-0x1.72cc0ep+6f, 0x1.bda72p+6f}};
  Lists& L = TestLists();
  Random R(11);
  FillRandomTextures(R, TestTexture());
  ForEachKernels([&] {
    for (const auto& [X, Z] : Corners) {
      const Triangle T = {X,    0,    Z,     0.1f,  0.2f, X + 3, 0,    Z,
                          0.7f, 0.2f, X + 1, Z / 4, Z,    0.4f,  0.9f, 0};
      Triangle Turned = T;
      std::swap(Turned.X2, Turned.X3);
      std::swap(Turned.Y2, Turned.Y3);
      L.Model.Count = 2;
      L.Model.Items[0] = T;
      L.Model.Items[1] = Turned;
      SkyList.Count = 1;
      SkyList.Items[0] = T;
      SkyEnabled = true;
      Zoom = 1.0f;
      SetCamera(0, 0, 0, 0, 0, 0);
      TransformTriangles(L.Model);
      InvDepthBuffer.fill(-1.0f);
      ASSERT_TRUE(SameScreen([&](bool Reference) {
        (Reference ? reference::DrawTriangles : DrawTriangles)(L.Model, TestTexture());
      })) << std::hexfloat
          << "corner (" << X << ", 0, " << Z << ")";
    }
  });
  SkyEnabled = false;
  SkyList.Count = 0;
}

// TransformTriangles on ViewList itself (as the loading sequence turns a
// model in place): every triangle is read whole before it is written.
TEST(FastEngine, TransformInPlaceMatchesReference) {
  Lists& L = TestLists();
  ForEachKernels([&] {
    for (std::uint64_t Seed = 1; Seed <= 10; ++Seed) {
      Random R(Seed);
      L.Model.Count = Between(R, 0, 300);
      for (int i = 0; i < L.Model.Count; ++i) {
        float F[16];
        for (float& V : F) V = Chance(R, 0.95) ? Uniform(R, -3000, 3000) : AnyMagnitude(R, -60, 60);
        std::memcpy(&L.Model.Items[i], F, sizeof F);
      }
      SkyEnabled = false;
      SetCamera(Uniform(R, -500, 500), Uniform(R, -500, 500), Uniform(R, -500, 500),
                Uniform(R, -4, 4), Uniform(R, -4, 4), Uniform(R, -4, 4));
      ViewList = L.Model;
      reference::TransformTriangles(ViewList);
      L.View = ViewList;
      ViewList = L.Model;
      TransformTriangles(ViewList);
      for (int i = 0; i < L.Model.Count; ++i) {
        ASSERT_EQ(std::memcmp(&ViewList.Items[i], &L.View.Items[i], sizeof(Triangle)), 0)
            << "seed " << Seed << ", triangle " << i << " of " << L.Model.Count << ", "
            << PrintCamera;
      }
    }
  });
}

TEST(FastEngine, TransformTrianglesMatchesReferenceOnRandomLists) {
  Lists& L = TestLists();
  for (std::uint64_t Seed = 1; Seed <= 30; ++Seed) {
    Random R(Seed);
    L.Model.Count = Between(R, 0, 2000);
    SkyList.Count = Between(R, 0, 500);
    for (TriangleList* List : {&L.Model, &SkyList}) {
      for (int i = 0; i < List->Count; ++i) {
        float F[15];
        for (float& V : F) {
          const int Kind = Between(R, 0, 19);
          V = Kind < 15   ? Uniform(R, -5000, 5000)
              : Kind < 18 ? AnyMagnitude(R, -149, 127)
              : Kind < 19 ? 0.0f
                          : (Chance(R, 0.5) ? NaN : -0.0f);
        }
        std::memcpy(&List->Items[i], F, sizeof F);
      }
    }
    SkyEnabled = Chance(R, 0.7);
    const bool Far = Chance(R, 0.2);
    SetCamera(Far ? AnyMagnitude(R, -10, 100) : Uniform(R, -3000, 3000),
              Far ? AnyMagnitude(R, -10, 100) : Uniform(R, -3000, 3000), Uniform(R, -3000, 3000),
              Uniform(R, -7, 7), Uniform(R, -7, 7), Chance(R, 0.1) ? 0.0f : Uniform(R, -7, 7));
    ForEachKernels(
        [&] { ASSERT_TRUE(SameTransform(L.Model, L)) << "seed " << Seed << ", " << PrintCamera; });
    if (HasFatalFailure()) return;
  }
  SkyEnabled = false;
}

// The landscape as a scene draws it, from random cameras over and around it.
TEST(FastEngine, LandscapeFromRandomCamerasMatchesReference) {
  Lists& L = TestLists();
  landscape::BuildGround(L.Model);
  landscape::BuildSky();
  Random R(2024);
  FillRandomTextures(R, TestTexture());
  for (int Camera = 0; Camera < 40; ++Camera) {
    const float Half = landscape::GridExtent / 2;
    SetCamera(Uniform(R, -Half, Half), Uniform(R, -300, 60), Uniform(R, -Half, Half),
              Uniform(R, -0.6, 0.8), Uniform(R, -3.2, 3.2), Uniform(R, -0.3, 0.3));
    SkyEnabled = Camera % 8 != 7;
    Zoom = Camera % 5 == 4 ? Uniform(R, 0.8, 2) : 1.0f;
    ForEachKernels([&] {
      ASSERT_TRUE(SameTransform(L.Model, L)) << "camera " << Camera << ", " << PrintCamera;
      InvDepthBuffer.fill(-1.0f);
      ASSERT_TRUE(SameScreen([&](bool Reference) {
        (Reference ? reference::DrawTriangles : DrawTriangles)(L.Model, TestTexture());
      })) << "camera "
          << Camera << ", " << PrintCamera;
    });
    if (HasFatalFailure()) return;
  }
  Zoom = 1.0f;
  SkyEnabled = false;
  SkyList.Count = 0;
}

// ------------------------------------------------------------ crafted cases

// Inputs found by searching for the places where plain float or double
// arithmetic rounds differently from the extended rules: the fast engine must
// notice each one and settle it the extended way.

// 1/z spans whose double estimate lies within its bound of a float midpoint
// without the exact value being that midpoint (so no tie may be assumed).
TEST(FastEngine, InverseDepthNearMidpointsIsNotTakenForATie) {
  struct Case {
    float LeftW, RightW;
    int Width, Column;
  };
  const Case Cases[] = {
      {0x1.de861cp-6f, 0x1.56fe8ap-6f, 356, 125}, {0x1.cc0ceep-4f, 0x1.812d4cp-3f, 373, 328},
      {0x1.73b82ap-3f, 0x1.39dc0ep-2f, 14, 9},    {0x1.11e9ap-7f, 0x1.1244e4p-7f, 396, 1},
      {0x1.8cf4a6p-3f, 0x1.365b3ap-4f, 350, 123}, {0x1.d202a6p-4f, 0x1.59016ap-3f, 368, 73},
  };
  ForEachKernels([&] {
    for (const Case& C : Cases) {
      // A flat top: the row below it spans from (10, W = Wl) to (10 + Width,
      // W = Wr), and the pixel at Column has S = Column / Width.
      const FillerTriangle T = {
          {{10, 20, 0, 0, C.LeftW}, {10 + C.Width, 20, 0, 0, C.RightW}, {10, 70, 0, 0, C.LeftW}}};
      InvDepthBuffer.fill(-1.0f);
      ASSERT_TRUE(SameScreen([&](bool Reference) { FillModel(T, TestTexture(), Reference); }))
          << T << " column " << 10 + C.Column;
    }
  });
}

// Triangles made for the exact span path of the fast filler (corner depths
// within a factor of two, texel coordinates below 2^14, spans up to 2^15
// columns) and for its edges: depth ratios at and just beyond two, texel
// ranges at and just beyond the limit, spans just under and over 2^15 wide,
// small spans of every width up to 17, texel coordinates near half-integers.
FillerTriangle ExactPathTriangle(Random& R) {
  FillerTriangle T;
  const float Near = Uniform(R, 0.0005, 0.25);
  const int Ratio = Between(R, 0, 5);
  const float Far = Ratio == 0   ? Near * 2
                    : Ratio == 1 ? std::nextafter(Near * 2, 1.0f)
                    : Ratio == 2 ? Near
                                 : Near * Uniform(R, 1, 2);
  const int Span = Between(R, 0, 5);
  const int Width = Span == 0   ? Between(R, 1, 17)
                    : Span == 1 ? (1 << 15) + Between(R, -1, 1)
                    : Span == 2 ? Between(R, 1, 2000)
                                : Between(R, 1, 60);
  const int Height = Between(R, 1, 40);
  const int Left = Span == 1 ? Between(R, -(1 << 15), 500) : Between(R, -30, 530);
  const int Top = Between(R, -20, 400);
  // Texel coordinates around the tiers of Qmax = 1.001 max|U W| / min W
  // (2^12 and the limit 2^14, with depths up to a factor of two apart), past
  // the 16 bits of the fast index product, or small enough for most texels
  // to sit near half-integers.
  const auto Texel = [&] {
    switch (Between(R, 0, 5)) {
      case 0:
        return Between(R, 2700, 4200);
      case 1:
        return Chance(R, 0.5) ? Between(R, 8000, 16500) : Between(R, 30000, 40000);
      case 2:
        return Between(R, 0, 3);
      default:
        return Between(R, 0, 1279);
    }
  };
  T.C[0] = {Left, Top, Texel(), Texel(), Near};
  T.C[1] = {Left + Width, Top + Between(R, -1, 1) * Between(R, 0, Height), Texel(), Texel(), Far};
  T.C[2] = {Left + Between(R, 0, Width), Top + Height, Texel(), Texel(),
            Chance(R, 0.5) ? Near : Far};
  if (Chance(R, 0.5)) std::swap(T.C[0], T.C[2]);
  return T;
}

TEST(FastEngine, ModelFillerExactSpansMatchReference) {
  ForEachKernels([] {
    for (std::uint64_t Seed = 1; Seed <= 4; ++Seed) {
      Random R(Seed);
      FillRandomTextures(R, TestTexture());
      FillRandomScreen(R);
      for (int i = 0; i < 150; ++i) {
        const FillerTriangle T = ExactPathTriangle(R);
        ASSERT_TRUE(SameScreen([&](bool Reference) { FillModel(T, TestTexture(), Reference); }))
            << "seed " << Seed << ", triangle " << i << " " << T;
      }
    }
  });
}

// Exact-path triangles (corner depths within a factor of two) at the limits
// of the row set-up that takes four rows at a time: columns far beyond the
// screen, so that the edge quotients are large; a long edge just under and
// one over 2^20 rows; a triangle with one row on the screen; edges whose A and B start at zero
// (their first row cannot be bracketed and takes the extended formula); and
// rows where the edge values are exact float midpoints (an even height with
// neighbouring corner values), which the tie rule settles.
TEST(FastEngine, ModelFillerRowSetUpLimitsMatchReference) {
  constexpr std::int32_t Far = 1 << 30, Tall = 1 << 20;
  const float W = 0x1.4p-6f, W2 = std::nextafter(W, 1.0f);
  const FillerTriangle Cases[] = {
      {{{-Far, 10, 5, 9, W}, {Far, 14, 700, 90, W * 1.5f}, {3, 60, 40, 800, W * 1.9f}}},
      {{{Far, -30, 1000, 0, W}, {-Far + 7, 20, 0, 1000, W}, {250, 200, 600, 600, W * 2}}},
      {{{-7, -Tall + 400, 10, 10, W}, {600, 50, 900, 30, W * 1.3f}, {100, 300, 50, 1200, W}}},
      {{{-7, -Tall - 100, 10, 10, W}, {600, 50, 900, 30, W * 1.3f}, {100, 300, 50, 1200, W}}},
      {{{20, -50, 0, 0, W}, {500, -10, 300, 300, W}, {200, 0, 100, 700, W}}},
      {{{40, 100, 0, 0, W}, {300, 100, 0, 1279, W * 1.7f}, {100, 180, 1279, 0, W * 1.2f}}},
      {{{40, 100, 7, 9, W}, {90, 102, 7, 9, W2}, {60, 104, 7, 9, W}}},
      {{{10, 10, 1, 3, W}, {60, 18, 2, 3, W2}, {30, 26, 3, 4, std::nextafter(W2, 1.0f)}}},
  };
  Random R(11);
  FillRandomTextures(R, TestTexture());
  ForEachKernels([&] {
    for (const FillerTriangle& T : Cases) {
      FillRandomScreen(R);
      InvDepthBuffer.fill(-1.0f);
      ASSERT_TRUE(SameScreen([&](bool Reference) { FillModel(T, TestTexture(), Reference); })) << T;
    }
  });
}

// Sky walks whose constant step per binade must stop exactly where the
// float sums leave it. In the first the walk comes down onto 512 at the end
// of a run of eight, and the next exact sum falls just below the binade; in
// the second the step is a whole number of grid units plus exactly a half, so
// the float sums round to even and alternate. Then walks from and through
// zero (no grid there), a walk that starts on a power of two with a step
// below half a grid unit, walks that start left of the screen, and corners
// at and just beyond the reach of the AVX2 filler's 32-bit edge walks.
TEST(FastEngine, SkyWalkLeavesItsBinadeExactly) {
  struct Case {
    std::int32_t Left, Width, StartU, EndU, StartV, EndV;
  };
  constexpr std::int32_t Reach = 1 << 20;
  const Case Cases[] = {{0, 638, 577, 577 - 324, 7, 7},
                        {0, 1743, 401, 401 + 874, 7, 7},
                        {3, 300, 0, 900, 0, 13},
                        {-40, 500, 1000, -1000, 255, -3},
                        {0, 100000, 512, 513, 1024, 1023},
                        {-300, 900, 100, 1200, 1279, 0},
                        {-Reach, 2 * Reach, 0, 1279, 1279, 0},
                        {-Reach - 1, 2 * Reach + 2, 0, 1279, 1279, 0},
                        {200, 100, Reach, -Reach, 5, 5},
                        {200, 100, Reach + 1, 0, 5, 5}};
  ForEachKernels([&] {
    for (const Case& C : Cases) {
      const FillerTriangle T = {{{C.Left, 20, C.StartU, C.StartV, 0.1f},
                                 {C.Left + C.Width, 20, C.EndU, C.EndV, 0.1f},
                                 {C.Left, 70, C.StartU, C.StartV, 0.1f}}};
      ASSERT_TRUE(SameScreen([&](bool Reference) { FillSky(T, Reference); })) << T;
    }
  });
}

// View transforms of points near the view axis, where the rotated coordinate
// cancels almost entirely and the double sum rounds differently.
TEST(FastEngine, TransformSettlesCancellingSums) {
  struct Case {
    float Camera[3], Angles[3], Point[3];
  };
  const Case Cases[] = {
      {{-0x1.96ca2p+10f, -0x1.bec4c8p+6f, 0x1.5880a8p+10f},
       {-0x1.d44f76p-2f, -0x1.3fe2c4p+1f, 0x1.eaa084p-3f},
       {-0x1.430af6p+8f, 0x1.1aa6d4p+8f, -0x1.d2c256p+4f}},
      {{-0x1.3b7b76p+4f, -0x1.8de548p+6f, 0x1.2d2758p+8f},
       {-0x1.f3a18ep-1f, -0x1.84f08cp-3f, -0x1.3465e2p-5f},
       {0x1.076b88p+9f, -0x1.077306p+11f, 0x1.a2479p+10f}},
      {{0x1.4d5812p-3f, -0x1.32fbaap+7f, 0x1.068b9ap+9f},
       {-0x1.c34c9cp-3f, -0x1.39cf62p-1f, -0x1.2f67b6p-3f},
       {0x1.3da1f2p+10f, -0x1.5d7528p+8f, 0x1.166f6ep+11f}},
      {{-0x1.b8c2a8p+8f, 0x1.5fe618p+5f, -0x1.dc47fap+10f},
       {-0x1.2cceacp-9f, -0x1.86a11p-1f, 0x1.a0009cp-4f},
       {-0x1.79e2c8p+3f, -0x1.89e9d2p-1f, -0x1.6b808p+10f}},
  };
  // Nine copies: eight fill a batch of the batched kernels, the ninth is
  // turned on its own.
  constexpr int Copies = 9;
  const auto Fill = [](TriangleList& List, const Triangle& T) {
    List.Count = Copies;
    std::fill_n(List.Items.begin(), Copies, T);
  };
  Lists& L = TestLists();
  ForEachKernels([&] {
    for (const Case& C : Cases) {
      const auto& [X, Y, Z] = C.Point;
      Fill(L.Model, {X, Y, Z, 0, 0, X, Y, Z, 0, 0, X, Y, Z, 0, 0, 0});
      Fill(SkyList, L.Model.Items[0]);
      SkyEnabled = true;
      SetCamera(C.Camera[0], C.Camera[1], C.Camera[2], C.Angles[0], C.Angles[1], C.Angles[2]);
      ASSERT_TRUE(SameTransform(L.Model, L)) << PrintCamera;
      // The sky turns without the camera offset: the same point moved by it.
      Fill(SkyList, {X - C.Camera[0], Y - C.Camera[1], Z - C.Camera[2], 0, 0, 0, 0, 1, 0, 0, 0, 0,
                     1, 0, 0, 0});
      SetCamera(0, 0, 0, C.Angles[0], C.Angles[1], C.Angles[2]);
      Fill(L.Model, SkyList.Items[0]);
      ASSERT_TRUE(SameTransform(L.Model, L)) << PrintCamera;
    }
  });
  SkyEnabled = false;
  SkyList.Count = 0;
}

}  // namespace
}  // namespace brommel
