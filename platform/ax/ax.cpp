// AX: the voice pool, the voices' sample fetch (PCM8, PCM16, DSP-ADPCM), sample-rate conversion,
// envelope, low-pass filter and mix, and the frame: frame callback, voices, aux A, output, remotes.
#include "platform/ax/ax.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ax/ax_internal.h"
#include "platform/ax/ax_testing.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_memory.h"

namespace {

// Holds interrupts disabled for its scope. Frames are rendered as an interrupt, so the holder sees
// g_ax and the voices between frames, not halfway through one. It restores the level it found
// instead of enabling, so scopes may nest, as when a voice callback run under it frees a voice.
struct Interrupts {
  Interrupts() : level(OSDisableInterrupts()) {}
  ~Interrupts() { OSRestoreInterrupts(level); }
  bool level;
};

constexpr uint32_t kRmtRing = 1200;  // 200 ms of each remote's output

// The host's mixdown limits its output instead of clipping it: a sample pair that would pass the
// ceiling lowers the gain at once to just reach it, and the gain comes back to unity with a time
// constant of 2048 samples (64 ms). Below the ceiling the output is the plain sum.
constexpr int64_t kLimiterUnity = int64_t{1} << 16;
constexpr int64_t kLimiterCeiling = 30000;
constexpr int kLimiterReleaseShift = 11;
bool g_LimiterOn = true;

// What the AX calls set and the frame reads, apart from the voices. rmtWritten and rmtRead are
// running counts that do not wrap at the ring's size: the remainder by kRmtRing is the slot, and
// their difference is what can still be read.
struct State {
  bool init = false;
  uint32_t mode = AX_MODE_STEREO;
  uint32_t voiceCount = AX_MAX_VOICES;
  AXUserCallback frameCallback = nullptr;
  AXAuxCallback auxA = nullptr;
  void* auxAContext = nullptr;
  // 0x8000 is unity: the whole output, and what each aux bus adds to it.
  uint16_t masterVolume = 0x8000;
  uint16_t auxReturn[3] = {0x8000, 0x8000, 0x8000};
  uint64_t frames = 0;
  int16_t rmt[AX_MAX_REMOTES][kRmtRing] = {};
  uint64_t rmtWritten = 0;
  uint64_t rmtRead = 0;
  // The output limiter's gain, 16.16 (unity until a peak comes near full scale).
  int64_t limiterGain = kLimiterUnity;
};

State g_ax;
AXVPB g_voices[AX_MAX_VOICES];

int16_t Clamp16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The banks' ranges, taken at AXInit: voice memory is read only inside them; anything else reads as
// silence.
uintptr_t g_bank[2][2] = {};

// Null outside both banks. The subtraction is unsigned, so an address below a bank's base wraps to
// a huge offset and fails the same test as one past its end.
const uint8_t* BankByte(uint32_t byteAddress) {
  const uintptr_t a = byteAddress;
  if ((a - g_bank[0][0]) >= g_bank[0][1] && (a - g_bank[1][0]) >= g_bank[1][1]) return nullptr;
  return reinterpret_cast<const uint8_t*>(a);
}

// The scaled nibble plus the last two samples, weighted by coefficients with 11 fraction bits;
// 1024 rounds. With pred_scale 0x13 the predictor is 1 and the scale 8, so nibble 3 after two zero
// samples gives (3 * 8 * 2048 + 1024) >> 11 = 24. The clamped result becomes the history, so
// nibbles must come in order.
inline int32_t DecodeNibble(AXPBADPCM* d, int32_t nibble) {
  const int32_t signedNibble = nibble >= 8 ? nibble - 16 : nibble;
  const uint32_t predictor = (d->pred_scale >> 4) & 7u;
  const int32_t scale = 1 << (d->pred_scale & 15);
  const int32_t c1 = static_cast<int16_t>(d->a[predictor][0]);
  const int32_t c2 = static_cast<int16_t>(d->a[predictor][1]);
  const int32_t h1 = static_cast<int16_t>(d->yn1);
  const int32_t h2 = static_cast<int16_t>(d->yn2);
  const int64_t acc = int64_t{signedNibble} * scale * 2048 + int64_t{c1} * h1 + int64_t{c2} * h2 + 1024;
  const int16_t s = static_cast<int16_t>(std::clamp<int64_t>(acc >> 11, -32768, 32767));
  d->yn2 = d->yn1;
  d->yn1 = static_cast<uint16_t>(s);
  return s;
}

// Leaves ratio 1.0 and a full envelope, but mix volumes of 0: the voice is silent until
// AXSetVoiceMix. The callback and context are wiped too, so a caller that notifies the owner must
// do it before this.
void ResetVoice(AXVPB* v) {
  const uint32_t index = v->index;
  std::memset(static_cast<void*>(v), 0, sizeof(*v));
  v->index = index;
  v->src.ratioHi = 1;
  v->ve.currentVolume = 0x7FFF;
}

// The sample at the voice's current address, then the address moves on (to the loop address after the
// end address when looping). `pastEnd` is set for the fetches after a non-looping end.
int32_t Fetch(AXVPB* v, bool* pastEnd) {
  AXPBADDR& a = v->addr;
  if (v->ended) {
    *pastEnd = true;
    return 0;
  }
  *pastEnd = false;
  int32_t s = 0;
  switch (a.format) {
    case AX_PB_FORMAT_PCM16:
      // PCM16 addresses count samples, hence the doubling. An address outside the banks gives 0
      // but still moves on, so the voice reaches its end all the same.
      if (const uint8_t* p = BankByte(a.currentAddress * 2u)) {
        int16_t w;
        std::memcpy(&w, p, 2);
        s = w;
      }
      break;
    case AX_PB_FORMAT_PCM8:
      // Brought to the 16-bit range: -128 becomes -32768 and 127 becomes 32512.
      if (const uint8_t* p = BankByte(a.currentAddress)) s = static_cast<int8_t>(*p) * 256;
      break;
    case AX_PB_FORMAT_ADPCM: {
      if ((a.currentAddress & 15u) == 0) {
        // A frame header: the predictor and scale of the next 14 samples.
        if (const uint8_t* p = BankByte(a.currentAddress / 2u)) v->adpcm.pred_scale = *p;
        a.currentAddress += 2;
      }
      int32_t nibble = 0;
      if (const uint8_t* p = BankByte(a.currentAddress / 2u)) {
        nibble = (a.currentAddress & 1u) ? (*p & 15) : (*p >> 4);
      }
      s = DecodeNibble(&v->adpcm, nibble);
      break;
    }
    default:
      break;
  }
  // The end address is the last sample played, not the one after it. Only equality is tested, so
  // playback has to start at or before it.
  if (a.currentAddress == a.endAddress) {
    if (a.loopFlag) {
      a.currentAddress = a.loopAddress;
      if (a.format == AX_PB_FORMAT_ADPCM && v->hasAdpcmLoop) {
        v->adpcm.pred_scale = v->adpcmLoop.loop_pred_scale;
        v->adpcm.yn1 = v->adpcmLoop.loop_yn1;
        v->adpcm.yn2 = v->adpcmLoop.loop_yn2;
      }
    } else {
      v->ended = true;
    }
  } else {
    ++a.currentAddress;
  }
  return s;
}

// 0x7FFF is full volume: the sample passes unchanged.
int32_t Scale(int32_t x, uint16_t vol) { return vol >= 0x7FFF ? x : (x * int32_t{vol}) >> 15; }

// delta is a signed step in an unsigned field: 0xFF9C is -100, which takes a volume of 60 to 0,
// not below.
void StepVolume(uint16_t* vol, uint16_t delta) {
  if (delta != 0) {
    *vol = static_cast<uint16_t>(std::clamp(int32_t{*vol} + int32_t{static_cast<int16_t>(delta)}, 0, 0x7FFF));
  }
}

// The volume steps even when it is 0 and nothing is added, or a fade-in from silence would never
// begin.
void Send(int32_t* bus, uint32_t i, int32_t x, uint16_t* vol, uint16_t delta) {
  if (*vol != 0) bus[i] += Scale(x, *vol);
  StepVolume(vol, delta);
}

// Fills out[0..n) with the voice's next n samples, as n Fetch calls would, and returns how many came
// before a non-looping end (the rest are 0). DSP-ADPCM is decoded a run of nibbles at a time: up to the
// end of the 8-byte frame, of the request or of the voice's data.
uint32_t FetchMany(AXVPB* v, int32_t* out, uint32_t n) {
  AXPBADDR& a = v->addr;
  uint32_t k = 0;
  if (a.format != AX_PB_FORMAT_ADPCM) {
    for (; k < n; ++k) {
      bool pastEnd = false;
      const int32_t s = Fetch(v, &pastEnd);
      if (pastEnd) break;
      out[k] = s;
    }
  } else {
    AXPBADPCM* d = &v->adpcm;
    while (k < n && !v->ended) {
      // A loop address in the middle of a frame skips this header read, which is why the loop
      // brings its own pred_scale below.
      if ((a.currentAddress & 15u) == 0) {
        if (const uint8_t* p = BankByte(a.currentAddress / 2u)) d->pred_scale = *p;
        a.currentAddress += 2;
      }
      const uint32_t first = a.currentAddress;
      // With first at 0x102 and many samples wanted, the run is the frame's 14; an end address of
      // 0x107 cuts it to 6, as the end is included. A run is at least 1, so the loop advances.
      uint32_t run = std::min(16u - (first & 15u), n - k);
      const bool hitsEnd = a.endAddress >= first && a.endAddress - first < run;
      if (hitsEnd) run = a.endAddress - first + 1;
      // Both ends of the 8-byte frame must lie in a bank, as the loop below reads it unchecked.
      // Otherwise the nibbles count as 0, but the predictor still runs on its history.
      const uint8_t* frame = BankByte((first & ~15u) / 2u);
      if (frame != nullptr && BankByte((first | 15u) / 2u) == nullptr) frame = nullptr;
      const uint32_t predictor = (d->pred_scale >> 4) & 7u;
      const int32_t scale = (1 << (d->pred_scale & 15)) * 2048;
      const int32_t c1 = static_cast<int16_t>(d->a[predictor][0]);
      const int32_t c2 = static_cast<int16_t>(d->a[predictor][1]);
      int32_t h1 = static_cast<int16_t>(d->yn1);
      int32_t h2 = static_cast<int16_t>(d->yn2);
      for (uint32_t i = 0; i < run; ++i) {
        const uint32_t nib = (first & 15u) + i;
        int32_t nibble = 0;
        if (frame != nullptr) nibble = (nib & 1u) ? (frame[nib / 2] & 15) : (frame[nib / 2] >> 4);
        const int32_t signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        // The part that does not wait for the last sample is summed first; the clamp is rare, so it is
        // a branch rather than a select in the decoder's dependency chain.
        const int64_t early = int64_t{signedNibble} * scale + int64_t{c2} * h2 + 1024;
        int32_t y = static_cast<int32_t>((early + int64_t{c1} * h1) >> 11);
        if (__builtin_expect(y > 32767 || y < -32768, 0)) y = y > 32767 ? 32767 : -32768;
        out[k + i] = y;
        h2 = h1;
        h1 = y;
      }
      d->yn1 = static_cast<uint16_t>(h1);
      d->yn2 = static_cast<uint16_t>(h2);
      k += run;
      // Without a loop the address rests on the end. With one, the history is replaced only if
      // AXSetVoiceAdpcmLoop gave it; else decoding carries on from the last samples.
      if (!hitsEnd) {
        a.currentAddress = first + run;
      } else if (a.loopFlag) {
        a.currentAddress = a.loopAddress;
        if (v->hasAdpcmLoop) {
          d->pred_scale = v->adpcmLoop.loop_pred_scale;
          d->yn1 = v->adpcmLoop.loop_yn1;
          d->yn2 = v->adpcmLoop.loop_yn2;
        }
      } else {
        a.currentAddress = a.endAddress;
        v->ended = true;
      }
    }
  }
  for (uint32_t i = k; i < n; ++i) out[i] = 0;
  return k;
}

// Adds one frame of the voice to the buses. Between frames the voice holds two input samples, cur
// and nxt, and the output is read between them at currentAddressFrac. The frame fetches what it
// will step over, mixes, then keeps the two samples it stopped at. When the real samples run out
// the state becomes stop, but the voice stays acquired and its callback is not called.
void RenderVoice(AXVPB* v, AXHostBuses* b) {
  // Setting an address clears primed, so the held pair is fetched anew and nothing of the old
  // place is heard.
  if (!v->primed) {
    int32_t two[2];
    const uint32_t valid = FetchMany(v, two, 2);
    v->cur = two[0];
    v->nxt = two[1];
    v->curPastEnd = valid < 1;
    v->nxtPastEnd = valid < 2;
    v->primed = true;
  }
  const uint32_t ratio = (uint32_t{v->src.ratioHi} << 16) | v->src.ratioLo;
  uint32_t frac = v->src.currentAddressFrac;
  // The input samples this frame steps over: the two held ones, then as many as the frame advances.
  const uint32_t advances =
      static_cast<uint32_t>((uint64_t{frac} + uint64_t{ratio} * AX_IN_SAMPLES_PER_FRAME) >> 16);
  // Sized for the highest ratio AXSetVoiceSrcRatio gives, 4.0: 384 samples, the two held ones and
  // two to spare. At ratio 1.5 from a fraction of 0, 144 are fetched.
  int32_t in[AX_IN_SAMPLES_PER_FRAME * 4 + 4];
  const uint32_t count = std::min<uint32_t>(advances, AX_IN_SAMPLES_PER_FRAME * 4 + 2);
  in[0] = v->cur;
  in[1] = v->nxt;
  // end counts the real samples at the front of in[]; the zero behind them is what the last one is
  // interpolated towards.
  uint32_t end = v->curPastEnd ? 0 : (v->nxtPastEnd ? 1 : 2);
  const uint32_t valid = FetchMany(v, in + 2, count);
  if (end == 2) end += valid;
  AXPBMIX& m = v->mix;
  // Only the buses the voice sends to are visited per sample.
  struct Route {
    int32_t* bus;
    uint16_t* vol;
    uint16_t delta;
  };
  // The pointers lead into the voice's own mix, so the steps Send makes last into the next frame.
  const Route all[10] = {{b->mainL, &m.vL, m.vDeltaL},           {b->mainR, &m.vR, m.vDeltaR},
                         {b->auxAL, &m.vAuxAL, m.vDeltaAuxAL},   {b->auxAR, &m.vAuxAR, m.vDeltaAuxAR},
                         {b->auxBL, &m.vAuxBL, m.vDeltaAuxBL},   {b->auxBR, &m.vAuxBR, m.vDeltaAuxBR},
                         {b->rearR, &m.vRearR, m.vDeltaRearR},   {b->rearL, &m.vRearL, m.vDeltaRearL},
                         {b->auxAS, &m.vAuxARearL, m.vDeltaAuxARearL}, {b->auxAS, &m.vAuxARearR, m.vDeltaAuxARearR}};
  Route routes[10];
  uint32_t nRoutes = 0;
  bool steady = v->ve.currentDelta == 0 && !v->lpf.on && !v->rmtOn;
  for (const Route& r : all) {
    // A send at volume 0 is kept when it has a delta, as it may rise during the frame.
    if (*r.vol != 0 || r.delta != 0) {
      routes[nRoutes++] = r;
      steady = steady && r.delta == 0;
    }
  }
  const bool interpolate = v->srcType != AX_SRC_TYPE_NONE;
  uint32_t j = 0;
  // Both paths must mix alike: a voice moves from one to the other when a fade ends or a filter is
  // set, and a difference would be heard.
  if (steady) {
    // No volume moves and no filter: the gains are constants of the frame.
    int32_t* bus[10];
    int32_t gain[10];
    for (uint32_t r = 0; r < nRoutes; ++r) {
      bus[r] = routes[r].bus;
      gain[r] = *routes[r].vol;
    }
    const int32_t envelope = v->ve.currentVolume;
    for (uint32_t i = 0; i < AX_IN_SAMPLES_PER_FRAME; ++i) {
      if (j >= end) {
        v->state = AX_PB_STATE_STOP;
        break;
      }
      int32_t x = in[j];
      if (interpolate && frac != 0) x += static_cast<int32_t>((int64_t{in[j + 1] - in[j]} * frac) >> 16);
      if (envelope < 0x7FFF) x = (x * envelope) >> 15;
      for (uint32_t r = 0; r < nRoutes; ++r) bus[r][i] += gain[r] >= 0x7FFF ? x : (x * gain[r]) >> 15;
      // At ratio 1.5 (0x18000) from 0, the first step gives j = 1 and a fraction of 0x8000; the
      // second sums to 0x20000, so j = 3 and the fraction is 0.
      frac += ratio;
      j += frac >> 16;
      frac &= 0xFFFFu;
    }
  } else {
    for (uint32_t i = 0; i < AX_IN_SAMPLES_PER_FRAME; ++i) {
      if (j >= end) {
        v->state = AX_PB_STATE_STOP;
        break;
      }
      int32_t x = in[j];
      if (interpolate && frac != 0) x += static_cast<int32_t>((int64_t{in[j + 1] - in[j]} * frac) >> 16);
      x = Scale(x, v->ve.currentVolume);
      StepVolume(&v->ve.currentVolume, static_cast<uint16_t>(v->ve.currentDelta));
      if (v->lpf.on) {
        // Coefficients are in 1.15. Those of AXGetLpfCoefs add up to at most 32768, which keeps
        // the sum of the two products within 32 bits.
        const int32_t y = (int32_t{v->lpf.a0} * x + int32_t{v->lpf.b0} * int32_t{static_cast<int16_t>(v->lpf.yn1)}) >> 15;
        v->lpf.yn1 = static_cast<uint16_t>(Clamp16(y));
        x = Clamp16(y);
      }
      if (v->rmtOn) {
        // Walks the remote mix as a run of 16-bit fields, each remote's main volume four after the
        // last, so it depends on the field order of AXPBRMTMIX.
        const uint16_t* r = &v->rmtMix.vMain0;
        for (uint32_t k = 0; k < AX_MAX_REMOTES; ++k) {
          if (r[k * 4] != 0) b->rmt[k][i] += Scale(x, r[k * 4]);
        }
      }
      for (uint32_t r = 0; r < nRoutes; ++r) Send(routes[r].bus, i, x, routes[r].vol, routes[r].delta);
      frac += ratio;
      j += frac >> 16;
      frac &= 0xFFFFu;
    }
  }
  j = std::min(j, count);
  v->cur = in[j];
  v->nxt = in[j + 1];
  v->curPastEnd = j >= end;
  v->nxtPastEnd = j + 1 >= end;
  v->src.currentAddressFrac = static_cast<uint16_t>(frac);
  // The address the program reads back is the next to fetch, past both held samples, so it runs
  // ahead of what is heard.
  v->currentAddress = v->addr.currentAddress;
}

}  // namespace

