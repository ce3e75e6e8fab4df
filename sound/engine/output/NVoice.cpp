// The AX voice of a sample, a ring or an output stream.
#include "sound/engine/output/NVoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/host/bytes.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_memory.h"
#include "platform/os/os_time.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/effects/TEffectChain.h"
#include "sound/engine/graph/sndmath.h"
#include "sound/engine/output/RWii.h"
#include "sound/engine/output/sndsample.h"
#include "sound/engine/sndreal.h"

namespace {

// The guard restores the level it found rather than enabling interrupts outright, so one taken
// inside another leaves them off until the outer one ends.
struct Interrupts {
  Interrupts() : level(OSDisableInterrupts()) {}
  ~Interrupts() { OSRestoreInterrupts(level); }
  bool level;
};

// AX takes 32-bit addresses, so sound memory has to lie where a pointer survives the cut to 32
// bits; FromPhysical is the exact way back.
uint32_t Physical(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
uint8_t* FromPhysical(uint32_t a) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(a)); }

constexpr uint32_t kRingChannelBytes = 8192;
// One block holds 512 samples of a channel, an eighth of that channel's ring.
constexpr uint32_t kBlockChannelBytes = 1024;
constexpr uint32_t kAxPriority = 30;

// The linear 16-bit volume of a decibel volume (0x7FFF is 0 dB).
uint16_t Linear16(int32_t dB) {
  const int32_t v = SND_fn_lConvertDb2LinearVolume(dB, 16);
  // The clamp comes before the cast because a value outside 0 to 0x7FFF would wrap or turn into
  // another volume in 16 bits.
  return static_cast<uint16_t>(std::clamp(v, 0, 0x7FFF));
}

}  // namespace

DspAdpcmHeader ReadDspAdpcmHeader(const uint8_t* bytes) {
  host::ByteReader r(bytes, kDspAdpcmHeaderSize, host::Endian::kBig);
  DspAdpcmHeader h{};
  // Reads run in sequence, so the two skips keep the later fields aligned: the loop nibble is at
  // byte 4, the end nibble at 8, the coefficients at 16 and the gain at 48. The last two of the 64
  // bytes stay unread.
  r.Skip(4);
  h.ulLoopNibble = r.U32();
  h.ulEndNibble = r.U32();
  r.Skip(4);
  for (auto& pair : h.ausCoef) {
    pair[0] = r.U16();
    pair[1] = r.U16();
  }
  h.usGain = r.U16();
  h.usPredScale = r.U16();
  h.usYn1 = r.U16();
  h.usYn2 = r.U16();
  h.usLoopPredScale = r.U16();
  h.usLoopYn1 = r.U16();
  h.usLoopYn2 = r.U16();
  return h;
}

// ---- Ring layout -------------------------------------------------------------------------------------

bool NVoice::AudioBufferSpecWii::SetNbChannels(uint32_t channels) {
  // The old staging block goes first, so a voice can be laid out again without leaking it. Two
  // channels give a ring of 16,384 bytes, blocks of 2,048 and a threshold of 6,144. When the
  // allocation fails the sizes are set all the same, and GetBuffer refuses on the null staging
  // pointer.
  Destroy();
  m_ulNbChannels = channels;
  m_ulRingSize = channels * kRingChannelBytes;
  m_ulBlockSize = channels * kBlockChannelBytes;
  m_ulThreshold = channels * 3072;
  m_pStaging = static_cast<uint8_t*>(RuloExt::Memory::Alloc(m_ulBlockSize, 32));
  return m_pStaging != nullptr;
}

// Frees the staging block alone; the ring itself belongs to the voice. Clearing the pointer
// matters because the voice's destructor and the layout's own both come through here.
void NVoice::AudioBufferSpecWii::Destroy() {
  RuloExt::Memory::Free(m_pStaging, 32);
  m_pStaging = nullptr;
}

bool NVoice::AudioBufferSpecWii::GetBuffer(uint32_t, uint32_t writePosition, _SND_tdstToolBufferByte& out) {
  if (writePosition >= m_ulRingSize || m_pStaging == nullptr) return false;
  out.ulSize = m_ulBlockSize;
  // The producer fills the staging block, not the ring, and nothing is heard until ReleaseBuffer
  // copies it over. Only one block can therefore be out at a time.
  out.pData = m_pStaging;
  return true;
}

// The position counts interleaved bytes. In a stereo ring of 16,384 bytes with blocks of 2,048,
// the last position accepted is 14,336; a later one drops the block.
void NVoice::AudioBufferSpecWii::ReleaseBuffer(uint32_t writePosition, const _SND_tdstToolBufferByte& block) {
  if (m_ulStartAddress == 0 || block.pData == nullptr) return;
  // A block that would cross the ring's end would write into the memory after it.
  if (writePosition > m_ulRingSize || m_ulRingSize - writePosition < m_ulBlockSize) return;
  uint8_t* ring = FromPhysical(m_ulStartAddress);
  if (m_ulNbChannels == 1) {
    std::memcpy(ring + writePosition, block.pData, m_ulBlockSize);
    // The DSP reads main memory and not the CPU's cache, so without the flush it would play what
    // the ring held before.
    DCFlushRange(ring + writePosition, m_ulBlockSize);
    return;
  }
  // 512 interleaved frames: the left samples to the first half of the ring, the right to the second.
  int16_t* left = reinterpret_cast<int16_t*>(ring + writePosition / 2);
  // Half of an interleaved position is the offset within one channel: position 2,048 writes the
  // left samples from byte 1,024 and the right ones from 8,192 + 1,024 = 9,216.
  int16_t* right = reinterpret_cast<int16_t*>(ring + kRingChannelBytes + writePosition / 2);
  const int16_t* in = static_cast<const int16_t*>(block.pData);
  for (uint32_t i = 0; i < kBlockChannelBytes / 2; ++i) {
    left[i] = in[i * 2];
    right[i] = in[i * 2 + 1];
  }
  DCFlushRange(left, kBlockChannelBytes);
  DCFlushRange(right, kBlockChannelBytes);
}

