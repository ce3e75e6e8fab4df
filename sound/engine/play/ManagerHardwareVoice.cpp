// The hardware voice (see ManagerHardwareVoice.h).
#include "sound/engine/play/ManagerHardwareVoice.h"

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/play/sndmic.h"
#include "sound/engine/play/sndparconv.h"
#include "sound/engine/play/sndresource.h"

namespace {

// Plays a resource on one renderer voice by way of the hook table. Play and SetParam first rewrite
// the caller's parameters for a speaker, then go through the Internal operations, which forward to
// the renderer. They share m_lRendererHandle: InternalPlay stores it, InternalStop gives it back,
// and the others call a hook only while the handle is held and that hook is set.
const Rulo::Private::SndManagerHooks& Hooks() { return Rulo::Private::GetSndManagerHooks(); }
bool Holds(int32_t handle) { return handle >= 0; }

// Non-lazy loading plays only data that is in memory: a sample's sound data, or the prefetched head of
// a streamed one; a streamed sample without a head needs nothing. Other types fail.
bool IsDataPresent(const _tdstBlockResourceMem* res) {
  // With lazy loading the data may still be absent, so nothing is checked, not even a null
  // resource.
  if (SND_IsAtomicLazy()) return true;
  if (res == nullptr || SndRes::Type(res) != SND_C_RES_SAMPLE) return false;
  const _SND_tdstToolSourceFormat f = SndRes::SourceFormat(res);
  uint32_t needed = 0;
  if (f.bStreamed == 0) {
    needed = f.hMemoryData;
  } else if (f.hMemoryData != 0) {
    needed = f.hPrefetchData;
  } else {
    return true;
  }
  // A zero handle means the format names no such data; a non-zero one must also resolve to a
  // loaded object.
  return needed != 0 && Rulo::UnionFriendlyObjectHandle<SndData>{needed}.GetNativePtr() != nullptr;
}

}  // namespace

ManagerHardwareVoice::ManagerHardwareVoice(const SndResourceHandle& res, const _SoundParam&, int32_t priority,
                                           int32_t dropWhenQuiet)
    : ManagerVoice(0, res, priority, dropWhenQuiet) {
  m_ulNbHwStreamOutputs = 1;
}

bool ManagerHardwareVoice::Play(_SoundParam* param, const RULOFXCHAININFO& chain) {
  // The placement is written into the caller's own parameters, so InternalPlay and the caller both
  // see the changed position, flags and rolloff.
  UpdateSoundParam(*param);
  return InternalPlay(param, chain);
}

void ManagerHardwareVoice::Stop() { InternalStop(1); }

bool ManagerHardwareVoice::SetParam(_SoundParam* param, const RULOFXCHAININFO& chain) {
  bool userEffects;
  {
    // The guard ends with this block, before UpdateSoundParam takes its own and before the
    // renderer is called.
    Rulo::DataLockGuard guard;
    userEffects = SND_IsUsingUserEffects(m_hResource.GetNativePtr());
  }
  const RULOFXCHAININFO none;
  const RULOFXCHAININFO& local = userEffects ? chain : none;
  UpdateSoundParam(*param);
  const bool result = InternalSetParam(param, local);
  // A refused change passes -2 as the position, distinct from the -1 that GetPos answers without a
  // renderer voice.
  RetrieveWaveMarkers(result ? GetPos() : -2.0f, *param);
  return result;
}

void ManagerHardwareVoice::Pause() const { InternalPause(); }
void ManagerHardwareVoice::Resume() const { InternalResume(); }
bool ManagerHardwareVoice::TestIsPlaying() { return InternalTestIsPlaying(); }
float ManagerHardwareVoice::GetPos() const { return InternalGetPos(); }

bool ManagerHardwareVoice::InternalPlay(_SoundParam* param, const RULOFXCHAININFO& chain) {
  {
    Rulo::DataLockGuard guard;
    if (!IsDataPresent(m_hResource.GetNativePtr())) return false;
  }
  if (Hooks().hwPlay == nullptr) return false;
  const _tduRefRes ref{m_hResource.GetInternalIndex()};
  m_lRendererHandle = Hooks().hwPlay(ref, param, m_lPriority, m_lDropWhenQuiet, chain);
  return m_lRendererHandle != -1;
}

void ManagerHardwareVoice::InternalStop(int32_t) {
  if (!Holds(m_lRendererHandle) || Hooks().hwStop == nullptr) return;
  Hooks().hwStop(&m_lRendererHandle);
  // Set whatever the hook left in the handle, so a second stop returns at the test above.
  m_lRendererHandle = -2;
}

// Nothing calls these without a renderer voice; they answer as a voice that no longer plays.
bool ManagerHardwareVoice::InternalSetParam(_SoundParam* param, const RULOFXCHAININFO& chain) {
  return Holds(m_lRendererHandle) && Hooks().hwSetParam != nullptr && Hooks().hwSetParam(m_lRendererHandle, param, chain);
}

void ManagerHardwareVoice::InternalPause() const {
  if (Holds(m_lRendererHandle) && Hooks().hwPause != nullptr) Hooks().hwPause(m_lRendererHandle);
}

void ManagerHardwareVoice::InternalResume() const {
  if (Holds(m_lRendererHandle) && Hooks().hwResume != nullptr) Hooks().hwResume(m_lRendererHandle);
}

bool ManagerHardwareVoice::InternalTestIsPlaying() {
  // The handle goes by address, so the hook can change it when the voice has ended.
  return Holds(m_lRendererHandle) && Hooks().hwTestIsPlaying != nullptr && Hooks().hwTestIsPlaying(&m_lRendererHandle);
}

float ManagerHardwareVoice::InternalGetPos() const {
  return Holds(m_lRendererHandle) && Hooks().hwGetPos != nullptr ? Hooks().hwGetPos(m_lRendererHandle) : -1.0f;
}

void ManagerHardwareVoice::UpdateSoundParam(_SoundParam& param) const {
  uint32_t speaker = SND_eSpeakerNone;
  {
    Rulo::DataLockGuard guard;
    // A theme answers the speaker of the sample its first part plays, through its player's query.
    speaker = SND_GetResourceSpeaker(m_hResource.GetNativePtr());
  }
  if (speaker == SND_eSpeakerNone || speaker > 7) return;
  // For example, speaker 5 on a sound with the no-position flag set gives false: the sound is
  // placed like one at any other speaker.
  const bool keepDistance =
      speaker == SND_eSpeakerAtListener && (param.ulFlags & SND_C_PARAM_NO_POSITION) == 0;
  ManagerToolVoice::PlaceAtSpeaker(param, speaker, keepDistance);
  if (!keepDistance) {
    // The flag must be cleared for the position just written to count; the rolloff id is then set
    // to none.
    param.ulFlags &= ~SND_C_PARAM_NO_POSITION;
    param.ulRolloffId = 0xFFFFFFFFu;
  }
}