int32_t AXHostDecodeAdpcmNibble(AXPBADPCM* d, int32_t nibble) { return DecodeNibble(d, nibble); }

// The order matters: the frame callback comes first, so what it sets is heard in this very frame;
// then the voices, the aux returns, the fold, the master volume and the limiter. The remotes'
// buses pass through none of the steps after the voices.
void AXHostRenderFrame(int16_t* out) {
  AXHostBuses b;
  std::memset(&b, 0, sizeof(b));
  if (!g_ax.init) {
    std::memset(out, 0, AX_IN_SAMPLES_PER_FRAME * 4);
    return;
  }
  if (g_ax.frameCallback != nullptr) g_ax.frameCallback();
  for (uint32_t i = 0; i < g_ax.voiceCount; ++i) {
    AXVPB* v = &g_voices[i];
    if (v->priority != AX_PRIORITY_FREE && v->state == AX_PB_STATE_RUN) RenderVoice(v, &b);
  }
  // Aux B goes straight to the front, while aux A is heard only through its callback, which works
  // on the buses in place.
  const int64_t returnB = g_ax.auxReturn[1];
  for (uint32_t i = 0; i < AX_IN_SAMPLES_PER_FRAME; ++i) {
    b.mainL[i] += static_cast<int32_t>((b.auxBL[i] * returnB) >> 15);
    b.mainR[i] += static_cast<int32_t>((b.auxBR[i] * returnB) >> 15);
  }
  if (g_ax.auxA != nullptr) {
    int32_t* data[3] = {b.auxAL, b.auxAR, b.auxAS};
    g_ax.auxA(data, g_ax.auxAContext);
    const int64_t returnA = g_ax.auxReturn[0];
    for (uint32_t i = 0; i < AX_IN_SAMPLES_PER_FRAME; ++i) {
      const int32_t al = static_cast<int32_t>((b.auxAL[i] * returnA) >> 15);
      const int32_t ar = static_cast<int32_t>((b.auxAR[i] * returnA) >> 15);
      const int32_t as = static_cast<int32_t>((b.auxAS[i] * returnA) >> 15);
      b.mainL[i] += al;
      b.mainR[i] += ar;
      b.rearL[i] += as / 2;
      b.rearR[i] += as / 2;
    }
  }
  const bool fold = g_ax.mode != AX_MODE_STEREO;
  const int64_t master = g_ax.masterVolume;
  for (uint32_t i = 0; i < AX_IN_SAMPLES_PER_FRAME; ++i) {
    int64_t l = b.mainL[i];
    int64_t r = b.mainR[i];
    if (fold) {
      // The host's output is stereo: the rear buses go to the front at -3 dB.
      l += (b.rearL[i] * 23170) >> 15;
      r += (b.rearR[i] * 23170) >> 15;
    }
    l = (l * master) >> 15;
    r = (r * master) >> 15;
    int64_t& gain = g_ax.limiterGain;
    if (g_LimiterOn) {
      // At least 1 is added, because the shift gives 0 once the gap is under 2048 and the gain
      // would stay short of unity.
      if (gain < kLimiterUnity) gain += std::max<int64_t>((kLimiterUnity - gain) >> kLimiterReleaseShift, 1);
      const int64_t peak = std::max(l < 0 ? -l : l, r < 0 ? -r : r);
      // A peak of 40000 at unity gives 30000 * 65536 / 40000 = 49152, a gain of 0.75, and comes
      // out at 30000. One gain serves both channels, so their balance holds. A peak of 0 fails the
      // test, so it is not divided by.
      if (peak * gain > kLimiterCeiling * kLimiterUnity) gain = kLimiterCeiling * kLimiterUnity / peak;
    } else {
      gain = kLimiterUnity;
    }
    if (gain < kLimiterUnity) {
      l = (l * gain) >> 16;
      r = (r * gain) >> 16;
    }
    out[i * 2] = static_cast<int16_t>(std::clamp<int64_t>(l, -32768, 32767));
    out[i * 2 + 1] = static_cast<int16_t>(std::clamp<int64_t>(r, -32768, 32767));
  }
  // The remotes' buses at 6 kHz: each output sample averages its share of the frame's 96 samples.
  for (uint32_t k = 0; k < AX_RMT_SAMPLES_PER_FRAME; ++k) {
    // The spans are 0 to 5, 5 to 10, 10 to 16 and so on: 5, 5 and 6 samples in turn.
    const uint32_t from = k * 16 / 3;
    const uint32_t to = (k + 1) * 16 / 3;
    const uint64_t slot = (g_ax.rmtWritten + k) % kRmtRing;
    for (uint32_t r = 0; r < AX_MAX_REMOTES; ++r) {
      int32_t sum = 0;
      for (uint32_t i = from; i < to; ++i) sum += b.rmt[r][i];
      g_ax.rmt[r][slot] = Clamp16(sum / static_cast<int32_t>(to - from));
    }
  }
  g_ax.rmtWritten += AX_RMT_SAMPLES_PER_FRAME;
  // A reader more than a ring behind loses the oldest samples: with 1206 written and 0 read,
  // reading resumes at 6.
  if (g_ax.rmtWritten - g_ax.rmtRead > kRmtRing) g_ax.rmtRead = g_ax.rmtWritten - kRmtRing;
  ++g_ax.frames;
}