void NVoice::AudioBufferSpecWii::ClearRing() {
  if (m_ulStartAddress == 0) return;
  std::memset(FromPhysical(m_ulStartAddress), 0, m_ulRingSize);
  DCFlushRange(FromPhysical(m_ulStartAddress), m_ulRingSize);
}

// ---- Voice -----------------------------------------------------------------------------------------

NVoice::NVoice() = default;

// Only the staging block is released here. The AX voices and the ring memory are given back by
// StopVoice, which has to run before a claimed voice is destroyed.
NVoice::~NVoice() { m_Layout.Destroy(); }

// For a ring voice SetAddress has to come first, because SetAXVoiceParams takes the ring path when
// the end address is not 0. A true result means the AX voices are claimed, not that a sample is
// ready to play; m_bSampleReady tells that.
bool NVoice::Create(AXVoiceCallback destroyed, _tdstSampleResourceMem* resource, uint32_t channels) {
  Reset();
  m_ulLastPlayerPos = 0;
  m_ulConsumedTotal = 0;
  m_fObstruction = 0.0f;
  m_bObstructionChanged = false;
  m_fOccVolume = 0.0f;
  m_fOccCutoff = 16000.0f;
  m_bOcclusionChanged = false;
  m_bOccInitialised = false;
  m_bTransition = false;
  m_ulLastItems = 0;
  m_fLastAmounts = 0.0f;
  m_bTwoChannels = false;
  if (channels == 0) channels = resource != nullptr ? resource->ulNbChannels : 1;
  // Interrupts stay off until the setup is done, so the AX callback, which gets this object as its
  // context, can't run while the voice pointers and flags are half set.
  Interrupts lock;
  m_pAx = AXAcquireVoice(kAxPriority, destroyed, reinterpret_cast<uintptr_t>(this));
  if (m_pAx == nullptr) return false;
  if (channels == 2) {
    m_bTwoChannels = true;
    m_pAx2 = AXAcquireVoice(kAxPriority, destroyed, reinterpret_cast<uintptr_t>(this));
    if (m_pAx2 == nullptr) {
      // A two-channel sound gets both voices or none, so the first is handed back when the second
      // can't be had.
      AXFreeVoice(m_pAx);
      m_pAx = nullptr;
      m_bInUse = false;
      m_bHwValid = false;
      return false;
    }
  }
  // Held means claimed but not running. Until StartVoice clears it, TestIsPlaying answers true and
  // SetParam skips its end test.
  m_bHeld = true;
  m_bInUse = true;
  m_pResource = resource;
  m_bHwValid = true;
  SetAXVoiceParams();
  return true;
}

bool NVoice::IsHWVoiceValid() const { return m_bHwValid && m_pAx != nullptr && (!m_bTwoChannels || m_pAx2 != nullptr); }

// The voice owns the memory from here on: Destroy frees it as a MEM2 block. A nonzero end address
// is also what marks a ring voice.
void NVoice::SetAddress(uint32_t start, uint32_t end, void* memory) {
  m_ulStartAddress = start;
  m_ulEndAddress = end;
  m_pRingMemory = memory;
}

// The result is in the units of the voice's format, 16-bit samples for a ring and nibbles for a
// sample, so callers have to scale it. It is 0 without a voice.
uint32_t NVoice::GetCurrentAddress() const {
  Interrupts lock;
  return m_pAx != nullptr ? AXGetVoiceCurrentAddr(m_pAx) : 0;
}

void NVoice::SetSrcType(uint32_t type) {
  Interrupts lock;
  if (m_pAx != nullptr) AXSetVoiceSrcType(m_pAx, type);
  if (m_pAx2 != nullptr) AXSetVoiceSrcType(m_pAx2, type);
}

void NVoice::SetPriority(uint32_t priority) {
  Interrupts lock;
  if (m_pAx != nullptr) AXSetVoicePriority(m_pAx, priority);
}

