// A synthetic scene the size of the landscapes, shared by the engine's tests
// and benchmarks: a height-field grid of 11,858 triangles (77 x 77 cells of
// two) under a sky sphere, with patterned textures.
#pragma once

#include <cmath>

#include "state/pictures.h"
#include "state/triangles.h"

namespace brommel::landscape {

// 78 x 78 grid points give 77 x 77 cells of two triangles: 11,858 triangles.
constexpr int GridPoints = 78;
constexpr float GridExtent = 4000.0f;  // world units across the grid
// The sky sphere: 24 bands of 48 segments, radius as the sky file's scale
// gives it.
constexpr int SkyBands = 24;
constexpr int SkySegments = 48;
constexpr float SkyRadius = 1000.0f;
constexpr float Pi = 3.14159265f;

struct Point {
  float X, Y, Z, U, V;
};

inline Triangle MakeTriangle(const Point& A, const Point& B, const Point& C) {
  return {A.X, A.Y, A.Z, A.U, A.V, B.X, B.Y, B.Z, B.U, B.V, C.X, C.Y, C.Z, C.U, C.V, 0};
}

// Orientation of the triangle as seen from the origin: positive when its
// corners appear counter-clockwise, the side the rasteriser draws.
inline double Facing(const Triangle& T) {
  return (double{T.Z1} * T.Y2 - double{T.Y1} * T.Z2) * T.X3 +
         (double{T.X1} * T.Z2 - double{T.Z1} * T.X2) * T.Y3 +
         (double{T.Y1} * T.X2 - double{T.X1} * T.Y2) * T.Z3;
}

// Ground below the camera (y grows downwards): rolling hills around y = 80.
inline Point GroundPoint(int I, int J) {
  const float S = static_cast<float>(I) / (GridPoints - 1);
  const float T = static_cast<float>(J) / (GridPoints - 1);
  const float X = (S - 0.5f) * GridExtent;
  const float Z = (T - 0.5f) * GridExtent;
  const float Y = 80.0f + 35.0f * std::sin(X * 0.004f) * std::cos(Z * 0.003f);
  return {X, Y, Z, S, T};
}

inline void BuildGround(TriangleList& List) {
  List.Count = 0;
  for (int I = 0; I + 1 < GridPoints; ++I) {
    for (int J = 0; J + 1 < GridPoints; ++J) {
      const Point P00 = GroundPoint(I, J), P10 = GroundPoint(I + 1, J);
      const Point P01 = GroundPoint(I, J + 1), P11 = GroundPoint(I + 1, J + 1);
      for (Triangle T : {MakeTriangle(P00, P10, P11), MakeTriangle(P00, P11, P01)}) {
        // Face every triangle upwards, towards a camera above the ground.
        if (Facing(T) < 0)
          T = MakeTriangle({T.X1, T.Y1, T.Z1, T.U1, T.V1}, {T.X3, T.Y3, T.Z3, T.U3, T.V3},
                           {T.X2, T.Y2, T.Z2, T.U2, T.V2});
        List.Items[List.Count++] = T;
      }
    }
  }
}

inline Point SkyPoint(int Band, int Segment) {
  const float Polar = Pi * Band / SkyBands;
  const float Azimuth = 2 * Pi * Segment / SkySegments;
  return {SkyRadius * std::sin(Polar) * std::cos(Azimuth), -SkyRadius * std::cos(Polar),
          SkyRadius * std::sin(Polar) * std::sin(Azimuth),
          static_cast<float>(Segment) / SkySegments, static_cast<float>(Band) / SkyBands};
}

// Fills SkyList with the sphere.
inline void BuildSky() {
  SkyList.Count = 0;
  for (int B = 0; B < SkyBands; ++B) {
    for (int S = 0; S < SkySegments; ++S) {
      const Point P00 = SkyPoint(B, S), P10 = SkyPoint(B + 1, S);
      const Point P01 = SkyPoint(B, S + 1), P11 = SkyPoint(B + 1, S + 1);
      SkyList.Items[SkyList.Count++] = MakeTriangle(P00, P10, P11);
      SkyList.Items[SkyList.Count++] = MakeTriangle(P00, P11, P01);
    }
  }
}

// Fills Texture and SkyTexture with an XOR pattern.
inline void FillTextures(ModelTexture& Texture) {
  for (int V = 0; V < TexturePictureSize; ++V) {
    for (int U = 0; U < TexturePictureSize; ++U) {
      const Pixel Texel = static_cast<Pixel>(((U ^ V) & 0xFF) * 0x010101u);
      Texture[V * ModelTextureSize + U] = Texel;
      SkyTexture[V * SkyTextureSize + U] = Texel ^ 0x0000FFu;
    }
  }
}

}  // namespace brommel::landscape
