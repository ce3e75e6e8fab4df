// The console's audio voice library (AX): voices mixed at 32,000 Hz in frames of 96 samples (3 ms), a
// frame callback, the aux A effect bus, and the remote-speaker buses at 6,000 Hz.
//
// Every frame is rendered at interrupt level: the frame callback, the aux A callback and the voices'
// destroyed callbacks run there, so a console thread that changes voice state does it with interrupts
// disabled (every call here disables them itself, and nests). Addresses that voices see are 32-bit
// addresses in the low memory banks: PCM16 addresses count samples, DSP-ADPCM addresses count nibbles.
#pragma once

#include <cstdint>

// ---- Constants ----------------------------------------------------------------------------------
constexpr uint32_t AX_SAMPLE_RATE = 32000;
constexpr uint32_t AX_IN_SAMPLES_PER_FRAME = 96;
constexpr uint32_t AX_RMT_SAMPLE_RATE = 6000;
constexpr uint32_t AX_RMT_SAMPLES_PER_FRAME = 18;  // 96 samples at 32 kHz are 18 at 6 kHz
constexpr uint32_t AX_MAX_VOICES = 96;
constexpr uint32_t AX_MAX_REMOTES = 4;

// Voice priorities: 0 is a free voice, 31 is never taken away, higher numbers win.
constexpr uint32_t AX_PRIORITY_FREE = 0;
constexpr uint32_t AX_PRIORITY_LOWEST = 1;
constexpr uint32_t AX_PRIORITY_NODROP = 31;

constexpr uint16_t AX_PB_STATE_STOP = 0;
constexpr uint16_t AX_PB_STATE_RUN = 1;

// Sample formats of a voice's address record.
constexpr uint16_t AX_PB_FORMAT_ADPCM = 0;   // DSP-ADPCM, 8-byte frames of 14 samples
constexpr uint16_t AX_PB_FORMAT_PCM16 = 10;  // 16-bit samples in the host's byte order
constexpr uint16_t AX_PB_FORMAT_PCM8 = 25;   // signed 8-bit samples

// Sample-rate converter types: none (nearest sample), linear interpolation.
constexpr uint32_t AX_SRC_TYPE_NONE = 0;
constexpr uint32_t AX_SRC_TYPE_LINEAR = 1;

// Output modes.
constexpr uint32_t AX_MODE_STEREO = 0;
constexpr uint32_t AX_MODE_SURROUND = 1;
constexpr uint32_t AX_MODE_DPL2 = 2;

// ---- Voice records ------------------------------------------------------------------------------
struct AXPBADDR {
  uint16_t loopFlag;  // non-zero: at the end address the voice goes on at the loop address
  uint16_t format;    // AX_PB_FORMAT_*
  uint32_t loopAddress;
  uint32_t endAddress;  // the last sample played
  uint32_t currentAddress;
};

// The DSP-ADPCM decoder state: eight coefficient pairs, gain, the current frame's predictor and scale
// (the frame header byte), and the two last samples.
struct AXPBADPCM {
  uint16_t a[8][2];
  uint16_t gain;
  uint16_t pred_scale;
  uint16_t yn1;
  uint16_t yn2;
};

// The decoder state loaded when a voice jumps to its loop address.
struct AXPBADPCMLOOP {
  uint16_t loop_pred_scale;
  uint16_t loop_yn1;
  uint16_t loop_yn2;
};

// The sample-rate record: the step per output sample in 16.16 (ratioHi:ratioLo), the fraction of the
// position, and the last input samples.
struct AXPBSRC {
  uint16_t ratioHi;
  uint16_t ratioLo;
  uint16_t currentAddressFrac;
  uint16_t last_samples[4];
};

// The mix record: 16-bit volumes (0x7FFF is full) each followed by a per-sample delta.
struct AXPBMIX {
  uint16_t vL, vDeltaL, vR, vDeltaR;                // main
  uint16_t vAuxAL, vDeltaAuxAL, vAuxAR, vDeltaAuxAR;  // aux A
  uint16_t vAuxBL, vDeltaAuxBL, vAuxBR, vDeltaAuxBR;  // aux B (mixed into main here)
  uint16_t vRearR, vDeltaRearR, vPad0, vPad1;         // rear right
  uint16_t vRearL, vDeltaRearL;                       // rear left
  uint16_t vAuxARearL, vDeltaAuxARearL;               // aux A rear left
  uint16_t vAuxARearR, vDeltaAuxARearR;               // aux A rear right
  uint16_t vPad2, vPad3;
};

// The remote-speaker mix: for each of the four remotes a main and an aux volume with their deltas.
struct AXPBRMTMIX {
  uint16_t vMain0, vDeltaMain0, vAux0, vDeltaAux0;
  uint16_t vMain1, vDeltaMain1, vAux1, vDeltaAux1;
  uint16_t vMain2, vDeltaMain2, vAux2, vDeltaAux2;
  uint16_t vMain3, vDeltaMain3, vAux3, vDeltaAux3;
};

// The volume envelope: the voice's samples are scaled by currentVolume (0x7FFF full), which moves by
// currentDelta per sample.
struct AXPBVE {
  uint16_t currentVolume;
  int16_t currentDelta;
};

struct AXPBLPF {
  uint16_t on;
  uint16_t yn1;
  uint16_t a0;
  uint16_t b0;
};

struct AXVPB;
// Runs at interrupt level when the library takes the voice away from its owner (a voice of higher
// priority needed it, or AXQuit); the voice is no longer the owner's after the call.
typedef void (*AXVoiceCallback)(void* vpb);

