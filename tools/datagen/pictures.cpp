// The demo's flat pictures: title screens, scene 0's picture and caption,
// scene 1's logo, scene 2's text lines and side strip, scene 3's overlays,
// scene 4's animation frames and scene 5's background and list. Shapes and
// text are drawn as coverage masks with Cairo; colour, gradients and glow
// are computed here. Pictures that the demo adds or subtracts are black
// wherever they should leave the frame alone.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common.h"
#include "content.h"
#include "detmath.h"

namespace datagen {
namespace {

const char* const Sans = "DejaVu Sans";
const char* const Serif = "DejaVu Serif";

// The mask takes the full canvas size, so a caller can read it with the same x and y as the canvas
// it colours.
Mask TextMask(int w, int h, const char* family, bool bold, double size, const std::string& text,
              double x, double y, Align align) {
  return DrawMask(w, h, [&](cairo_t* cr) {
    SelectFont(cr, family, bold, size);
    ShowText(cr, text, x, y, align);
  });
}

// Letters as outlines of the given width.
Mask OutlineMask(int w, int h, const char* family, double size, const std::string& text, double x,
                 double y, double width) {
  return DrawMask(w, h, [&](cairo_t* cr) {
    SelectFont(cr, family, true, size);
    // The width depends on the font selected just before, so this measurement has to follow
    // SelectFont.
    const double tw = TextWidth(cr, text);
    // cairo_text_path starts at the current point, so centring is done by hand: half the text
    // width to the left of x, with y as the baseline.
    cairo_move_to(cr, x - tw / 2, y);
    cairo_text_path(cr, text.c_str());
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // A stroke straddles the glyph outline, half of the width inside and half outside, so the
    // letters grow by width / 2 on each side.
    cairo_stroke(cr);
  });
}

// Pure white where the mask covers at least half a pixel, black elsewhere:
// for pictures whose every non-zero pixel is drawn in full.
void Threshold(Canvas& c, const Mask& m) {
  // One index walks both arrays, so the mask must have the canvas's width and height. Each pixel
  // is overwritten and earlier drawing is lost: coverage 0.5 gives white, 0.49 gives black.
  for (std::size_t i = 0; i < c.pixels.size(); ++i) {
    c.pixels[i] = m.a[i] >= 0.5f ? Rgb{1, 1, 1} : Rgb{0, 0, 0};
  }
}

void Stars(Canvas& c, int count, int maxY, std::uint64_t seed, double brightness) {
  Rng rng(seed);
  for (int k = 0; k < count; ++k) {
    // The draws run in a fixed order, x, y, then brightness, so a seed repeats the same sky; an
    // extra or reordered draw moves the stars that follow. maxY limits the rows and must not
    // exceed the canvas height.
    const int x = rng.Below(c.width), y = rng.Below(maxY);
    const double b = brightness * rng.Range(0.3, 1.0);
    // Added rather than set, so stars keep the sky colour beneath them and two on one pixel sum
    // up.
    c.At(x, y) = Add(c.At(x, y), Rgb{b, b, b * 1.1});
  }
}

// The title used on the load screens and as scene 1's logo: outlined letters
// with a soft glow and a faint fill, in a vertical gradient.
void DrawTitle(Canvas& c, double cx, double baseline, double size, double fillLevel) {
  const std::string title = "Brommel";
  const Mask fill =
      TextMask(c.width, c.height, Serif, true, size, title, cx, baseline, Align::Centre);
  const Mask line = OutlineMask(c.width, c.height, Serif, size, title, cx, baseline, size / 26);
  // The blur radius is cut to a whole number: size 92 gives 7, size 96 gives 8.
  const Mask glow = Blur(line, static_cast<int>(size / 12));
  const Rgb top = {1.0, 0.85, 0.45}, bottom = {0.95, 0.35, 0.55};
  for (int y = 0; y < c.height; ++y) {
    // The gradient starts 0.75 of the size above the baseline and ends 0.05 below it. With
    // baseline 200 and size 92 it runs from row 131 to about 204.6, and the clamp holds the end
    // colours beyond.
    const double t = Clamp((y - (baseline - size * 0.75)) / (size * 0.8), 0, 1);
    const Rgb g = Mix(top, bottom, t);
    for (int x = 0; x < c.width; ++x) {
      Rgb& p = c.At(x, y);
      // Order matters for the three layers: the glow is added first, the fill then replaces it
      // inside the letters, and the outline goes last so that the fill cannot dim it.
      p = Add(p, Scale(Rgb{0.55, 0.35, 0.8}, 0.9 * glow.At(x, y)));
      p = Mix(p, Scale(g, fillLevel), fill.At(x, y));
      p = Mix(p, g, line.At(x, y));
    }
  }
}

void LoadScreens(const std::string& dir) {
  for (int screen = 0; screen < 2; ++screen) {
    Canvas c(512, 384);
    for (int y = 0; y < 384; ++y) {
      const double t = y / 383.0;
      for (int x = 0; x < 512; ++x) {
        // Squaring t keeps the upper half close to the first colour: halfway down, only a quarter
        // of the second is mixed in.
        c.At(x, y) = Mix(Rgb{0.02, 0.02, 0.07}, Rgb{0.10, 0.04, 0.16}, t * t);
      }
    }
    // Stars come before the dark strip, which overwrites those that land in rows 0 to 17. The seed
    // differs by screen, 7 and 8, so the two skies differ.
    Stars(c, 160, 384, 7 + screen, 0.6);
    // Rows 0 to 16 stay dark for the progress squares.
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 512; ++x) c.At(x, y) = Rgb{0.01, 0.01, 0.03};
    DrawTitle(c, 256, 200, 92, 0.4);
    const std::string line = screen == 0 ? "loading" : "a real-time software demo";
    c.Over(TextMask(512, 384, Sans, false, 15, line, 256, 250, Align::Centre),
           Rgb{0.75, 0.75, 0.85});
    if (screen == 1) {
      // The bytes \xc2\xb7 are a middle dot in UTF-8, the encoding that Cairo's text calls expect.
      c.Over(TextMask(512, 384, Sans, false, 11, "sound on  \xc2\xb7  esc leaves", 256, 350,
                      Align::Centre),
             Rgb{0.5, 0.5, 0.6});
    }
    c.Save(dir + (screen == 0 ? "/loadscreen.png" : "/loadscreen2.png"));
  }
}

// Scene 0: a sunset over a glowing grid, with mountains and a striped sun;
// the ripple window (rows about 94 to 289) holds the sun, the horizon and
// the near grid.
void SunsetPicture(const std::string& dir) {
  // The layers are painted back to front: sky and floor, stars, sun, mountains, grid, reflection.
  // Moving one changes what it hides or tints.
  constexpr int W = 512, H = 384;
  constexpr double Horizon = 212;
  Canvas c(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (y < Horizon) {
        const double t = y / Horizon;
        Rgb sky = Mix(Rgb{0.05, 0.02, 0.18}, Rgb{0.45, 0.08, 0.45}, Smoothstep(0.1, 0.75, t));
        // The orange starts at 0.7 of the way down, about row 148, and is complete at the horizon.
        sky = Mix(sky, Rgb{1.0, 0.45, 0.30}, Smoothstep(0.7, 1.0, t));
        c.At(x, y) = sky;
      } else {
        const double t = (y - Horizon) / (H - Horizon);
        c.At(x, y) = Mix(Rgb{0.20, 0.04, 0.25}, Rgb{0.02, 0.0, 0.06}, Smoothstep(0.0, 0.6, t));
      }
    }
  }
  Stars(c, 220, 150, 31, 0.8);
  // The sun: a yellow-to-pink disc cut by widening bands in its lower half.
  const double sunX = 256, sunY = 150, sunR = 78;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double d = dm::Hypot(x - sunX, y - sunY);
      // t is 0 at the top of the disc, row 72, 0.5 at its centre and 1 at its lowest point, row
      // 228.
      const double t = (y - (sunY - sunR)) / (2 * sunR);
      const Rgb sun = Mix(Rgb{1.0, 0.95, 0.35}, Rgb{1.0, 0.25, 0.55}, Clamp(t, 0, 1));
      // The edges are given high to low, so cover falls from 1 inside to 0 outside, softened over
      // 1.6 pixels around the radius.
      double cover = Smoothstep(sunR + 0.8, sunR - 0.8, d);
      if (t > 0.5) {
        // The pattern repeats every 11 rows below the centre. Only t > 0.5 gets here, so y - sunY
        // is positive and fmod stays in 0 to 1.
        const double band = std::fmod((y - sunY) / 11.0, 1.0);
        // The cut part of each period grows from 0.1 at the centre to 0.35 at the bottom. On row
        // 172 band is 0 and the sun vanishes; on row 174 band is 0.18 against a gap of 0.18, about
        // half cover; on row 175 it is solid again.
        const double gap = 0.1 + 0.5 * (t - 0.5);
        cover *= Smoothstep(gap - 0.05, gap + 0.05, band);
      }
      Rgb& p = c.At(x, y);
      // The halo is limited to the sky and, through the factor d > sunR, to the outside of the
      // disc, so the cuts in the sun show plain sky. It starts at 0.35 on the edge and drops to
      // about 0.13 at 40 pixels away.
      if (y < Horizon)
        p = Add(p, Scale(Rgb{1.0, 0.4, 0.5},
                         0.35 * dm::Exp(-dm::Pow((d - sunR) / 40, 2)) * (d > sunR)));
      p = Mix(p, sun, cover);
    }
  }
  // Two ranges of mountains in front of the sun, with lit rims.
  for (int range = 0; range < 2; ++range) {
    const Mask m = DrawMask(W, H, [&](cairo_t* cr) {
      // Seeding inside the callback ties each range's outline to its own number, whatever was
      // drawn before.
      Rng rng(41 + range);
      cairo_move_to(cr, 0, Horizon);
      double x = 0;
      // Each step adds a peak and a valley of random width. The last may run past the right edge;
      // the path then returns to the horizon at W before it closes.
      while (x < W) {
        // Smaller y is higher: the far range peaks at rows 140 to 185, the near one at 175 to 205.
        // Just three numbers are drawn per mountain, so the sequence stays aligned.
        const double peak = range == 0 ? rng.Range(140, 185) : rng.Range(175, 205);
        const double w = range == 0 ? rng.Range(40, 90) : rng.Range(25, 60);
        cairo_line_to(cr, x + w / 2, peak);
        cairo_line_to(cr, x + w, Horizon - rng.Range(5, 25));
        x += w;
      }
      cairo_line_to(cr, W, Horizon);
      cairo_close_path(cr);
      cairo_fill(cr);
    });
    const Rgb body = range == 0 ? Rgb{0.20, 0.05, 0.30} : Rgb{0.10, 0.02, 0.18};
    // Starts at row 1 because the rim below reads the row above.
    for (int y = 1; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const double a = m.At(x, y);
        if (a <= 0) continue;
        // Coverage gained over the row above is positive only at upper edges: 1 under 0 gives a
        // full rim, 1 under 1 none. The clamp drops the negative values at lower edges.
        const double rim = Clamp(a - m.At(x, y - 1), 0, 1);
        const double shade = 0.6 + 0.4 * Fbm(x / 18.0, y / 9.0, 3, 0.5, 51 + range);
        Rgb& p = c.At(x, y);
        p = Mix(p, Scale(body, shade), a);
        p = Add(p, Scale(Rgb{1.0, 0.5, 0.7}, rim));
      }
    }
  }
  // The grid floor: lines running to the vanishing point and cross lines
  // closing up towards the horizon, with a glow.
  const Mask grid = DrawMask(W, H, [&](cairo_t* cr) {
    cairo_set_line_width(cr, 1.6);
    for (int k = -24; k <= 24; ++k) {
      cairo_move_to(cr, sunX, Horizon);
      // The lines end below the picture, at row 584, 70 pixels apart; on the last visible row that
      // leaves about 32 between them.
      cairo_line_to(cr, sunX + k * 70.0, H + 200);
    }
    for (int k = 0; k < 16; ++k) {
      const double depth = 1.0 + k * 0.9;
      // Dividing by depth gives the perspective: k = 0 lands on row 382, k = 1 near 301, k = 15
      // near 224.
      const double y = Horizon + 170.0 / depth;
      cairo_move_to(cr, 0, y);
      cairo_line_to(cr, W, y);
    }
    // A single stroke for the whole path, so crossings are not drawn twice.
    cairo_stroke(cr);
  });
  // The lines crowd together at the vanishing point, so rows up to 213 are cleared. This comes
  // before the blur, or that knot would flare in the glow.
  Mask gridMasked = grid;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (y <= Horizon + 1) gridMasked.At(x, y) = 0;
  const Mask gridGlow = Blur(gridMasked, 3);
  for (int y = 0; y < H; ++y) {
    // Rises from 0 at the horizon to 1 sixty rows below. It drives both strength and colour: faint
    // pink far away, full cyan near.
    const double fade = Smoothstep(Horizon, Horizon + 60, y);
    for (int x = 0; x < W; ++x) {
      Rgb& p = c.At(x, y);
      const Rgb line = Mix(Rgb{1.0, 0.3, 0.8}, Rgb{0.3, 0.9, 1.0}, fade);
      p = Add(p, Scale(line, 1.2 * gridGlow.At(x, y) * (0.4 + 0.6 * fade)));
      p = Mix(p, line, gridMasked.At(x, y) * (0.5 + 0.5 * fade));
    }
  }
  // The sun's reflection on the floor.
  for (int y = static_cast<int>(Horizon); y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const double dx = (x - sunX) / 70.0, dy = (y - Horizon) / 80.0;
      // The sine factor swings between 0.2 and 1 about every 7 rows, breaking the glow into
      // ripples without ever making it negative.
      const double r = dm::Exp(-dx * dx - dy * dy) * (0.6 + 0.4 * dm::Sin(y * 0.9));
      c.At(x, y) = Add(c.At(x, y), Scale(Rgb{1.0, 0.45, 0.5}, 0.45 * r));
    }
  }
  c.Save(dir + "/scene0_tarvel.png");
}