void NVoice::SetSampleAddresses(AXVPB* v, uint32_t channel) {
  _tdstSampleResourceMem* r = m_pResource;
  const DspAdpcmHeader header = ReadDspAdpcmHeader(r->pDspHeader[channel]);
  // AX addresses ADPCM data in nibbles, hence twice the byte address.
  uint32_t start = Physical(r->pSoundData) * 2;
  if (channel == 1) {
    // The right channel's frames start at the first frame boundary after the left channel's.
    const uint32_t total = r->aulSourceFormat[7] & ~1u;
    // Channel 0 has to be set up before channel 1, whose start builds on ulDspDataStart[0]. A
    // frame is 16 nibbles: a total of 1,001 becomes 1,000 and then 1,008, the next multiple of 16.
    start = r->ulDspDataStart[0] + ((total + 15u) & ~15u);
  }
  r->ulDspDataStart[channel] = start;
  AXPBADDR a;
  a.format = AX_PB_FORMAT_ADPCM;
  a.loopFlag = 1;
  // The first two nibbles of a frame are its predictor and scale byte, not samples. Playing starts
  // behind them, and the value they hold is passed on as pred_scale below.
  a.currentAddress = start + 2;
  a.endAddress = start + header.ulEndNibble;
  if (r->bLoop != 0) {
    a.loopAddress = start + header.ulLoopNibble;
  } else {
    // After its end the voice loops on silence until it is seen as finished.
    a.loopAddress = Physical(SND_GetZeroMemoryLoopBuffer()) * 2 + 2;
  }
  AXSetVoiceAddr(v, &a);
  AXPBADPCM d;
  for (uint32_t i = 0; i < 8; ++i) {
    d.a[i][0] = header.ausCoef[i][0];
    d.a[i][1] = header.ausCoef[i][1];
  }
  d.gain = header.usGain;
  d.pred_scale = header.usPredScale;
  d.yn1 = header.usYn1;
  d.yn2 = header.usYn2;
  AXSetVoiceAdpcm(v, &d);
  // The decoder works from its two previous samples, so a jump to the loop address needs the
  // history that belongs there; otherwise the loop would start with a wrong waveform.
  AXPBADPCMLOOP loop{header.usLoopPredScale, header.usLoopYn1, header.usLoopYn2};
  AXSetVoiceAdpcmLoop(v, &loop);
  // A nonzero start address doesn't turn this into a ring voice, since IsRingVoice looks at the
  // end address alone.
  if (channel == 0) m_ulStartAddress = (start + 2) >> 16;
}

void NVoice::SetAXVoiceParams() {
  // The envelope stays at full level with no change per sample; loudness is controlled through the
  // mix instead.
  const AXPBVE ve{0x7FFF, 0};
  AXSetVoiceVe(m_pAx, &ve);
  if (m_pAx2 != nullptr) AXSetVoiceVe(m_pAx2, &ve);
  if (IsRingVoice()) {
    AXPBADDR a;
    a.format = AX_PB_FORMAT_PCM16;
    a.loopFlag = 1;
    if (!m_bTwoChannels) {
      a.loopAddress = m_ulStartAddress / 2;
      a.currentAddress = m_ulStartAddress / 2;
      a.endAddress = m_ulEndAddress / 2;
      AXSetVoiceAddr(m_pAx, &a);
    } else {
      a.loopAddress = m_ulStartAddress / 2;
      a.currentAddress = a.loopAddress;
      // PCM16 addresses count samples and the end address is the last sample played, hence the 2
      // bytes less. A ring at 0x1000 ends its left half at 0x17FF, and the right one starts at
      // 0x1800.
      a.endAddress = (m_ulStartAddress + kRingChannelBytes - 2) / 2;
      AXSetVoiceAddr(m_pAx, &a);
      a.loopAddress = (m_ulStartAddress + kRingChannelBytes) / 2;
      a.currentAddress = a.loopAddress;
      a.endAddress = m_ulEndAddress / 2;
      AXSetVoiceAddr(m_pAx2, &a);
    }
    AXSetVoiceSrcType(m_pAx, AX_SRC_TYPE_NONE);
    if (m_pAx2 != nullptr) AXSetVoiceSrcType(m_pAx2, AX_SRC_TYPE_NONE);
    return;
  }
  // Leaving here or at the sound-data test below keeps m_bSampleReady false, which is how Play
  // learns that there is nothing to start.
  if (m_pResource == nullptr || m_pResource->pDspHeader[0] == nullptr) return;
  if (m_pResource->pSoundData == nullptr && m_pResource->aulSourceFormat[1] != 0) {
    // The frames are the sample's sound-data object, when it is loaded.
    const Rulo::UnionFriendlyObjectHandle<SndData> data{m_pResource->aulSourceFormat[1]};
    m_pResource->pSoundData = reinterpret_cast<const uint8_t*>(data.GetNativePtr());
  }
  if (m_pResource->pSoundData == nullptr) return;
  m_bSampleReady = true;
  AXSetVoiceSrcType(m_pAx, AX_SRC_TYPE_LINEAR);
  SetSampleAddresses(m_pAx, 0);
  if (m_pAx2 != nullptr && m_pResource->pDspHeader[1] != nullptr) {
    AXSetVoiceSrcType(m_pAx2, AX_SRC_TYPE_LINEAR);
    SetSampleAddresses(m_pAx2, 1);
  }
}

// SetAddress has to come before this call: the layout copies the start address, and while its copy
// is 0 both ReleaseBuffer and ClearRing do nothing.
bool NVoice::InitSpec(uint32_t channels) {
  if (!m_Layout.SetNbChannels(channels)) return false;
  m_Layout.SetStartAddress(m_ulStartAddress);
  if (!SetAudioBufferSpec(&m_Layout)) return false;
  SetSilenceProvider(SND_GetSilenceProvider(true));
  return true;
}

