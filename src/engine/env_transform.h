// The environment renderer's vertex transform: one row of the object matrix
// applied to a model-space vector and scaled, (X R0 + Y R1 + Z R2) S in
// 80-bit arithmetic rounded to a double. Where the 80-bit type is computed
// in software, an error-free evaluation in pairs of doubles is kept wherever
// its distance from a rounding boundary exceeds the 80-bit evaluation's
// error bound, and the 80-bit formula decides the rest.
#pragma once

#include <array>
#include <optional>

#include "state/mesh.h"

namespace brommel::env {

// The 80-bit formula.
double TurnAndScaleExtended(const MeshVector& P, const std::array<float, 4>& Row, float Scale);
// The double the 80-bit formula gives, or nothing where the pairs of
// doubles cannot tell (heavy cancellation, values near a rounding boundary,
// magnitudes far from 1).
std::optional<double> TurnAndScaleCertified(const MeshVector& P, const std::array<float, 4>& Row,
                                            float Scale);
// The certified form first where the 80-bit type is software, else the
// 80-bit formula.
double TurnAndScale(const MeshVector& P, const std::array<float, 4>& Row, float Scale);

}  // namespace brommel::env