uint64_t AXHostGetFrameCount() {
  Interrupts lock;
  return g_ax.frames;
}

// Limits both which voices can be acquired and which are rendered: a voice beyond a lowered count
// falls silent though still owned.
void AXHostSetVoiceCount(uint32_t count) {
  g_ax.voiceCount = (count == 0 || count > AX_MAX_VOICES) ? AX_MAX_VOICES : count;
}

void AXInit() {
  {
    Interrupts lock;
    // This leaves the whole function, so a second AXInit does not start a second clock.
    if (g_ax.init) return;
    const uint32_t count = g_ax.voiceCount;
    const uint32_t mode = g_ax.mode;
    // Callbacks and volumes set before AXInit are dropped here; only the voice count and the mode
    // carry over.
    g_ax = State();
    g_ax.voiceCount = count;
    g_ax.mode = mode;
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
      g_voices[i].index = i;
      ResetVoice(&g_voices[i]);
    }
    g_bank[0][0] = OSHostGetMEM1Base();
    g_bank[0][1] = OSGetPhysicalMem1Size();
    g_bank[1][0] = OSHostGetMEM2Base();
    g_bank[1][1] = OSGetPhysicalMem2Size();
    g_ax.init = true;
  }
  AXHostStartClock();
}

void AXQuit() {
  // Comes before the pool is torn down: under virtual time it still mixes the frames that have
  // fallen due, and they need the voices.
  AXHostStopClock();
  Interrupts lock;
  if (!g_ax.init) return;
  for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
    AXVPB* v = &g_voices[i];
    if (v->priority != AX_PRIORITY_FREE && v->callback != nullptr) v->callback(v);
    ResetVoice(v);
  }
  g_ax.init = false;
  g_ax.frameCallback = nullptr;
  g_ax.auxA = nullptr;
  g_ax.auxAContext = nullptr;
}

