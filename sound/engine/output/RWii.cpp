// The console renderer: the pull of the software mix, the hardware stream tools, the sample voices and
// the conversion of sample resources.
#include "sound/engine/output/RWii.h"

#include <cstring>
#include <new>

#include "platform/host/bytes.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_memory.h"
#include "platform/sc/sc.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/output/NVoice.h"
#include "sound/engine/output/SndManager.h"
#include "sound/engine/output/sndsample.h"
#include "sound/engine/play/ThemeExt.h"
#include "sound/engine/play/sndresource.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace {

// Feeds the console's audio output from a tool graph and drives the hardware voices. A pull enters
// at GetDataRenderer(), which mixes one block through the attached child, then refills the
// hardware stream voices, then sends the queued notifications, all under the tool lock. Voice
// handles are sample-voice indices cast to pointers. A stream tool has a heap Voice as well,
// listed in m_StreamVoices, which feeds its sample voice until Stop() takes both down. Sample
// resources go through FillSampleForm(), which checks the file head and derives lengths, pitch and
// source words from it.
struct Interrupts {
  // The state returned here is the one before the call, so scopes nest: an inner guard puts back
  // "disabled" and interrupts come on again when the outermost guard ends.
  Interrupts() : level(OSDisableInterrupts()) {}
  ~Interrupts() { OSRestoreInterrupts(level); }
  bool level;
};

// Set by Create_RWii() before the instance is fully started and cleared by Destroy_RWii() after
// its destructor, so lookups work during both phases.
RWii* g_pRenderer = nullptr;
SilenceProvider* g_pSilence = nullptr;

// The allocation is 32 bytes longer than the part that is cleared and flushed. Readers may count
// on zeros in the first 1280 bytes and no further.
constexpr uint32_t kZeroLoopBytes = 1312;
constexpr uint32_t kZeroedBytes = 1280;
// The mix buffer holds this many interleaved stereo frames, 512 * 4 = 2048 bytes, and GetData()
// answers a larger request with silence.
constexpr uint32_t kMixFrames = 512;
constexpr uint32_t kDiskHeadBytes = 128;
constexpr uint32_t kDspHeaderBytes = 64;

// A sample resource's 128-byte file head, big-endian words in their order.
struct SampleDiskHead {
  // The fields add up to 32 words, kDiskHeadBytes in all. Names such as ulWord72 and aulWords104
  // carry their byte offset, which helps to check the position of a new field.
  uint32_t ulId;
  uint32_t ulType;
  uint32_t aulCommon[3];
  int32_t rVolumeOffset;
  uint32_t ulSecondWord;
  uint32_t ulSndDataId;
  uint32_t bStereoPan;
  uint32_t bEffectSend;
  uint32_t bStreamed;
  uint32_t bPrefetch;
  uint32_t bSoftwareCodec;
  uint32_t bLoop;
  uint32_t bNotify;
  uint32_t bUserEffects;
  uint32_t ulNotifyValue;
  uint32_t ulNbChannels;
  uint32_t ulWord72;
  uint32_t ulSampleRate;
  uint32_t ulSourceFormatWord;  // source format word 6
  uint32_t ulAttackLength;      // samples before the loop start
  uint32_t ulAttackSize;        // bytes
  uint32_t ulLoopLength;
  uint32_t ulLoopSize;
  uint32_t ulCodec;
  uint32_t aulWords104[2];
  uint32_t ulSpeaker;
  uint32_t ulPrefetchWord;
  uint32_t ulDspHeadersOffset;  // within the data part
  uint32_t bWiimoteSpeaker;
};

