// The looping path (see LoopingPath.h).
#include "sound/engine/play/LoopingPath.h"

#include <new>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/sndresource.h"

namespace {

using SndDataRef = Rulo::UnionFriendlyObjectHandle<SndData>;
constexpr uint32_t kLoopDataUserWord = 0x30000001u;  // sound data registered from memory, not owned

}  // namespace

// Splits the resource into an attack and a loop, two source formats that the path plays one after
// the other. Failure is reported through status, and the object can still be destroyed then,
// because m_bLoopReferences is set only once the loop's references have been taken.
LoopingPath::LoopingPath(const SndResourceHandle& resource, int32_t& status) : CPath(1) {
  status = 0;
  m_hResource = resource;
  m_stParam.rPitch = 0x10000;
  m_stParam.ucPan = 64;
  m_stParam.ulFlags = SND_C_PARAM_NO_POSITION;
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = resource.GetNativePtr();
  m_ulType = SndRes::Type(res);
  if (m_ulType == SND_C_RES_MULTITRACK) {
    m_stLoopFormat = SndRes::Multitrack::SourceFormat(res);
    // A multitrack has no attack: the whole source is the loop, and the zero attack size makes
    // CreatePath start on it.
    m_stAttackFormat = m_stLoopFormat;
    m_stAttackFormat.ulDataSize = 0;
    m_stAttackFormat.ulNbSamples = 0;
    return;
  }
  if (m_ulType != SND_C_RES_SAMPLE) {
    status = static_cast<int32_t>(0x80004005u);
    return;
  }
  const _SND_tdstToolSourceFormat whole = SndRes::SourceFormat(res);
  const uint32_t channels = SndRes::Channels(res);
  uint32_t attackBytes = SndRes::Word(res, SndRes::Sample::kAttackSize);
  // Both clamps keep the loop's size and frame count, found by subtraction below, from wrapping
  // below zero.
  if (attackBytes > whole.ulDataSize) attackBytes = whole.ulDataSize;
  // PCM counts its frames from its bytes; the other codecs give the attack's frame count.
  uint32_t attackSamples = SndRes::Codec(res) == 1 ? (channels == 1 || channels == 2 ? attackBytes >> channels : 0)
                                                   : SndRes::Word(res, SndRes::Sample::kAttackLength);
  if (attackSamples > whole.ulNbSamples) attackSamples = whole.ulNbSamples;
  const uint32_t rate = SndRes::Rate(res);
  m_fAttackDuration = rate != 0 ? static_cast<float>(attackSamples) / static_cast<float>(rate) : 0.0f;
  m_stAttackFormat = whole;
  m_stAttackFormat.ulDataSize = attackBytes;
  m_stAttackFormat.ulNbSamples = attackSamples;
  m_stLoopFormat = whole;
  m_stLoopFormat.ulDataSize = whole.ulDataSize - attackBytes;
  m_stLoopFormat.ulNbSamples = whole.ulNbSamples - attackSamples;
  if (whole.bStreamed != 0) {
    // The loop is read from the same stream, after the attack.
    m_stLoopFormat.ulStreamOffset += attackBytes;
    // These references are the path's own, and the destructor gives them back under the same
    // conditions. For a streamed source, a non-zero hMemoryData tells that there is prefetch data
    // to hold as well.
    SndDataRef{m_stLoopFormat.hStreamData}.AddRef();
    if (m_stLoopFormat.hMemoryData != 0) SndDataRef{m_stLoopFormat.hPrefetchData}.AddRef();
    m_bLoopReferences = 1;
    return;
  }
  // The loop object made below points into the whole sample's bytes instead of copying them, so
  // the path keeps a handle on that sample as long as it lives.
  m_hWholeSampleData = Rulo::ObjectHandle<SndData>(whole.hMemoryData);
  const SndDataRef data{whole.hMemoryData};
  uint8_t* bytes = reinterpret_cast<uint8_t*>(data.GetNativePtr());
  if (bytes == nullptr || data.GetSize() < whole.ulDataSize) {
    status = static_cast<int32_t>(0x80004005u);
    return;
  }
  // The loop's bytes as a sound-data object of their own, with one reference held by this path.
  Rulo::SND_ObjectManagerBase* manager = Rulo::ObjManager();
  // With 10000 bytes and an attack of 4000, the loop object starts at byte 4000 and its size is
  // set to 6000.
  const Rulo::ObjectInfoHandle loop = manager->CreateObjectInternal(bytes + attackBytes, kLoopDataUserWord);
  Rulo::ObjectInfo* entry = manager->EntryAt(loop.GetInternalIndex());
  if (!loop || entry == nullptr) {
    status = static_cast<int32_t>(0x80004005u);
    return;
  }
  entry->size = m_stLoopFormat.ulDataSize;
  m_stLoopFormat.hMemoryData = loop.GetInternalIndex();
  SndDataRef{m_stLoopFormat.hMemoryData}.AddRef();
  m_bLoopReferences = 1;
}

