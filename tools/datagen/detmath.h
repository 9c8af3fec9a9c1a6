// Elementary functions for the content generator built from + - * / and
// exact operations only (sqrt, floor, ldexp, frexp). The C library picks
// differently rounded versions of sin, exp and the rest by processor model;
// these give the same bits on every x86-64 machine, so the data set does not
// depend on where it is generated. Accuracy is a few units in the last place.
#pragma once

namespace datagen::dm {

double Sin(double x);
double Cos(double x);
double Tan(double x);
double Exp(double x);
double Log(double x);               // x > 0
double Pow(double base, double e);  // base > 0
double Tanh(double x);
double Atan(double x);
double Atan2(double y, double x);
double Asin(double x);  // |x| <= 1
double Acos(double x);  // |x| <= 1
double Hypot(double x, double y);

}  // namespace datagen::dm