// Decodes word by word instead of casting the bytes, so neither the host's byte order nor the
// buffer's alignment matters. The order of the reads is the file format: a swapped, added or
// dropped read shifts the fields after it.
SampleDiskHead ReadSampleDiskHead(const uint8_t* bytes) {
  host::ByteReader r(bytes, kDiskHeadBytes, host::Endian::kBig);
  SampleDiskHead h{};
  h.ulId = r.U32();
  h.ulType = r.U32();
  for (uint32_t& w : h.aulCommon) w = r.U32();
  h.rVolumeOffset = r.S32();
  h.ulSecondWord = r.U32();
  h.ulSndDataId = r.U32();
  h.bStereoPan = r.U32();
  h.bEffectSend = r.U32();
  h.bStreamed = r.U32();
  h.bPrefetch = r.U32();
  h.bSoftwareCodec = r.U32();
  h.bLoop = r.U32();
  h.bNotify = r.U32();
  h.bUserEffects = r.U32();
  h.ulNotifyValue = r.U32();
  h.ulNbChannels = r.U32();
  h.ulWord72 = r.U32();
  h.ulSampleRate = r.U32();
  h.ulSourceFormatWord = r.U32();
  h.ulAttackLength = r.U32();
  h.ulAttackSize = r.U32();
  h.ulLoopLength = r.U32();
  h.ulLoopSize = r.U32();
  h.ulCodec = r.U32();
  for (uint32_t& w : h.aulWords104) w = r.U32();
  h.ulSpeaker = r.U32();
  h.ulPrefetchWord = r.U32();
  h.ulDspHeadersOffset = r.U32();
  h.bWiimoteSpeaker = r.U32();
  return h;
}

// The inverse of the cast that SndManager applies to a voice number: the pointer carries a small
// integer and must not be dereferenced.
int32_t Index(void* handle) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(handle)); }

}  // namespace

RWii* RWii::Instance() { return g_pRenderer; }
const uint8_t* SND_GetZeroMemoryLoopBuffer() { return g_pRenderer != nullptr ? g_pRenderer->GetZeroMemoryLoopBuffer() : nullptr; }

// With `create` false this may return null. A failed allocation also gives null and is tried again
// on the next creating call. The renderer's destructor frees the provider, so a pointer kept from
// here must not outlive the renderer.
const SilenceProvider* SND_GetSilenceProvider(bool create) {
  if (g_pSilence == nullptr && create) {
    void* memory = RuloExt::Memory::Alloc(sizeof(SilenceProvider), 4);
    if (memory != nullptr) g_pSilence = new (memory) SilenceProvider();
  }
  return g_pSilence;
}

RWii::RWii() {
  m_pMixBuffer = static_cast<int16_t*>(RuloExt::Memory::Alloc(kMixFrames * 4, 4));
  m_pZeroLoop = static_cast<uint8_t*>(RuloExt::Memory::Alloc(kZeroLoopBytes, 32));
  if (m_pZeroLoop != nullptr) {
    std::memset(m_pZeroLoop, 0, kZeroedBytes);
    // The audio hardware reads main memory, not the CPU's data cache. Without the flush it could
    // play whatever the memory held before the memset.
    DCFlushRange(m_pZeroLoop, kZeroedBytes);
  }
  // A console set to mono also takes the stereo branch here; the mono setting shows up in
  // IsHardwareAudioModeSupported() instead.
  if (SCGetSoundMode() == SC_SOUND_MODE_SURROUND) {
    SetHardwareAudioMode(SND_eAudioModeSurround);
  } else {
    SetHardwareAudioMode(SND_eAudioModeStereo);
  }
  // Room for one stream tool per audible voice, taken up front.
  m_StreamVoices.Reserve(GetMaxAudibleVoices());
}

RWii::~RWii() {
  SND_fn_vSetEffectSample(0xFFFFFFFFu);
  // The second argument repeats the alignment given to Alloc(): 32 for the zero loop, 4 for the
  // mix buffer. Keep each pair equal.
  RuloExt::Memory::Free(m_pZeroLoop, 32);
  RuloExt::Memory::Free(m_pMixBuffer, 4);
  if (g_pSilence != nullptr) {
    g_pSilence->~SilenceProvider();
    RuloExt::Memory::Free(g_pSilence, 4);
    g_pSilence = nullptr;
  }
  // Finds an empty list when Destroy_RWii() has already released the voices; it matters when the
  // object is destroyed by another path.
  ReleaseStreamVoices();
}

void RWii::ReleaseStreamVoices() {
  for (uint32_t i = 0; i < m_StreamVoices.Size(); ++i) {
    // The Voices were built with placement new in engine memory, so each needs an explicit
    // destructor call and then Free(); a plain delete would go to the wrong allocator.
    m_StreamVoices[i]->~Voice();
    RuloExt::Memory::Free(m_StreamVoices[i], 4);
  }
  m_StreamVoices.Clear();
}