void Caption(const std::string& dir) {
  Canvas c(512, 64);
  const Mask big = TextMask(512, 64, Serif, true, 30, "here we go", 256, 34, Align::Centre);
  const Mask small = TextMask(512, 64, Sans, false, 11,
                              "a brommel demo  \xc2\xb7  every pixel computed in software", 256, 54,
                              Align::Centre);
  // The glow goes in before the letters, which then cover it where they are solid.
  c.Add(Blur(big, 4), Rgb{0.8, 0.3, 0.7}, 0.9);
  for (int y = 0; y < 64; ++y) {
    // The gradient spans rows 10 to 36, around the large text whose y is 34.
    const Rgb g = Mix(Rgb{1.0, 0.9, 0.5}, Rgb{1.0, 0.45, 0.6}, Clamp((y - 10) / 26.0, 0, 1));
    for (int x = 0; x < 512; ++x) c.At(x, y) = Mix(c.At(x, y), g, big.At(x, y));
  }
  c.Over(small, Rgb{0.6, 0.75, 0.9});
  const Mask rule = DrawMask(512, 64, [](cairo_t* cr) {
    cairo_set_line_width(cr, 1);
    // A line one pixel wide centred on 2.5 fills row 2 exactly; on a whole number it would smear
    // over two rows at half strength. The other thin lines here use the same half-pixel offset.
    cairo_move_to(cr, 40, 2.5);
    cairo_line_to(cr, 472, 2.5);
    cairo_stroke(cr);
  });
  c.Over(rule, Rgb{0.35, 0.2, 0.45});
  c.Save(dir + "/scene0_here.png");
}

