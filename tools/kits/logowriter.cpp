#include "tools/kits/logowriter.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/kits/kitwriter.h"

namespace kitwriter {

namespace {

constexpr double kPi = 3.141592653589793;

struct Point {
  double x, y;
};
using Stroke = std::vector<Point>;

// A letter in units of the capital's height: x from the letter's left, y from the capital's top (0) to
// the baseline (1); the small letters stand 0.45 high.
struct Glyph {
  double width;
  std::vector<Stroke> strokes;
};

// An arc of the ellipse about (cx, cy) from angle a to angle b in degrees, counter-clockwise as seen
// (y grows downwards in the picture), appended to `s`.
void Arc(Stroke* s, double cx, double cy, double rx, double ry, double a, double b) {
  const int steps = 24;
  for (int i = 0; i <= steps; ++i) {
    const double t = (a + (b - a) * i / steps) * kPi / 180.0;
    s->push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
  }
}

std::vector<Glyph> Name() {
  std::vector<Glyph> g(kLogoLetters);
  g[0] = {0.70, {{{0, 0}, {0.70, 0}}, {{0.35, 0}, {0.35, 1}}}};  // T
  Stroke bowl;
  Arc(&bowl, 0.24, 0.74, 0.22, 0.26, 0, 360);
  g[1] = {0.52, {bowl, {{0.47, 0.45}, {0.47, 1}}}};        // a
  g[2] = {0.55, {{{0, 0.45}, {0.275, 1}, {0.55, 0.45}}}};  // v
  Stroke round;
  Arc(&round, 0.26, 0.725, 0.24, 0.275, 0, 315);
  g[3] = {0.52, {{{0.02, 0.72}, {0.50, 0.72}}, round}};                      // e
  g[4] = {0.12, {{{0.06, 0}, {0.06, 1}}}};                                   // l
  g[5] = {0.12, {{{0.06, 0.45}, {0.06, 1}}, {{0.06, 0.24}, {0.06, 0.25}}}};  // i
  Stroke arch = {{0.02, 1}, {0.02, 0.45}};
  Stroke shoulder;
  Arc(&shoulder, 0.25, 0.70, 0.23, 0.25, 180, 0);
  shoulder.push_back({0.48, 1});
  g[6] = {0.50, {arch, shoulder}};  // n
  return g;
}

constexpr double kScale = kLogoBaseline - kLogoTop;  // pixels a unit
constexpr double kGap = 0.17, kHalfWidth = 0.055;    // between letters; half the stroke, in units

// Each letter's left edge in pixels.
std::vector<double> Lefts(const std::vector<Glyph>& name) {
  double total = kGap * (kLogoLetters - 1);
  for (const Glyph& g : name) total += g.width;
  std::vector<double> lefts;
  double x = (kLogoWidth - total * kScale) / 2.0;
  for (const Glyph& g : name) {
    lefts.push_back(x);
    x += (g.width + kGap) * kScale;
  }
  return lefts;
}

// The frames over which letter `i` is written: it starts at `LetterStart(i)` and takes kWriteFrames.
constexpr uint32_t kFirstLetter = 4, kLetterEvery = 5, kWriteFrames = 9;
uint32_t LetterStart(uint32_t i) { return kFirstLetter + kLetterEvery * i; }
// The glint crosses the name over these frames; the picture fades to black over the last ones.
constexpr uint32_t kGlintFrom = 46, kGlintFrames = 14, kFadeFrames = 6;

double Length(const Stroke& s) {
  double l = 0;
  for (size_t i = 1; i < s.size(); ++i) l += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
  return l;
}

double SegmentDistance(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The distance in pixels from p to the part of the glyph written so far (`shown` of its strokes' length,
// the strokes in order), or a large number when nothing is written.
double Distance(Point p, const Glyph& g, double left, double shown) {
  double total = 0;
  for (const Stroke& s : g.strokes) total += Length(s);
  double budget = shown * total, best = 1e9;
  for (const Stroke& s : g.strokes)
    for (size_t i = 1; i < s.size() && budget > 0; ++i) {
      Point a{left + s[i - 1].x * kScale, kLogoTop + s[i - 1].y * kScale};
      Point b{left + s[i].x * kScale, kLogoTop + s[i].y * kScale};
      const double l = std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
      if (l > budget) {
        b = {a.x + (b.x - a.x) * budget / l, a.y + (b.y - a.y) * budget / l};
        budget = 0;
      } else {
        budget -= l;
      }
      best = std::min(best, SegmentDistance(p, a, b));
    }
  return best;
}

uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

}  // namespace

LogoSpan LogoLetterSpan(uint32_t i) {
  const std::vector<Glyph> name = Name();
  const std::vector<double> lefts = Lefts(name);
  const double pad = kHalfWidth * kScale;
  return {static_cast<uint32_t>(std::floor(lefts[i] - pad)),
          static_cast<uint32_t>(std::ceil(lefts[i] + name[i].width * kScale + pad))};
}

uint32_t LogoWholeFrame() { return LetterStart(kLogoLetters - 1) + kWriteFrames; }

std::vector<uint8_t> LogoFrameRgb(uint32_t frame) {
  const std::vector<Glyph> name = Name();
  const std::vector<double> lefts = Lefts(name);
  std::vector<uint8_t> rgb(static_cast<size_t>(kLogoWidth) * kLogoHeight * 3);
  // The picture comes up from black over the first frames and goes back to it over the last.
  double light = std::min(1.0, (frame + 1) / 5.0);
  if (frame + kFadeFrames >= kLogoFrames) light = static_cast<double>(kLogoFrames - 1 - frame) / kFadeFrames;
  const double glint = frame >= kGlintFrom && frame < kGlintFrom + kGlintFrames
                           ? -40.0 + (kLogoWidth + 80.0) * (frame - kGlintFrom) / (kGlintFrames - 1)
                           : -1e9;
  const double half = kHalfWidth * kScale;
  for (uint32_t y = 0; y < kLogoHeight; ++y)
    for (uint32_t x = 0; x < kLogoWidth; ++x) {
      const Point p{x + 0.5, y + 0.5};
      // Night blue, lighter in a soft pool behind the name.
      const double dx = (p.x - kLogoWidth / 2.0) / 120.0,
                   dy = (p.y - (kLogoTop + kLogoBaseline) / 2.0) / 60.0;
      const double pool = std::exp(-(dx * dx + dy * dy));
      double r = 10 + 30 * pool, g = 12 + 26 * pool, b = 36 + 60 * pool;
      double d = 1e9;
      for (uint32_t i = 0; i < kLogoLetters; ++i) {
        if (frame < LetterStart(i)) continue;
        const double shown = std::min(1.0, (frame - LetterStart(i) + 1.0) / kWriteFrames);
        d = std::min(d, Distance(p, name[i], lefts[i], shown));
      }
      // A warm glow about the strokes, then the gold stroke itself, lighter at the top.
      const double glow = std::exp(-std::max(0.0, d - half) / 4.0) * 0.5;
      r += (200 - r) * glow * 0.6, g += (120 - g) * glow * 0.6, b += (40 - b) * glow * 0.6;
      const double cover = std::clamp(half - d + 0.5, 0.0, 1.0);
      const double v = std::clamp((p.y - kLogoTop) / kScale, 0.0, 1.0);
      double lr = 255, lg = 214 - 70 * v, lb = 96 - 56 * v;
      const double shine = std::exp(-std::pow((p.x + 0.4 * (p.y - kLogoTop) - glint) / 10.0, 2));
      lr += (255 - lr) * shine, lg += (255 - lg) * shine, lb += (255 - lb) * shine;
      r += (lr - r) * cover, g += (lg - g) * cover, b += (lb - b) * cover;
      uint8_t* out = &rgb[(static_cast<size_t>(y) * kLogoWidth + x) * 3];
      out[0] = Byte(r * light), out[1] = Byte(g * light), out[2] = Byte(b * light);
    }
  return rgb;
}

std::vector<int16_t> LogoJingle() {
  const size_t n = static_cast<size_t>(kLogoFrames) * kLogoSamplesPerFrame;
  std::vector<double> mix(n, 0.0);
  // A bell-like note: three partials under a quick attack and an exponential decay.
  const auto note = [&](double at, double hz, double decay, double level) {
    const size_t from = static_cast<size_t>(at * kLogoSampleRate);
    for (size_t i = from; i < n; ++i) {
      const double t = static_cast<double>(i - from) / kLogoSampleRate;
      const double env = std::min(1.0, t / 0.004) * std::exp(-t * decay);
      if (env < 1e-4 && t > 0.1) break;
      mix[i] +=
          level * env *
          (std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t) + 0.1 * std::sin(6 * kPi * hz * t));
    }
  };
  // One note of a rising run of A's pentatonic as each letter starts, then the chord as the name is whole.
  // The notes keep clear of the tones the game's own sounds are told apart by.
  const double run[kLogoLetters] = {440.00, 493.88, 880.00, 987.77, 1318.51, 1479.98, 1760.00};
  for (uint32_t i = 0; i < kLogoLetters; ++i)
    note(static_cast<double>(LetterStart(i)) / kLogoRate, run[i], 6.0, 0.22);
  const double whole = static_cast<double>(LogoWholeFrame()) / kLogoRate;
  for (double hz : {440.00, 880.00, 1318.51}) note(whole, hz, 1.6, 0.2);
  // The end fades out with the picture, and the whole stays well below full scale.
  const size_t fade = static_cast<size_t>(kFadeFrames) * kLogoSamplesPerFrame;
  double peak = 1e-9;
  for (size_t i = 0; i < n; ++i) {
    if (i + fade >= n) mix[i] *= static_cast<double>(n - 1 - i) / fade;
    peak = std::max(peak, std::fabs(mix[i]));
  }
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<int16_t>(std::lround(mix[i] / peak * 14000.0));
  return out;
}

std::vector<uint8_t> WriteRgbVideo(uint32_t width, uint32_t height, uint32_t frames, uint32_t rate,
                                   uint32_t sampleRate,
                                   const std::function<std::vector<uint8_t>(uint32_t)>& frameRgb,
                                   const std::vector<int16_t>& pcm) {
  std::vector<uint8_t> out = {'T', 'V', 'I', 'D'};
  const auto u32 = [&out](uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
  };
  const uint32_t samplesPerFrame = sampleRate != 0 ? sampleRate / rate : 0;
  for (uint32_t v : {1u, width, height, frames, rate, 1u, sampleRate, sampleRate != 0 ? 1u : 0u}) u32(v);
  const uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  for (uint32_t f = 0; f < frames; ++f) {
    u32(samplesPerFrame * 2);
    const std::vector<uint8_t> rgb = frameRgb(f);
    // Studio-range BT.601, chroma averaged over each 2 x 2 block.
    std::vector<double> cb(static_cast<size_t>(cw) * ch, 0.0), cr(cb.size(), 0.0);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
        out.push_back(Byte(16 + 65.481 * r + 128.553 * g + 24.966 * b));
        const size_t c = static_cast<size_t>(y / 2) * cw + x / 2;
        cb[c] += (128 - 37.797 * r - 74.203 * g + 112.0 * b) / 4;
        cr[c] += (128 + 112.0 * r - 93.786 * g - 18.214 * b) / 4;
      }
    for (double v : cb) out.push_back(Byte(v));
    for (double v : cr) out.push_back(Byte(v));
    for (uint32_t i = 0; i < samplesPerFrame; ++i) {
      const size_t at = static_cast<size_t>(f) * samplesPerFrame + i;
      const auto s = static_cast<uint16_t>(at < pcm.size() ? pcm[at] : 0);
      out.push_back(static_cast<uint8_t>(s));
      out.push_back(static_cast<uint8_t>(s >> 8));
    }
  }
  return out;
}

std::vector<uint8_t> WriteLogoVideo() {
  return WriteRgbVideo(kLogoWidth, kLogoHeight, kLogoFrames, kLogoRate, kLogoSampleRate, LogoFrameRgb,
                       LogoJingle());
}

}  // namespace kitwriter