int32_t Create_RWii(CAudioRenderer** out, const _SND_tdstToolFormat& format, _SND_tdstInitStruct* init) {
  *out = nullptr;
  void* memory = RuloExt::Memory::Alloc(sizeof(RWii), 4);
  if (memory == nullptr) return 0;
  RWii* r = new (memory) RWii();
  // Published before the two start calls below, so that RWii::Instance() and
  // SND_GetZeroMemoryLoopBuffer() already answer while these run.
  g_pRenderer = r;
  // The order counts: a refused format short-circuits the test, so the sample layer is not started
  // and the failure path has no sample layer to shut down.
  if (!r->SetOutputFormat(format) || SND_fn_eInitSample(init) != 1) {
    g_pRenderer = nullptr;
    r->~RWii();
    RuloExt::Memory::Free(memory, 4);
    return 0;
  }
  *out = r;
  return 1;
}

void Destroy_RWii(CAudioRenderer** p) {
  if (p == nullptr || *p == nullptr) return;
  RWii* r = static_cast<RWii*>(*p);
  // The stream tools' Voices stop their consumers, the sample layer's voices, while these still exist.
  r->ReleaseStreamVoices();
  SND_fn_vDesInitSample();
  r->~RWii();
  RuloExt::Memory::Free(r, 4);
  // Cleared after the destructor, which may therefore still reach code that asks for the instance.
  if (g_pRenderer == r) g_pRenderer = nullptr;
  *p = nullptr;
}

bool RWii::SetHardwareAudioMode(_SND_tdeAudioMode mode) {
  // The base class decides first; on its refusal neither the AX mode nor the software mode
  // changes.
  if (!CAudioRenderer::SetHardwareAudioMode(mode)) return false;
  if (mode == SND_eAudioModeSurround) {
    AXSetMode(AX_MODE_DPL2);
    SetSoftwareAudioMode(SND_eAudioModeSurround);
  } else if (mode == SND_eAudioModeStereo) {
    AXSetMode(AX_MODE_STEREO);
    SetSoftwareAudioMode(SND_eAudioModeStereo);
  } else {
    // Any other accepted mode leaves the AX mode as it is and mixes in stereo. The software mode
    // matters beyond the mix: GetPositionFormatForRenderer() chooses pan or pan with Dolby from
    // it.
    SetSoftwareAudioMode(SND_eAudioModeStereo);
  }
  return true;
}

bool RWii::IsHardwareAudioModeSupported(_SND_tdeAudioMode mode) const {
  // The console's own setting decides: set to mono it supports mono alone, otherwise stereo and
  // surround but not mono.
  const bool mono = SCGetSoundMode() == SC_SOUND_MODE_MONO;
  if (mode == SND_eAudioModeMono) return mono;
  if (mode == SND_eAudioModeStereo || mode == SND_eAudioModeSurround) return !mono;
  return false;
}

// The user latency offset (-0.12 s) that nothing changes.
float RWii::GetLatency() const { return GetMaxLatency() + -0.12f; }

uint32_t RWii::GetMaxAudibleVoices() const { return static_cast<uint32_t>(SND_fn_lGetNbVoiceWishedSample()); }

_SND_tdeAngle RWii::GetSpeakerBusAngle(_tdeSpeaker speaker) const {
  if (speaker == 1 || speaker == 2) return SND_eAngle45;
  if (speaker == 3 || speaker == 4) return SND_eAngle135;
  return SND_eAngle0;
}

uint32_t RWii::GetNbRequiredHardwareVoices(uint32_t channels, _SND_tdeTypeZip codec) const {
  // Codecs 1 to 4 need one voice whatever the channel count, while DSP-ADPCM needs one per
  // channel. A stereo sample thus costs 1 with codec 1 and 2 with DSP-ADPCM; an unknown codec
  // costs 0.
  if (codec >= 1 && codec <= 4) return 1;
  if (codec == SND_eTypeZipDspAdpcm) return channels;
  return 0;
}

void RWii::Synchro() { SND_fn_vSynchroSample(); }
void RWii::SetEffect(uint32_t effectId) { SND_fn_vSetEffectSample(effectId); }

bool RWii::PostInitEngineConf() {
  // SndManager::PostInitEngineConf() calls this before it fetches the module table for the virtual
  // player, so the count has to be in place by the time this returns.
  m_stHwModuleInfo.ulNbVoices = GetMaxAudibleVoices();
  return true;
}

