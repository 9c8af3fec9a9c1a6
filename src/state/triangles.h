// Textured triangles and the fixed-capacity lists that hold them. The layouts
// are exact (64-byte triangles, 832004-byte lists) because lists are copied
// whole as raw memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace brommel {

// Capacity of every triangle list: the largest landscape has about 12,000.
constexpr int MaxTriangles = 13000;

// One triangle: per corner the position x, y, z (x right, y down, z away from
// the viewer) and the texture coordinate u, v in 0..1, then a spare word.
struct Triangle {
  float X1, Y1, Z1, U1, V1;
  float X2, Y2, Z2, U2, V2;
  float X3, Y3, Z3, U3, V3;
  std::int32_t Reserved;
};
static_assert(sizeof(Triangle) == 64);
static_assert(offsetof(Triangle, X2) == 20 && offsetof(Triangle, X3) == 40);
static_assert(offsetof(Triangle, Reserved) == 60);

// Count valid triangles at the start of Items; a Count of 0 or less is empty.
struct TriangleList {
  std::int32_t Count;
  std::array<Triangle, MaxTriangles> Items;
};
static_assert(sizeof(TriangleList) == 832004);
static_assert(offsetof(TriangleList, Items) == 4);

extern TriangleList Scene2Model;
extern TriangleList Scene3Model;
extern TriangleList SkyList;
// View-space positions of the list transformed last (its U, V and Reserved
// fields are never written).
extern TriangleList ViewList;
// View-space positions of the sky at SkyList's indices; its Count is unused.
extern TriangleList SkyViewList;

}  // namespace brommel