bool AXIsInit() { return g_ax.init; }

AXUserCallback AXRegisterCallback(AXUserCallback callback) {
  Interrupts lock;
  AXUserCallback old = g_ax.frameCallback;
  g_ax.frameCallback = callback;
  return old;
}

void AXRegisterAuxACallback(AXAuxCallback callback, void* context) {
  Interrupts lock;
  g_ax.auxA = callback;
  g_ax.auxAContext = context;
}

void AXGetAuxACallback(AXAuxCallback* callback, void** context) {
  Interrupts lock;
  *callback = g_ax.auxA;
  *context = g_ax.auxAContext;
}

void AXSetMode(uint32_t mode) {
  Interrupts lock;
  g_ax.mode = mode;
}

uint32_t AXGetMode() { return g_ax.mode; }

void AXSetMasterVolume(uint16_t volume) {
  Interrupts lock;
  g_ax.masterVolume = volume;
}
uint16_t AXGetMasterVolume() { return g_ax.masterVolume; }

void AXSetAuxAReturnVolume(uint16_t volume) {
  Interrupts lock;
  g_ax.auxReturn[0] = volume;
}
void AXSetAuxBReturnVolume(uint16_t volume) {
  Interrupts lock;
  g_ax.auxReturn[1] = volume;
}
void AXSetAuxCReturnVolume(uint16_t volume) {
  Interrupts lock;
  g_ax.auxReturn[2] = volume;
}
uint16_t AXGetAuxAReturnVolume() { return g_ax.auxReturn[0]; }
uint16_t AXGetAuxBReturnVolume() { return g_ax.auxReturn[1]; }
uint16_t AXGetAuxCReturnVolume() { return g_ax.auxReturn[2]; }