void Logo(const std::string& dir) {
  Canvas c(512, 128);
  DrawTitle(c, 256, 96, 96, 0.12);  // added over the object: a faint fill lets it show
  c.Save(dir + "/scene1_brommel.png");
}

void TextLines(const std::string& dir) {
  const char* words[16] = {"every", "pixel", "you", "see", "is",   "computed", "in",  "software",
                           "one",   "frame", "at",  "a",   "time", "on",       "the", "beat"};
  Canvas c(512, 384);
  const Mask m = DrawMask(512, 384, [&](cairo_t* cr) {
    SelectFont(cr, Sans, true, 19);
    // Each word has its own cell of 24 rows, and 16 cells fill the 384 rows exactly. Word k is
    // placed at 24 * k + 19, so the last one sits at 379.
    for (int k = 0; k < 16; ++k) ShowText(cr, words[k], 256, 24 * k + 19, Align::Centre);
  });
  c.Add(Blur(m, 2), Rgb{0.2, 0.6, 1.0}, 0.8);
  c.Over(m, Rgb{1.0, 1.0, 1.0});
  c.Save(dir + "/scene2_text.png");
}

void SideStrip(const std::string& dir) {
  Canvas c(128, 384);
  const Mask m = DrawMask(128, 384, [](cairo_t* cr) {
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 100.5, 20);
    cairo_line_to(cr, 100.5, 364);
    cairo_stroke(cr);
    for (int k = 0; k < 18; ++k) {
      // Eighteen ticks run from 28.5 to 351.5, inside the ruler line; every third is 12 pixels
      // long instead of 6.
      const double y = 28.5 + k * 19;
      cairo_move_to(cr, 100, y);
      cairo_line_to(cr, k % 3 == 0 ? 112 : 106, y);
    }
    cairo_stroke(cr);
    cairo_save(cr);
    // Moving the origin first makes the turn happen around the text's own centre. After the
    // quarter turn the text reads upwards, with its letters rising to the left of x = 86.
    cairo_translate(cr, 86, 192);
    cairo_rotate(cr, -Pi / 2);
    SelectFont(cr, Serif, true, 34);
    ShowText(cr, "Brommel", 0, 0, Align::Centre);
    // Undoes the move and turn, so the next translate counts from the picture's corner again.
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, 120, 192);
    cairo_rotate(cr, -Pi / 2);
    SelectFont(cr, Sans, false, 9);
    ShowText(cr, "first flight", 0, 0, Align::Centre);
    cairo_restore(cr);
  });
  c.Add(Blur(m, 3), Rgb{0.2, 0.5, 0.9}, 0.7);
  c.Add(m, Rgb{0.55, 0.65, 0.8}, 1.0);
  c.Save(dir + "/scene2_2003.png");
}

