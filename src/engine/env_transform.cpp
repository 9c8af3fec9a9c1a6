// The environment renderer's vertex transform (see env_transform.h). The
// pairs of doubles follow the usual error-free steps: a double splits into
// two halves of at most 26 and 27 significant bits, whose products with a
// float (24 bits) are exact doubles, and a sum of two doubles is its rounded
// value plus an exactly computed error.
#include "engine/env_transform.h"

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>

#include "state/extended.h"

namespace brommel::env {
namespace {

// A value as the unevaluated sum High + Low.
struct DoublePair {
  double High, Low;
};

// A + B exactly, as its rounded value and the error of that rounding.
DoublePair TwoSum(double A, double B) {
  const double sum = A + B;
  const double b = sum - A;
  return {sum, (A - (sum - b)) + (B - b)};
}

// X F exactly, as two doubles (not normalised), for |X| below 2^995: the
// halves of X times the float F need at most 50 and 51 bits.
DoublePair ExactProduct(double X, float F) {
  const double spread = 0x1p27 * X + X;  // (2^27 + 1) X
  const double high = spread - (spread - X);
  return {high * F, (X - high) * F};
}

// The sum of the pair's terms and Terms, as a pair within a few units of
// 2^-106 times the sum of the terms' magnitudes (a cascade of TwoSums).
template <std::size_t N>
DoublePair SumAll(const std::array<double, N>& Terms) {
  double sum = 0, errors = 0;
  for (const double term : Terms) {
    const DoublePair step = TwoSum(sum, term);
    sum = step.High;
    errors += step.Low;
  }
  return TwoSum(sum, errors);
}

}  // namespace

double TurnAndScaleExtended(const MeshVector& P, const std::array<float, 4>& Row, float Scale) {
  const Extended sum = static_cast<Extended>(P.X) * Row[0] + static_cast<Extended>(P.Y) * Row[1] +
                       static_cast<Extended>(P.Z) * Row[2];
  return static_cast<double>(sum * Scale);
}

std::optional<double> TurnAndScaleCertified(const MeshVector& P, const std::array<float, 4>& Row,
                                            float Scale) {
  // Magnitudes whose products and sums stay normal doubles, far from
  // overflow, so that every step below is exact or bounded as stated.
  const auto moderate = [](double V) {
    return V == 0 || (std::fabs(V) > 0x1p-400 && std::fabs(V) < 0x1p400);
  };
  if (!moderate(P.X) || !moderate(P.Y) || !moderate(P.Z) || !moderate(Row[0]) ||
      !moderate(Row[1]) || !moderate(Row[2]) || !moderate(Scale)) {
    return std::nullopt;
  }
  const DoublePair x = ExactProduct(P.X, Row[0]), y = ExactProduct(P.Y, Row[1]),
                   z = ExactProduct(P.Z, Row[2]);
  const DoublePair sum = SumAll(std::array{x.High, x.Low, y.High, y.Low, z.High, z.Low});
  const DoublePair scaled = ExactProduct(sum.High, Scale);
  const DoublePair value = SumAll(std::array{scaled.High, scaled.Low, sum.Low * Scale});
  // The 80-bit evaluation rounds the three products, the two sums and the
  // final product once each (2^-64), so it lies within 4.01 2^-64 M of the
  // exact value, M = (|X R0| + |Y R1| + |Z R2|) |S|; the pairs above lie
  // within a few units of 2^-100 M of it. Margin covers both with room for
  // its own rounding.
  const double magnitude =
      (std::fabs(P.X * Row[0]) + std::fabs(P.Y * Row[1]) + std::fabs(P.Z * Row[2])) *
      std::fabs(Scale);
  const double margin = 0x1p-60 * magnitude;
  // value.High is the double nearest to the pair's sum, value.Low what it
  // leaves. Every value within Margin of the sum rounds to value.High when
  // it lies closer to it than half its spacing (a quarter of it below a
  // power of two, where the spacing halves): the 80-bit value is one of them.
  const double high = value.High;
  if (!(std::fabs(high) > 0x1p-900 && std::fabs(high) < 0x1p900)) return std::nullopt;
  const auto bits = std::bit_cast<std::uint64_t>(std::fabs(high));
  const double spacing = std::bit_cast<double>(bits & 0x7FF0000000000000u) * 0x1p-52;
  const bool powerOfTwo = (bits & 0x000FFFFFFFFFFFFFu) == 0;
  const double reach = powerOfTwo ? spacing / 4 : spacing / 2;
  if (std::fabs(value.Low) + margin < reach) return high;
  return std::nullopt;
}

double TurnAndScale(const MeshVector& P, const std::array<float, 4>& Row, float Scale) {
  if constexpr (std::same_as<Extended, SoftExtended>) {
    if (const std::optional<double> certain = TurnAndScaleCertified(P, Row, Scale)) return *certain;
  }
  return TurnAndScaleExtended(P, Row, Scale);
}

}  // namespace brommel::env
