// The aux-bus effects: memory hooks and the high-quality reverb (our own design, after the classic
// parallel-comb, serial-all-pass reverberator).
#include "platform/ax/axfx.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/ax/ax.h"

namespace {

void* HostAlloc(uint32_t size) { return std::malloc(size); }
void HostFree(void* p) { std::free(p); }

// Both hooks are read at each call, so memory taken in AXFXReverbHiInit goes back through whatever
// free hook is set at shutdown. Change the pair only while no reverb is live.
AXFXAllocFunc g_alloc = HostAlloc;
AXFXFreeFunc g_free = HostFree;

constexpr uint32_t kCombs = 8;
constexpr uint32_t kAllPasses = 2;
// Delay lengths in samples at 32 kHz, mutually prime; the right channel is spread by 17 samples.
constexpr uint32_t kCombLength[kCombs] = {1031, 1103, 1187, 1259, 1327, 1399, 1453, 1523};
constexpr uint32_t kAllPassLength[kAllPasses] = {401, 149};
constexpr uint32_t kSpread = 17;
// The longest valid pre-delay, 0.1 s, is 3200 samples. The extra slot is needed because the
// callback writes the new sample before it reads the delayed one.
constexpr uint32_t kMaxPreDelay = AX_SAMPLE_RATE / 10 + 1;

// A circular delay line. Before each step `pos` is the oldest sample, which is read and then
// overwritten, so the delay equals `length`; only the pre-delay line reads at another offset.
struct Line {
  float* buf;
  uint32_t length;
  uint32_t pos;
};

}  // namespace

struct AXFXReverbHiState {
  Line comb[2][kCombs];
  float combFilter[2][kCombs];
  float combFeedback[kCombs];
  Line allPass[2][kAllPasses];
  Line preDelay[2];
  uint32_t preDelaySamples;
  float damping;
  float allPassGain;
  float wet;
  float dry;
  float cross;
};

namespace {

// Each test is a positive comparison, so a NaN setting fails too.
bool Valid(const AXFX_REVERBHI* r) {
  return r->coloration >= 0.0f && r->coloration <= 1.0f && r->mix >= 0.0f && r->mix <= 1.0f &&
         r->time >= 0.01f && r->time <= 10.0f && r->damping >= 0.0f && r->damping <= 1.0f &&
         r->preDelay >= 0.0f && r->preDelay <= 0.1f && r->crosstalk >= 0.0f && r->crosstalk <= 100.0f;
}

void Clear(AXFXReverbHiState* s) {
  for (uint32_t c = 0; c < 2; ++c) {
    for (uint32_t i = 0; i < kCombs; ++i) {
      std::memset(s->comb[c][i].buf, 0, s->comb[c][i].length * sizeof(float));
      s->comb[c][i].pos = 0;
      s->combFilter[c][i] = 0.0f;
    }
    for (uint32_t i = 0; i < kAllPasses; ++i) {
      std::memset(s->allPass[c][i].buf, 0, s->allPass[c][i].length * sizeof(float));
      s->allPass[c][i].pos = 0;
    }
    std::memset(s->preDelay[c].buf, 0, s->preDelay[c].length * sizeof(float));
    s->preDelay[c].pos = 0;
  }
}

// Needs `r->state` set and the settings already checked by Valid. It ends by clearing the lines,
// so every change of settings cuts off the ringing tail.
void Apply(AXFX_REVERBHI* r) {
  AXFXReverbHiState* s = r->state;
  for (uint32_t i = 0; i < kCombs; ++i) {
    // Each comb falls by 60 dB over the reverberation time.
    const float loops = r->time * static_cast<float>(AX_SAMPLE_RATE) / static_cast<float>(kCombLength[i]);
    // With time 1 s and length 1031, a sample goes round about 31 times, giving a gain near 0.80
    // per pass. The right channel's slightly longer combs share this value.
    s->combFeedback[i] = std::pow(10.0f, -3.0f / loops);
  }
  s->preDelaySamples = static_cast<uint32_t>(r->preDelay * static_cast<float>(AX_SAMPLE_RATE));
  if (s->preDelaySamples >= kMaxPreDelay) s->preDelaySamples = kMaxPreDelay - 1;
  // Capped at 0.9 so that the comb's low-pass filter still lets a tenth of the signal through at
  // full damping.
  s->damping = r->damping * 0.9f;
  s->allPassGain = 0.3f + 0.4f * r->coloration;
  s->wet = r->mix / static_cast<float>(kCombs) * 2.0f;
  s->dry = 1.0f - r->mix;
  // Values above 1 are read as percent. The result stops at 0.5, where both outputs carry the same
  // equal blend of the two tails.
  s->cross = (r->crosstalk > 1.0f ? r->crosstalk / 100.0f : r->crosstalk) * 0.5f;
  Clear(s);
}

bool Allocate(Line* line, uint32_t length) {
  line->buf = static_cast<float*>(g_alloc(length * sizeof(float)));
  line->length = length;
  line->pos = 0;
  return line->buf != nullptr;
}

// Accepts a half-built state: Init zeroes the record first, so lines never reached have null
// buffers and are skipped.
void Release(AXFXReverbHiState* s) {
  for (uint32_t c = 0; c < 2; ++c) {
    for (uint32_t i = 0; i < kCombs; ++i)
      if (s->comb[c][i].buf != nullptr) g_free(s->comb[c][i].buf);
    for (uint32_t i = 0; i < kAllPasses; ++i)
      if (s->allPass[c][i].buf != nullptr) g_free(s->allPass[c][i].buf);
    if (s->preDelay[c].buf != nullptr) g_free(s->preDelay[c].buf);
  }
  g_free(s);
}

float Tail(AXFXReverbHiState* s, uint32_t c, float in) {
  float out = 0.0f;
  for (uint32_t i = 0; i < kCombs; ++i) {
    Line& l = s->comb[c][i];
    const float y = l.buf[l.pos];
    // One-pole low-pass inside the feedback loop: high frequencies lose more on each pass and die
    // away sooner than low ones.
    s->combFilter[c][i] = y * (1.0f - s->damping) + s->combFilter[c][i] * s->damping;
    l.buf[l.pos] = in + s->combFilter[c][i] * s->combFeedback[i];
    if (++l.pos == l.length) l.pos = 0;
    out += y;
  }
  for (uint32_t i = 0; i < kAllPasses; ++i) {
    Line& l = s->allPass[c][i];
    const float b = l.buf[l.pos];
    const float y = b - out;
    // Stores the stage's input plus fed-back delay, while `y` passes the input on inverted at
    // once. This thickens the echoes of the combs.
    l.buf[l.pos] = out + b * s->allPassGain;
    if (++l.pos == l.length) l.pos = 0;
    out = y;
  }
  return out;
}

}  // namespace