uint32_t NVoice::GetWiimoteSpeakerFlags(const SND_tdstHwVoiceParam* param) {
  m_bWiimoteSpeaker = false;
  Rulo::Private::WiimoteSpeakerLookup lookup = Rulo::Private::GetWiimoteSpeakerLookup();
  if (lookup == nullptr || param == nullptr) return 0;
  SND_tdfnWiimoteSpeakerRouting routing = lookup(param->pvObjectType);
  if (routing == nullptr || m_pResource == nullptr || m_pResource->bWiimoteSpeaker == 0) return 0;
  // Set even if the routing leaves the mask empty. SetVolPanPitch then clears the main mix without
  // feeding a remote, so the sound is silent and not sent to the television.
  m_bWiimoteSpeaker = true;
  uint32_t mask = 0;
  routing(param->pvGameObject, param->pvUserData, param->lEventId, mask);
  return mask & 15u;
}

void NVoice::SetVolPanPitch(const SND_tdstHwVoiceParam* param, _tdePositionFormat format, uint32_t frequency,
                            AXPBMIX* mix, AXPBRMTMIX* rmt, AXPBSRC* src, uint32_t flags) {
  // A voice without a resource has no flag of its own to read, so it uses the one given by
  // SetEffectSend.
  const bool effectSend = m_pResource != nullptr ? m_pResource->bEffectSend != 0 : m_bRingEffectSend;
  int32_t pan = param->ucPan;
  // A two-channel sample that doesn't ask for panning is centred at 64, which leaves both sides at
  // full level.
  if (m_bTwoChannels && m_pResource != nullptr && m_pResource->bStereoPan == 0) pan = 64;
  std::memset(mix, 0, sizeof(*mix));
  std::memset(rmt, 0, sizeof(*rmt));
  int32_t rVol = param->rVol;
  ApplyOcclusionVolume(&rVol);
  // The pan moves the level from one side to the other: the far side falls linearly to nothing.
  const int32_t level = Linear16(rVol);
  int32_t left = level;
  int32_t right = level;
  if (format != SND_ePositionAngle) {
    pan = std::clamp(pan, 0, 128);
    // With a pan of 96 the left side gets (128 - 96) / 64, half the level, and the right side
    // keeps all of it.
    if (pan > 64) left = level * (128 - pan) / 64;
    if (pan < 64) right = level * pan / 64;
  }
  if (!SND_IsOutputStereo()) left = right = (left + right) / 2;
  if (format == SND_ePositionPanDolby) {
    // The Dolby value splits each side between front and rear in parts of 128. With 32, a side of
    // 1,000 puts 250 in the rear and 750 in front.
    const int32_t s = std::clamp<int32_t>(param->ucDolby, 0, 128);
    mix->vRearR = static_cast<uint16_t>((s * right) >> 7);
    mix->vRearL = static_cast<uint16_t>((s * left) >> 7);
    left = ((128 - s) * left) >> 7;
    right = ((128 - s) * right) >> 7;
  }
  mix->vL = static_cast<uint16_t>(left);
  mix->vR = static_cast<uint16_t>(right);
  // The sends are copied after the pan and the Dolby split, so the effect hears the same placement
  // as the main mix.
  if (effectSend) {
    mix->vAuxAL = mix->vL;
    mix->vAuxAR = mix->vR;
    mix->vAuxARearL = mix->vRearL;
    mix->vAuxARearR = mix->vRearR;
  }
  if (m_bWiimoteSpeaker) {
    AXSetVoiceRmtOn(m_pAx, 1);
    // The level is saved before the main mix is wiped, since the remotes take over the left level
    // as their volume.
    const uint16_t v = mix->vL;
    std::memset(mix, 0, sizeof(*mix));
    // Each remote has four 16-bit words, of which the first and third are volumes; the others stay
    // 0. Flags of 5 pick remotes 0 and 2 and fill words 0, 2, 8 and 10.
    uint16_t* r = &rmt->vMain0;
    for (uint32_t k = 0; k < 4; ++k) {
      if ((flags >> k) & 1u) {
        r[k * 4] = v;
        r[k * 4 + 2] = v;
      }
    }
  }
  uint32_t ratio;
  if (m_pResource != nullptr && frequency == 0) {
    ratio = static_cast<uint32_t>(SND_fn_rMulRealRealSnd(param->rPitch, m_pResource->rPitchRatio));
  } else {
    // The ratio is 16.16 fixed point against the 32,000 Hz output. At normal pitch (65536), 48,000
    // Hz gives 1.5, or 0x18000: ratioHi is 1 and ratioLo 0x8000.
    const float r = static_cast<float>(param->rPitch) / 65536.0f * static_cast<float>(frequency) / 32000.0f;
    ratio = static_cast<uint32_t>(r * 65536.0f);
  }
  // Limits the ratio to between 1/512 and 4. A zero frequency without a resource ends at the lower
  // limit.
  ratio = std::clamp<uint32_t>(ratio, 0x80u, 0x40000u);
  std::memset(src, 0, sizeof(*src));
  src->ratioHi = static_cast<uint16_t>(ratio >> 16);
  src->ratioLo = static_cast<uint16_t>(ratio & 0xFFFFu);
}