// A free voice is taken at once; otherwise the lowest priority strictly below the request, the
// first among equals. With all voices held at 3, 5 and 3, a request at 5 gets the first 3, and a
// request at 3 gets null.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, uintptr_t userContext) {
  if (priority == AX_PRIORITY_FREE || priority > AX_PRIORITY_NODROP) return nullptr;
  Interrupts lock;
  if (!g_ax.init) return nullptr;
  AXVPB* chosen = nullptr;
  for (uint32_t i = 0; i < g_ax.voiceCount; ++i) {
    AXVPB* v = &g_voices[i];
    if (v->priority == AX_PRIORITY_FREE) {
      chosen = v;
      break;
    }
    // The voice of the lowest priority below the request is taken away; a no-drop voice never is.
    if (v->priority < priority && v->priority != AX_PRIORITY_NODROP &&
        (chosen == nullptr || v->priority < chosen->priority)) {
      chosen = v;
    }
  }
  if (chosen == nullptr) return nullptr;
  // The old owner is told while the voice still holds its context, and must drop its pointer: the
  // same voice goes to the new owner.
  if (chosen->priority != AX_PRIORITY_FREE && chosen->callback != nullptr) chosen->callback(chosen);
  ResetVoice(chosen);
  chosen->priority = priority;
  chosen->callback = callback;
  chosen->userContext = userContext;
  return chosen;
}