_tdePositionFormat RWii::GetPositionFormatForRenderer() const {
  return GetSoftwareAudioMode() == SND_eAudioModeSurround ? SND_ePositionPanDolby : SND_ePositionPan;
}

// ---- Sample resources ------------------------------------------------------------------------------

namespace {

// Where a sample's bytes are: the sound data reference (the prefetched head when streamed), the stream
// reference, the streamed and prefetch flags and the prefetch word.
struct SampleData {
  uint32_t ref;
  uint32_t streamRef;
  bool streamed;
  bool prefetch;
  uint32_t prefetchWord;
};

bool FillSampleForm(const SampleDiskHead& h, const char* data, uint32_t dataSize, const SampleData& d,
                    _tdstSampleResourceMem* mem) {
  // The form is built in a local and copied out at the end, so a refused sample leaves *mem
  // untouched. The memset gives zero to the words that a branch below does not set.
  _tdstSampleResourceMem m;
  std::memset(&m, 0, sizeof(m));
  m.stHead = {h.ulId, h.ulType, h.rVolumeOffset, h.ulSecondWord};
  m.bStereoPan = h.bStereoPan;
  m.bEffectSend = h.bEffectSend;
  m.bLoop = h.bLoop;
  m.bSoftwareCodec = h.bSoftwareCodec;
  m.bNotify = h.bNotify;
  m.bWiimoteSpeaker = h.bWiimoteSpeaker;
  m.bUserEffects = h.bUserEffects;
  m.ulNotifyValue = h.ulNotifyValue;
  m.ulSampleRate = h.ulSampleRate;
  m.ulNbChannels = h.ulNbChannels;
  m.eSpeaker = static_cast<_tdeSpeaker>(h.ulSpeaker);
  // Counts the file carries are checked before anything is derived from them (the console trusted
  // them): one or two channels and a rate that gives a pitch ratio.
  if (m.ulNbChannels < 1 || m.ulNbChannels > 2 || m.ulSampleRate == 0 || m.ulSampleRate > 192000) return false;
  // A 16.16 ratio to 32000 Hz: 48000 gives 98304, which is 1.5, and 32000 gives 65536. The shift
  // is done in 64 bits because rates from 65536 up would overflow 32; the limit of 192000 gives
  // 6.0, which fits the result.
  m.rPitchRatio = static_cast<int32_t>((uint64_t{m.ulSampleRate} << 16) / 32000u);
  const uint32_t attackLength = h.ulAttackLength;
  const uint32_t loopLength = h.ulLoopLength;
  if (m.bSoftwareCodec != 0) {
    m.eCodec = static_cast<_SND_tdeTypeZip>(h.ulCodec);
    m.ulAttackSize = h.ulAttackSize;
    // PCM lengths come from the byte size, at two bytes per sample. The shift by the channel count
    // divides by 2 for mono and by 4 for stereo, so 4096 bytes are 2048 mono or 1024 stereo
    // frames. This holds only because the channel count was limited to 1 or 2 above.
    m.ulAttackLength = m.eCodec == SND_eTypeZipPcm ? m.ulAttackSize >> m.ulNbChannels : attackLength;
    m.aulSourceFormat[0] = d.streamed ? 1 : 0;
    // Word 1 has two meanings: for a streamed sample it is the prefetch flag, otherwise the sound
    // data reference. SND_MakeSampleForm() relies on the same split when it reads the words back.
    m.aulSourceFormat[1] = d.streamed ? (d.prefetch ? 1 : 0) : d.ref;
    if (d.streamed && d.prefetch) {
      m.aulSourceFormat[2] = d.ref;
      m.aulSourceFormat[3] = d.prefetchWord;
    }
    if (d.streamed) {
      m.aulSourceFormat[4] = d.streamRef;
      m.aulSourceFormat[5] = 40;
    }
    m.aulSourceFormat[6] = h.ulSourceFormatWord;
    // Words 7 and 8 are the whole size in bytes and the whole length in samples. The loop part
    // counts only when the sample loops: a stereo PCM attack of 1000 bytes and a loop of 3000 give
    // 4000 bytes and 4000 >> 2 = 1000 frames.
    m.aulSourceFormat[7] = m.bLoop != 0 ? m.ulAttackSize + h.ulLoopSize : m.ulAttackSize;
    m.aulSourceFormat[8] = m.eCodec == SND_eTypeZipPcm ? m.aulSourceFormat[7] >> m.ulNbChannels
                                                       : (m.bLoop != 0 ? attackLength + loopLength : attackLength);
  } else {
    m.eCodec = SND_eTypeZipDspAdpcm;
    m.ulAttackLength = attackLength;
    // Unlike the software branch, this adds the loop length without looking at bLoop.
    m.ulDspTotalLength = attackLength + loopLength;
    const uint32_t headers = h.ulDspHeadersOffset;
    // The offset is compared with the size first so that the unsigned subtraction cannot wrap.
    // With 1000 bytes of data and an offset of 900, 100 bytes remain: enough for one 64-byte
    // header, too few for the 128 of a stereo sample.
    if (data == nullptr || headers > dataSize || dataSize - headers < kDspHeaderBytes * m.ulNbChannels) return false;
    // The form points into the caller's data and copies nothing, so that data must stay in memory
    // for as long as the form is used.
    m.pDspHeader[0] = reinterpret_cast<const uint8_t*>(data) + headers;
    if (m.ulNbChannels == 2) m.pDspHeader[1] = m.pDspHeader[0] + kDspHeaderBytes;
    m.aulSourceFormat[1] = d.ref;
    // A DSP-ADPCM frame packs 14 samples into 8 bytes. A stereo sample of 28000 samples has 2000
    // frames per channel, so 2 * 8 * 2000 = 32000 bytes. The division drops a partial last frame.
    m.aulSourceFormat[7] = m.ulNbChannels * 8 * (m.ulDspTotalLength / 14);
    m.aulSourceFormat[8] = m.ulDspTotalLength;
    // A channel's end and loop offsets must lie inside its own frames.
    const uint32_t channelNibbles = 16 * (m.ulDspTotalLength / 14) + 16;
    for (uint32_t c = 0; c < m.ulNbChannels; ++c) {
      const DspAdpcmHeader dsp = ReadDspAdpcmHeader(m.pDspHeader[c]);
      if (dsp.ulEndNibble > channelNibbles || dsp.ulLoopNibble > dsp.ulEndNibble) return false;
    }
  }
  *mem = m;
  return true;
}

}  // namespace