void NVoice::SendMix(const AXPBMIX& mix) {
  if (!m_bTwoChannels || m_pAx2 == nullptr) {
    AXSetVoiceMix(m_pAx, &mix);
    return;
  }
  // Each channel keeps its own main side; both keep the reverb send (aux A left and right, and its rear
  // left word); neither feeds aux B or the rear speakers.
  AXPBMIX left = mix;
  left.vR = left.vAuxBL = left.vAuxBR = left.vRearR = left.vRearL = left.vAuxARearR = 0;
  AXPBMIX right = mix;
  right.vL = right.vAuxBL = right.vAuxBR = right.vRearR = right.vRearL = right.vAuxARearR = 0;
  AXSetVoiceMix(m_pAx, &left);
  AXSetVoiceMix(m_pAx2, &right);
}

void NVoice::ApplyOcclusionVolume(int32_t* rVol) const {
  // Volumes are 16.16 decibels. The sum is made in 64 bits so it can't overflow before the clamp,
  // and the ceiling of 0 keeps a positive occlusion volume from amplifying: -2 dB with +6 dB gives
  // 0 dB, not +4.
  const int64_t v = int64_t{*rVol} + static_cast<int64_t>(m_fOccVolume * 65536.0f);
  *rVol = static_cast<int32_t>(std::clamp<int64_t>(v, SND_C_VOLUME_SILENCE, 0));
}

bool NVoice::Play(_tdstSampleResourceMem* resource, const SND_tdstHwVoiceParam* param, _tdePositionFormat format,
                  int32_t) {
  m_bSampleReady = false;
  if (!Create(cbVoiceDestroyed, resource)) return false;
  if (!m_bSampleReady) {
    // No frames to play (the sound data is not loaded, or the sample is not DSP-ADPCM).
    StopVoice();
    return false;
  }
  // Create has cleared m_bOccInitialised, so this first call takes the target values at once
  // instead of gliding to them. The forced apply then sets the filter whatever the change flags
  // say.
  SaveOccObstPropreties(&param->stOccObst);
  ApplyOccObstPropreties(true);
  const uint32_t flags = GetWiimoteSpeakerFlags(param);
  AXPBMIX mix;
  AXPBRMTMIX rmt;
  AXPBSRC src;
  {
    Interrupts lock;
    SetVolPanPitch(param, format, 0, &mix, &rmt, &src, flags);
    AXSetVoiceSrc(m_pAx, &src);
    if (m_pAx2 != nullptr) AXSetVoiceSrc(m_pAx2, &src);
    SendMix(mix);
    AXSetVoiceRmtMix(m_pAx, &rmt);
  }
  return StartVoice();
}

bool NVoice::StartVoice() {
  Interrupts lock;
  if (!IsHWVoiceValid()) {
    m_bHwValid = false;
    m_bInUse = false;
    return false;
  }
  m_bHeld = false;
  // The start frame gives SetParam and TestIsPlaying a grace of two audio frames before they judge
  // whether the voice has ended.
  m_ulStartFrame = SND_GetAudioFrameCount();
  AXSetVoiceState(m_pAx, AX_PB_STATE_RUN);
  if (m_pAx2 != nullptr) AXSetVoiceState(m_pAx2, AX_PB_STATE_RUN);
  return true;
}

bool NVoice::SetParam(const SND_tdstHwVoiceParam* param, _tdePositionFormat format, uint32_t frequency) {
  if (!m_bInUse) return false;
  Interrupts lock;
  if (!IsHWVoiceValid()) {
    m_bInUse = false;
    return false;
  }
  bool result = true;
  bool send = true;
  if (!m_bHeld) {
    if (SND_GetAudioFrameCount() - m_ulStartFrame > 2) {
      result = TestAndModifyPlayingState();
    } else {
      // During the grace the mix and ratio set up by Play stand. The occlusion is still saved and
      // applied, but nothing else is sent.
      send = false;
    }
  }
  if (!result) return false;
  SaveOccObstPropreties(&param->stOccObst);
  ApplyOccObstPropreties(false);
  if (!send) return true;
  if (m_bTwoChannels) format = SND_ePositionPan;
  const uint32_t flags = GetWiimoteSpeakerFlags(param);
  AXPBMIX mix;
  AXPBRMTMIX rmt;
  AXPBSRC src;
  SetVolPanPitch(param, format, frequency, &mix, &rmt, &src, flags);
  const float ratio = static_cast<float>(src.ratioHi) + static_cast<float>(src.ratioLo) / 65535.0f;
  AXSetVoiceSrcRatio(m_pAx, ratio);
  if (m_pAx2 != nullptr) AXSetVoiceSrcRatio(m_pAx2, ratio);
  AXSetVoiceRmtMix(m_pAx, &rmt);
  SendMix(mix);
  return true;
}

bool NVoice::SetParam(_tdeChannel channel) {
  AXPBMIX mix;
  std::memset(&mix, 0, sizeof(mix));
  const bool stereo = SND_IsOutputStereo();
  switch (channel) {
    case SND_eChannelBoth:
      // 0x3FFF is half of full level, so two voices playing the same signal at this setting add up
      // to 0x7FFE and stay within range.
      mix.vL = mix.vR = 0x3FFF;
      break;
    case SND_eChannelLeft:
      mix.vL = stereo ? 0x7FFF : 0x3FFF;
      mix.vR = stereo ? 0 : 0x3FFF;
      break;
    case SND_eChannelRight:
      mix.vL = stereo ? 0 : 0x3FFF;
      mix.vR = stereo ? 0x7FFF : 0x3FFF;
      break;
  }
  Interrupts lock;
  if (m_pAx == nullptr) return false;
  AXSetVoiceMix(m_pAx, &mix);
  return true;
}