// Scene 3's frame: the subtracted picture darkens towards the corners and
// blacks out a letterbox; the added one draws thin rules and captions in it.
void FrameOverlays(const std::string& dir) {
  // As a constexpr, Bar can be used in the rules lambda below without being captured.
  constexpr int Bar = 34;
  Canvas sub(512, 384);
  for (int y = 0; y < 384; ++y) {
    for (int x = 0; x < 512; ++x) {
      // Measured from 255.5 and 191.5, the true centre between pixels, so the shading is
      // symmetrical.
      const double dx = (x - 255.5) / 256, dy = (y - 191.5) / 192;
      // Nothing is subtracted within distance 0.55 of the centre. At the corners of the picture
      // area, just inside the bars, v reaches about 0.41.
      const double v = Smoothstep(0.55, 1.45, std::sqrt(dx * dx + dy * dy)) * 0.45;
      const bool bar = y < Bar || y >= 384 - Bar;
      // Subtracting full white turns any colour black, which makes the bars. Elsewhere blue loses
      // a tenth less than red and green, leaving the shade slightly cool.
      sub.At(x, y) = bar ? Rgb{1, 1, 1} : Rgb{v, v, v * 0.9};
    }
  }
  sub.Save(dir + "/scene3_sub.png");
  Canvas add(512, 384);
  const Mask rules = DrawMask(512, 384, [](cairo_t* cr) {
    cairo_set_line_width(cr, 1);
    // The rules fall on rows 37 and 346, with three free rows between each and its bar.
    cairo_move_to(cr, 16, Bar + 3.5);
    cairo_line_to(cr, 496, Bar + 3.5);
    cairo_move_to(cr, 16, 384 - Bar - 3.5);
    cairo_line_to(cr, 496, 384 - Bar - 3.5);
    cairo_stroke(cr);
    // Corner marks of the picture area.
    const double l = 18, t = Bar + 10, r = 494, b = 384 - Bar - 10, k = 12;
    // Each mark is one L-shaped stroke of two arms meeting at the corner; this one runs from x =
    // 30 to 18.5 on row 44, then down to 56.
    cairo_move_to(cr, l + k, t + 0.5), cairo_line_to(cr, l + 0.5, t + 0.5),
        cairo_line_to(cr, l + 0.5, t + k);
    cairo_move_to(cr, r - k, t + 0.5), cairo_line_to(cr, r - 0.5, t + 0.5),
        cairo_line_to(cr, r - 0.5, t + k);
    cairo_move_to(cr, l + k, b - 0.5), cairo_line_to(cr, l + 0.5, b - 0.5),
        cairo_line_to(cr, l + 0.5, b - k);
    cairo_move_to(cr, r - k, b - 0.5), cairo_line_to(cr, r - 0.5, b - 0.5),
        cairo_line_to(cr, r - 0.5, b - k);
    cairo_stroke(cr);
  });
  add.Add(rules, Rgb{0.55, 0.40, 0.25});
  // Captions sit at y 23 or 24 in the upper bar and 372 in the lower one, where the subtracted
  // picture has left black, so they show in their own colours.
  add.Add(TextMask(512, 384, Serif, true, 16, "Brommel", 18, 24, Align::Left),
          Rgb{0.95, 0.75, 0.5});
  add.Add(
      TextMask(512, 384, Sans, false, 11, "part two  \xc2\xb7  the canyon", 494, 23, Align::Right),
      Rgb{0.6, 0.5, 0.4});
  add.Add(TextMask(512, 384, Sans, false, 11, "below the rim", 18, 372, Align::Left),
          Rgb{0.6, 0.5, 0.4});
  add.Add(TextMask(512, 384, Sans, false, 11, "99.1 bpm", 494, 372, Align::Right),
          Rgb{0.6, 0.5, 0.4});
  add.Save(dir + "/scene3_new.png");
}