void AXFXSetHooks(AXFXAllocFunc alloc, AXFXFreeFunc free) {
  g_alloc = alloc != nullptr ? alloc : HostAlloc;
  g_free = free != nullptr ? free : HostFree;
}

void AXFXGetHooks(AXFXAllocFunc* alloc, AXFXFreeFunc* free) {
  *alloc = g_alloc;
  *free = g_free;
}

bool AXFXReverbHiInit(AXFX_REVERBHI* reverb) {
  // Cleared before any check, so after a failed start the other calls see null and do nothing. A
  // live reverb must be shut down first, or its memory is lost.
  reverb->state = nullptr;
  if (!Valid(reverb)) return false;
  AXFXReverbHiState* s = static_cast<AXFXReverbHiState*>(g_alloc(sizeof(AXFXReverbHiState)));
  if (s == nullptr) return false;
  std::memset(static_cast<void*>(s), 0, sizeof(*s));
  bool ok = true;
  for (uint32_t c = 0; c < 2; ++c) {
    for (uint32_t i = 0; i < kCombs; ++i) ok = ok && Allocate(&s->comb[c][i], kCombLength[i] + c * kSpread);
    for (uint32_t i = 0; i < kAllPasses; ++i)
      ok = ok && Allocate(&s->allPass[c][i], kAllPassLength[i] + c * kSpread);
    ok = ok && Allocate(&s->preDelay[c], kMaxPreDelay);
  }
  if (!ok) {
    Release(s);
    return false;
  }
  // Must precede Apply, which finds the state through `reverb` and zeroes the freshly allocated
  // buffers.
  reverb->state = s;
  Apply(reverb);
  return true;
}

bool AXFXReverbHiSettings(AXFX_REVERBHI* reverb) {
  if (reverb->state == nullptr || !Valid(reverb)) return false;
  Apply(reverb);
  return true;
}

bool AXFXReverbHiShutdown(AXFX_REVERBHI* reverb) {
  if (reverb->state == nullptr) return false;
  Release(reverb->state);
  reverb->state = nullptr;
  return true;
}

void AXFXReverbHiCallback(void* data, void* context) {
  AXFX_REVERBHI* r = static_cast<AXFX_REVERBHI*>(context);
  AXFXReverbHiState* s = r->state;
  if (s == nullptr) return;
  int32_t** bus = static_cast<int32_t**>(data);
  for (uint32_t i = 0; i < AX_IN_SAMPLES_PER_FRAME; ++i) {
    float in[2];
    float delayed[2];
    for (uint32_t c = 0; c < 2; ++c) {
      // The rear channel feeds both sides at half level and is zeroed below, so the effect returns
      // on the front pair only.
      in[c] = static_cast<float>(bus[c][i]) + 0.5f * static_cast<float>(bus[2][i]);
      Line& p = s->preDelay[c];
      p.buf[p.pos] = in[c];
      // Adding the length keeps the unsigned index from wrapping below zero: position 5 with a
      // delay of 100 reads slot 3106 of 3201. A delay of 0 reads the sample just written.
      delayed[c] = p.buf[(p.pos + p.length - s->preDelaySamples) % p.length];
      if (++p.pos == p.length) p.pos = 0;
    }
    const float l = Tail(s, 0, delayed[0] * 0.015f);
    const float rr = Tail(s, 1, delayed[1] * 0.015f);
    const float outL = (l * (1.0f - s->cross) + rr * s->cross) * s->wet * 66.0f + in[0] * s->dry;
    const float outR = (rr * (1.0f - s->cross) + l * s->cross) * s->wet * 66.0f + in[1] * s->dry;
    // Clamped to the signed 24-bit range before the cast, since converting an out-of-range float
    // to an integer is undefined.
    bus[0][i] = static_cast<int32_t>(std::fmax(-8388608.0f, std::fmin(8388607.0f, outL)));
    bus[1][i] = static_cast<int32_t>(std::fmax(-8388608.0f, std::fmin(8388607.0f, outR)));
    bus[2][i] = 0;
  }
}
