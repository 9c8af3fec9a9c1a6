// The soundtrack and the loop, synthesised from note lists: pads, plucked
// arpeggios, bass, lead, bells and drums, an echo and a reverb, mixed in
// floating point and encoded (MP3 with LAME, WAV as 16-bit PCM). The tempo is
// 99.1 BPM with the beat fixed at 605.4375 ms, so that 16 beats are 9687 ms
// and 32 beats 19374 ms: the sections change exactly where the scenes do
// (beats 16, 32, 64, 96 and 128). The loop is eight beats in the chords that
// the last section plays, and is rendered as the middle of a steady run so
// that it repeats without a seam.
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "common.h"
#include "content.h"
#include "detmath.h"

namespace datagen {
namespace {

// The reverb's delay lengths are written as plain sample counts, so changing this rate would also
// change the room they suggest, while every envelope and filter is computed from seconds or hertz
// and would follow along.
constexpr int Rate = 44100;
constexpr double BeatSeconds = 0.6054375;
constexpr double SamplesPerBeat = Rate * BeatSeconds;  // 26699.79375
constexpr int EndBeat = 184;                           // the final chord
constexpr double TailSeconds = 8.5;                    // the final chord rings out
constexpr int LoopBeats = 8;

enum class Voice { Pad, Pluck, Bass, Lead, Bell, Kick, Snare, Hat, OpenHat, Crash, Riser };

// Which fields count depends on the voice. Pad, Bass, Lead and Riser hold for `length`; Pluck,
// Bell and the drums ring for a time of their own, which is why drum notes are listed with length
// 0. `bright` acts on Pad, Pluck, Bass and Lead, and `pitch` has no effect on the drums and the
// Riser.
struct Note {
  double beat;    // start
  double length;  // beats
  Voice voice;
  double pitch;  // MIDI note number
  double level;
  double bright;  // filter opening, 0..1
};

// Each 12 steps double the frequency and 69 is 440 Hz, so 45 gives 440 * 2^-2 = 110 Hz. Fractions
// are valid: the pads, the lead and its vibrato detune by hundredths of a semitone.
double Frequency(double pitch) {
  return 440.0 * dm::Pow(2.0, (pitch - 69) / 12);
}

// Band-limited sawtooth (polynomial step correction).
struct Saw {
  // `phase` stays in 0..1 and `step` is cycles per sample, frequency / Rate. The caller must set
  // `step` before calling Next.
  double phase = 0, step = 0;
  double Next() {
    double v = 2 * phase - 1;
    // The two branches bend the samples within one step of the wrap so that both sides meet at 0
    // instead of jumping from 1 to -1. At phase 0, t is 0 and v becomes -1 + 1 = 0; just before
    // the wrap, t is close to 0 and v becomes 1 - 1 = 0. With step 0 neither branch is entered, so
    // there is no division by zero.
    if (phase < step) {
      const double t = phase / step;
      v -= t + t - t * t - 1;
    } else if (phase > 1 - step) {
      const double t = (phase - 1) / step;
      v -= t * t + t + t + 1;
    }
    phase += step;
    if (phase >= 1) phase -= 1;
    return v;
  }
};

// Two-pole state-variable low-pass (trapezoidal form, stable when swept).
struct LowPass {
  double ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0, k = 1.4;
  // Leaves the state in ic1 and ic2 alone, so the cutoff can move in the middle of a note without
  // a click. It has to be called before the first Next, because with the initial zero coefficients
  // the output is silence. A higher resonance lowers the damping k: 0.15 gives 1.7 and 0.55 gives
  // 0.9.
  void Set(double cutoff, double resonance) {
    // The tangent runs off to infinity at half the sample rate, so the cutoff is held at 0.45 *
    // 44100 = 19845 Hz.
    const double g = dm::Tan(Pi * std::min(cutoff, Rate * 0.45) / Rate);
    k = 2 - 2 * resonance;
    a1 = 1 / (1 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  double Next(double v0) {
    const double v3 = v0 - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    return v2;
  }
};

struct Mix3 {  // stereo dry bus, echo send, reverb send
  std::vector<float> l, r, echo, reverb;
  explicit Mix3(std::size_t n) : l(n), r(n), echo(n), reverb(n) {}
  // Adds to what is there, so notes may overlap and sum up. The sends are mono, taken from left
  // plus right; a note panned with gains 1 - pan and 1 + pan therefore sends the same amount
  // wherever it sits. The index is not checked here: RenderNote does that.
  void Put(std::size_t i, double left, double right, double echoSend, double reverbSend) {
    l[i] += static_cast<float>(left);
    r[i] += static_cast<float>(right);
    echo[i] += static_cast<float>((left + right) * echoSend);
    reverb[i] += static_cast<float>((left + right) * reverbSend);
  }
};

// Renders one note into the buses, starting at sample `start`.
void RenderNote(const Note& n, std::int64_t start, Mix3& mix, std::uint64_t seed) {
  const double f = Frequency(n.pitch);
  const double hold = n.length * BeatSeconds;
  Rng noise(seed);
  auto white = [&] { return noise.Uniform() * 2 - 1; };
  const std::int64_t size = static_cast<std::int64_t>(mix.l.size());
  auto put = [&](std::int64_t k, double left, double right, double echo, double reverb) {
    // Samples outside the buffers are dropped, so a tail may run past the end of the mix. The last
    // cycle of the loop relies on this for its pad releases.
    if (start + k >= 0 && start + k < size) mix.Put(start + k, left, right, echo, reverb);
  };
  switch (n.voice) {
    case Voice::Pad: {
      const double release = 0.9, attack = 0.35;
      const std::int64_t len = static_cast<std::int64_t>((hold + release) * Rate);
      Saw saws[3];
      const double detune[3] = {-0.09, 0.0, 0.08};
      for (int s = 0; s < 3; ++s) {
        saws[s].step = Frequency(n.pitch + detune[s]) / Rate;
        // Different starting phases keep the three saws from wrapping together on the first
        // sample.
        saws[s].phase = 0.31 * s;
      }
      LowPass lpL, lpR;
      double fall = 1;
      // A factor applied once per sample after the hold. Over the 0.9 s release it multiplies up
      // to e^-3, about 5 percent, where the note ends.
      const double fallStep = dm::Exp(-3.0 / (release * Rate));
      for (std::int64_t k = 0; k < len; ++k) {
        const double t = k / static_cast<double>(Rate);
        if (k % 32 == 0) {
          const double cut = 300 + 3200 * n.bright * (0.85 + 0.15 * dm::Sin(t * 1.3));
          lpL.Set(cut, 0.15);
          lpR.Set(cut * 1.03, 0.15);
        }
        if (t >= hold) fall *= fallStep;
        const double env = std::min(1.0, t / attack) * fall;
        const double a = saws[0].Next(), b = saws[1].Next(), c = saws[2].Next();
        const double g = n.level * env * 0.09;
        // The undetuned middle saw goes to both sides, the flat one only to the left and the sharp
        // one only to the right, which gives the pad its width.
        put(k, lpL.Next(a + 0.7 * b) * g, lpR.Next(c + 0.7 * b) * g, 0.0, 0.35);
      }
      break;
    }
    case Voice::Pluck:
    case Voice::Bell: {
      const bool bell = n.voice == Voice::Bell;
      const double decay = bell ? 1.4 : 0.22;
      // The length follows the decay and not the note: 1.4 * 6 = 8.4 s for a bell and 0.22 * 4.5 =
      // 0.99 s for a pluck, by when the level is down to about 0.2 and 1 percent. The bells of the
      // final chord thus just fit into the 8.5 s tail.
      const std::int64_t len = static_cast<std::int64_t>(decay * (bell ? 6 : 4.5) * Rate);
      double fall = 1;
      const double fallStep = dm::Exp(-1.0 / (decay * Rate));
      Saw saw;
      saw.step = f / Rate;
      LowPass lp;
      // Spreads notes over -0.4..0.4 by pitch, so the same pitch is always heard from the same
      // place. Pitch 60 gives 22.2, the fraction 0.2 and a pan of -0.24: gain 1.24 on the left and
      // 0.76 on the right.
      const double pan = std::fmod(n.pitch * 0.37, 1.0) * 0.8 - 0.4;
      for (std::int64_t k = 0; k < len; ++k) {
        const double t = k / static_cast<double>(Rate);
        double v;
        if (bell) {
          // The upper partials are not whole multiples of f, which makes the tone metallic, and
          // they die away sooner than the fundamental.
          v = dm::Sin(2 * Pi * f * t) + 0.35 * dm::Sin(2 * Pi * f * 2.76 * t) * dm::Exp(-t * 3) +
              0.2 * dm::Sin(2 * Pi * f * 5.4 * t) * dm::Exp(-t * 6);
        } else {
          if (k % 16 == 0) lp.Set(500 + 5000 * n.bright * dm::Exp(-t / 0.09), 0.25);
          const double s = saw.Next();
          // Adds a square wave of height 0.6 at the same pitch. Saw and square are both negative
          // in the first half of the cycle and positive in the second, so they reinforce each
          // other before the filter.
          v = lp.Next(s - (saw.phase < 0.5 ? 0.6 : -0.6));
        }
        const double env = std::min(1.0, t / 0.003) * fall;
        fall *= fallStep;
        const double g = n.level * env * (bell ? 0.12 : 0.10);
        put(k, v * g * (1 - pan), v * g * (1 + pan), bell ? 0.15 : 0.45, 0.3);
      }
      break;
    }
    case Voice::Bass: {
      const std::int64_t len = static_cast<std::int64_t>((hold + 0.08) * Rate);
      Saw saw;
      saw.step = f / Rate;
      LowPass lp;
      for (std::int64_t k = 0; k < len; ++k) {
        const double t = k / static_cast<double>(Rate);
        if (k % 16 == 0) lp.Set(150 + (600 + 1400 * n.bright) * dm::Exp(-t / 0.12), 0.3);
        const double env = std::min(1.0, t / 0.004) * (t < hold ? 1 : dm::Exp(-(t - hold) / 0.02));
        // The sine bypasses the filter and keeps the fundamental at full strength while the cutoff
        // falls towards 150 Hz.
        const double v = lp.Next(saw.Next()) * 0.8 + 0.6 * dm::Sin(2 * Pi * f * t);
        const double g = n.level * env * 0.22;
        put(k, v * g, v * g, 0.0, 0.02);
      }
      break;
    }
    case Voice::Lead: {
      const std::int64_t len = static_cast<std::int64_t>((hold + 0.35) * Rate);
      Saw a, b;
      LowPass lp;
      for (std::int64_t k = 0; k < len; ++k) {
        const double t = k / static_cast<double>(Rate);
        // The vibrato is in semitones, at most 0.12 either way at 5.2 Hz. It fades in between 0.15
        // and 0.5 s, so short notes stay straight. The saws keep their phase while `step` changes,
        // so the pitch glides without clicks.
        const double vibrato = 0.12 * Smoothstep(0.15, 0.5, t) * dm::Sin(2 * Pi * 5.2 * t);
        a.step = Frequency(n.pitch + vibrato + 0.06) / Rate;
        b.step = Frequency(n.pitch + vibrato - 0.06) / Rate;
        if (k % 32 == 0) lp.Set(900 + 2600 * n.bright * (0.6 + 0.4 * dm::Exp(-t / 0.3)), 0.3);
        const double env = std::min(1.0, t / 0.02) * (t < hold ? 1 : dm::Exp(-(t - hold) / 0.1));
        const double v = lp.Next(a.Next() + b.Next());
        const double g = n.level * env * 0.085;
        put(k, v * g * 0.9, v * g * 1.1, 0.35, 0.3);
      }
      break;
    }
    case Voice::Kick: {
      const std::int64_t len = static_cast<std::int64_t>(0.45 * Rate);
      double phase = 0;
      for (std::int64_t k = 0; k < len; ++k) {
        const double t = k / static_cast<double>(Rate);
        // The frequency drops from 158 Hz towards 48 Hz. Summing it up sample by sample keeps the
        // sine at the intended pitch; sin(2 * Pi * f(t) * t) with a moving f would sweep
        // differently.
        phase += 2 * Pi * (48 + 110 * dm::Exp(-t / 0.035)) / Rate;
        const double v = dm::Sin(phase) * dm::Exp(-t / 0.16) + 0.3 * white() * dm::Exp(-t / 0.003);
        const double g = n.level * 0.55;
        put(k, v * g, v * g, 0.0, 0.0);
      }
      break;
    }
    case Voice::Snare: {
      const std::int64_t len = static_cast<std::int64_t>(0.35 * Rate);
      LowPass lp;
      lp.Set(5200, 0.2);
      for (std::int64_t k = 0; k < len; ++k) {
        const double t = k / static_cast<double>(Rate);
        const double body = dm::Sin(2 * Pi * 185 * t) * dm::Exp(-t / 0.04);
        const double hiss = lp.Next(white()) * dm::Exp(-t / 0.09);
        const double v = 0.5 * body + 0.8 * hiss;
        const double g = n.level * 0.3;
        put(k, v * g, v * g, 0.05, 0.25);
      }
      break;
    }
    case Voice::Hat:
    case Voice::OpenHat:
    case Voice::Crash: {
      const double decay = n.voice == Voice::Hat ? 0.035 : (n.voice == Voice::OpenHat ? 0.18 : 1.1);
      const std::int64_t len = static_cast<std::int64_t>(decay * 7 * Rate);
      LowPass lp;
      lp.Set(n.voice == Voice::Crash ? 3500 : 7000, 0.1);
      for (std::int64_t k = 0; k < len; ++k) {
        const double t = k / static_cast<double>(Rate);
        const double w = white();
        // Noise minus its own low-passed copy leaves the part above the cutoff, a high-pass made
        // from the same filter.
        const double v = (w - lp.Next(w)) * dm::Exp(-t / decay);
        const double g = n.level * (n.voice == Voice::Crash ? 0.16 : 0.11);
        const double pan = n.voice == Voice::Hat ? 0.25 : -0.15;
        put(k, v * g * (1 - pan), v * g * (1 + pan), 0.0, n.voice == Voice::Crash ? 0.3 : 0.05);
      }
      break;
    }
    case Voice::Riser: {
      // x runs from 0 to 1 over the note; the cutoff climbs from 300 to 7300 Hz and the level
      // grows with x squared. The sound stops at its loudest, so the score ends each riser where
      // something changes, such as a crash or the drum break at beat 47. A length of 0 renders
      // nothing and never reaches the division by `hold`.
      const std::int64_t len = static_cast<std::int64_t>(hold * Rate);
      LowPass lp;
      for (std::int64_t k = 0; k < len; ++k) {
        const double t = k / static_cast<double>(Rate), x = t / hold;
        if (k % 32 == 0) lp.Set(300 + 7000 * x * x, 0.55);
        const double v = lp.Next(white()) * x * x;
        const double g = n.level * 0.18;
        put(k, v * g, v * g, 0.0, 0.4);
      }
      break;
    }
  }
}

// ---- the score ----

struct Chord {
  double root;                // bass note
  std::vector<double> tones;  // pad voicing
};

const Chord Am{45, {57, 60, 64, 69}}, F{41, {53, 57, 60, 65}}, C{48, {55, 60, 64, 67}},
    G{43, {55, 59, 62, 67}}, Em{40, {52, 55, 59, 64}}, Fmaj7{41, {53, 57, 60, 64}},
    Em7{40, {52, 55, 59, 62}}, Dm7{38, {50, 53, 57, 60}}, Am9{45, {57, 60, 64, 67, 71}};

// Chord of the bar starting at `beat`; the last section and the loop share
// one eight-beat cycle.
const Chord& ChordAt(double beat) {
  const int bar = static_cast<int>(beat / 4);
  if (beat < 64) {
    const Chord* cycle[4] = {&Am, &F, &C, &G};
    return *cycle[bar % 4];
  }
  if (beat < 96) {
    const Chord* cycle[4] = {&F, &G, &Em, &Am};
    return *cycle[bar % 4];
  }
  if (beat < 128) {
    const Chord* cycle[4] = {&Fmaj7, &Em7, &Dm7, &Am};
    return *cycle[bar % 4];
  }
  return (bar % 2 == 0) ? Am9 : Fmaj7;
}

struct Phrase {
  double length, pitch;  // pitch 0 is a rest
};

// A note sounds for 92 percent of its slot, which leaves a small gap before the next one, while
// `beat` moves on by the full length. The lengths in a phrase must therefore add up to the
// intended span: 32 beats for both themes and 16 for the reprise.
void AddMelody(std::vector<Note>& notes, double beat, const std::vector<Phrase>& phrase,
               double level, double bright) {
  for (const Phrase& p : phrase) {
    if (p.pitch > 0) notes.push_back({beat, p.length * 0.92, Voice::Lead, p.pitch, level, bright});
    beat += p.length;
  }
}

// Brightness moves bar by bar and stops one step short of bright1: from 0.05 to 0.45 over 16 beats
// the bars get 0.05, 0.15, 0.25 and 0.35. `from` has to be the start of a bar, as each pad holds
// one chord for four beats.
void AddPads(std::vector<Note>& notes, double from, double to, double level, double bright0,
             double bright1) {
  for (double b = from; b < to; b += 4) {
    const Chord& c = ChordAt(b);
    const double bright = Mix(bright0, bright1, (b - from) / (to - from));
    for (double t : c.tones)
      notes.push_back({b, std::min(4.0, to - b), Voice::Pad, t, level, bright});
  }
}

// Sixteenths (or eighths when `step` is 0.5) through the chord, rising.
void AddArp(std::vector<Note>& notes, double from, double to, double step, double level,
            double bright, int octave) {
  // Index 4 is the fifth tone of Am9; in a four-note chord it wraps to the first tone an octave
  // up. Fmaj7 at octave 0 plays 53, 57, 60, 65, 64, 60, 57, 60. Eight eighths fill a bar and
  // sixteenths go round twice, so the pattern starts afresh with each chord.
  const int order[8] = {0, 1, 2, 4, 3, 2, 1, 2};
  int k = 0;
  for (double b = from; b < to; b += step, ++k) {
    const Chord& c = ChordAt(b);
    const int i = order[k % 8];
    const double pitch =
        c.tones[i % c.tones.size()] + 12 * (octave + (i >= static_cast<int>(c.tones.size())));
    const double accent = (k % 4 == 0) ? 1.0 : 0.75;
    notes.push_back({b, step, Voice::Pluck, pitch, level * accent, bright});
  }
}

void AddBass(std::vector<Note>& notes, double from, double to, double level, double bright,
             bool busy) {
  // Sixteenths within the bar. In the busy pattern step 6 jumps up an octave and step 14 plays the
  // fifth; steps 0 and 8, which fall on beats, are the louder ones.
  const int steps[8] = {0, 2, 3, 6, 8, 10, 11, 14};
  for (double bar = from; bar < to; bar += 4) {
    const double root = ChordAt(bar).root;
    if (!busy) {
      notes.push_back({bar, 1.9, Voice::Bass, root, level, bright});
      notes.push_back({bar + 2, 1.9, Voice::Bass, root, level * 0.9, bright});
      continue;
    }
    for (int s : steps) {
      const double pitch = s == 6 ? root + 12 : (s == 14 ? root + 7 : root);
      notes.push_back(
          {bar + s / 4.0, 0.4, Voice::Bass, pitch, level * (s % 4 == 0 ? 1 : 0.8), bright});
    }
  }
}

// Drums, bar by bar; `kind` 1: four on the floor and off-beat hats; 2: the
// full groove; 3: half time.
void AddDrums(std::vector<Note>& notes, double from, double to, int kind, double level) {
  for (double bar = from; bar < to; bar += 4) {
    for (int s = 0; s < 16; ++s) {
      const double b = bar + s / 4.0;
      // Lets a range end inside a bar: with `to` 47 the bar at 44 stops before step 12, which
      // leaves its last beat without drums.
      if (b >= to) break;
      if (kind == 3) {
        if (s == 0 || s == 10) notes.push_back({b, 0, Voice::Kick, 0, level, 0});
        if (s == 8) notes.push_back({b, 0, Voice::Snare, 0, level * 0.8, 0});
        if (s % 2 == 0) notes.push_back({b, 0, Voice::Hat, 0, level * (s % 4 == 2 ? 0.7 : 0.4), 0});
        continue;
      }
      if (s % 4 == 0) notes.push_back({b, 0, Voice::Kick, 0, level, 0});
      if (kind == 1) {
        if (s % 4 == 2) notes.push_back({b, 0, Voice::Hat, 0, level * 0.8, 0});
        continue;
      }
      if (s == 4 || s == 12) notes.push_back({b, 0, Voice::Snare, 0, level, 0});
      if (s == 15) notes.push_back({b, 0, Voice::Snare, 0, level * 0.25, 0});
      // On step 14 the open hat takes the place of the closed one, so the two never sound
      // together.
      if (s == 14) {
        notes.push_back({b, 0, Voice::OpenHat, 0, level * 0.7, 0});
      } else {
        notes.push_back({b, 0, Voice::Hat, 0, level * (s % 4 == 2 ? 0.9 : 0.45), 0});
      }
    }
  }
}

// Beats are absolute and the list need not be sorted by time. Its order still matters: Render
// derives the noise seed from a note's place in the list, so a note inserted early changes the
// noise of the drums and risers after it.
std::vector<Note> Soundtrack() {
  std::vector<Note> n;
  // Scene 0: the pads open up, the arpeggio creeps in, a riser leads on.
  AddPads(n, 0, 16, 0.9, 0.05, 0.45);
  AddArp(n, 8, 16, 0.5, 0.5, 0.3, 0);
  n.push_back({12, 4, Voice::Riser, 0, 0.6, 0});
  // Scene 1: kick, off-beat hats, bass.
  n.push_back({16, 0, Voice::Crash, 0, 0.8, 0});
  AddPads(n, 16, 32, 0.8, 0.5, 0.6);
  AddArp(n, 16, 32, 0.25, 0.6, 0.45, 0);
  AddDrums(n, 16, 32, 1, 0.8);
  AddBass(n, 16, 32, 0.8, 0.3, true);
  n.push_back({28, 4, Voice::Riser, 0, 0.8, 0});
  // Scene 2: the full groove and the first theme; a one-beat break before
  // the inverted beat 16 of the scene (beat 48).
  const std::vector<Phrase> themeA = {
      {1.5, 76}, {0.5, 74}, {1, 72},   {1, 69}, {1.5, 69}, {0.5, 72}, {1, 77},
      {1, 76},   {1.5, 76}, {0.5, 79}, {1, 76}, {1, 74},   {2, 74},   {1, 71},
      {1, 67},   {1.5, 81}, {0.5, 79}, {1, 76}, {1, 72},   {1.5, 72}, {0.5, 74},
      {1, 76},   {1, 77},   {2, 79},   {1, 76}, {1, 72},   {3, 74},   {1, 0}};
  for (double b : {32.0, 48.0}) n.push_back({b, 0, Voice::Crash, 0, 1.0, 0});
  AddPads(n, 32, 64, 0.75, 0.6, 0.7);
  AddArp(n, 32, 64, 0.25, 0.55, 0.6, 1);
  // The drums are added in two runs to leave beat 47 empty, just where the riser from beat 44
  // ends. The melody carries on through the gap.
  AddDrums(n, 32, 47, 2, 1.0);
  AddDrums(n, 48, 64, 2, 1.0);
  AddBass(n, 32, 47, 1.0, 0.5, true);
  AddBass(n, 48, 64, 1.0, 0.5, true);
  AddMelody(n, 32, themeA, 0.9, 0.6);
  n.push_back({44, 3, Voice::Riser, 0, 0.7, 0});
  n.push_back({60, 4, Voice::Riser, 0, 0.9, 0});
  // Scene 3: new chords and the second theme; the drums leave as the
  // picture warps out.
  const std::vector<Phrase> themeB = {{1, 81},   {0.5, 79}, {0.5, 77}, {1, 76}, {1, 72}, {1.5, 74},
                                      {0.5, 71}, {1, 74},   {1, 79},   {1, 76}, {1, 79}, {1, 83},
                                      {1, 79},   {3, 81},   {1, 0},    {1, 84}, {1, 81}, {1, 77},
                                      {1, 81},   {1.5, 83}, {0.5, 81}, {1, 79}, {1, 74}, {1, 76},
                                      {0.5, 79}, {0.5, 81}, {1, 83},   {1, 79}, {4, 81}};
  n.push_back({64, 0, Voice::Crash, 0, 1.0, 0});
  AddPads(n, 64, 96, 0.75, 0.75, 0.3);
  // Arpeggio, drums and bass stop at beat 92, while the pads and the last four-beat note of the
  // theme go on to 96.
  AddArp(n, 64, 92, 0.25, 0.55, 0.75, 1);
  AddDrums(n, 64, 92, 2, 1.0);
  AddBass(n, 64, 92, 1.0, 0.6, true);
  AddMelody(n, 64, themeB, 0.9, 0.75);
  // Scene 4: a breakdown of pads and bells that thins out with the fade.
  n.push_back({96, 0, Voice::Crash, 0, 0.5, 0});
  AddPads(n, 96, 128, 0.85, 0.45, 0.15);
  AddBass(n, 96, 120, 0.6, 0.1, false);
  // Two bells to a bar, stepping through the chord tones: beat 96 takes tone 0, 98 tone 1, 100
  // tone 2 of the next chord. The level falls from 0.8 to about 0.21 at beat 118.
  for (double b = 96; b < 120; b += 2) {
    const Chord& c = ChordAt(b);
    n.push_back({b, 1, Voice::Bell, c.tones[(static_cast<int>(b) / 2) % c.tones.size()] + 12,
                 0.8 * (1 - (b - 96) / 30), 0});
  }
  AddArp(n, 104, 120, 0.5, 0.35, 0.25, 1);
  n.push_back({124, 4, Voice::Riser, 0, 0.5, 0});
  // Scene 5: the loop's chords with a half-time beat and the theme's
  // reprise, then the last chord.
  n.push_back({128, 0, Voice::Crash, 0, 0.6, 0});
  AddPads(n, 128, 184, 0.7, 0.35, 0.25);
  AddArp(n, 128, 176, 0.5, 0.4, 0.35, 1);
  AddDrums(n, 136, 176, 3, 0.75);
  AddBass(n, 136, 176, 0.75, 0.25, false);
  const std::vector<Phrase> reprise = {{2, 76},   {1, 72}, {1, 74}, {2, 72}, {2, 69}, {1.5, 76},
                                       {0.5, 79}, {1, 76}, {1, 74}, {3, 72}, {1, 0}};
  for (double b : {144.0, 160.0}) AddMelody(n, b, reprise, 0.7, 0.4);
  n.push_back({176, 8, Voice::Lead, 69, 0.5, 0.3});
  // The hold is two beats shorter than the tail: 8.5 s less 1.21 s is 7.29 s, and with the 0.9 s
  // release the chord ends after 8.19 s, inside the buffer.
  for (double t : Am9.tones)
    n.push_back({EndBeat, TailSeconds / BeatSeconds - 2, Voice::Pad, t, 0.8, 0.3});
  n.push_back({EndBeat, 12, Voice::Bass, 33, 0.7, 0.1});
  for (double t : {69.0, 76.0, 83.0}) n.push_back({EndBeat, 1, Voice::Bell, t, 0.7, 0});
  n.push_back({EndBeat, 0, Voice::Crash, 0, 0.5, 0});
  return n;
}

std::vector<Note> LoopScore() {
  std::vector<Note> n;
  for (int bar = 0; bar < LoopBeats; bar += 4) {
    const Chord& c = bar == 0 ? Am9 : Fmaj7;
    for (double t : c.tones) n.push_back({static_cast<double>(bar), 4, Voice::Pad, t, 0.8, 0.22});
    for (int k = 0; k < 8; ++k) {
      // Steps of 3 share no factor with 4 or 5 tones, so every chord tone is played before one
      // repeats: 0, 3, 1, 4, 2 for Am9 and 0, 3, 2, 1 for Fmaj7.
      const double pitch = c.tones[(k * 3) % c.tones.size()] + 12;
      n.push_back({bar + k * 0.5, 0.5, Voice::Pluck, pitch, k % 2 ? 0.25 : 0.4, 0.2});
    }
    n.push_back({static_cast<double>(bar), 3.8, Voice::Bass, c.root, 0.45, 0.05});
  }
  return n;
}

// Echo (a dotted eighth, crossing sides) and a comb-and-all-pass reverb on
// their sends, added into the dry buses.
void ApplyEffects(Mix3& mix) {
  const std::size_t n = mix.l.size();
  const std::size_t delay = static_cast<std::size_t>(std::llrint(0.75 * SamplesPerBeat));
  std::vector<float> el(n), er(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float inL = i >= delay ? el[i - delay] : 0.0f, inR = i >= delay ? er[i - delay] : 0.0f;
    // The send enters on the left, appears on the right one delay (20025 samples, about 0.45 s)
    // later at 0.45 of its level, and is back on the left after two at about 0.2. The factor must
    // stay below 1 for the echoes to die away.
    el[i] = mix.echo[i] * 0.5f + inR * 0.45f;
    er[i] = inL * 0.45f;
    mix.l[i] += el[i] * 0.6f;
    mix.r[i] += er[i] * 0.6f;
    mix.reverb[i] += (el[i] + er[i]) * 0.15f;
  }
  const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  const int passes[4] = {556, 441, 341, 225};
  for (int side = 0; side < 2; ++side) {
    // The right side's delay lines are 23 samples longer, so the same mono send gives two
    // different reverbs and the result sounds wide.
    const int spread = side * 23;
    std::vector<float>& out = side == 0 ? mix.l : mix.r;
    std::vector<double> wet(n, 0.0);
    for (int c : combs) {
      const std::size_t len = static_cast<std::size_t>(c + spread);
      std::vector<double> buf(len, 0.0);
      double store = 0;
      std::size_t p = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const double y = buf[p];
        // Smooths what is fed back, so high frequencies fade faster than low ones. The smoothing
        // passes slow signals at full level (0.75 / (1 - 0.25) = 1), so the 0.86 in the next line
        // alone sets how long they ring, and it must stay below 1.
        store = y * 0.75 + store * 0.25;
        buf[p] = mix.reverb[i] * 0.02 + store * 0.86;
        wet[i] += y;
        if (++p == len) p = 0;
      }
    }
    // The combs run side by side and are summed into `wet`; these stages then run one after
    // another on that sum and thicken it. `buf` must take wet[i] before the line after it
    // overwrites the value.
    for (int a : passes) {
      const std::size_t len = static_cast<std::size_t>(a + spread);
      std::vector<double> buf(len, 0.0);
      std::size_t p = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const double b = buf[p];
        buf[p] = wet[i] + b * 0.5;
        wet[i] = b - wet[i];
        if (++p == len) p = 0;
      }
    }
    for (std::size_t i = 0; i < n; ++i) out[i] += static_cast<float>(wet[i]);
  }
}

// Soft limiting, then scaling so the loudest sample reaches `peak`.
void Master(Mix3& mix, double peak) {
  // The tiny starting value keeps the division below defined for a silent mix, which stays silent.
  double top = 1e-9;
  for (std::size_t i = 0; i < mix.l.size(); ++i) {
    // tanh bends loud peaks and hardly touches quiet samples: 0.1 becomes about 0.11 and 2.0 about
    // 0.98. Both sides then share one gain, which keeps the stereo balance.
    mix.l[i] = static_cast<float>(dm::Tanh(mix.l[i] * 1.1));
    mix.r[i] = static_cast<float>(dm::Tanh(mix.r[i] * 1.1));
    top = std::max(
        {top, static_cast<double>(std::fabs(mix.l[i])), static_cast<double>(std::fabs(mix.r[i]))});
  }
  const float k = static_cast<float>(peak / top);
  for (std::size_t i = 0; i < mix.l.size(); ++i) {
    mix.l[i] *= k;
    mix.r[i] *= k;
  }
}

// Rounds from the absolute beat, so errors do not build up over the piece: beat 8 is 213598.35 and
// becomes 213598.
std::int64_t SampleOf(double beat) {
  return std::llrint(beat * SamplesPerBeat);
}

void Render(const std::vector<Note>& notes, Mix3& mix, std::int64_t offset) {
  // Numbering starts again at 1 on each call, so rendering the same score twice gives the same
  // samples.
  std::uint64_t seed = 1;
  for (const Note& note : notes) RenderNote(note, SampleOf(note.beat) + offset, mix, seed++);
}

void WriteMp3(const std::string& file, const Mix3& mix) {
  lame_global_flags* lame = lame_init();
  if (!lame) throw std::runtime_error("cannot start the MP3 encoder");
  lame_set_in_samplerate(lame, Rate);
  lame_set_out_samplerate(lame, Rate);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 160);
  lame_set_quality(lame, 7);
  // Makes LAME reserve the first frame of the stream, which is filled in after the flush below.
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    throw std::runtime_error("cannot set up the MP3 encoder");
  }
  std::vector<unsigned char> out;
  constexpr int Chunk = 1152 * 16;
  // LAME's worst case for one call, 1.25 bytes per sample plus 7200: 30240 bytes for a chunk of
  // 18432 samples.
  std::vector<unsigned char> buffer(Chunk * 5 / 4 + 7200);
  for (std::size_t i = 0; i < mix.l.size(); i += Chunk) {
    const int count = static_cast<int>(std::min<std::size_t>(Chunk, mix.l.size() - i));
    const int bytes = lame_encode_buffer_ieee_float(lame, &mix.l[i], &mix.r[i], count,
                                                    buffer.data(), static_cast<int>(buffer.size()));
    if (bytes < 0) throw std::runtime_error("MP3 encoding failed");
    out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
  }
  // The encoder still holds samples back after the last chunk; without the flush the end of the
  // music would be lost.
  const int tail = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
  if (tail < 0) throw std::runtime_error("MP3 encoding failed");
  out.insert(out.end(), buffer.begin(), buffer.begin() + tail);
  // The information frame at the start (length and encoder delay, for exact
  // decoding) is only known now.
  const std::size_t tag = lame_get_lametag_frame(lame, buffer.data(), buffer.size());
  if (tag > 0 && tag <= out.size()) std::memcpy(out.data(), buffer.data(), tag);
  lame_close(lame);
  WriteFile(file, std::string(out.begin(), out.end()));
}