bool RWii::LoadSampleResource(const _tdstBlockResourceDisk* disk, _tdstSampleResourceMem* mem, char*, char* data,
                              uint32_t dataSize) {
  if (disk == nullptr || mem == nullptr) return false;
  const SampleDiskHead h = ReadSampleDiskHead(reinterpret_cast<const uint8_t*>(disk));
  // A sample from disk has one sound data id, so the same reference serves as memory data and as
  // stream data.
  const uint32_t ref = Rulo::Private::SND_GetSndDataReference(h.ulSndDataId, true).m_index;
  return FillSampleForm(h, data, dataSize, {ref, ref, h.bStreamed != 0, h.bPrefetch != 0, h.ulPrefetchWord},
                        mem);
}

bool SND_MakeSampleForm(const _tdstBlockResourceMem* image, _tdstSampleResourceMem* out) {
  // The image starts with the same 128-byte head as the file, which is why ReadSampleDiskHead()
  // can decode it again below. Any resource other than a sample is refused.
  if (image == nullptr || out == nullptr || SndRes::Type(image) != SND_C_RES_SAMPLE) return false;
  const _SND_tdstToolSourceFormat f = SndRes::SourceFormat(image);
  const bool streamed = f.bStreamed != 0;
  // For a streamed sample hMemoryData is read as the prefetch flag and the reference to the
  // prefetched head is in hPrefetchData; for one held in memory hMemoryData is the reference
  // itself.
  const bool prefetch = streamed && f.hMemoryData != 0;
  const SampleData d{streamed ? f.hPrefetchData : f.hMemoryData, f.hStreamData, streamed, prefetch, f.ulPrefetchSize};
  return FillSampleForm(ReadSampleDiskHead(reinterpret_cast<const uint8_t*>(image)),
                        reinterpret_cast<const char*>(SndRes::Data(image)), SndRes::DataSize(image), d, out);
}

void RWii::UnLoadSampleResource(_tdstSampleResourceMem* mem) {
  // Nothing is freed: the header pointers lead into the data block that was passed to the load,
  // which the form does not own.
  if (mem != nullptr && mem->bSoftwareCodec == 0) mem->pDspHeader[0] = nullptr;
}

