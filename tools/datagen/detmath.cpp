// Range reduction by a three-part constant, then short polynomials on the
// reduced interval (the sine and cosine kernels use the classic minimax
// coefficients; exp, log and atan use their Taylor series, long enough for
// double precision on the reduced ranges).
#include "detmath.h"

#include <cmath>

namespace datagen::dm {
namespace {

constexpr double Pi = 3.14159265358979323846;
// pi/2 in three parts; the first two have trailing zero bits, so k * part is
// exact for the arguments the generator uses.
constexpr double HalfPi1 = 1.57079632673412561417e+00;
constexpr double HalfPi2 = 6.07710050630396597660e-11;
constexpr double HalfPi3 = 2.02226624879595063154e-21;
constexpr double Ln2Hi = 6.93147180369123816490e-01;
constexpr double Ln2Lo = 1.90821492927058770002e-10;

double SinKernel(double x) {  // |x| <= pi/4
  const double z = x * x;
  const double r = 8.33333333332248946124e-03 +
                   z * (-1.98412698298579493134e-04 +
                        z * (2.75573137070700676789e-06 +
                             z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)));
  return x + x * z * (-1.66666666666666324348e-01 + z * r);
}

double CosKernel(double x) {  // |x| <= pi/4
  const double z = x * x;
  const double r =
      z * (4.16666666666666019037e-02 +
           z * (-1.38888888888741095749e-03 +
                z * (2.48015872894767294178e-05 +
                     z * (-2.75573143513906633035e-07 +
                          z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
  return 1.0 - 0.5 * z + z * r;
}

// x = k * pi/2 + r with |r| <= pi/4 (about), k returned modulo 4.
int Reduce(double x, double& r) {
  const double k = std::nearbyint(x * (2 / Pi));
  r = ((x - k * HalfPi1) - k * HalfPi2) - k * HalfPi3;
  const long long q = static_cast<long long>(k);
  return static_cast<int>(((q % 4) + 4) % 4);
}

}  // namespace

double Sin(double x) {
  double r;
  switch (Reduce(x, r)) {
    case 0:
      return SinKernel(r);
    case 1:
      return CosKernel(r);
    case 2:
      return -SinKernel(r);
    default:
      return -CosKernel(r);
  }
}

double Cos(double x) {
  double r;
  switch (Reduce(x, r)) {
    case 0:
      return CosKernel(r);
    case 1:
      return -SinKernel(r);
    case 2:
      return -CosKernel(r);
    default:
      return SinKernel(r);
  }
}

double Tan(double x) {
  return Sin(x) / Cos(x);
}

double Exp(double x) {
  if (x < -745) return 0;
  if (x > 709) return HUGE_VAL;
  const double k = std::nearbyint(x / (Ln2Hi + Ln2Lo));
  const double r = (x - k * Ln2Hi) - k * Ln2Lo;  // |r| <= ln2/2
  double term = 1, sum = 1;
  for (int n = 1; n <= 14; ++n) {
    term = term * r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

double Log(double x) {
  int e;
  double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
  if (m < 0.70710678118654752440) {
    m *= 2;
    e -= 1;
  }
  // log(m) = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
  const double s = (m - 1) / (m + 1), s2 = s * s;
  double term = s, sum = 0;
  for (int n = 1; n <= 39; n += 2) {
    sum += term / n;
    term *= s2;
  }
  return 2 * sum + e * Ln2Lo + e * Ln2Hi;
}

double Pow(double base, double e) {
  if (base == 0) return 0;
  return Exp(e * Log(base));
}

double Tanh(double x) {
  const double a = x < 0 ? -x : x;
  const double t = Exp(-2 * a);
  const double v = (1 - t) / (1 + t);
  return x < 0 ? -v : v;
}

double Atan(double x) {
  const bool negative = x < 0;
  double a = negative ? -x : x;
  double offset = 0;
  if (a > 1) {  // atan(a) = pi/2 - atan(1/a)
    a = 1 / a;
    offset = Pi / 2;
  }
  bool shifted = false;
  if (a > 0.41421356237309504880) {  // atan(a) = pi/4 + atan((a - 1) / (a + 1))
    a = (a - 1) / (a + 1);
    shifted = true;
  }
  // Taylor series, |a| <= tan(pi/8).
  const double a2 = a * a;
  double term = a, sum = 0;
  for (int n = 1; n <= 49; n += 2) {
    sum += ((n / 2) % 2 ? -term : term) / n;
    term *= a2;
  }
  if (shifted) sum += Pi / 4;
  if (offset != 0) sum = offset - sum;
  return negative ? -sum : sum;
}

double Atan2(double y, double x) {
  if (x > 0) return Atan(y / x);
  if (x < 0) return y >= 0 ? Atan(y / x) + Pi : Atan(y / x) - Pi;
  if (y > 0) return Pi / 2;
  if (y < 0) return -Pi / 2;
  return 0;
}

double Asin(double x) {
  return Atan2(x, std::sqrt((1 - x) * (1 + x)));
}

double Acos(double x) {
  return Atan2(std::sqrt((1 - x) * (1 + x)), x);
}

double Hypot(double x, double y) {
  return std::sqrt(x * x + y * y);
}

}  // namespace datagen::dm
