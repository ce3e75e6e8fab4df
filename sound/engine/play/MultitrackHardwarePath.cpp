// The hardware multitrack path (see MultitrackHardwarePath.h).
#include "sound/engine/play/MultitrackHardwarePath.h"

#include <new>

#include "sound/engine/play/sndresource.h"

namespace {

namespace M = SndRes::Multitrack;

// Runs as the argument of the CPath base, before the constructor body, so it takes its own lock. A
// multitrack gets one output per track, a sample gets one, and other kinds get none, which leaves
// the path without faders.
uint32_t OutputsOf(const SndResourceHandle& res) {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* r = res.GetNativePtr();
  switch (SndRes::Type(r)) {
    case SND_C_RES_MULTITRACK: return M::TrackCount(r);
    case SND_C_RES_SAMPLE: return 1;
    default: return 0;
  }
}

}  // namespace

MultitrackHardwarePath::MultitrackHardwarePath(const SndResourceHandle& res) : CPath(OutputsOf(res)) {
  m_hResource = res;
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* r = res.GetNativePtr();
  m_bLooping = SND_IsLoopingResource(r) ? 1 : 0;
  const bool multitrack = SndRes::Type(r) == SND_C_RES_MULTITRACK;
  // A resource that is not a multitrack gets an id of all ones and keeps the zeroed source format;
  // SetTrackVolume compares its channel argument with this id.
  m_ulChannel = multitrack ? M::ChannelId(r) : 0xFFFFFFFFu;
  if (multitrack) m_stSourceFormat = M::SourceFormat(r);
  if (m_ulNbOutputs != 0) {
    // A failed allocation cannot be returned from here. Create_HardwareMultitrackPath detects it
    // as outputs without faders and destroys the path.
    m_pFaders = static_cast<Fader*>(SndTool::Alloc(m_ulNbOutputs * sizeof(Fader)));
    if (m_pFaders != nullptr)
      for (uint32_t i = 0; i < m_ulNbOutputs; ++i) new (&m_pFaders[i]) Fader();
  }
}

MultitrackHardwarePath::~MultitrackHardwarePath() {
  RemovePath();
  // The faders were built by placement new in raw memory, so their destructors have to run by hand
  // before the block is freed.
  if (m_pFaders != nullptr)
    for (uint32_t i = 0; i < m_ulNbOutputs; ++i) m_pFaders[i].~Fader();
  SndTool::Free(m_pFaders);
}

int32_t Create_HardwareMultitrackPath(CPath** out, const SndResourceHandle& res) {
  *out = nullptr;
  void* memory = SndTool::Alloc(sizeof(MultitrackHardwarePath));
  if (memory == nullptr) return 0;
  MultitrackHardwarePath* path = new (memory) MultitrackHardwarePath(res);
  CPath* base = path;
  if ((path->m_ulNbOutputs != 0 && path->m_pFaders == nullptr) || !path->CreateMultitrackHardwarePath()) {
    Destroy_Path(&base);
    return 0;
  }
  *out = path;
  return 1;
}

// Builds from the input side up: the source, the demultiplexer that reads it and, for a looping
// resource, the transition that calls back at the end of a pass. m_pLastTool ends as the tool the
// voices pull from, the demultiplexer or the transition. A failure empties the path before
// returning false.
bool MultitrackHardwarePath::CreateMultitrackHardwarePath() {
  const uint32_t tracks = m_ulNbOutputs;
  if (CSource::Create_Source(&m_pSource, m_stSourceFormat, m_hResource.GetInternalIndex()) != 0 ||
      TMultiTrack::Create_TMultiTrack(&m_pDemux, tracks) != 0 || m_pDemux->AddChild(m_pSource) == -1) {
    RemovePath();
    return false;
  }
  m_pLastTool = m_pDemux;
  if (m_bLooping == 0) return true;
  if (TTransitionByte::Create_TTransitionByte(&m_pTransition, {2, 1, 1, 0}, tracks) != 0) {
    RemovePath();
    return false;
  }
  m_pTransition->SetImminentEndOfStreamingCallback(NotifyImminentEndOfStream, this);
  m_pTransition->SetEffectiveTransitionCallback(NotifyEndOfStream, this);
  m_pLastTool = m_pTransition;
  return true;
}