// ---- The pull ----------------------------------------------------------------------------------

void RWii::GetDataRenderer(int16_t* out, uint32_t frames) {
  // Held across the mix, the voice refill and the callbacks, so the graph cannot change between
  // them. ProcessVoices() disables interrupts inside it, which keeps the lock order.
  SndToolAutoLock guard;
  GetData(out, frames);
  ProcessVoices();
  // The theme paths' notifications queued during the pull, in order.
  if (ThemeExt* ext = SND_GetThemeExt()) ext->SendCallback();
}

void RWii::GetData(int16_t* out, uint32_t frames) {
  int16_t* left = out;
  // The output is planar while the child writes interleaved samples, hence the staging buffer. For
  // 512 frames the right channel starts at sample 512 and the block is 512 * 4 = 2048 bytes.
  int16_t* right = out + frames;
  if (m_pChild == nullptr || m_pMixBuffer == nullptr || frames > kMixFrames) {
    std::memset(out, 0, frames * 4);
    return;
  }
  _SND_tdstToolBufferSample b{frames, m_pMixBuffer};
  // Starts at zero so that a child that reports no count yields silence, not stale samples.
  uint32_t count = 0;
  const int32_t result = m_pChild->GetDataSample(&b, &count, this);
  switch (result) {
    case SND_TOOL_OK:
    case SND_TOOL_END:
    case SND_TOOL_END_NEAR:
    case SND_TOOL_NOT_READY: {
      // These four results may come with a partial block. The count is clamped to the request,
      // then the rest is padded: 300 frames of 512 leave frames 300 to 511 at zero on both sides.
      if (count > frames) count = frames;
      for (uint32_t i = 0; i < count; ++i) {
        left[i] = m_pMixBuffer[i * 2];
        right[i] = m_pMixBuffer[i * 2 + 1];
      }
      for (uint32_t i = count; i < frames; ++i) left[i] = right[i] = 0;
      break;
    }
    default:
      // Paused, done or silent; and also any other code, for which the console left the staging buffer
      // as it was, so that the last block was played again.
      std::memset(out, 0, frames * 4);
      break;
  }
}

void RWii::ProcessVoices() {
  // Keeps an interrupt handler from running between the IsPlaying() test and the Update() that
  // depends on it.
  Interrupts lock;
  for (uint32_t i = 0; i < m_StreamVoices.Size(); ++i) {
    if (m_StreamVoices[i]->IsPlaying()) m_StreamVoices[i]->Update();
  }
}

// ---- Hardware stream tools and sample voices ------------------------------------------------------

int32_t RWii::GetNewHardwareStreamTool(CTool* source, _tdstSampleResourceMem* resource, int32_t, int32_t,
                                       const SND_tdstHwVoiceParam&) {
  // A result of -1 means no free voice, and -2 means that the source, its format or a later step
  // failed. NewHardwareStream() passes both codes on.
  const int32_t i = lGetNextAvailableVoiceIndex();
  if (i < 0) return -1;
  _SND_tdstToolFormat format = {0, 1, 0, 0};
  if (source == nullptr) return -2;
  source->GetOutputFormat(format);
  if (!IsInputFormatValidHardwareStreamTool(format)) return -2;
  NVoice* v = SND_GetSampleVoice(i);
  if (!AllocHWStreamToolBuffer(i, format.ulNbChannels)) return -2;
  // The channel count comes from the format; the console set it in the resource for the call.
  if (!v->Create(cbVoiceDestroyed, resource, format.ulNbChannels)) {
    // Each later failure undoes more: here the voice itself, after Create() a StopVoice(), and
    // once the Voice exists its destruction followed by Reset() and StopVoice(). A new step needs
    // its own matching undo.
    v->Destroy();
    return -2;
  }
  v->SetSrcType(AX_SRC_TYPE_LINEAR);
  v->SetFreq(format.ulFrequency);
  void* memory = RuloExt::Memory::Alloc(sizeof(Voice), 4);
  if (!v->InitSpec(format.ulNbChannels) || memory == nullptr) {
    RuloExt::Memory::Free(memory, 4);
    v->StopVoice();
    return -2;
  }
  Voice* voice = new (memory) Voice(source);
  // From here the Voice feeds the sample voice and m_StreamVoices owns it. The parameters are not
  // applied here; the caller does that with SetParamHardwareStreamTool().
  if (!voice->AddConsumer(v) || !m_StreamVoices.PushBack(voice)) {
    voice->~Voice();
    RuloExt::Memory::Free(memory, 4);
    v->Reset();
    v->StopVoice();
    return -2;
  }
  return i;
}