// Scene 4: a flower opening in four steps (the demo plays them forwards and
// back). Petals widen, lengthen and turn; the centre glows brighter.
void Bloom(const std::string& dir) {
  constexpr int W = 296, H = 384;
  const double cx = 148, cy = 176;
  for (int frame = 0; frame < 4; ++frame) {
    // Takes the values 0, 1/3, 2/3 and 1; the sizes and glows below are interpolated with it.
    const double open = frame / 3.0;
    Canvas c(W, H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const double d = dm::Hypot(x - cx, y - cy);
        c.At(x, y) = Scale(Rgb{0.25, 0.05, 0.30}, (0.25 + 0.35 * open) * dm::Exp(-d / 110));
      }
    for (int ring = 2; ring >= 0; --ring) {  // outer petals first, inner on top
      const int petals = 6 + ring * 3;
      // The outer ring grows from 62.8 to 106 pixels, the inner one from 32 to 50.
      const double length = (40 + ring * 28) * (0.55 + 0.45 * open) + 10;
      // A ratio without unit, used twice below: times 2.2 as an angle at the petal's base, and
      // times length as the sideways reach near the tip.
      const double width = (0.12 + 0.25 * open) * (1.0 - 0.2 * ring);
      // Each ring is offset by 0.3 radians from the next, and the whole flower turns 0.12 per
      // frame.
      const double turn = frame * 0.12 + ring * 0.3;
      const Mask m = DrawMask(W, H, [&](cairo_t* cr) {
        for (int p = 0; p < petals; ++p) {
          const double a = turn + 2 * Pi * p / petals;
          const double tipX = cx + dm::Cos(a) * length, tipY = cy + dm::Sin(a) * length;
          const double s = length * 0.6;
          cairo_move_to(cr, cx, cy);
          // A petal is two curves, from centre to tip and back, with control points mirrored about
          // its axis. Change both together or the petal becomes lopsided.
          cairo_curve_to(cr, cx + dm::Cos(a - width * 2.2) * s, cy + dm::Sin(a - width * 2.2) * s,
                         tipX + dm::Cos(a - Pi / 2) * length * width,
                         tipY + dm::Sin(a - Pi / 2) * length * width, tipX, tipY);
          cairo_curve_to(cr, tipX + dm::Cos(a + Pi / 2) * length * width,
                         tipY + dm::Sin(a + Pi / 2) * length * width,
                         cx + dm::Cos(a + width * 2.2) * s, cy + dm::Sin(a + width * 2.2) * s, cx,
                         cy);
          cairo_close_path(cr);
        }
        // All petals of a ring are filled as one path, and Cairo's default winding rule merges
        // overlaps, so coverage is not counted twice.
        cairo_fill(cr);
      });
      const Rgb inner =
          ring == 2 ? Rgb{0.9, 0.2, 0.5} : (ring == 1 ? Rgb{1.0, 0.5, 0.3} : Rgb{1.0, 0.85, 0.4});
      const Rgb outer =
          ring == 2 ? Rgb{0.35, 0.1, 0.6} : (ring == 1 ? Rgb{0.9, 0.2, 0.4} : Rgb{1.0, 0.55, 0.2});
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const double a = m.At(x, y);
          if (a <= 0) continue;
          const double d = dm::Hypot(x - cx, y - cy) / length;
          Rgb col = Mix(inner, outer, Clamp(d, 0, 1));
          // Shades the petal in soft bands between 0.5 and 1 of its colour, nearly two cycles from
          // centre to tip. d is relative to length, so the bands stretch as the petal grows.
          col = Scale(col, 0.75 + 0.25 * dm::Cos(d * 12));
          c.At(x, y) = Mix(c.At(x, y), col, a);
        }
    }
    const Mask heart = DrawMask(W, H, [&](cairo_t* cr) {
      cairo_arc(cr, cx, cy, 9 + 4 * open, 0, 2 * Pi);
      cairo_fill(cr);
    });
    // The blurred heart is added after all petals, so its light falls on them; its strength rises
    // from 1.2 to 2.2.
    c.Add(Blur(heart, 8), Rgb{1.0, 0.9, 0.6}, 1.2 + open);
    c.Over(heart, Rgb{1.0, 0.95, 0.7});
    const Mask caption = TextMask(W, H, Sans, false, 11, "opening", cx, 350, Align::Centre);
    c.Over(caption, Rgb{0.5 + 0.15 * open, 0.4, 0.55});
    char name[64];
    // Frames are numbered from 1 in the file names, scene4_fn001.png to scene4_fn004.png.
    std::snprintf(name, sizeof name, "/scene4_fn%03d.png", frame + 1);
    c.Save(dir + name);
  }
}