// Interrupts have to be off already, as the callers see to. m_bInUse and the ring memory are left
// alone, so the caller decides what happens to the rest of the voice.
void NVoice::FreeAxVoices() {
  if (m_pAx != nullptr) {
    AXSetVoiceState(m_pAx, AX_PB_STATE_STOP);
    AXFreeVoice(m_pAx);
  }
  if (m_pAx2 != nullptr) {
    AXSetVoiceState(m_pAx2, AX_PB_STATE_STOP);
    AXFreeVoice(m_pAx2);
  }
  m_pAx = nullptr;
  m_pAx2 = nullptr;
  m_bHwValid = false;
}

void NVoice::StopVoice() {
  {
    Interrupts lock;
    // This has to come before Destroy, which clears the AX pointers without freeing the voices and
    // frees the ring memory that a running voice would still read.
    if (m_bHwValid) FreeAxVoices();
  }
  Destroy();
  m_bInUse = false;
}

void NVoice::Destroy() {
  Interrupts lock;
  if (m_pRingMemory != nullptr) RuloExt::Memory::Free(m_pRingMemory, 4, RuloExt::Memory::kMemoryTypeMem2);
  m_pRingMemory = nullptr;
  m_Layout.Destroy();
  m_bInUse = false;
  m_bHwValid = false;
  m_bHeld = false;
  m_pAx = nullptr;
  m_pAx2 = nullptr;
  m_pResource = nullptr;
  m_ulStartAddress = 0;
  // With the end address at 0 the object is no longer a ring voice; another ring needs SetAddress
  // again before Create.
  m_ulEndAddress = 0;
  m_bWiimoteSpeaker = false;
  m_bTwoChannels = false;
  m_bRingEffectSend = false;
  m_fOccVolume = 0.0f;
  m_fOccCutoff = 16000.0f;
  m_fObstruction = 0.0f;
  m_bOccInitialised = false;
  m_bTransition = false;
  m_bLpfOn = false;
}

void NVoice::Pause() {
  if (!m_bInUse || !m_bHwValid) return;
  // A ring voice pauses through its tool: the console ran the sample voice's finished tests on it,
  // which read a ring as finished and stopped it. Here the tool pauses and the ring plays its silence.
  if (GetOwner() != nullptr) {
    if (CTool* tool = GetOwner()->GetProducer().GetSource()) tool->Pause();
    return;
  }
  Interrupts lock;
  // A sample already past its end is stopped for good, since holding it would make TestIsPlaying
  // report a finished sound as playing.
  const bool finished = HasReachedItsEnd();
  if (finished) {
    AudioConsumer::Stop();
  } else {
    m_bHeld = true;
    AXSetVoiceState(m_pAx, AX_PB_STATE_STOP);
    if (m_pAx2 != nullptr) AXSetVoiceState(m_pAx2, AX_PB_STATE_STOP);
  }
}

void NVoice::Resume() {
  if (!m_bInUse) return;
  if (GetOwner() != nullptr) {
    if (CTool* tool = GetOwner()->GetProducer().GetSource()) tool->Resume();
    m_bHeld = false;
    return;
  }
  Interrupts lock;
  if (m_bHwValid && m_bHeld) {
    // The end is tested again because a held voice skips that test elsewhere, and restarting a
    // finished one would only run the silent loop.
    const bool finished = HasReachedItsEnd();
    if (finished) {
      AudioConsumer::Stop();
    } else {
      AXSetVoiceState(m_pAx, AX_PB_STATE_RUN);
      if (m_pAx2 != nullptr) AXSetVoiceState(m_pAx2, AX_PB_STATE_RUN);
    }
  }
  m_bHeld = false;
}

bool NVoice::HasReachedItsEnd() const {
  if (IsRingVoice() || m_pAx == nullptr || m_pResource == nullptr || m_pResource->bLoop != 0) return false;
  // The console compared the upper half of the address with the data start's, which holds only while
  // the zero loop buffer lies in a lower 32 KB than the sample; here the address is tested against the
  // sample's own range.
  const uint32_t current = AXGetVoiceCurrentAddr(m_pAx);
  const uint32_t start = m_pResource->ulDspDataStart[0];
  // A sample that doesn't loop moves to the zero buffer after its end, which can lie on either
  // side of the data, so both bounds are tested. With data from 0x2000 to 0x2FFF, both 0x0102 and
  // 0x3002 count as finished.
  return current < start || current > m_pAx->addr.endAddress;
}

bool NVoice::TestAndModifyPlayingState() {
  const bool result = !(GetOwner() != nullptr && GetConsumerState() == eStopped);
  // A stopped AX voice is given back here, but the ring memory and the resource stay until
  // Destroy. Callers hold interrupts off, as FreeAxVoices needs.
  if (m_pAx != nullptr && m_pAx->state == AX_PB_STATE_STOP) {
    m_bInUse = false;
    FreeAxVoices();
  }
  return m_bInUse ? result : false;
}

