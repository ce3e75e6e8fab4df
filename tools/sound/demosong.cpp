// The demo's music, composed here from nothing but arithmetic: the dance song (drums, bass, chords and a
// lead in A minor, on the song's beat) and the menu's music (its jingle bar and a loop of four bars over
// the same chords). Every voice is synthesised sample by sample with the project's own generators, so
// the same build writes the same samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/sound/soundwriter.h"

namespace soundtool {

namespace {

constexpr double kPi = 3.14159265358979;

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// The noise of the drums: a 32-bit linear congruential generator, in [-1, 1).
struct Noise {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

// A chord of the song: its bass note and the three notes of its pad (MIDI numbers).
struct Chord {
  int bass;
  int pad[3];
};
constexpr Chord kAm{45, {57, 60, 64}}, kF{41, {53, 57, 60}}, kC{48, {55, 60, 64}}, kG{43, {55, 59, 62}},
    kEm{40, {55, 59, 64}}, kDm{38, {57, 62, 65}};

// What plays in a bar: which instruments, and how busy the drums are.
struct Bar {
  Chord chord;
  bool kick, snare, hats, bass, pad, lead;
  int melody;  // the lead's phrase bar (0 to 3), -1 for none
};

// One note of the lead: start and length in eighths of its bar, MIDI note.
struct LeadNote {
  int start, length, note;
};
// The lead's four-bar phrase, over Am F C G, and its answer higher up: each bar's notes, a zero length
// ending a bar's list.
constexpr int kPhraseNotes = 6;
constexpr LeadNote kPhrase[2][4][kPhraseNotes] = {
    {{{0, 2, 69}, {2, 1, 72}, {3, 1, 71}, {4, 2, 69}, {6, 2, 64}},
     {{0, 3, 65}, {3, 1, 67}, {4, 2, 69}, {6, 2, 72}},
     {{0, 2, 76}, {2, 2, 74}, {4, 2, 72}, {6, 2, 67}},
     {{0, 3, 71}, {3, 1, 72}, {4, 4, 74}}},
    {{{0, 1, 76}, {1, 1, 76}, {2, 2, 79}, {4, 2, 76}, {6, 2, 72}},
     {{0, 2, 77}, {2, 2, 76}, {4, 2, 72}, {6, 2, 69}},
     {{0, 2, 72}, {2, 1, 74}, {3, 1, 76}, {4, 3, 79}, {7, 1, 76}},
     {{0, 2, 74}, {2, 2, 71}, {4, 4, 69}}}};

// A one-pole low-pass filter.
struct LowPass {
  double y = 0.0, a = 0.0;
  LowPass(double hz, uint32_t rate) : a(1.0 - std::exp(-2.0 * kPi * hz / rate)) {}
  double Step(double x) {
    y += a * (x - y);
    return y;
  }
};

double Saw(double phase) { return 2.0 * (phase - std::floor(phase)) - 1.0; }

// Adds a voice's samples into the mix from `at` on.
void Add(std::vector<double>& mix, size_t at, const std::vector<double>& voice, double level) {
  for (size_t i = 0; i < voice.size() && at + i < mix.size(); ++i) mix[at + i] += level * voice[i];
}

std::vector<double> Kick(uint32_t rate) {
  std::vector<double> v(rate * 3 / 10);
  double phase = 0.0;
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += (48.0 + 110.0 * std::exp(-t * 35.0)) / rate;
    v[i] = std::sin(2.0 * kPi * phase) * std::exp(-t * 9.0) * std::min(1.0, i / 16.0);
  }
  return v;
}

std::vector<double> Snare(uint32_t rate, uint32_t seed) {
  std::vector<double> v(rate / 4);
  Noise noise{seed};
  LowPass tone(5000.0, rate);
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double body = std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t * 30.0);
    v[i] = (0.65 * tone.Step(noise.Next()) * std::exp(-t * 16.0) + 0.45 * body) * std::min(1.0, i / 16.0);
  }
  return v;
}