void WriteWav(const std::string& file, const std::vector<float>& l, const std::vector<float>& r) {
  const std::uint32_t frames = static_cast<std::uint32_t>(l.size());
  std::string bytes;
  // Writes the low byte first, as WAV requires, whatever the byte order of the machine.
  auto u32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 255));
  };
  auto u16 = [&](std::uint16_t v) {
    bytes.push_back(static_cast<char>(v & 255));
    bytes.push_back(static_cast<char>(v >> 8));
  };
  bytes += "RIFF";
  // Counts the bytes after this field: 36 of header and 4 for each stereo frame. `l` and `r` must
  // have the same length, as the frame count comes from `l`.
  u32(36 + frames * 4);
  bytes += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(2);
  u32(Rate);
  u32(Rate * 4);
  u16(4);
  u16(16);
  bytes += "data";
  u32(frames * 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (float v : {l[i], r[i]}) {
      // Clamping before the conversion keeps a value beyond full scale from wrapping round to the
      // opposite sign.
      const long s = std::lrint(Clamp(v, -1, 1) * 32767.0);
      u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
    }
  }
  WriteFile(file, bytes);
}

}  // namespace

void WriteMusic(const std::string& dir) {
  {
    // The final chord's start plus the tail: 4912762 + 374850 = 5287612 samples, just under two
    // minutes.
    const std::size_t length = static_cast<std::size_t>(SampleOf(EndBeat) + TailSeconds * Rate);
    Mix3 mix(length);
    Render(Soundtrack(), mix, 0);
    ApplyEffects(mix);
    Master(mix, 0.89);
    // The very end fades to silence over its last two seconds.
    const std::size_t fade = 2 * Rate;
    // Runs after Master, so the fade does not affect the level. The squared factor falls quickly
    // at first: halfway through, the gain is already 0.25.
    for (std::size_t i = length - fade; i < length; ++i) {
      const float k = static_cast<float>((length - i) / static_cast<double>(fade));
      mix.l[i] *= k * k;
      mix.r[i] *= k * k;
    }
    WriteMp3(dir + "/kwer_murkel_theme.mp3", mix);
  }
  {
    // Four identical cycles; the third, with the tails of those before it,
    // is one period of the steady loop.
    const std::int64_t period = SampleOf(LoopBeats);
    Mix3 mix(static_cast<std::size_t>(4 * period));
    const std::vector<Note> score = LoopScore();
    for (int cycle = 0; cycle < 4; ++cycle) Render(score, mix, cycle * period);
    ApplyEffects(mix);
    Master(mix, 0.5);
    // Cut only after effects and mastering. What the third cycle lets ring past its end equals
    // what the second let ring into its start, so the end of the slice leads straight back to its
    // beginning.
    std::vector<float> l(mix.l.begin() + 2 * period, mix.l.begin() + 3 * period);
    std::vector<float> r(mix.r.begin() + 2 * period, mix.r.begin() + 3 * period);
    WriteWav(dir + "/loop.wav", l, r);
  }
}

}  // namespace datagen
