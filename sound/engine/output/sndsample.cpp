// The sample layer: AX and AI start and stop, the 32 voices, the output stream voices and their rings,
// the tool thread, the audio frame count, the remote-speaker alarm, the global reverb and the HOME
// Button Menu's suspend and resume.
#include "sound/engine/output/sndsample.h"

#include <cstring>
#include <new>

#include "platform/ax/ai.h"
#include "platform/ax/ax.h"
#include "platform/ax/axfx.h"
#include "platform/host/bytes.h"
#include "platform/os/os_alarm.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_memory.h"
#include "platform/os/os_thread.h"
#include "platform/os/os_time.h"
#include "platform/pad/wenc.h"
#include "platform/pad/wpad.h"
#include "platform/sc/sc.h"
#include "platform/vi/vi.h"
#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/output/NVoice.h"
#include "sound/engine/output/RWii.h"
#include "sound/engine/output/sndsample_testing.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace {

// Scope guard that turns interrupts off and puts back the earlier state, not simply "on", so it
// can be nested or used where they are already off.
struct Interrupts {
  Interrupts() : level(OSDisableInterrupts()) {}
  ~Interrupts() { OSRestoreInterrupts(level); }
  bool level;
};

constexpr uint32_t kRemotes = 4;
constexpr uint32_t kRemoteBlock = 40;
// At this period, about 150 times a second, a block of 40 samples per call comes to 6,000 samples
// a second for each remote.
constexpr OSTime kSpeakerPeriodNs = 6666667;
constexpr uint32_t kToolStackBytes = 0x5000;
constexpr int32_t kToolPriority = 8;
constexpr uint32_t kToolAlarmTag = 0x534E4454u;