// The tools that read the loop are destroyed before the references to its data are released.
LoopingPath::~LoopingPath() {
  DestroyPath();
  if (m_bLoopReferences != 0) {
    if (m_stLoopFormat.bStreamed != 0) {
      SndDataRef{m_stLoopFormat.hStreamData}.ReleaseRef();
      if (m_stLoopFormat.hMemoryData != 0) SndDataRef{m_stLoopFormat.hPrefetchData}.ReleaseRef();
    } else {
      SndDataRef{m_stLoopFormat.hMemoryData}.ReleaseRef();
    }
  }
}

// Returns 0 with the path in *out, or -1 with *out untouched. The output format has to be set
// before CreatePath, which builds the transition and the first child from it.
int32_t Create_LoopingPath(LoopingPath** out, const _SND_tdstToolFormat& format, const SndResourceHandle& resource,
                           _SoundParam* params, const RULOFXCHAININFO* effects) {
  if (resource.GetNativePtr() == nullptr) return -1;
  void* memory = SndTool::Alloc(sizeof(LoopingPath));
  if (memory == nullptr) return -1;
  int32_t status = 0;
  LoopingPath* path = new (memory) LoopingPath(resource, status);
  CPath* base = path;
  if (status < 0 || !path->SetOutputFormat(format) || !path->CreatePath(params, effects)) {
    Destroy_Path(&base);
    return -1;
  }
  // The parameters are sent again through the path's own setter, which stores them and applies the
  // pitch limit of a streamed loop.
  path->SetPublicSndParam(params, 0);
  const RULOFXCHAININFO none;
  path->SetUserEffectParams(effects != nullptr ? *effects : none, 0);
  path->SetOccObstParams(params != nullptr ? &params->stOccObst : nullptr);
  *out = path;
  return 0;
}

// Builds a transition with a one-shot path as its single child. The transition's callbacks then
// drive the change from attack to loop, and on failure whatever was built is destroyed.
bool LoopingPath::CreatePath(_SoundParam* params, const RULOFXCHAININFO* effects) {
  if (TTransition::Create_TTransition(&m_pTransition, m_stOutputFormat) != 0) {
    m_pTransition = nullptr;
    return false;
  }
  m_pTransition->SetImminentEndOfStreamingCallback(ImminentEndOfStreamingCallback, this);
  m_pTransition->SetEffectiveTransitionCallback(TransitionCallback, this);
  m_pTransition->SetEndOfFadeCallback(EndOfFadeCallback, this);
  const _SND_tdstToolSourceFormat& first = m_stAttackFormat.ulDataSize != 0 ? m_stAttackFormat : m_stLoopFormat;
  bool ok = Create_OneShotPath(&m_pCurrentPath, first, &m_stOutputFormat, m_hResource, params, effects) == 0;
  if (ok) {
    m_lChildIndex = m_pTransition->AddChild(m_pCurrentPath->GetLastTool(0));
    ok = m_lChildIndex != -1;
  }
  if (!ok) {
    DestroyPath();
    return false;
  }
  m_pTransition->m_bLatencyFree = 1;
  return true;
}

// The transition goes first because its child is a tool that belongs to the current path.
void LoopingPath::DestroyPath() {
  TTransition::Destroy_TTransition(&m_pTransition);
  CPath* current = m_pCurrentPath;
  Destroy_Path(&current);
  m_pCurrentPath = nullptr;
  m_lChildIndex = -1;
}

// Gives the loop to the current path ahead of the change. The flag limits this to one call per
// transition, and TransitionCallback clears it for the next.
void LoopingPath::ImminentEndOfStreamingCallback(void* user) {
  LoopingPath* path = static_cast<LoopingPath*>(user);
  if (path->m_pCurrentPath == nullptr || path->m_bImminentHandled != 0) return;
  path->m_pCurrentPath->PreSetResource(path->m_stLoopFormat, SndResourceHandle());
  path->m_bImminentHandled = 1;
}