bool NVoice::TestIsPlaying() {
  if (!m_bInUse) return false;
  Interrupts lock;
  if (!IsHWVoiceValid()) {
    m_bInUse = false;
    return false;
  }
  // A paused voice counts as playing, so its owner doesn't reclaim it.
  if (m_bHeld) return true;
  if (SND_GetAudioFrameCount() - m_ulStartFrame <= 2) return true;
  // A sample voice that went on to the zero loop has finished: its AX voice is stopped here.
  if (HasReachedItsEnd()) {
    AXSetVoiceState(m_pAx, AX_PB_STATE_STOP);
    if (m_pAx2 != nullptr) AXSetVoiceState(m_pAx2, AX_PB_STATE_STOP);
  }
  return TestAndModifyPlayingState();
}

float NVoice::GetPosHW() const {
  // A result of -2 means stopped, or an address below the sample's data; -1 means there is no
  // valid AX voice or no resource, as with a ring.
  if (GetConsumerState() == eStopped) return -2.0f;
  Interrupts lock;
  if (!m_bHwValid || m_pAx == nullptr || m_pResource == nullptr) return -1.0f;
  const uint32_t current = AXGetVoiceCurrentAddr(m_pAx);
  const uint32_t start = m_pResource->ulDspDataStart[0];
  if (current < start) return -2.0f;
  // Each frame of 16 nibbles holds 14 samples, hence 7/8: 1,600 nibbles are 1,400 samples.
  const uint32_t samples = ((current - start) * 7) >> 3;
  return static_cast<float>(samples) / static_cast<float>(m_pResource->ulSampleRate);
}

uint64_t NVoice::GetConsumedSize() {
  const uint32_t p = GetCurrentPosInBuffer();
  uint32_t played = 0;
  if (p > m_ulLastPlayerPos) {
    played = p - m_ulLastPlayerPos;
  } else if (p < m_ulLastPlayerPos) {
    // The player has wrapped: in a ring of 8,192 bytes, going from 8,000 to 200 means 392 bytes
    // played. Whole turns can't be seen, so this has to be called more than once per turn of the
    // ring.
    played = p + m_Layout.m_ulRingSize - m_ulLastPlayerPos;
  }
  m_ulConsumedTotal += played;
  m_ulLastPlayerPos = p;
  return m_ulConsumedTotal;
}

uint32_t NVoice::GetCurrentPosInBuffer() const {
  const uint32_t bytes = GetCurrentAddress() * 2;
  // Covers a missing voice too, whose address reads as 0, and keeps the subtraction from wrapping.
  if (bytes < m_ulStartAddress) return 0;
  const uint32_t offset = bytes - m_ulStartAddress;
  // The left channel's byte offset counts half the ring's interleaved bytes. The console compared the
  // two directly, so a stereo ring's consumer saw half of what was played.
  return m_bTwoChannels ? (offset * 2) % (m_Layout.m_ulRingSize == 0 ? 1 : m_Layout.m_ulRingSize) : offset;
}

void NVoice::GetLoopInfo(int32_t& looping, uint32_t& loopStart, uint32_t& loopLength) const {
  looping = 0;
  loopStart = 0;
  loopLength = 0;
}

// AX has already taken v back, so only its partner is freed. m_bInUse stays set; the next SetParam
// or TestIsPlaying finds the voice invalid and clears it.
bool NVoice::InvalidateVoice(AXVPB* v) {
  if (v == nullptr) return false;
  if (v == m_pAx) {
    m_bHwValid = false;
    m_pAx = nullptr;
    if (m_pAx2 != nullptr) {
      AXFreeVoice(m_pAx2);
      m_pAx2 = nullptr;
    }
    return true;
  }
  if (v == m_pAx2) {
    m_pAx2 = nullptr;
    if (m_bHwValid && m_pAx != nullptr) AXFreeVoice(m_pAx);
    m_pAx = nullptr;
    m_bHwValid = false;
    return true;
  }
  return false;
}

namespace {

constexpr float kOpenCutoff = 16000.0f;
constexpr float kTransitionSeconds = 0.25f;

}  // namespace

