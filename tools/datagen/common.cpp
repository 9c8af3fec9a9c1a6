// Shared generator tools: generator, noise, canvas, Cairo masks, text output.
// Pixels leave a Canvas rounded to 8 bits with halves to even, so the same
// floating-point picture always gives the same bytes.
#include "common.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "formats/png_export.h"

namespace datagen {

// SplitMix64: the state only steps by an odd constant, so it runs through all 64-bit values before
// repeating, and the shifts and multiplications scramble a copy. Changing a constant changes all
// output drawn from it.
std::uint64_t Rng::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Rng::Uniform() {
  // The top 53 bits, as many as a double holds exactly, times 2^-53: the result can be 0 but never
  // reaches 1.
  return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::Range(double lo, double hi) {
  return lo + (hi - lo) * Uniform();
}

int Rng::Below(int n) {
  // n must be above 0; zero would divide by zero.
  return static_cast<int>(Next() % static_cast<std::uint64_t>(n));
}

namespace {

// Unsigned arithmetic wraps, so negative coordinates are fine. A lattice point gets the same value
// from each of the cells that share it, which keeps the noise continuous.
std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
                    static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

// Gradient at a lattice point: one of 16 unit directions, 22.5 degrees apart.
constexpr double GradX[16] = {
    1.0,  0.92387953,  0.70710678,  0.38268343,  0.0, -0.38268343, -0.70710678, -0.92387953,
    -1.0, -0.92387953, -0.70710678, -0.38268343, 0.0, 0.38268343,  0.70710678,  0.92387953};
double Grad(std::uint32_t h, double dx, double dy) {
  // The table holds cosines; twelve entries on, which is four back or 90 degrees, stands the sine.
  // For h = 4 that gives the direction (0, 1).
  return GradX[h & 15u] * dx + GradX[(h + 12u) & 15u] * dy;
}

double Fade(double t) {
  // Runs from 0 to 1 with first and second derivatives zero at both ends, so cell borders show no
  // creases. The middle stays put: 0.5 gives 0.125 * 4 = 0.5.
  return t * t * t * (t * (t * 6 - 15) + 10);
}

double LatticeNoise(double x, double y, int period, std::uint32_t seed) {
  // floor, not a cast, keeps the offsets in 0 to 1 for negative input: x = -0.25 lies in cell -1
  // at offset 0.75.
  const double fx = std::floor(x), fy = std::floor(y);
  std::int32_t ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  const double dx = x - fx, dy = y - fy;
  std::int32_t ix1 = ix + 1;
  if (period > 0) {
    // The second remainder handles negative cells: with period 4, cell -1 becomes 3, and its right
    // neighbour 0 stays 0. Only x repeats; y is never wrapped.
    ix = ((ix % period) + period) % period;
    ix1 = ((ix1 % period) + period) % period;
  }
  const double n00 = Grad(Hash(ix, iy, seed), dx, dy);
  const double n10 = Grad(Hash(ix1, iy, seed), dx - 1, dy);
  const double n01 = Grad(Hash(ix, iy + 1, seed), dx, dy - 1);
  const double n11 = Grad(Hash(ix1, iy + 1, seed), dx - 1, dy - 1);
  const double u = Fade(dx), v = Fade(dy);
  // Noise from unit gradients peaks near 0.707, so 1.4 stretches it to just under -1 to 1. At
  // lattice points it is 0.
  return 1.4 * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

}  // namespace

double Noise2(double x, double y, std::uint32_t seed) {
  return LatticeNoise(x, y, 0, seed);
}

double PeriodicNoise2(double x, double y, int period, std::uint32_t seed) {
  return LatticeNoise(x, y, period, seed);
}

double Fbm(double x, double y, int octaves, double gain, std::uint32_t seed) {
  double sum = 0, amplitude = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave has its own seed, so it is not a shrunken copy of the one before.
    sum += amplitude * Noise2(x, y, seed + 101u * o);
    norm += amplitude;
    amplitude *= gain;
    x *= 2;
    y *= 2;
  }
  // Dividing by the summed amplitudes keeps the range of a single octave, as with 1 + 0.5 + 0.25 =
  // 1.75 for three octaves at gain 0.5. At least one octave is needed, else this is 0 / 0.
  return sum / norm;
}

double PeriodicFbm(double x, double y, int period, int octaves, double gain, std::uint32_t seed) {
  double sum = 0, amplitude = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * PeriodicNoise2(x, y, period, seed + 101u * o);
    norm += amplitude;
    amplitude *= gain;
    x *= 2;
    y *= 2;
    // The period grows with x, so all octaves close at the same place: a width of 4 cells holds 8
    // cells in the next octave.
    period *= 2;
  }
  return sum / norm;
}

double Clamp(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

double Smoothstep(double e0, double e1, double v) {
  // With e0 above e1 the ramp falls instead: edges 1 and 0 with v = 0.25 give t = 0.75. Equal
  // edges would divide by zero.
  const double t = Clamp((v - e0) / (e1 - e0), 0, 1);
  return t * t * (3 - 2 * t);
}

double Mix(double a, double b, double t) {
  return a + (b - a) * t;
}

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}
Rgb Scale(const Rgb& a, double k) {
  return {a.r * k, a.g * k, a.b * k};
}
Rgb Add(const Rgb& a, const Rgb& b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb Hex(std::uint32_t c) {
  return {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0};
}

Canvas::Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}

// Mask and canvas are matched by index alone, so both must have the same width and height.
void Canvas::Over(const Mask& m, const Rgb& colour, double opacity) {
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const double k = m.a[i] * opacity;
    if (k > 0) pixels[i] = Mix(pixels[i], colour, k);
  }
}