// The callback is not called: it tells an owner of a loss it did not ask for.
void AXFreeVoice(AXVPB* vpb) {
  if (vpb == nullptr) return;
  Interrupts lock;
  ResetVoice(vpb);
}

// AX_PRIORITY_FREE is refused, as giving a voice up must also clear it; AXFreeVoice does both.
void AXSetVoicePriority(AXVPB* vpb, uint32_t priority) {
  Interrupts lock;
  if (priority != AX_PRIORITY_FREE && priority <= AX_PRIORITY_NODROP) vpb->priority = priority;
}

// A voice that has played to its end stops again in the next frame if merely set to run; it needs
// its address set anew.
void AXSetVoiceState(AXVPB* vpb, uint16_t state) {
  Interrupts lock;
  vpb->state = state;
}

// The ADPCM history and the rate fraction stay as they were, so a new ADPCM sound needs
// AXSetVoiceAdpcm as well.
void AXSetVoiceAddr(AXVPB* vpb, const AXPBADDR* addr) {
  Interrupts lock;
  vpb->addr = *addr;
  vpb->currentAddress = addr->currentAddress;
  vpb->primed = false;
  vpb->ended = false;
}

// Acts when the end address is next reached: clearing the flag lets a looping voice play to its
// end and stop.
void AXSetVoiceLoop(AXVPB* vpb, uint16_t loop) {
  Interrupts lock;
  vpb->addr.loopFlag = loop;
}

