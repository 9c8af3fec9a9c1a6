// Shared tools of the content generator: a seeded pseudo-random generator,
// gradient noise, a floating-point RGB canvas, coverage masks drawn with Cairo
// and a text writer. Everything is deterministic: no clock, no threads, every
// random draw comes from an explicitly seeded generator.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace datagen {

constexpr double Pi = 3.14159265358979323846;

// Small 64-bit generator (splitmix64): independent streams per seed.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  double Uniform();                    // [0, 1)
  double Range(double lo, double hi);  // [lo, hi)
  int Below(int n);                    // 0 .. n-1

 private:
  std::uint64_t state_;
};

// Smooth gradient noise in about -1..1; the periodic form repeats every
// `period` units in x (used for pictures that wrap around horizontally).
double Noise2(double x, double y, std::uint32_t seed);
double PeriodicNoise2(double x, double y, int period, std::uint32_t seed);
// Sums of octaves of the above, each octave twice the frequency and `gain`
// times the amplitude of the one before; normalised to about -1..1.
double Fbm(double x, double y, int octaves, double gain, std::uint32_t seed);
double PeriodicFbm(double x, double y, int period, int octaves, double gain, std::uint32_t seed);

double Clamp(double v, double lo, double hi);
double Smoothstep(double e0, double e1, double v);
double Mix(double a, double b, double t);

struct Rgb {
  double r = 0, g = 0, b = 0;
};
Rgb Mix(const Rgb& a, const Rgb& b, double t);
Rgb Scale(const Rgb& a, double k);
Rgb Add(const Rgb& a, const Rgb& b);
Rgb Hex(std::uint32_t rrggbb);

// A picture in linear 0..1 floats per channel; saved as 8-bit RGB.
struct Canvas {
  Canvas(int width, int height);
  int width, height;
  std::vector<Rgb> pixels;
  Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Colour scaled by coverage, laid over (Over) or added to (Add) the canvas.
  void Over(const struct Mask& m, const Rgb& colour, double opacity = 1.0);
  void Add(const struct Mask& m, const Rgb& colour, double opacity = 1.0);
  void Save(const std::string& file) const;
};

// Coverage 0..1 per pixel.
struct Mask {
  Mask(int width, int height);
  int width, height;
  std::vector<float> a;
  float At(int x, int y) const { return a[static_cast<std::size_t>(y) * width + x]; }
  float& At(int x, int y) { return a[static_cast<std::size_t>(y) * width + x]; }
};

// Runs `draw` on a Cairo context over a blank alpha surface and returns the
// coverage it painted (everything drawn counts in full: use the source
// alpha for partial coverage).
Mask DrawMask(int width, int height, const std::function<void(cairo_t*)>& draw);
// Box-blurred copy (three passes approximate a Gaussian of about `radius`).
Mask Blur(const Mask& m, int radius);

enum class Align { Left, Centre, Right };
// Selects a DejaVu face (the families of Debian's fonts-dejavu-core) with
// hinting off, so glyph shapes depend on the font files alone.
void SelectFont(cairo_t* cr, const char* family, bool bold, double size);
// Draws text with its baseline at y, aligned at x.
void ShowText(cairo_t* cr, const std::string& text, double x, double y, Align align);
double TextWidth(cairo_t* cr, const std::string& text);

// Whole-file text output; throws on failure.
void WriteFile(const std::string& file, const std::string& bytes);
// printf-style append.
void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace datagen