void Canvas::Add(const Mask& m, const Rgb& colour, double opacity) {
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const double k = m.a[i] * opacity;
    // The sum may pass 1 and is kept that way until Save clamps it, so later layers work on the
    // full value. The qualifier is needed because the member Add hides the free one.
    if (k > 0) pixels[i] = datagen::Add(pixels[i], Scale(colour, k));
  }
}

namespace {
std::uint32_t Quantise(double v) {
  // Clamping first keeps each value within one byte, so a bright channel cannot spill into its
  // neighbour when Save packs them. 0.5 gives 127.5, which rounds to 128.
  return static_cast<std::uint32_t>(std::nearbyint(Clamp(v, 0, 1) * 255.0));
}
}  // namespace

void Canvas::Save(const std::string& file) const {
  std::vector<brommel::Pixel> out(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    out[i] = (Quantise(pixels[i].r) << 16) | (Quantise(pixels[i].g) << 8) | Quantise(pixels[i].b);
  }
  brommel::SavePng(file, out, width, height, width);
}

Mask::Mask(int w, int h) : width(w), height(h), a(static_cast<std::size_t>(w) * h, 0.0f) {}

// Only coverage is kept, so draw need not set a colour. The context belongs to this function and
// draw must not destroy it.
Mask DrawMask(int width, int height, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  draw(cr);
  cairo_destroy(cr);
  // Cairo may still hold pending drawing; the flush must come before the bytes are read.
  cairo_surface_flush(surface);
  Mask m(width, height);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows are padded, so they must be stepped by the stride, not the width.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) m.At(x, y) = data[y * stride + x] / 255.0f;
  }
  cairo_surface_destroy(surface);
  return m;
}

// Three box averages in a row come close to a Gaussian. A radius below 1 counts as 1, so the mask
// is always softened; radius 2 averages 5 values and reaches 6 pixels after three passes.
Mask Blur(const Mask& m, int radius) {
  // The passes go from a to b and back, because averaging in place would read neighbours already
  // blurred.
  Mask a = m, b(m.width, m.height);
  const int r = radius > 0 ? radius : 1;
  const float norm = 1.0f / (2 * r + 1);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < m.height; ++y) {  // horizontal, edges clamped
      for (int x = 0; x < m.width; ++x) {
        float s = 0;
        for (int k = -r; k <= r; ++k) {
          // Past the edge the border pixel is repeated, so a filled mask does not fade towards its
          // borders.
          const int xx = x + k < 0 ? 0 : (x + k >= m.width ? m.width - 1 : x + k);
          s += a.At(xx, y);
        }
        b.At(x, y) = s * norm;
      }
    }
    for (int y = 0; y < m.height; ++y) {  // vertical
      for (int x = 0; x < m.width; ++x) {
        float s = 0;
        for (int k = -r; k <= r; ++k) {
          const int yy = y + k < 0 ? 0 : (y + k >= m.height ? m.height - 1 : y + k);
          s += b.At(x, yy);
        }
        a.At(x, y) = s * norm;
      }
    }
  }
  return a;
}

void SelectFont(cairo_t* cr, const char* family, bool bold, double size) {
  cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  // Without hinting, outlines and advances are not snapped to whole pixels, so text keeps its
  // proportions at any size.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double TextWidth(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // The advance, unlike the ink width, counts trailing spaces and side bearings.
  return e.x_advance;
}

// y is the baseline. For text 40 wide at x = 100, Centre starts at 80 and Right at 60.
void ShowText(cairo_t* cr, const std::string& text, double x, double y, Align align) {
  const double w = TextWidth(cr, text);
  if (align == Align::Centre) x -= w / 2;
  if (align == Align::Right) x -= w;
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

void WriteFile(const std::string& file, const std::string& bytes) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + file);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the test so that the file is closed even after a short write; it also
  // reports bytes that fail only when the buffer is flushed.
  if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + file);
}

void Appendf(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the text needed, so 512 or more means it was cut. Up to 511
  // characters fit, and out is untouched when this throws.
  if (n < 0 || n >= static_cast<int>(sizeof buffer)) throw std::runtime_error("line too long");
  out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace datagen