// Ring arithmetic is done on 32-bit addresses, and AllocHWStreamToolBuffer casts such an address
// back to a pointer, so the sound buffers must lie where 32 bits can hold their address.
uint32_t Physical(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The layer's whole state, shared by the tool thread, the AX callbacks, the speaker alarm and the
// callers of the SND_ functions. Fields that a callback or another thread changes under a reader
// are volatile.
struct SampleLayer {
  NVoice* voices = nullptr;
  int16_t* ring[2] = {nullptr, nullptr};
  NVoice* stream[2] = {nullptr, nullptr};
  uint32_t writePosition = 0;  // physical byte address in the left ring
  // One rendered block, not interleaved: the left side's samples fill the first half and the right
  // side's the second.
  int16_t staging[SND_C_OUTPUT_BLOCK_FRAMES * 2] = {};
  bool stereo = true;
  volatile uint32_t audioFrames = 0;
  // Set by cbStreamDestroy or by a failed voice creation. The tool pass moves them into
  // streamsFreed with interrupts off, so a loss reported during the rebuild is kept for the next
  // pass.
  volatile bool freed[2] = {false, false};
  bool streamsFreed = false;
  OSThread toolThread;
  bool toolThreadMade = false;
  volatile bool toolThreadStop = false;
  OSAlarm speakerAlarm;
  bool speakerAlarmSet = false;
  uint32_t speakerArms = 0;  // times the alarm was started
  WENCInfo encoder[kRemotes];
  bool firstBlock[kRemotes] = {true, true, true, true};
  int16_t remote[kRemotes][kRemoteBlock] = {};
  int16_t silent[kRemoteBlock] = {};
  AXFX_REVERBHI reverb = {};
  bool reverbInUse = false;
  bool initialised = false;
  bool suspended = false;
};

SampleLayer g;
// When set, no tool thread and no alarm are started, and the SND_HostRun functions drive the
// passes instead. It is read when these are started, so it has to be set before
// SND_fn_eInitSample.
bool g_manual = false;
alignas(32) uint8_t g_toolStack[kToolStackBytes];

// The alignment given to Free has to match the one given to Alloc, so these two change together.
void* AXCallback_Malloc(uint32_t size) { return RuloExt::Memory::Alloc(size, 32); }
void AXCallback_Free(void* p) { RuloExt::Memory::Free(p, 32); }

void callbackAudioFrame() { g.audioFrames = g.audioFrames + 1; }

// AX calls this when it takes an output voice away. It only marks the side and makes the NVoice
// forget the AX voice; the rebuild, which allocates and frees memory, is left to the next tool
// pass.
void cbStreamDestroy(void* axVoice) {
  for (uint32_t side = 0; side < 2; ++side) {
    if (g.stream[side] != nullptr && g.stream[side]->GetAxVoice(0) == axVoice) {
      g.freed[side] = true;
      g.stream[side]->InvalidateVoice(static_cast<AXVPB*>(axVoice));
    }
  }
}

// Both callers pass false for freeRing, since SND_fn_vDesInitSample frees the rings itself.
void DestroyStreamVoice(uint32_t side, bool freeRing) {
  NVoice* v = g.stream[side];
  if (v == nullptr) return;
  // The ring belongs to the layer while the pair is rebuilt; only the end frees it.
  if (!freeRing) v->SetAddress(0, 0, nullptr);
  v->StopVoice();
  // The object was built by placement new in memory from Alloc, so it is destroyed and freed in
  // two steps, with the same alignment of 8.
  v->~NVoice();
  RuloExt::Memory::Free(v, 8);
  g.stream[side] = nullptr;
}

// Makes both output stream voices over the rings and starts them together.
void SND_vAllocateVoicesStreamBuffer() {
  // Cleared before any voice is made, so that a flag set from here on belongs to the new pair.
  g.freed[0] = false;
  g.freed[1] = false;
  for (uint32_t side = 0; side < 2; ++side) {
    void* memory = RuloExt::Memory::Alloc(sizeof(NVoice), 8);
    if (memory == nullptr) return;
    NVoice* v = new (memory) NVoice();
    g.stream[side] = v;
    const uint32_t start = Physical(g.ring[side]);
    // The end address is inclusive, hence the - 1.
    v->SetAddress(start, start + SND_C_OUTPUT_RING_BYTES - 1, g.ring[side]);
    if (!v->Create(cbStreamDestroy, nullptr, 1)) {
      // No AX voice now: the next pass tries again.
      g.freed[side] = true;
      // The NVoice stays in g.stream without an AX voice. The start loop below skips it, and the
      // next rebuild destroys it.
      continue;
    }
    v->SetParam(side == 0 ? SND_eChannelLeft : SND_eChannelRight);
    v->SetPriority(AX_PRIORITY_NODROP);
  }
  // With interrupts off no callback can come between the two starts, so left and right begin
  // together. They must stay in step, because one write position, measured on the left voice
  // alone, serves both rings.
  Interrupts lock;
  for (uint32_t side = 0; side < 2; ++side) {
    if (g.stream[side] != nullptr && g.stream[side]->IsHWVoiceValid()) g.stream[side]->StartVoice();
  }
}

// On failure the rings made so far stay in g.ring, and the caller releases them through
// SND_fn_vDesInitSample.
bool fn_v_initStreamBuffer() {
  for (uint32_t side = 0; side < 2; ++side) {
    g.ring[side] = static_cast<int16_t*>(
        RuloExt::Memory::Alloc(SND_C_OUTPUT_RING_BYTES, 4, RuloExt::Memory::kMemoryTypeMem2));
    if (g.ring[side] == nullptr) return false;
    std::memset(g.ring[side], 0, SND_C_OUTPUT_RING_BYTES);
    // The audio hardware reads main memory and not the CPU cache, so whatever is written to a ring
    // has to be flushed before it is played.
    DCFlushRange(g.ring[side], SND_C_OUTPUT_RING_BYTES);
  }
  SND_vAllocateVoicesStreamBuffer();
  g.writePosition = Physical(g.ring[0]);
  return true;
}

// The left stream voice's byte position in its ring, as the hardware reports it.
uint32_t StreamCurrentByte() {
  NVoice* v = g.stream[0];
  // With no valid voice the answer is the write position itself. The distance is then 0 and the
  // pass renders nothing.
  if (v == nullptr || !v->IsHWVoiceValid()) return g.writePosition;
  // The voice counts its address in 16-bit samples, and the ring arithmetic is in bytes.
  return v->GetCurrentAddress() * 2;
}

// One tool pass: rebuilds the output voices if one was lost, then renders blocks into the space
// the hardware has played since the last pass. The critical section is held throughout, unless a
// scheduler exists and says that it need not be.
void fn_v_updateStreamBuffer() {
  Rulo::Private::RuloDualScheduler* scheduler = Rulo::Private::DualScheduler();
  const bool lock = scheduler == nullptr || scheduler->ShouldLockPublicApi() != 0;
  if (lock) SND_fn_vEnterCriticalSectionThreadSnd_();
  {
    // A lost output stream voice: the pair is made anew. The survivor is released first, so that no
    // AX voice is left playing the rings.
    bool rebuild = false;
    {
      Interrupts i;
      if (g.freed[0] || g.freed[1]) {
        g.streamsFreed = true;
        g.freed[0] = false;
        g.freed[1] = false;
      }
      rebuild = g.streamsFreed;
    }
    if (rebuild) {
      DestroyStreamVoice(0, false);
      DestroyStreamVoice(1, false);
      SND_vAllocateVoicesStreamBuffer();
      // Cleared after the rebuild. A creation that failed has set g.freed again, and that brings
      // the next pass back here.
      g.streamsFreed = false;
    }
  }
  const uint32_t start = Physical(g.ring[0]);
  const uint32_t current = StreamCurrentByte();
  auto distance = [&]() {
    // The bytes from the write position forward to the play position, which is the space free for
    // new audio. With the writer 512 bytes before the ring's end and the player at 256, the
    // difference is negative, and adding the ring size gives 768. Equal positions count as no
    // space.
    int32_t d = static_cast<int32_t>(current) - static_cast<int32_t>(g.writePosition);
    if (d < 0) d += static_cast<int32_t>(SND_C_OUTPUT_RING_BYTES);
    return d;
  };
  RWii* renderer = RWii::Instance();
  // The play position was read once for the pass, so each block shortens the distance and the loop
  // ends. At 2048 bytes or less it stops, which keeps the writer from running up to the player.
  for (int32_t d = distance(); d > 2048; d = distance()) {
    if (renderer != nullptr) {
      renderer->GetDataRenderer(g.staging, SND_C_OUTPUT_BLOCK_FRAMES);
    } else {
      // Without a renderer silence is written, as the looping ring would otherwise repeat old
      // audio.
      std::memset(g.staging, 0, sizeof(g.staging));
    }
    const uint32_t offset = g.writePosition - start;
    uint8_t* left = reinterpret_cast<uint8_t*>(g.ring[0]) + offset;
    uint8_t* right = reinterpret_cast<uint8_t*>(g.ring[1]) + offset;
    std::memcpy(left, g.staging, SND_C_OUTPUT_BLOCK_FRAMES * 2);
    DCFlushRange(left, SND_C_OUTPUT_BLOCK_FRAMES * 2);
    std::memcpy(right, g.staging + SND_C_OUTPUT_BLOCK_FRAMES, SND_C_OUTPUT_BLOCK_FRAMES * 2);
    DCFlushRange(right, SND_C_OUTPUT_BLOCK_FRAMES * 2);
    g.writePosition += SND_C_OUTPUT_BLOCK_FRAMES * 2;
    // The wrap is tested only after a whole block, so the ring size must be a multiple of the
    // block size; otherwise the last copy would run past the end.
    if (g.writePosition >= start + SND_C_OUTPUT_RING_BYTES) g.writePosition = start;
  }
  if (lock) SND_fn_vQuitCriticalSectionThreadSnd_();
}

// Runs one pass per vertical retrace. The stop flag is looked at only between passes.
void* ToolThread(void*) {
  while (!g.toolThreadStop) {
    fn_v_updateStreamBuffer();
    VIWaitForRetrace();
  }
  return nullptr;
}

// The alarm handler: takes one block for each connected remote from AX, encodes it and sends it.
// Both parameters are unused, so SND_HostRunSpeakerUpdate can pass null.
void UpdateSpeaker(OSAlarm*, OSContext*) {
  if (WPADGetStatus() != WPAD_STATE_SETUP) return;
  bool taken = false;
  for (uint32_t r = 0; r < kRemotes; ++r) {
    uint32_t type = 0;
    if (WPADProbe(static_cast<int32_t>(r), &type) != WPAD_ERR_NONE) continue;
    if (AXRmtGetSamples(static_cast<int32_t>(r), g.remote[r], kRemoteBlock) != static_cast<int32_t>(kRemoteBlock)) {
      continue;
    }
    // Set even if the block is then found silent or cannot be sent, because the samples have been
    // read and the read position must move on.
    taken = true;
    if (std::memcmp(g.remote[r], g.silent, sizeof(g.silent)) == 0) continue;
    if (!WPADIsSpeakerEnabled(static_cast<int32_t>(r)) || !WPADCanSendStreamData(static_cast<int32_t>(r))) continue;
    // The encoder packs each 16-bit sample into 4 bits, so 40 samples become 20 bytes.
    uint8_t encoded[kRemoteBlock / 2];
    // The flag is 0 for a remote's first block and 1 afterwards, when the encoder carries on from
    // the state kept in g.encoder.
    WENCGetEncodeData(&g.encoder[r], g.firstBlock[r] ? 0u : 1u, g.remote[r], kRemoteBlock, encoded);
    g.firstBlock[r] = false;
    WPADSendStreamData(static_cast<int32_t>(r), encoded, sizeof(encoded));
  }
  // The read position is common to all the remotes, so it advances once after the loop. Advancing
  // it inside would make later remotes miss a block.
  if (taken) AXRmtAdvancePtr(kRemoteBlock);
}

void StartSpeakerAlarm() {
  // Counted before the manual test, so that tests see the start although no alarm is set.
  ++g.speakerArms;
  if (g_manual) return;
  OSCreateAlarm(&g.speakerAlarm);
  OSSetPeriodicAlarm(&g.speakerAlarm, OSGetTime(), OSNanosecondsToTicks(kSpeakerPeriodNs), UpdateSpeaker);
  g.speakerAlarmSet = true;
}

void StopSpeakerAlarm() {
  if (!g.speakerAlarmSet) return;
  OSCancelAlarm(&g.speakerAlarm);
  g.speakerAlarmSet = false;
}

float Clamped(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The project's reverb record: seven big-endian signed 16.16 words.
struct ReverbPreset {
  float fWord0;
  float fTime;
  float fPreDelay;
  float fColoration;
  float fDamping;
  float fMix;
  float fCrosstalk;
};

ReverbPreset ReadReverbPreset(const uint8_t* preset) {
  host::ByteReader r(preset, Rulo::kReverbPresetSize, host::Endian::kBig);
  // Each call takes the next four bytes, so the order of the assignments below is the record's
  // layout. A word of 0x00008000 is 32768 / 65536 = 0.5.
  auto fixed = [&r] { return static_cast<float>(r.S32()) / 65536.0f; };
  // fWord0 is not used by SND_fn_vSetEffectSample, but it has to be read to reach the words after
  // it.
  ReverbPreset p{};
  p.fWord0 = fixed();
  p.fTime = fixed();
  p.fPreDelay = fixed();
  p.fColoration = fixed();
  p.fDamping = fixed();
  p.fMix = fixed();
  p.fCrosstalk = fixed();
  return p;
}

}  // namespace

// ---- Start and stop --------------------------------------------------------------------------------

int32_t SND_fn_eInitSample(_SND_tdstInitStruct*) {
  const uint8_t mode = SCGetSoundMode();
  if (mode == SC_SOUND_MODE_STEREO || mode == SC_SOUND_MODE_SURROUND) g.stereo = true;
  // A mode that is none of the three leaves the earlier setting in place.
  if (mode == SC_SOUND_MODE_MONO) g.stereo = false;
  AIInit(nullptr);
  AXInit();
  AXFXSetHooks(AXCallback_Malloc, AXCallback_Free);
  AXRegisterCallback(callbackAudioFrame);
  // From here on every failure goes through SND_fn_vDesInitSample, which copes with a half-made
  // layer, and returns 0.
  if (!fn_v_initStreamBuffer()) {
    SND_fn_vDesInitSample();
    return 0;
  }
  g.toolThreadStop = false;
  if (!g_manual) {
    // The stack grows downward, so the thread is given the end of the array. It is created
    // suspended and runs only after OSResumeThread.
    g.toolThreadMade = OSCreateThread(&g.toolThread, ToolThread, nullptr, g_toolStack + kToolStackBytes,
                                      kToolStackBytes, kToolPriority, OS_THREAD_ATTR_DETACH);
    if (g.toolThreadMade) OSResumeThread(&g.toolThread);
  }
  StartSpeakerAlarm();
  std::memset(g.silent, 0, sizeof(g.silent));
  for (uint32_t r = 0; r < kRemotes; ++r) g.firstBlock[r] = true;
  void* memory = RuloExt::Memory::Alloc(sizeof(NVoice) * SND_C_NB_SAMPLE_VOICES, 4);
  if (memory == nullptr) {
    SND_fn_vDesInitSample();
    return 0;
  }
  g.voices = static_cast<NVoice*>(memory);
  for (uint32_t i = 0; i < SND_C_NB_SAMPLE_VOICES; ++i) new (&g.voices[i]) NVoice();
  g.initialised = true;
  g.suspended = false;
  return 1;
}

// Undoes a full or a partial start. The order matters: the tool thread goes first because it uses
// the stream voices and rings, then the alarm and the voices, then AX; only after that are the
// rings freed, when nothing plays from them any more.
void SND_fn_vDesInitSample() {
  if (g.toolThreadMade) {
    OSCancelAlarms(kToolAlarmTag);
    g.toolThreadStop = true;
    OSCancelThread(&g.toolThread);
    g.toolThreadMade = false;
  }
  StopSpeakerAlarm();
  if (g.voices != nullptr) {
    for (uint32_t i = 0; i < SND_C_NB_SAMPLE_VOICES; ++i) g.voices[i].StopVoice();
  }
  DestroyStreamVoice(0, false);
  DestroyStreamVoice(1, false);
  AXQuit();
  AIReset();
  for (uint32_t side = 0; side < 2; ++side) {
    RuloExt::Memory::Free(g.ring[side], 4, RuloExt::Memory::kMemoryTypeMem2);
    g.ring[side] = nullptr;
  }
  g.streamsFreed = false;
  g.freed[0] = false;
  g.freed[1] = false;
  if (g.voices != nullptr) {
    for (uint32_t i = 0; i < SND_C_NB_SAMPLE_VOICES; ++i) g.voices[i].~NVoice();
    RuloExt::Memory::Free(g.voices, 4);
    g.voices = nullptr;
  }
  g.initialised = false;
  g.suspended = false;
}

// ---- Sample voices ---------------------------------------------------------------------------------

NVoice* SND_GetSampleVoice(int32_t i) {
  // Null for a bad index or before the voices exist. The -1 of a failed play can therefore be
  // passed to the functions below, which treat it as no voice.
  if (g.voices == nullptr || i < 0 || i >= static_cast<int32_t>(SND_C_NB_SAMPLE_VOICES)) return nullptr;
  return &g.voices[i];
}

// Gives the lowest voice not in use by the manager, without reserving it, or -1 when all are
// taken.
int32_t lGetNextAvailableVoiceIndex() {
  if (g.voices == nullptr) return -1;
  for (uint32_t i = 0; i < SND_C_NB_SAMPLE_VOICES; ++i) {
    if (!g.voices[i].IsInUsedByManager()) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t SND_fn_lPlaySample(_tdstSampleResourceMem* resource, const SND_tdstHwVoiceParam* param,
                           _tdePositionFormat format, int32_t priority) {
  const int32_t i = lGetNextAvailableVoiceIndex();
  if (i < 0 || resource == nullptr || param == nullptr) return -1;
  return g.voices[i].Play(resource, param, format, priority) ? i : -1;
}

bool SND_fn_bSetParamSample(int32_t i, const SND_tdstHwVoiceParam* param, _tdePositionFormat format) {
  NVoice* v = SND_GetSampleVoice(i);
  if (v == nullptr || param == nullptr || !SND_fn_bTestIsPlayingSample(i)) return false;
  return v->SetParam(param, format, 0);
}

bool SND_fn_bTestIsPlayingSample(int32_t i) {
  NVoice* v = SND_GetSampleVoice(i);
  if (v == nullptr) return false;
  // Which test applies depends on whether the voice has an owner.
  if (v->GetOwner() != nullptr) return v->IsPlaying();
  return v->TestIsPlaying();
}

void SND_fn_vStopSample(int32_t i) {
  if (NVoice* v = SND_GetSampleVoice(i)) v->StopVoice();
}

void SND_fn_vPauseSample(int32_t i) {
  if (NVoice* v = SND_GetSampleVoice(i)) v->Pause();
}

void SND_fn_vResumeSample(int32_t i) {
  if (NVoice* v = SND_GetSampleVoice(i)) v->Resume();
}

float SND_fn_fGetPosSample(int32_t i) {
  NVoice* v = SND_GetSampleVoice(i);
  return v != nullptr ? v->GetPosHW() : -1.0f;
}

// Gives the voice a silent buffer of 8192 bytes per channel, so 16384 for stereo.
bool AllocHWStreamToolBuffer(int32_t i, uint32_t channels) {
  NVoice* v = SND_GetSampleVoice(i);
  if (v == nullptr) return false;
  const uint32_t size = channels * 8192;
  uint8_t* memory = static_cast<uint8_t*>(RuloExt::Memory::Alloc(size + 32, 4, RuloExt::Memory::kMemoryTypeMem2));
  if (memory == nullptr) return false;
  // Rounds up to 32 bytes: 0x1004 becomes 0x1020. The 32 extra bytes allocated leave room for the
  // shift.
  const uint32_t start = (Physical(memory) + 31u) & ~31u;
  // The unrounded pointer goes along with the range, since that is the one the allocator knows.
  v->SetAddress(start, start + size - 1, memory);
  std::memset(reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(start)), 0, size);
  DCFlushRange(reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(start)), size);
  return true;
}

// The counterpart of cbStreamDestroy for the sample voices. An AX voice belongs to one NVoice at
// most, so the search ends at the first that recognises it.
void cbVoiceDestroyed(void* axVoice) {
  if (g.voices == nullptr) return;
  for (uint32_t i = 0; i < SND_C_NB_SAMPLE_VOICES; ++i) {
    if (g.voices[i].InvalidateVoice(static_cast<AXVPB*>(axVoice))) return;
  }
}

// ---- Queries and settings --------------------------------------------------------------------------

int32_t SND_fn_lGetNbVoiceWishedSample() { return static_cast<int32_t>(SND_C_NB_SAMPLE_VOICES); }
bool SND_IsOutputStereo() { return g.stereo; }
uint32_t SND_GetAudioFrameCount() { return g.audioFrames; }
void SND_fn_vSynchroSample() {}

void SND_fn_vSetEffectSample(uint32_t effectId) {
  if (effectId == 0xFFFFFFFFu) {
    if (g.reverbInUse) {
      g.reverbInUse = false;
      // The callback is removed before the reverb is shut down, so that AX cannot call into a
      // reverb whose memory has gone.
      AXRegisterAuxACallback(nullptr, nullptr);
      AXFXReverbHiShutdown(&g.reverb);
    }
    return;
  }
  const uint8_t* bytes = Rulo::RuloProjectSettings::Instance()->GetReverbPreset(effectId);
  // An unknown preset leaves the current reverb as it is.
  if (bytes == nullptr) return;
  const ReverbPreset preset = ReadReverbPreset(bytes);
  g.reverb.coloration = Clamped(preset.fColoration, 0.0f, 1.0f);
  g.reverb.mix = Clamped(preset.fMix, 0.0f, 1.0f);
  // Project values are held within the limits of the effect: a time of 0 becomes 0.01, and 12
  // becomes 10.
  g.reverb.time = Clamped(preset.fTime, 0.01f, 10.0f);
  g.reverb.damping = Clamped(preset.fDamping, 0.0f, 1.0f);
  g.reverb.preDelay = Clamped(preset.fPreDelay, 0.0f, 0.1f);
  g.reverb.crosstalk = Clamped(preset.fCrosstalk, 0.0f, 100.0f);
  if (g.reverbInUse) {
    // A running reverb takes the new settings in place. Otherwise the callback is registered only
    // once the initialisation has succeeded, and after a failure the next call tries again.
    AXFXReverbHiSettings(&g.reverb);
  } else if (AXFXReverbHiInit(&g.reverb)) {
    AXRegisterAuxACallback(AXFXReverbHiCallback, &g.reverb);
    g.reverbInUse = true;
  }
}

void SND_fn_vSuspendSample() {
  // A repeated call, or one before the start, does nothing, so suspend and resume need not be
  // strictly paired.
  if (!g.initialised || g.suspended) return;
  g.suspended = true;
  // Only the remote-speaker alarm stops here; the tool thread and the voices are not touched.
  StopSpeakerAlarm();
}

void SND_fn_vResumeSample() {
  if (!g.initialised || !g.suspended) return;
  g.suspended = false;
  StartSpeakerAlarm();
}

// ---- Test controls ---------------------------------------------------------------------------------

void SND_HostUseManualToolThread(bool manual) { g_manual = manual; }
void SND_HostRunToolPass() { fn_v_updateStreamBuffer(); }
void SND_HostRunSpeakerUpdate() { UpdateSpeaker(nullptr, nullptr); }
// Both offsets are in bytes from the start of the left ring, and 0 while there is no ring.
uint32_t SND_HostGetWriteOffset() { return g.ring[0] != nullptr ? g.writePosition - Physical(g.ring[0]) : 0; }
uint32_t SND_HostGetPlayerOffset() { return g.ring[0] != nullptr ? StreamCurrentByte() - Physical(g.ring[0]) : 0; }
AXVPB* SND_HostGetStreamAxVoice(uint32_t side) {
  return side < 2 && g.stream[side] != nullptr ? g.stream[side]->GetAxVoice(0) : nullptr;
}
uint32_t SND_HostGetSpeakerAlarmStarts() { return g.speakerArms; }