void AXSetVoiceLoopAddr(AXVPB* vpb, uint32_t address) {
  Interrupts lock;
  vpb->addr.loopAddress = address;
}

void AXSetVoiceEndAddr(AXVPB* vpb, uint32_t address) {
  Interrupts lock;
  vpb->addr.endAddress = address;
}

void AXSetVoiceCurrentAddr(AXVPB* vpb, uint32_t address) {
  Interrupts lock;
  vpb->addr.currentAddress = address;
  vpb->currentAddress = address;
  vpb->primed = false;
  vpb->ended = false;
}

uint32_t AXGetVoiceCurrentAddr(const AXVPB* vpb) {
  Interrupts lock;
  return vpb->currentAddress;
}

void AXSetVoiceAdpcm(AXVPB* vpb, const AXPBADPCM* adpcm) {
  Interrupts lock;
  vpb->adpcm = *adpcm;
}

void AXSetVoiceAdpcmLoop(AXVPB* vpb, const AXPBADPCMLOOP* loop) {
  Interrupts lock;
  vpb->adpcmLoop = *loop;
  vpb->hasAdpcmLoop = true;
}

// Replaces the fraction between the held samples too. AXSetVoiceSrcRatio keeps it, so a pitch
// change does not jump.
void AXSetVoiceSrc(AXVPB* vpb, const AXPBSRC* src) {
  Interrupts lock;
  vpb->src = *src;
}