void NVoice::SaveOccObstPropreties(const SND_tdstOccObstParam* p) {
  if (p == nullptr) return;
  // The target: the first group's items mixed serially, the second group mixed in by its gain.
  float targetCutoff = kOpenCutoff;
  float targetVolume = 0.0f;
  uint32_t items = 0;
  float amounts = 0.0f;
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::InstanceIfCreated();
  const uint32_t groups = std::min<uint32_t>(p->occlusionCount, 2);
  for (uint32_t g = 0; g < groups; ++g) {
    const SND_tdstOccObstParam::Occlusion& group = p->occlusions[g];
    float cutoff = kOpenCutoff;
    float volume = 0.0f;
    const uint32_t count = std::min<uint32_t>(group.pairCount, 5);
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* preset = settings != nullptr ? settings->GetOcclusionPreset(group.pairs[k].presetId) : nullptr;
      // Nothing has been stored yet at this point, so the previous occlusion and obstruction stay
      // whole.
      if (preset == nullptr) return;  // an unknown preset changes nothing
      const float amount = group.pairs[k].amount;
      const _tdstOcclusionPreset occlusion = ReadOcclusionPreset(preset);
      const float presetVolume = occlusion.fVolume;
      const float presetCutoff = occlusion.fCutoff;
      if (k == 0) {
        // An amount of 1 gives the preset's cut-off and 0 leaves the filter open. The power makes
        // small amounts count strongly: with a preset of 1,000 Hz, an amount of 0.5 already gives
        // about 2,004 Hz.
        cutoff = presetCutoff + (kOpenCutoff - presetCutoff) * (1.0f - std::pow(amount, 0.1f));
        volume = presetVolume * amount;
      } else {
        // Further items can only lower the cut-off, and their amount doesn't soften it; it scales
        // just the volume they add.
        cutoff = std::clamp(std::min(cutoff, presetCutoff), 0.0f, kOpenCutoff);
        volume += presetVolume * amount;
      }
      ++items;
      amounts += amount;
    }
    if (g == 0) {
      targetCutoff = cutoff;
      targetVolume = volume;
    } else {
      targetCutoff = targetCutoff * (1.0f - group.gain) + cutoff * group.gain;
      targetVolume = targetVolume * (1.0f - group.gain) + volume * group.gain;
    }
  }
  targetCutoff = std::clamp(targetCutoff, 0.0f, kOpenCutoff);
  targetVolume = std::clamp(targetVolume, -96.0f, 6.0f);
  bool changed = targetCutoff != m_fOccCutoff || targetVolume != m_fOccVolume;
  m_bObstructionChanged = p->obstruction != m_fObstruction;
  m_fObstruction = p->obstruction;
  float measure = std::fabs(amounts - m_fLastAmounts);
  if (items != 0) measure /= static_cast<float>(items);
  // Only a new item count or a mean change above 0.3 starts a glide; smaller changes are taken at
  // once. Two items going from 0.2 to 0.6 each give 0.8 / 2 = 0.4, which glides.
  if (m_bOccInitialised && (items != m_ulLastItems || measure > 0.3f) && changed) {
    m_bTransition = true;
    m_tTransitionStart = OSGetTime();
    // The glide starts from the current values, so one that interrupts another continues without a
    // jump.
    m_fStartCutoff = m_fOccCutoff;
    m_fStartVolume = m_fOccVolume;
  }
  m_bOccInitialised = true;
  if (m_bTransition) {
    // t runs from 0 to 1 over the glide; 0.125 s after the start it is 0.5. The target is read
    // anew on each call, so it may move meanwhile.
    float t = static_cast<float>(OSTicksToMicroseconds(OSGetTime() - m_tTransitionStart)) / 1e6f / kTransitionSeconds;
    if (t > 1.0f) {
      m_bTransition = false;
      t = 1.0f;
    }
    m_fOccCutoff = m_fStartCutoff * (1.0f - t) + targetCutoff * t;
    m_fOccVolume = m_fStartVolume * (1.0f - t) + targetVolume * t;
    // Marks each step of the glide as a change, or ApplyOccObstPropreties would skip it.
    changed = true;
  } else if (changed) {
    m_fOccCutoff = targetCutoff;
    m_fOccVolume = targetVolume;
  }
  m_fOccCutoff = std::clamp(m_fOccCutoff, 0.0f, kOpenCutoff);
  m_fOccVolume = std::clamp(m_fOccVolume, -96.0f, 6.0f);
  m_ulLastItems = items;
  m_fLastAmounts = amounts;
  m_bOcclusionChanged = changed;
}

void NVoice::ApplyOccObstPropreties(bool force) {
  if (!force && !m_bOcclusionChanged && !m_bObstructionChanged) return;
  // The change flags are kept here, so the update is still due when a voice exists.
  if (m_pAx == nullptr) return;
  const float obstruction = std::clamp(m_fObstruction, 0.0f, 1.0f);
  // The stronger of occlusion and obstruction wins. An obstruction of 0 leaves 16,000 Hz, 0.5
  // gives about 1,071 Hz and 1 gives 0, which is raised to 3 Hz below.
  const float cutoff = std::min(m_fOccCutoff, 16000.0f * (1.0f - std::pow(obstruction, 0.1f)));
  AXVPB* voices[2] = {m_pAx, m_pAx2};
  if (cutoff >= 0.0f && cutoff < 16000.0f) {
    uint16_t a0 = 0;
    uint16_t b0 = 0;
    AXGetLpfCoefs(static_cast<uint16_t>(std::max(cutoff, 3.0f)), &a0, &b0);
    for (AXVPB* v : voices) {
      if (v == nullptr) continue;
      // Once the filter is on, only its coefficients are replaced; setting the whole block again
      // would also reset its history to 0 in the middle of the sound.
      if (m_bLpfOn) {
        AXSetVoiceLpfCoefs(v, a0, b0);
      } else {
        const AXPBLPF lpf{1, 0, a0, b0};
        AXSetVoiceLpf(v, &lpf);
      }
    }
    m_bLpfOn = true;
  } else if (m_bLpfOn) {
    for (AXVPB* v : voices) {
      if (v == nullptr) continue;
      // The cut-off is back at 16,000 Hz, so the filter is switched off on both voices, once,
      // because m_bLpfOn guards this branch.
      const AXPBLPF lpf{0, 0, 0x7FFF, 0};
      AXSetVoiceLpf(v, &lpf);
    }
    m_bLpfOn = false;
  }
  m_bObstructionChanged = false;
  m_bOcclusionChanged = false;
}