std::vector<double> Hat(uint32_t rate, uint32_t seed, double decay) {
  std::vector<double> v(rate / 8);
  Noise noise{seed};
  double last = 0.0;
  for (size_t i = 0; i < v.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    const double n = noise.Next();
    v[i] = (n - last) * 0.5 * std::exp(-t * decay);  // the difference keeps the noise's highs
    last = n;
  }
  return v;
}

// A note of a filtered saw: `length` samples with a short attack and release, its filter closing.
std::vector<double> SawNote(double hz, size_t length, uint32_t rate, double cutoff, double detune) {
  std::vector<double> v(length);
  LowPass lp(cutoff, rate), lp2(cutoff, rate);
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double osc = 0.5 * (Saw(hz * t) + Saw(hz * (1.0 + detune) * t + 0.3));
    const double attack = std::min(1.0, t / 0.008), release = std::min(1.0, (length - 1 - i) / (0.02 * rate));
    v[i] = lp2.Step(lp.Step(osc)) * attack * release;
  }
  return v;
}

// The pad: the chord's three notes, each of two detuned saws, swelling in and dying away over the bar.
std::vector<double> Pad(const Chord& chord, size_t length, uint32_t rate) {
  std::vector<double> v(length, 0.0);
  for (int n : chord.pad) {
    const std::vector<double> note = SawNote(NoteHz(n), length, rate, 1400.0, 0.006);
    for (size_t i = 0; i < length; ++i) v[i] += note[i] / 3.0;
  }
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / rate;
    v[i] *= std::min(1.0, t / 0.12) * (0.75 + 0.25 * std::exp(-t * 1.5));
  }
  return v;
}

// A lead note: a pulse wave with a vibrato that comes in after a tenth of a second.
std::vector<double> LeadTone(double hz, size_t length, uint32_t rate) {
  std::vector<double> v(length);
  LowPass lp(2600.0, rate);
  double phase = 0.0;
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double vibrato =
        1.0 + 0.004 * std::min(1.0, std::max(0.0, t - 0.1) * 5.0) * std::sin(2.0 * kPi * 5.5 * t);
    phase += hz * vibrato / rate;
    const double frac = phase - std::floor(phase);
    const double pulse = frac < 0.35 ? 1.0 : -1.0;
    const double attack = std::min(1.0, t / 0.01), release = std::min(1.0, (length - 1 - i) / (0.03 * rate));
    v[i] = lp.Step(pulse) * attack * release * (0.8 + 0.2 * std::exp(-t * 4.0));
  }
  return v;
}

// Renders bars of `beatSamples` a beat into a mix normalised to the peak given.
std::vector<float> Render(const std::vector<Bar>& bars, uint32_t rate, uint32_t beatSamples, double peak,
                          bool fadeOut) {
  const size_t barSamples = 4 * static_cast<size_t>(beatSamples), eighth = beatSamples / 2;
  const size_t total = bars.size() * barSamples;
  if (total == 0) return {};
  std::vector<double> mix(total, 0.0), lead(total, 0.0);
  const std::vector<double> kick = Kick(rate), snare = Snare(rate, 0x51u), closed = Hat(rate, 0x4A7u, 70.0),
                            open = Hat(rate, 0x0E1u, 14.0);
  for (size_t b = 0; b < bars.size(); ++b) {
    const Bar& bar = bars[b];
    const size_t at = b * barSamples;
    for (int e = 0; e < 8; ++e) {
      const size_t t = at + e * eighth;
      if (bar.kick && (e == 0 || e == 4 || (e == 7 && b % 2 == 1))) Add(mix, t, kick, e == 7 ? 0.55 : 0.8);
      if (bar.snare && (e == 2 || e == 6)) Add(mix, t, snare, 0.5);
      if (bar.hats) Add(mix, t, e % 2 == 1 && b % 4 == 3 && e == 7 ? open : closed, e % 2 == 0 ? 0.18 : 0.26);
      if (bar.bass) {
        // Root on the beats, its octave on the last off-beat: the bass drives in eighths.
        const int note = bar.chord.bass + (e == 7 ? 12 : 0);
        Add(mix, t, SawNote(NoteHz(note), eighth * 9 / 10, rate, 380.0, 0.0), 0.55);
      }
    }
    if (bar.pad) Add(mix, at, Pad(bar.chord, barSamples, rate), 0.32);
    if (bar.lead && bar.melody >= 0) {
      for (const LeadNote& n : kPhrase[b / 4 % 2 == 0 ? 0 : 1][bar.melody])
        if (n.length > 0)
          Add(lead, at + n.start * eighth, LeadTone(NoteHz(n.note), n.length * eighth - eighth / 8, rate),
              0.3);
    }
  }
  // The lead echoes three eighths later, softer each time.
  const size_t delay = 3 * eighth;
  for (size_t i = delay; i < lead.size(); ++i) lead[i] += 0.3 * lead[i - delay];
  for (size_t i = 0; i < mix.size(); ++i) mix[i] += lead[i];
  double highest = 0.0;
  for (double s : mix) highest = std::max(highest, std::fabs(s));
  std::vector<float> out(mix.size());
  const double scale = highest > 0.0 ? peak / highest : 0.0;
  // What rings on at the end dies away within the last beat (a loop goes on into its start instead).
  const size_t fade = fadeOut ? std::min(mix.size(), static_cast<size_t>(beatSamples)) : 0;
  for (size_t i = 0; i < mix.size(); ++i) {
    const double tail =
        fade > 0 && i + fade >= mix.size() ? static_cast<double>(mix.size() - 1 - i) / fade : 1.0;
    out[i] = static_cast<float>(mix[i] * scale * tail);
  }
  return out;
}

}  // namespace