void NightBackground(const std::string& dir) {
  constexpr int W = 512, H = 384;
  Canvas c(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double t = y / (H - 1.0);
      c.At(x, y) = Mix(Rgb{0.01, 0.02, 0.08}, Rgb{0.10, 0.08, 0.22}, Smoothstep(0.2, 1.0, t));
    }
  // Drawn before the moon and hills, so both hide the stars behind them.
  Stars(c, 350, 300, 61, 0.7);
  // The moon with a halo, on the left where the list does not run.
  const double mx = 120, my = 92;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double d = dm::Hypot(x - mx, y - my);
      Rgb& p = c.At(x, y);
      // The halo is added under the disc as well; the mix below then replaces it where the moon is
      // solid.
      p = Add(p, Scale(Rgb{0.35, 0.4, 0.6}, 0.5 * dm::Exp(-d / 45)));
      const double disc = Smoothstep(27, 25.5, d);
      const double shade = 0.85 + 0.15 * Fbm(x / 6.0, y / 6.0, 3, 0.5, 67);
      p = Mix(p, Scale(Rgb{0.95, 0.93, 0.85}, shade), disc);
    }
  // Hills with a few lit windows.
  const Mask hills = DrawMask(W, H, [](cairo_t* cr) {
    cairo_move_to(cr, 0, H);
    // 512 is a multiple of 4, so the last point falls exactly on the right edge. The outline stays
    // between rows 286 and 350.
    for (int x = 0; x <= W; x += 4) {
      cairo_line_to(cr, x, 318 - 22 * dm::Sin(x / 70.0) - 10 * dm::Sin(x / 23.0 + 1));
    }
    cairo_line_to(cr, W, H);
    cairo_close_path(cr);
    cairo_fill(cr);
  });
  c.Over(hills, Rgb{0.02, 0.02, 0.05});
  Rng rng(71);
  for (int k = 0; k < 40; ++k) {
    const int x = rng.Below(W), y = 335 + rng.Below(40);
    // Windows are tried on rows 335 to 374, but the hills can dip to row 350, so points in the sky
    // or on the soft edge are skipped. The position is drawn first, so a skip does not shift later
    // ones.
    if (hills.At(x, y) < 1) continue;
    c.At(x, y) = Rgb{1.0, 0.8, 0.4};
    // Windows are two pixels wide, except in the last column, where a second pixel would leave the
    // row.
    if (x + 1 < W) c.At(x + 1, y) = Rgb{0.9, 0.7, 0.35};
  }
  c.Save(dir + "/scene5_back.png");
}