// Runs after a failed build and again from the destructor, so it has to cope with a partly built
// or already emptied path. The tools go in the reverse of the build order, readers before what
// they read.
void MultitrackHardwarePath::RemovePath() {
  TTransitionByte::Destroy_TTransitionByte(&m_pTransition);
  TMultiTrack::Destroy_TMultiTrack(&m_pDemux);
  CSource::Destroy_Source(&m_pSource);
  m_pLastTool = nullptr;
}

void MultitrackHardwarePath::AssociateTracksToHardwareVoices(void* voice, uint32_t track) const {
  if (m_pDemux == nullptr) return;
  m_pDemux->Associate(voice, track);
  // In a looping path the voice pulls from the transition instead of the demultiplexer, so the
  // transition has to know the voice and its track too.
  if (m_bLooping != 0 && m_pTransition != nullptr) m_pTransition->AssociateChildToParent(track, m_pDemux, voice);
}

void MultitrackHardwarePath::GetTrackHardwareVoiceInitParam(_sHardwareVoiceInitParam& out, uint32_t track) const {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* r = m_hResource.GetNativePtr();
  const _tdstMultiTrackElement e = M::Element(r, track);
  // The values are matched to the struct by position, so a field added or moved there must be
  // moved here too. The two pointers refer to this path's own members and are valid only while the
  // path lives. The static volume is left out because SetPublicSndParam adds it.
  out = {e.ulCodec,      1,           m_bLooping, SndRes::Word(r, M::kHwStream), 0, e.ulNbSamples, e.ulHwParam20,
         e.ulNbChannels, e.ulFrequency, 0,         e.ulSpeakerOrBus, e.ulHwParam24, 1, 0, &m_stSourceFormat,
         &m_hResource,   0,           m_pLastTool};
}

void MultitrackHardwarePath::SetPublicSndParam(_SoundParam* param, uint32_t track) {
  if (param == nullptr) return;
  // The sum is kept in 64 bits so that several large negative volumes cannot wrap before the floor
  // is applied. For example, -196608 (-3 dB) from the caller, -131072 static and a fader at -1.0
  // give -393216, which is -6 dB.
  int64_t volume = param->rVol;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = m_hResource.GetNativePtr();
    const uint32_t type = SndRes::Type(r);
    volume += type == SND_C_RES_MULTITRACK ? M::Element(r, track).rStaticVolume
              : type == SND_C_RES_SAMPLE   ? 0
                                           : SND_C_VOLUME_SILENCE;
  }
  if (m_pFaders != nullptr && track < m_ulNbOutputs)
    volume += static_cast<int32_t>(m_pFaders[track].GetCurrentVolume() * 65536.0f);
  param->rVol = volume < SND_C_VOLUME_SILENCE ? SND_C_PARAM_VOLUME_FLOOR : static_cast<int32_t>(volume);
}

void MultitrackHardwarePath::SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track,
                                            uint32_t channel) {
  if (channel != m_ulChannel || track < 0 || static_cast<uint32_t>(track) >= m_ulNbOutputs || m_pFaders == nullptr)
    return;
  // The fader works in floats while the arguments are 16.16: a volume of -393216 becomes -6.0 and
  // a duration of 32768 becomes 0.5.
  m_pFaders[track].SetTargetVolume(static_cast<float>(volume) / 65536.0f, static_cast<float>(duration) / 65536.0f, type);
}

// First of the two loop steps: while the current pass is still ending, the source is given its own
// format again to prepare the restart that NotifyEndOfStream carries out.
void MultitrackHardwarePath::NotifyImminentEndOfStream(void* p) {
  MultitrackHardwarePath* path = static_cast<MultitrackHardwarePath*>(p);
  if (path->m_bLooping != 0 && path->m_pSource != nullptr) path->m_pSource->PreSetResource(path->m_stSourceFormat);
}

void MultitrackHardwarePath::NotifyEndOfStream(void* p) {
  MultitrackHardwarePath* path = static_cast<MultitrackHardwarePath*>(p);
  if (path->m_bLooping == 0 || path->m_pSource == nullptr) return;
  // The next pass from the start of the stream: header read again, associations kept.
  path->m_pSource->SetResource(path->m_stSourceFormat, path->m_hResource.GetInternalIndex());
  if (path->m_pDemux != nullptr) path->m_pDemux->ResetForLooping();
}