// A voice. The owner reads index, state and the current address; everything else changes through the
// calls below.
struct AXVPB {
  uint32_t index;
  uint32_t priority;
  AXVoiceCallback callback;
  uintptr_t userContext;
  volatile uint16_t state;        // AX_PB_STATE_*, set to stop by the library at a non-looping end
  volatile uint32_t currentAddress;  // as AXPBADDR counts it, updated after every frame
  // The library's own record of the voice.
  AXPBADDR addr;
  AXPBADPCM adpcm;
  AXPBADPCMLOOP adpcmLoop;
  bool hasAdpcmLoop;
  AXPBSRC src;
  uint32_t srcType;
  AXPBMIX mix;
  AXPBRMTMIX rmtMix;
  bool rmtOn;
  AXPBVE ve;
  AXPBLPF lpf;
  int32_t cur;  // the input sample at the position, and the one after it (interpolation)
  int32_t nxt;
  bool curPastEnd;
  bool nxtPastEnd;
  bool primed;
  bool ended;  // the end address was fetched without a loop
};

// ---- Library ------------------------------------------------------------------------------------
// Starts the library and its render clock (the audio device, the host clock, or a test's manual sink).
void AXInit();
// Stops rendering, takes every voice away (destroyed callbacks run) and forgets the callbacks.
void AXQuit();
bool AXIsInit();

typedef void (*AXUserCallback)();
// The frame callback, at interrupt level once per frame before the voices are mixed; returns the
// previous one.
AXUserCallback AXRegisterCallback(AXUserCallback callback);

// Aux A: once per frame the callback gets the bus (left, right, rear: 96 32-bit samples each, in
// data[0..2]) and processes it in place; the result is added to the output. Without a callback the bus
// is dropped.
typedef void (*AXAuxCallback)(void* data, void* context);
void AXRegisterAuxACallback(AXAuxCallback callback, void* context);
void AXGetAuxACallback(AXAuxCallback* callback, void** context);

// AX_MODE_STEREO, AX_MODE_SURROUND or AX_MODE_DPL2. The host's output is stereo: in the surround modes
// the rear buses are folded into the front at -3 dB.
void AXSetMode(uint32_t mode);
uint32_t AXGetMode();

// Volumes of the output (0x8000 unity, 0 silent) and of what each aux bus returns to it. The host mixer
// has no aux C sends, so its return volume is only kept. AXInit sets them all to unity.
void AXSetMasterVolume(uint16_t volume);
uint16_t AXGetMasterVolume();
void AXSetAuxAReturnVolume(uint16_t volume);
void AXSetAuxBReturnVolume(uint16_t volume);
void AXSetAuxCReturnVolume(uint16_t volume);
uint16_t AXGetAuxAReturnVolume();
uint16_t AXGetAuxBReturnVolume();
uint16_t AXGetAuxCReturnVolume();

// ---- Voices -------------------------------------------------------------------------------------
// A stopped voice of the given priority (1..31): a free one, else the voice of the lowest priority
// below it, whose destroyed callback runs first. Null when none can be had.
AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback callback, uintptr_t userContext);
void AXFreeVoice(AXVPB* vpb);
void AXSetVoicePriority(AXVPB* vpb, uint32_t priority);

void AXSetVoiceState(AXVPB* vpb, uint16_t state);
void AXSetVoiceAddr(AXVPB* vpb, const AXPBADDR* addr);
void AXSetVoiceLoop(AXVPB* vpb, uint16_t loop);
void AXSetVoiceLoopAddr(AXVPB* vpb, uint32_t address);
void AXSetVoiceEndAddr(AXVPB* vpb, uint32_t address);
void AXSetVoiceCurrentAddr(AXVPB* vpb, uint32_t address);
// The voice's current address, read with interrupts disabled so that it is one frame's value.
uint32_t AXGetVoiceCurrentAddr(const AXVPB* vpb);
void AXSetVoiceAdpcm(AXVPB* vpb, const AXPBADPCM* adpcm);
void AXSetVoiceAdpcmLoop(AXVPB* vpb, const AXPBADPCMLOOP* loop);
void AXSetVoiceSrc(AXVPB* vpb, const AXPBSRC* src);
// Sets the 16.16 step from a float ratio (input samples per output sample), clamped to 0..4.
void AXSetVoiceSrcRatio(AXVPB* vpb, float ratio);
void AXSetVoiceSrcType(AXVPB* vpb, uint32_t type);
void AXSetVoiceMix(AXVPB* vpb, const AXPBMIX* mix);
void AXSetVoiceVe(AXVPB* vpb, const AXPBVE* ve);
void AXSetVoiceLpf(AXVPB* vpb, const AXPBLPF* lpf);
void AXSetVoiceLpfCoefs(AXVPB* vpb, uint16_t a0, uint16_t b0);
// The one-pole low-pass filter coefficients for a cut-off frequency in Hz: y = (a0 x + b0 y1) >> 15.
void AXGetLpfCoefs(uint16_t freq, uint16_t* a0, uint16_t* b0);
void AXSetVoiceRmtOn(AXVPB* vpb, uint16_t on);
void AXSetVoiceRmtMix(AXVPB* vpb, const AXPBRMTMIX* mix);

// ---- Remote speakers ----------------------------------------------------------------------------
// Copies up to `samples` of remote `chan`'s 6 kHz output, oldest first, without consuming them; returns
// the number copied.
int32_t AXRmtGetSamples(int32_t chan, int16_t* buffer, int32_t samples);
// Consumes `samples` of every remote's output; returns the number consumed.
int32_t AXRmtAdvancePtr(int32_t samples);