void List(const std::string& dir) {
  constexpr int W = 256, H = 1280;
  struct Line {
    const char* text;
    int size;
    bool bold;
    int gapBefore;
  };
  // Tight at the top: the list rises one row every 200 ms, so about 200 rows
  // pass while the soundtrack still plays.
  const Line lines[] = {
      {"BROMMEL", 26, true, 8},
      {"a demo in six scenes", 12, false, 6},
      {"code", 12, false, 22},
      {"Ilka Varnstedt", 15, true, 3},
      {"graphics", 12, false, 12},
      {"Teodor Pahl", 15, true, 3},
      {"music", 12, false, 12},
      {"Mareike Tunder", 15, true, 3},
      {"landscapes", 12, false, 12},
      {"Jannik Sollmer", 15, true, 3},
      {"greetings fly to", 12, false, 40},
      {"Quarzwerk Kollektiv", 14, false, 12},
      {"Pixelmuehle", 14, false, 8},
      {"Rasterbande Sued", 14, false, 8},
      {"Halbtonkeller", 14, false, 8},
      {"Zinnoberklub", 14, false, 8},
      {"Eisvogel Nord", 14, false, 8},
      {"Bitkapelle", 14, false, 8},
      {"Moosgruen Labs", 14, false, 8},
      {"Kobaltfabrik", 14, false, 8},
      {"Fernwehwerk", 14, false, 8},
      {"Lumenkiste", 14, false, 8},
      {"Schattenspiel 9", 14, false, 8},
      {"and to you, for watching", 12, false, 40},
      {"every pixel of this demo", 12, false, 40},
      {"was computed in software,", 12, false, 6},
      {"one frame at a time,", 12, false, 6},
      {"in step with the music.", 12, false, 6},
      {"press esc to leave", 12, false, 60},
      {"BROMMEL", 18, true, 60},
  };
  const Mask m = DrawMask(W, H, [&](cairo_t* cr) {
    double y = 0;
    for (const Line& line : lines) {
      SelectFont(cr, Sans, line.bold, line.size);
      // y carries the position from line to line, growing by the gap plus the new line's own size:
      // the first two lands at 34 and 52. The last comes to 858, so the rest of the 1280 rows
      // stays black; added lines must keep the sum below H.
      y += line.gapBefore + line.size;
      ShowText(cr, line.text, W / 2.0, y, Align::Centre);
    }
  });
  Canvas c(W, H);
  // Removes the soft edges Cairo leaves on the letters, so the list holds pure black and white
  // only.
  Threshold(c, m);
  c.Save(dir + "/scene5_list.png");
}

}  // namespace

// Writes fifteen PNG files. Each function has its own canvas and fixed seeds, so their order is
// free and one can be run alone. Names are appended with a leading slash, so dir needs none at its
// end.
void WritePictures(const std::string& dir) {
  LoadScreens(dir);
  SunsetPicture(dir);
  Caption(dir);
  Logo(dir);
  TextLines(dir);
  SideStrip(dir);
  FrameOverlays(dir);
  Bloom(dir);
  NightBackground(dir);
  List(dir);
}

}  // namespace datagen