std::vector<float> ComposeDemoSong() {
  // Intro, verse, break, chorus, break, the chorus again, outro: Am F C G in the verse, F G Em Am in the
  // chorus, Dm Em in the breaks.
  const Chord verse[4] = {kAm, kF, kC, kG}, chorus[4] = {kF, kG, kEm, kAm}, pause[2] = {kDm, kEm};
  std::vector<Bar> bars;
  for (int b = 0; b < 2; ++b) bars.push_back({verse[b], true, false, true, true, false, false, -1});
  for (int b = 0; b < 8; ++b) bars.push_back({verse[b % 4], true, true, true, true, true, b >= 4, b % 4});
  for (int b = 0; b < 2; ++b) bars.push_back({pause[b], false, false, true, true, true, false, -1});
  for (int b = 0; b < 8; ++b) bars.push_back({chorus[b % 4], true, true, true, true, true, true, b % 4});
  for (int b = 0; b < 2; ++b) bars.push_back({pause[b], true, false, true, true, true, false, -1});
  for (int b = 0; b < 8; ++b) bars.push_back({chorus[b % 4], true, true, true, true, true, true, b % 4});
  bars.push_back({kF, true, true, true, true, true, false, -1});
  bars.push_back({kAm, true, false, false, true, true, false, -1});
  static_assert(kDemoSongBars == 32);
  // The song ends with its last bar: what rings on is faded out within it.
  return Render(bars, kDemoSongRate, kDemoSongBeatSamples, 0.42, true);
}

std::vector<float> ComposeMenuJingle() {
  // One bar: the chord of A minor over its bass, ringing out. No drums: they are the song's own.
  const std::vector<Bar> bars = {{kAm, false, false, false, true, true, false, -1}};
  // It rings to its end: the theme that follows it starts on the next bar.
  return Render(bars, kDemoSongRate, kDemoSongBeatSamples, 0.3, false);
}

std::vector<float> ComposeMenuLoop() {
  // Four bars that loop: the verse's chords, the bass, soft hats and the lead's first phrase.
  const Chord verse[4] = {kAm, kF, kC, kG};
  std::vector<Bar> bars;
  for (int b = 0; b < 4; ++b) bars.push_back({verse[b], false, false, true, true, true, true, b});
  return Render(bars, kDemoSongRate, kDemoSongBeatSamples, 0.3, false);
}

Bytes FloatsToPcm(const std::vector<float>& samples) {
  Bytes out(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const long v = std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
    const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(v));
    out[2 * i] = static_cast<uint8_t>(bits & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(bits >> 8);
  }
  return out;
}

}  // namespace soundtool