bool RWii::SetParamHardwareStreamTool(void* handle, const SND_tdstHwVoiceParam* param) {
  NVoice* v = SND_GetSampleVoice(Index(handle));
  if (v == nullptr) return false;
  if (!v->SetParam(param, GetPositionFormatForRenderer(), v->GetFreq())) {
    // A refused parameter set ends the stream tool, Voice included. Stop() gets a local copy, so
    // the caller's handle keeps its value and must be dropped when this returns false.
    void* h = handle;
    Stop(&h);
    return false;
  }
  return true;
}

bool RWii::UpdateResHardwareStreamTool(void* handle, _tdstSampleResourceMem* resource) {
  NVoice* v = SND_GetSampleVoice(Index(handle));
  if (v == nullptr) return false;
  // The old resource may be freed once this has returned, and the new one must then stay alive
  // with the voice; SetResourceHardwareStream() depends on this order.
  v->SetResource(resource);
  return true;
}

void RWii::Stop(void** handle) {
  const int32_t i = Index(*handle);
  NVoice* v = SND_GetSampleVoice(i);
  if (v == nullptr) return;
  // A voice with an owner belongs to a stream tool. The owner leaves the list before it is
  // destroyed, so that ProcessVoices() cannot meet a freed entry. A plain sample voice goes
  // straight to the stop below.
  if (Voice* owner = v->GetOwner()) {
    for (uint32_t k = 0; k < m_StreamVoices.Size(); ++k) {
      if (m_StreamVoices[k] == owner) {
        m_StreamVoices.Erase(k);
        break;
      }
    }
    owner->~Voice();
    RuloExt::Memory::Free(owner, 4);
    v->Reset();
  }
  SND_fn_vStopSample(i);
}

bool RWii::MultiplePlay(int32_t n, void** handles, const _sHardwareVoiceAudioParam* params) {
  // No interrupt handler can run between two voices of the batch, so it never sees a group half
  // started. The stop, parameter, pause and resume batches hold the guard for the same reason.
  Interrupts lock;
  return CAudioRenderer::MultiplePlay(n, handles, params);
}

void RWii::MultipleStop(int32_t n, void** handles) {
  Interrupts lock;
  CAudioRenderer::MultipleStop(n, handles);
}

bool RWii::MultipleSetParam(int32_t n, void** handles, const _sHardwareVoiceAudioParam* params) {
  Interrupts lock;
  return CAudioRenderer::MultipleSetParam(n, handles, params);
}

void RWii::Pause(void* handle) { SND_fn_vPauseSample(Index(handle)); }

void RWii::MultiplePause(int32_t n, void** handles) {
  Interrupts lock;
  CAudioRenderer::MultiplePause(n, handles);
}

void RWii::Resume(void* handle) { SND_fn_vResumeSample(Index(handle)); }

void RWii::MultipleResume(int32_t n, void** handles) {
  Interrupts lock;
  CAudioRenderer::MultipleResume(n, handles);
}

bool RWii::TestIsPlaying(void** handle) { return SND_fn_bTestIsPlayingSample(Index(*handle)); }
float RWii::GetPos(void* handle) { return SND_fn_fGetPosSample(Index(handle)); }

int32_t RWii::Play(_tdstSampleResourceMem* resource, const SND_tdstHwVoiceParam* param, int32_t priority, int32_t) {
  // -1 is also what PlayHardware() treats as failure; the last parameter, unnamed here, is
  // ignored.
  if (resource == nullptr) return -1;
  return SND_fn_lPlaySample(resource, param, GetPositionFormatForRenderer(), priority);
}

bool RWii::SetParam(void* handle, const SND_tdstHwVoiceParam* param) {
  // Unlike SetParamHardwareStreamTool(), a refusal is just reported and the voice is not stopped
  // here.
  return SND_fn_bSetParamSample(Index(handle), param, GetPositionFormatForRenderer());
}