// 1.5 becomes 98304, that is ratioHi 1 and ratioLo 0x8000.
void AXSetVoiceSrcRatio(AXVPB* vpb, float ratio) {
  const float r = std::clamp(ratio, 0.0f, 4.0f);
  const uint32_t fixed = static_cast<uint32_t>(r * 65536.0f);
  Interrupts lock;
  vpb->src.ratioHi = static_cast<uint16_t>(fixed >> 16);
  vpb->src.ratioLo = static_cast<uint16_t>(fixed & 0xFFFFu);
}

void AXSetVoiceSrcType(AXVPB* vpb, uint32_t type) {
  Interrupts lock;
  vpb->srcType = type;
}

void AXSetVoiceMix(AXVPB* vpb, const AXPBMIX* mix) {
  Interrupts lock;
  vpb->mix = *mix;
}

void AXSetVoiceVe(AXVPB* vpb, const AXPBVE* ve) {
  Interrupts lock;
  vpb->ve = *ve;
}

void AXSetVoiceLpf(AXVPB* vpb, const AXPBLPF* lpf) {
  Interrupts lock;
  vpb->lpf = *lpf;
}

// Leaves the filter's last output alone, so the cutoff can move while the voice sounds;
// AXSetVoiceLpf overwrites it.
void AXSetVoiceLpfCoefs(AXVPB* vpb, uint16_t a0, uint16_t b0) {
  Interrupts lock;
  vpb->lpf.a0 = a0;
  vpb->lpf.b0 = b0;
}

void AXGetLpfCoefs(uint16_t freq, uint16_t* a0, uint16_t* b0) {
  // y[n] = a0 x[n] + b0 y[n-1] with b0 = e^(-2 pi f / fs) and a0 = 1 - b0, both in 1.15.
  const double c = std::exp(-2.0 * 3.14159265358979323846 * static_cast<double>(freq) / static_cast<double>(AX_SAMPLE_RATE));
  // At 1000 Hz b is 26926 and a0 5842. At 0 Hz the factor is 32768, one more than 1.15 holds, so b
  // is capped and a0 becomes 1.
  const uint32_t b = std::min<uint32_t>(static_cast<uint32_t>(std::lround(c * 32768.0)), 32767u);
  *b0 = static_cast<uint16_t>(b);
  *a0 = static_cast<uint16_t>(32768u - b > 32767u ? 32767u : 32768u - b);
}

void AXSetVoiceRmtOn(AXVPB* vpb, uint16_t on) {
  Interrupts lock;
  vpb->rmtOn = on != 0;
}

void AXSetVoiceRmtMix(AXVPB* vpb, const AXPBRMTMIX* mix) {
  Interrupts lock;
  vpb->rmtMix = *mix;
}

// Copies without consuming, and may return fewer than asked. The read position is shared by all
// the remotes, so each channel is read before one AXRmtAdvancePtr moves it for all.
int32_t AXRmtGetSamples(int32_t chan, int16_t* buffer, int32_t samples) {
  if (chan < 0 || chan >= static_cast<int32_t>(AX_MAX_REMOTES) || samples <= 0) return 0;
  Interrupts lock;
  const uint64_t available = g_ax.rmtWritten - g_ax.rmtRead;
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(available, static_cast<uint32_t>(samples)));
  for (uint32_t i = 0; i < n; ++i) buffer[i] = g_ax.rmt[chan][(g_ax.rmtRead + i) % kRmtRing];
  return static_cast<int32_t>(n);
}

int32_t AXRmtAdvancePtr(int32_t samples) {
  if (samples <= 0) return 0;
  Interrupts lock;
  const uint64_t available = g_ax.rmtWritten - g_ax.rmtRead;
  const uint64_t n = std::min<uint64_t>(available, static_cast<uint32_t>(samples));
  g_ax.rmtRead += n;
  return static_cast<int32_t>(n);
}

// Takes a given voice as AXAcquireVoice would: callback first, then the reset.
void AXHostTakeVoiceAway(AXVPB* vpb) {
  if (vpb == nullptr) return;
  Interrupts lock;
  if (vpb->priority != AX_PRIORITY_FREE && vpb->callback != nullptr) vpb->callback(vpb);
  ResetVoice(vpb);
}

const AXVPB* AXHostGetVoice(uint32_t index) { return index < AX_MAX_VOICES ? &g_voices[index] : nullptr; }

void AXHostSetLimiter(bool on) { g_LimiterOn = on; }