// Moves the one-shot path on to the loop. Later calls set the same loop format again, which is
// what repeats it. The child is detached before the resource changes, and the last tool is asked
// for afresh before it is attached again.
void LoopingPath::TransitionCallback(void* user) {
  LoopingPath* path = static_cast<LoopingPath*>(user);
  if (path->m_pCurrentPath != nullptr) {
    path->m_pTransition->RemoveChild(path->m_lChildIndex);
    path->m_lChildIndex = -1;
    // A chain that cannot read the loop is gone: nothing is attached again, and the path is done
    // rather than waiting for ever on a child it does not have.
    const bool switched = path->m_pCurrentPath->SetResource(path->m_stLoopFormat, path->m_hResource);
    CTool* last = switched ? path->m_pCurrentPath->GetLastTool(0) : nullptr;
    path->m_pTransition->Reset();
    if (last != nullptr) path->m_lChildIndex = path->m_pTransition->AddChild(last);
    // The index is still -1 if the switch failed or if the transition refused the child, so both
    // cases end the path here.
    if (path->m_lChildIndex == -1) {
      path->m_bSwitchFailed = 1;
      CPath* current = path->m_pCurrentPath;
      Destroy_Path(&current);
      path->m_pCurrentPath = nullptr;
    }
  }
  path->m_bImminentHandled = 0;
  path->m_bInLoop = 1;
}

// The transition decides when the path is done, not the child's last tool, since the child
// reaching its end may only mean that the loop comes next.
bool LoopingPath::IsDone() const {
  return m_bSwitchFailed != 0 || m_pTransition == nullptr || m_pTransition->IsDone();
}

void LoopingPath::Pause() const {
  if (m_pTransition != nullptr) m_pTransition->Pause();
  if (m_pCurrentPath != nullptr) m_pCurrentPath->Pause();
}

// Restarts in the reverse order of Pause: the child first, then the transition it feeds.
void LoopingPath::Resume() const {
  if (m_pCurrentPath != nullptr) m_pCurrentPath->Resume();
  if (m_pTransition != nullptr) m_pTransition->Resume();
}

void LoopingPath::SetPos(int32_t time) {
  if (m_pCurrentPath == nullptr) return;
  // Time is in 16.16 seconds from the start of the whole sample, while the child counts from the
  // start of the loop. With a 1.5 s attack, 4 s (262144) becomes 2.5 s (163840).
  m_pCurrentPath->SetPos(m_bInLoop != 0 ? time - static_cast<int32_t>(m_fAttackDuration * 65536.0f) : time);
}

float LoopingPath::GetPos() {
  if (m_pCurrentPath == nullptr) return -1.0f;
  const float position = m_pCurrentPath->GetPos();
  // The values -1 and -2 are not positions and pass through unchanged; adding a 1.5 s attack to -1
  // would look like a real position of 0.5 s.
  if (m_bInLoop == 0 || position == -1.0f || position == -2.0f) return position;
  return position + m_fAttackDuration;
}

void LoopingPath::GetFinalVolume(int32_t& left, int32_t& right, uint32_t output) const {
  if (m_pCurrentPath == nullptr) {
    left = right = 0;
    return;
  }
  m_pCurrentPath->GetFinalVolume(left, right, output);
}

void LoopingPath::SetPublicSndParam(_SoundParam* param, uint32_t) {
  if (param == nullptr) return;
  // The pitch is limited in the path's copy, so the caller's record keeps its value. The test
  // looks at the loop's format, so the limit already holds during the attack.
  m_stParam = *param;
  // A streamed loop is read as fast as the stream allows: never above its own rate.
  if (m_stLoopFormat.bStreamed != 0 && m_stParam.rPitch > 0x10000) m_stParam.rPitch = 0x10000;
  if (m_pCurrentPath != nullptr) m_pCurrentPath->SetPublicSndParam(&m_stParam, 0);
}

void LoopingPath::SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t output) {
  if (m_pCurrentPath != nullptr) m_pCurrentPath->SetUserEffectParams(chain, output);
}

void LoopingPath::SetOccObstParams(const SND_tdstOccObstParam* param) {
  if (m_pCurrentPath != nullptr && param != nullptr) m_pCurrentPath->SetOccObstParams(param);
}

void LoopingPath::SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                 uint32_t channel) {
  // Track volumes are passed on only for a multitrack; for a sample the call does nothing.
  if (m_pCurrentPath != nullptr && m_ulType == SND_C_RES_MULTITRACK)
    m_pCurrentPath->SetTrackVolume(volume, duration, fade, track, channel);
}

void LoopingPath::IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                   uint32_t channel) {
  if (m_pCurrentPath != nullptr && m_ulType == SND_C_RES_MULTITRACK)
    m_pCurrentPath->IndexedFadeTrack(volume, duration, fade, track, channel);
}
