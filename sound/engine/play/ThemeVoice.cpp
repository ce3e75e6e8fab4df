// The theme path, the theme voice and the theme extension's voice entries (see ThemeVoice.h).
#include "sound/engine/play/ThemeVoice.h"

#include <cstring>
#include <new>

#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/Theme.h"
#include "sound/engine/play/ThemeChannel.h"
#include "sound/engine/play/ThemeExt.h"
#include "sound/engine/play/ToolExt.h"
#include "sound/engine/play/sndresource.h"

namespace {

// Raw memory without construction: the caller must give each element a value. A count of 0 still
// asks for one element, so null can be read as a failed allocation.
template <typename T>
T* AllocArray(uint32_t count) {
  return static_cast<T*>(SndTool::Alloc(static_cast<uint32_t>(sizeof(T)) * (count != 0 ? count : 1)));
}

// A OneShotPath** does not convert to CPath**, hence the local base pointer. The caller's pointer
// is then cleared, because the theme path tests its pointers for null to learn which paths exist.
void DestroyOneShot(OneShotPath** path) {
  CPath* base = *path;
  Destroy_Path(&base);
  *path = nullptr;
}

// A null resource answers false, which lets a voice be created without a next part.
bool IsHardwareOnlySample(const _tdstBlockResourceMem* res) {
  return res != nullptr && SndRes::Type(res) == SND_C_RES_SAMPLE && !SndRes::IsSoftwareCodec(res);
}

}  // namespace

_SND_tdstToolSourceFormat fnGetSourceFormat(const _tdstBlockResourceMem* res) {
  switch (SndRes::Type(res)) {
    case SND_C_RES_SAMPLE: return SndRes::SourceFormat(res);
    case SND_C_RES_MULTITRACK: return SndRes::Multitrack::SourceFormat(res);
    default: return _SND_tdstToolSourceFormat{};
  }
}

// Judged by the first played resource, so the question can be put to a whole theme as well as to
// one part.
bool SND_IsMultitrack3DResource(const _tdstBlockResourceMem* res) {
  return SndMultitrackRes::Is3D(SND_GetFirstPlayedResource(res));
}

// ---- Theme path: making and unmaking ---------------------------------------------------------------

int32_t Create_ThemePath(ThemePath** out, const _SND_tdstToolFormat* formats, const SndResourceHandle& current,
                         const SndResourceHandle& next, _SoundParam* params, const RULOFXCHAININFO* chains,
                         uint32_t outputs) {
  // At least one output is required: SetOutputFormats reads formats[0] and MakeOneShot uses the
  // values of output 0.
  if (current.GetNativePtr() == nullptr || outputs == 0) return -1;
  void* memory = SndTool::Alloc(sizeof(ThemePath));
  if (memory == nullptr) return -1;
  ThemePath* path = new (memory) ThemePath(outputs);
  CPath* base = path;
  path->m_hCurrentTransition = current;
  path->m_hResource = current;
  path->m_hNextTransition = next;
  path->m_ppTransitions = AllocArray<TTransition*>(outputs);
  path->m_pCallbackRecords = AllocArray<ThemePathOutput>(outputs);
  path->m_plChildIndices = AllocArray<int32_t>(outputs);
  path->m_pParams = AllocArray<_SoundParam>(outputs);
  path->m_pFormats = AllocArray<_SND_tdstToolFormat>(outputs);
  path->m_pTransited = AllocArray<uint32_t>(outputs);
  path->m_pChains = AllocArray<RULOFXCHAININFO>(outputs);
  if (path->m_ppTransitions == nullptr || path->m_pCallbackRecords == nullptr || path->m_plChildIndices == nullptr ||
      path->m_pParams == nullptr || path->m_pFormats == nullptr || path->m_pTransited == nullptr ||
      path->m_pChains == nullptr) {
    Destroy_Path(&base);
    return -1;
  }
  for (uint32_t i = 0; i < outputs; ++i) {
    path->m_ppTransitions[i] = nullptr;
    // The record's address becomes the user datum of the output's tool, so a callback learns both
    // the path and the output. The array must therefore stay where it is as long as the tools
    // live.
    path->m_pCallbackRecords[i] = {i, path};
    path->m_plChildIndices[i] = -1;
    path->m_pParams[i] = params != nullptr ? params[i] : _SoundParam{};
    path->m_pTransited[i] = 0;
    // The chain has a destructor, so it is constructed in the raw memory instead of being assigned
    // over it.
    new (&path->m_pChains[i]) RULOFXCHAININFO(chains != nullptr ? chains[i] : RULOFXCHAININFO());
  }
  // The formats go first: CreatePath builds the one-shot path from m_pFormats[0] and each
  // transition tool from the format of its own output.
  if (!path->SetOutputFormats(formats) || !path->CreatePath(path->m_pParams, path->m_pChains)) {
    Destroy_Path(&base);
    return -1;
  }
  *out = path;
  return 0;
}

ThemePath::~ThemePath() {
  // The paths and tools are taken down while the arrays that hold the tools and their callback
  // records are still allocated.
  RemovePath();
  if (m_pChains != nullptr)
    for (uint32_t i = 0; i < m_ulNbOutputs; ++i) m_pChains[i].~RULOFXCHAININFO();
  SndTool::Free(m_pChains);
  SndTool::Free(m_ppTransitions);
  SndTool::Free(m_pCallbackRecords);
  SndTool::Free(m_plChildIndices);
  SndTool::Free(m_pParams);
  SndTool::Free(m_pFormats);
  SndTool::Free(m_pTransited);
}

bool ThemePath::SetOutputFormats(const _SND_tdstToolFormat* formats) {
  for (uint32_t i = 0; i < m_ulNbOutputs; ++i) {
    if (!IsFormatValid(formats[i])) return false;
    m_pFormats[i] = formats[i];
  }
  // Output 0 stands for the path as a whole; the other outputs' formats are read from m_pFormats.
  m_stOutputFormat = formats[0];
  return true;
}

// Makes the path of one part with the format, parameters and chain of output 0, whatever the
// number of outputs. The source format is read under the data lock, which is released before the
// path is created.
bool ThemePath::MakeOneShot(OneShotPath** out, const SndResourceHandle& resource) {
  _SND_tdstToolSourceFormat source;
  {
    Rulo::DataLockGuard guard;
    source = fnGetSourceFormat(resource.GetNativePtr());
  }
  *out = nullptr;
  return Create_OneShotPath(out, source, &m_pFormats[0], resource, &m_pParams[0], &m_pChains[0]) == 0;
}

// Every output's transition tool takes the current path's last tool of that output.
bool ThemePath::AttachCurrentPath() {
  for (uint32_t i = 0; i < m_ulNbOutputs; ++i) {
    // An output without a tool is passed over. A refused child stops the walk with some outputs
    // attached, and SetNextTransition then resets the tools before destroying the path.
    if (m_ppTransitions[i] == nullptr) continue;
    m_plChildIndices[i] = m_ppTransitions[i]->AddChild(m_pCurrentPath->GetLastTool(i));
    if (m_plChildIndices[i] == -1) return false;
  }
  return true;
}

// Builds the current part's path once, then for each output a transition tool that takes that
// path's last tool as its child. The next part's path is not made here, even when its name is
// known; the imminent callback does that. A failure at one output takes down everything made so
// far.
bool ThemePath::CreatePath(_SoundParam* params, const RULOFXCHAININFO* chains) {
  bool ok = MakeOneShot(&m_pCurrentPath, m_hCurrentTransition);
  for (uint32_t i = 0; ok && i < m_ulNbOutputs; ++i) {
    ok = TTransition::Create_TTransition(&m_ppTransitions[i], m_pFormats[i]) == 0;
    if (!ok) break;
    TTransition* t = m_ppTransitions[i];
    m_pCallbackRecords[i] = {i, this};
    // Four of the callbacks get the output's record. The audible one gets the path itself, since
    // it just counts outputs and need not know which one called.
    t->SetImminentEndOfStreamingCallback(ImminentTransitionCallback, &m_pCallbackRecords[i]);
    t->SetPrepareNextPathCallback(PrepareNextPathCallback, &m_pCallbackRecords[i]);
    t->SetEffectiveTransitionCallback(EffectiveTransitionCallback, &m_pCallbackRecords[i]);
    t->SetEndOfFadeCallback(EndOfFadeCallback, &m_pCallbackRecords[i]);
    t->SetAudibleTransitionCallback(AudibleTransitionCallback, this);
    m_plChildIndices[i] = t->AddChild(m_pCurrentPath->GetLastTool(i));
    ok = m_plChildIndices[i] != -1;
    if (ok) {
      // Done after the attachment; both calls store the value for the output and push it into the
      // current path.
      SetPublicSndParam(&params[i], i);
      SetUserEffectParams(chains[i], i);
    }
  }
  if (!ok) RemovePath();
  return ok;
}

void ThemePath::RemovePath() {
  // The tools go before the paths whose last tools they hold.
  for (uint32_t i = 0; m_ppTransitions != nullptr && i < m_ulNbOutputs; ++i)
    TTransition::Destroy_TTransition(&m_ppTransitions[i]);
  DestroyOneShot(&m_pCurrentPath);
  DestroyOneShot(&m_pNextPath);
}

// Registers the function for the whole process through ThemeExt, so it holds for other theme paths
// too.
void ThemePath::SetImminentTransitionCallback(void (*fn)(void*)) { ThemeExt::SetImminentCallbackTransition(fn); }
void ThemePath::SetEffectiveTransitionCallback(void (*fn)(void*)) { ThemeExt::SetEffectiveCallbackTransition(fn); }

bool ThemePath::IsAllTrackTransited() const {
  for (uint32_t i = 0; i < m_ulNbOutputs; ++i)
    if (m_pTransited[i] == 0) return false;
  return true;
}

// Holds as long as no output is marked. OnEffectiveTransition must ask before it marks its own
// output: with 4 outputs the first caller sees 4 left and the last one sees 1.
bool ThemePath::IsFirstTrackToTransit() const { return GetNumberOfTrackToTransit() == m_ulNbOutputs; }

uint32_t ThemePath::GetNumberOfTrackToTransit() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < m_ulNbOutputs; ++i) n += m_pTransited[i] == 0 ? 1 : 0;
  return n;
}

void ThemePath::RefreshPublicParam(uint32_t output) {
  if (m_pCurrentPath == nullptr) return;
  m_pCurrentPath->SetPublicSndParam(&m_pParams[output], output);
  m_pCurrentPath->SetUserEffectParams(m_pChains[output], output);
  // Occlusion and obstruction are taken from output 0 whichever output is being refreshed.
  m_pCurrentPath->SetOccObstParams(&m_pParams[0].stOccObst);
}

// ---- Naming the next part ---------------------------------------------------------------------------

bool ThemePath::SetNextTransition(const SndResourceHandle& resource) {
  // Once the imminent callback has run, it can no longer be relied on to make the next path. A
  // next part already named is being switched to and must not change, so the new one waits in the
  // queue, where a later call replaces it.
  if (m_bImminentAnnounced != 0) {
    if (m_hNextTransition) {
      m_hQueuedTransition = resource;
      return true;
    }
    m_hNextTransition = resource;
    // No next part was known at the announcement, so its path is made here, in time for the
    // effective transition.
    if (m_pNextPath == nullptr && !MakeOneShot(&m_pNextPath, m_hNextTransition)) {
      // The current path cannot be joined to anything: it goes, detached first from the tools.
      for (uint32_t i = 0; i < m_ulNbOutputs; ++i)
        if (m_ppTransitions[i] != nullptr) m_ppTransitions[i]->Reset();
      DestroyOneShot(&m_pCurrentPath);
      return false;
    }
    return true;
  }
  // Before the announcement the name is enough, and a later call may still replace it. The
  // imminent callback makes the path.
  if (m_hCurrentTransition) {
    m_hNextTransition = resource;
    return true;
  }
  // No part is current, as after a theme ran out without a next part. The new part becomes the
  // current one directly, on the existing transition tools, with no switch.
  m_hCurrentTransition = resource;
  m_hResource = resource;
  if (!MakeOneShot(&m_pCurrentPath, resource) || !AttachCurrentPath()) {
    for (uint32_t i = 0; i < m_ulNbOutputs; ++i)
      if (m_ppTransitions[i] != nullptr) m_ppTransitions[i]->Reset();
    DestroyOneShot(&m_pCurrentPath);
    return false;
  }
  return true;
}

// ---- The transition tools' callbacks ----------------------------------------------------------------

void ThemePath::ImminentTransitionCallback(void* user) {
  ThemePath* path = static_cast<ThemePathOutput*>(user)->path;
  // The next path is made ahead, so OnEffectiveTransition finds it ready. With several outputs the
  // first tool to call makes it and the others find it there.
  if (path->m_hNextTransition && path->m_pNextPath == nullptr) path->MakeOneShot(&path->m_pNextPath, path->m_hNextTransition);
  void (*fn)(void*) = SND_GetImminentTransitionCallback();
  // Each output's tool calls in, but one notification must go out per switch. The first output to
  // switch already clears m_bImminentAnnounced, while m_bSwitchInProgress stays set until the last
  // one has joined the next path, so a late output queues no second notification.
  if (fn != nullptr && path->m_bImminentAnnounced == 0 && path->m_bSwitchInProgress == 0) {
    path->m_bImminentAnnounced = 1;
    path->m_bSwitchInProgress = 1;
    if (ThemeExt* ext = SND_GetThemeExt()) ext->AddCallBack(fn, path->m_pCallbackParameter);
  }
  // Set even when no function is registered, so SetNextTransition knows that this callback has
  // passed.
  path->m_bImminentAnnounced = 1;
}

// Nothing is left to prepare: the next path is made in ImminentTransitionCallback or in
// SetNextTransition.
void ThemePath::PrepareNextPathCallback(void*) {}

void ThemePath::EffectiveTransitionCallback(void* user) {
  const ThemePathOutput* record = static_cast<ThemePathOutput*>(user);
  record->path->OnEffectiveTransition(record->output);
}

// Moves one output from the current part to the next; each output's tool calls it in turn. With 2
// outputs and a next path ready, output 0 is the first: the part handles move on and its tool
// takes the next path, while the old path still feeds output 1. Output 1 is then the last: the old
// path is destroyed, the next becomes current, and the flags return from 1,1 to 0,0 for the next
// switch.
void ThemePath::OnEffectiveTransition(uint32_t i) {
  TTransition* t = m_ppTransitions[i];
  // m_hNextTransition is left in place until the last output has switched, because each output
  // must pass this test to join the next path.
  if (m_hNextTransition && m_bSwitchInProgress != 0) {
    t->RemoveChild(m_plChildIndices[i]);
    m_plChildIndices[i] = -1;
    if (m_pNextPath != nullptr) {
      SND_tdstFadeInfo_ fade = {};
      if (m_pCurrentPath != nullptr) {
        // Fade state is carried to the new part's path, so a fade in progress goes on across the
        // switch.
        m_pCurrentPath->GetFadeInfos(&fade);
        m_pNextPath->SetFadeInfos(&fade);
        m_pNextPath->m_pDerived = m_pCurrentPath->m_pDerived;
      }
      // Both are worked out before this output is marked below. With a single output both are
      // true, and one call does the whole switch.
      const bool first = IsFirstTrackToTransit();
      const bool last = GetNumberOfTrackToTransit() == 1;
      if (first) {
        m_hPreviousTransition = m_hCurrentTransition;
        m_hCurrentTransition = m_hNextTransition;
        m_hResource = m_hNextTransition;
        m_hQueuedTransition = SndResourceHandle();
        t->Reset();
        m_plChildIndices[i] = t->AddChild(m_pNextPath->GetLastTool(i));
      }
      if (last) {
        m_bSwitchInProgress = 0;
        // By now each output has let go of the old path, this one through RemoveChild above, so no
        // tool still holds its last tools.
        DestroyOneShot(&m_pCurrentPath);
        m_pCurrentPath = m_pNextPath;
        m_pNextPath = nullptr;
        m_hNextTransition = SndResourceHandle();
        // With one output the tool was attached in the first-output step just above; a second
        // AddChild would attach it twice.
        if (m_ulNbOutputs > 1) {
          t->Reset();
          m_plChildIndices[i] = t->AddChild(m_pCurrentPath->GetLastTool(i));
        }
      } else if (!first) {
        m_plChildIndices[i] = t->AddChild(m_pNextPath->GetLastTool(i));
      }
    } else {
      m_hPreviousTransition = m_hCurrentTransition;
      m_hCurrentTransition = m_hNextTransition;
      m_hResource = m_hNextTransition;
      m_hNextTransition = m_hQueuedTransition;
      m_hQueuedTransition = SndResourceHandle();
    }
    // In a 3D multitrack part each output has parameters of its own; for other parts the values of
    // output 0 serve.
    bool perOutput;
    {
      Rulo::DataLockGuard guard;
      perOutput = SND_IsMultitrack3DResource(m_hCurrentTransition.GetNativePtr());
    }
    RefreshPublicParam(perOutput ? i : 0);
  } else {
    // Nothing to switch to: the output is detached and the theme falls silent. With the current
    // handle cleared, a later SetNextTransition starts its part afresh.
    m_bSwitchInProgress = 0;
    m_hPreviousTransition = m_hCurrentTransition;
    m_hNextTransition = m_hCurrentTransition = m_hQueuedTransition = m_hResource = SndResourceHandle();
    t->RemoveChild(m_plChildIndices[i]);
    m_plChildIndices[i] = -1;
    // Marked before the test, which must count this output too: the path may go once the last
    // output has been detached.
    m_pTransited[i] = 1;
    if (IsAllTrackTransited()) DestroyOneShot(&m_pCurrentPath);
  }
  m_pTransited[i] = 1;
  if (IsAllTrackTransited())
    for (uint32_t k = 0; k < m_ulNbOutputs; ++k) m_pTransited[k] = 0;
  m_bImminentAnnounced = 0;
  // The tool has switched, but the new part is not heard yet. Until the audible callback clears
  // this, ManagerThemeVoice::SetParam takes the previous part for the one heard.
  m_bTransitionNotAudible = 1;
}

void ThemePath::AudibleTransitionCallback(void* user) {
  ThemePath* path = static_cast<ThemePath*>(user);
  // One call comes from each output, and the notification waits for all of them. With 4 outputs,
  // calls one to three just count; the fourth puts the count back to 0 and queues it.
  if (++path->m_ulAudibleCount >= path->m_ulNbOutputs) {
    path->m_ulAudibleCount = 0;
    // The effective function is queued here and not at the tool's switch, so the channel is told
    // when the new part has become audible.
    void (*fn)(void*) = SND_GetEffectiveTransitionCallback();
    if (fn != nullptr)
      if (ThemeExt* ext = SND_GetThemeExt()) ext->AddCallBack(fn, path->m_pCallbackParameter);
  }
  // Cleared by the first output's call already, without waiting for the rest.
  path->m_bTransitionNotAudible = 0;
}

void ThemePath::EndOfFadeCallback(void* user) {
  const ThemePathOutput* record = static_cast<ThemePathOutput*>(user);
  record->path->OnEndOfFade(record->output);
}

// The first output whose fade ends takes the whole path down, so the output number is not needed.
// The transition tools themselves stay for a later part.
void ThemePath::OnEndOfFade(uint32_t i) {
  m_bFading = 0;
  m_bImminentAnnounced = 0;
  // Every tool lets go of the paths before they go.
  for (uint32_t k = 0; k < m_ulNbOutputs; ++k)
    if (m_ppTransitions[k] != nullptr) m_ppTransitions[k]->Reset();
  (void)i;
  DestroyOneShot(&m_pCurrentPath);
  DestroyOneShot(&m_pNextPath);
  m_hCurrentTransition = m_hNextTransition = m_hQueuedTransition = m_hPreviousTransition = SndResourceHandle();
  // Called directly, not through the ThemeExt queue.
  if (m_pfnEndOfFade != nullptr) m_pfnEndOfFade(m_pEndOfFadeUser);
}

// ---- Theme path: the path operations ------------------------------------------------------------------

void ThemePath::Pause() const {
  if (m_pCurrentPath != nullptr) m_pCurrentPath->Pause();
  for (uint32_t i = 0; i < m_ulNbOutputs; ++i)
    if (m_ppTransitions[i] != nullptr) m_ppTransitions[i]->Pause();
}

void ThemePath::Resume() const {
  if (m_pCurrentPath != nullptr) m_pCurrentPath->Resume();
  for (uint32_t i = 0; i < m_ulNbOutputs; ++i)
    if (m_ppTransitions[i] != nullptr) m_ppTransitions[i]->Resume();
}

void ThemePath::SetPos(int32_t time) {
  if (m_pCurrentPath != nullptr) m_pCurrentPath->SetPos(time);
}

void ThemePath::StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume, void (*fn)(void*), void* user) {
  m_bFading = 1;
  m_pfnEndOfFade = fn;
  m_pEndOfFadeUser = user;
  // The current path gets no end function. The transition tools fade alongside it and report the
  // end through EndOfFadeCallback, which calls the function stored above.
  if (m_pCurrentPath != nullptr) m_pCurrentPath->StartFade(duration, type, volume, nullptr, nullptr);
  for (uint32_t i = 0; i < m_ulNbOutputs; ++i)
    if (m_ppTransitions[i] != nullptr) m_ppTransitions[i]->StartFade(duration, type, volume);
}

// The output furthest along gives the position: outputs at 1.2 and 1.5 give 1.5. Without tools the
// result is 0.
float ThemePath::GetPos() {
  float position = 0.0f;
  for (uint32_t i = 0; i < m_ulNbOutputs; ++i)
    if (m_ppTransitions[i] != nullptr && m_ppTransitions[i]->GetPos() > position) position = m_ppTransitions[i]->GetPos();
  return position;
}

void ThemePath::GetFinalVolume(int32_t& left, int32_t& right, uint32_t output) const {
  if (m_pCurrentPath == nullptr) {
    left = right = 0;
    return;
  }
  m_pCurrentPath->GetFinalVolume(left, right, output);
}

// The transition tool is the end of the chain for its output. What is connected behind it stays
// connected while the one-shot paths below are exchanged.
CTool* ThemePath::GetLastTool(uint32_t output) const {
  return output < m_ulNbOutputs && m_ppTransitions != nullptr ? m_ppTransitions[output] : nullptr;
}

bool ThemePath::Prepare() {
  bool all = true;
  for (uint32_t i = 0; i < m_ulNbOutputs; ++i) {
    CTool* tool = GetLastTool(i);
    // The tool is prepared before the running result is tested. Written the other way round, one
    // failure would leave the later tools unprepared.
    all = (tool == nullptr || tool->Prepare()) && all;
  }
  return all;
}

void ThemePath::SetPublicSndParam(_SoundParam* param, uint32_t output) {
  if (param == nullptr || output >= m_ulNbOutputs) return;
  // Kept as well as applied, so the value can be given again to the path of a later part.
  m_pParams[output] = *param;
  RefreshPublicParam(output);
}

void ThemePath::SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t output) {
  if (output >= m_ulNbOutputs) return;
  m_pChains[output] = chain;
  RefreshPublicParam(output);
}

void ThemePath::SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                               uint32_t channel) {
  // Applied to the path in waiting too, so the setting still holds after the switch.
  if (m_pCurrentPath != nullptr) m_pCurrentPath->SetTrackVolume(volume, duration, fade, track, channel);
  if (m_pNextPath != nullptr) m_pNextPath->SetTrackVolume(volume, duration, fade, track, channel);
}

void ThemePath::IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                 uint32_t channel) {
  if (m_pCurrentPath != nullptr) m_pCurrentPath->IndexedFadeTrack(volume, duration, fade, track, channel);
  if (m_pNextPath != nullptr) m_pNextPath->IndexedFadeTrack(volume, duration, fade, track, channel);
}

// ---- Theme voice ------------------------------------------------------------------------------------

ManagerThemeVoice* ManagerThemeVoice::Create(const _tduRefRes& theme, const _tduRefRes& transition,
                                             const _tduRefRes& next, _SoundParam* param, int32_t priority,
                                             int32_t dropWhenQuiet, void* user, const RULOFXCHAININFO& chain) {
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = transition.GetNativePtr();
    if (res == nullptr || IsHardwareOnlySample(res) || IsHardwareOnlySample(next.GetNativePtr())) return nullptr;
  }
  // The voice is made for the theme, not for its first part, so its outputs are those of the
  // theme; the parts are then played on them.
  ManagerVoice* made = CreateManagerVoice(SndResourceHandle(theme.m_index), *param, chain, priority, dropWhenQuiet);
  ManagerThemeVoice* voice = FromHandle(made);
  if (voice == nullptr) {
    // Not a theme: its voice is of another kind.
    DeleteManagerVoice(made);
    return nullptr;
  }
  if (!voice->PlayTransition(transition, next, param, user, chain)) {
    DeleteManagerVoice(voice);
    return nullptr;
  }
  return voice;
}

// The handle is compared with the voices in the list and not dereferenced before one matches, so a
// voice already gone gives null. A match must also be a tool voice whose path kind is that of a
// theme before the cast is made.
ManagerThemeVoice* ManagerThemeVoice::FromHandle(void* handle) {
  RuloVector<ManagerVoice*>& list = List();
  for (uint32_t i = 0; i < list.Size(); ++i) {
    if (list[i] != handle || list[i]->bIsToolVoice == 0) continue;
    auto* tool = static_cast<ManagerToolVoice*>(list[i]);
    return tool->m_ePathKind == ePathTheme ? static_cast<ManagerThemeVoice*>(tool) : nullptr;
  }
  return nullptr;
}

// The heard part starts out as the theme itself; the first SetParam with a path replaces it with a
// real part.
ManagerThemeVoice::ManagerThemeVoice(const SndResourceHandle& res, const _SoundParam& param, int32_t priority,
                                     int32_t dropWhenQuiet)
    : ManagerToolVoice(res, param, priority, dropWhenQuiet), m_hHeardTransition(res) {
  // FromHandle goes by this mark when it casts to ManagerThemeVoice.
  m_ePathKind = ePathTheme;
}

// Must be called from this destructor: once the base destructor runs, a call to DestroyToolPath no
// longer reaches this class's version, and the queued notifications would stay.
ManagerThemeVoice::~ManagerThemeVoice() { DestroyToolPath(); }

bool ManagerThemeVoice::PlayTransition(const _tduRefRes& transition, const _tduRefRes& next, _SoundParam* param,
                                       void* user, const RULOFXCHAININFO& chain) {
  const SndResourceHandle current(transition.m_index);
  const SndResourceHandle following(next.m_index);
  if (!CreatePath(current, following, *param, chain)) return false;
  // Set before the voice is connected or started, so the first notification already carries the
  // channel.
  Path()->SetCallbackParameter(user);
  if (IsPureTool()) return ConnectToolVoice(chain);
  // Outputs on hardware stream tools are registered with the virtual player, which starts them.
  _SoundParam* params = HardwareParams(*param);
  if (params == nullptr) return false;
  const bool result = InternalPlay(params, chain);
  // The parameter array belongs to this call and is freed whether or not the start succeeded.
  SndTool::Free(params);
  return result;
}

namespace {

// The channel count and rate a hardware output of a theme takes: the largest of its parts (themes
// nest: the depth is bounded).
void LargestOutputFormat(const _tdstBlockResourceMem* res, uint32_t depth, uint32_t& channels, uint32_t& rate) {
  if (res == nullptr) return;
  uint32_t c = 0, r = 0;
  switch (SndRes::Type(res)) {
    case SND_C_RES_SAMPLE:
      c = SndRes::Channels(res);
      r = SndRes::Rate(res);
      break;
    case SND_C_RES_MULTITRACK:
      c = SndRes::Multitrack::MaxChannels(res);
      r = SndRes::Multitrack::MaxFrequency(res);
      break;
    case SND_C_RES_THEME:
      // Adds nothing of its own: the parts raise the two maxima, which the caller starts at 0.
      // Each maximum is kept separately, so a mono part at 48000 and a stereo part at 44100 give 2
      // channels at 48000, a pair that no single part has. The theme asked about is depth 0; a
      // theme met at depth 8 is not opened.
      if (depth < 8)
        for (uint32_t i = 0; i < ThemeRes::PartCount(res); ++i)
          LargestOutputFormat(ThemeRes::Part(res, i).ref.GetNativePtr(), depth + 1, channels, rate);
      break;
    default: break;
  }
  if (c > channels) channels = c;
  if (r > rate) rate = r;
}

}  // namespace

bool ManagerThemeVoice::CreatePath(const SndResourceHandle& transition, const SndResourceHandle& next,
                                   const _SoundParam& param, const RULOFXCHAININFO& chain) {
  const ToolExt* ext = SND_GetToolExt();
  // The upper limit of 16 outputs is the size of the three local arrays below.
  if (ext == nullptr || ext->GetMasterMixer() == nullptr || m_pOutputs == nullptr || m_ulNbOutputs == 0 ||
      m_ulNbOutputs > 16)
    return false;
  {
    Rulo::DataLockGuard guard;
    // The parts play on the outputs the theme was given: a first part with other outputs cannot.
    const bool partIs3D = SND_IsMultitrack3DResource(transition.GetNativePtr());
    if (partIs3D != (bMultitrack3D != 0) ||
        (partIs3D && SndRes::Multitrack::TrackCount(transition.GetNativePtr()) != m_ulNbOutputs))
      return false;
  }
  _SND_tdstToolFormat mixer = {0, 1, 0, 0};
  ext->GetMasterMixer()->GetOutputFormat(mixer);
  _SND_tdstToolFormat formats[16];
  _SoundParam params[16];
  RULOFXCHAININFO chains[16];
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output) {
    ConvertPublicToPrivateSoundParam(param, output, params[output]);
    chains[output] = chain;
    if (m_pOutputs[output].bSoftware != 0) {
      // A software output feeds the master mixer and so takes the mixer's format.
      formats[output] = mixer;
      continue;
    }
    // A hardware output streams the part's own channels at its own rate, with neutral parameters: the
    // real ones go to the hardware stream tool.
    uint32_t channels = 0, rate = 0;
    {
      Rulo::DataLockGuard guard;
      const _tdstBlockResourceMem* theme = m_hResource.GetNativePtr();
      // In 3D each output carries one track, so that track's format is enough. Otherwise the
      // format is fixed here for the life of the path while the parts change, so it must cover the
      // largest of them.
      if (bMultitrack3D != 0) {
        const _tdstMultiTrackElement track = SndRes::Multitrack::Element(SND_GetFirstPlayedResource(theme), output);
        channels = track.ulNbChannels;
        rate = track.ulFrequency;
      } else {
        LargestOutputFormat(theme, 0, channels, rate);
      }
    }
    formats[output] = {1, 1, channels, rate};
    // Left as they were, volume, pitch and position would be applied once in the path and once
    // more by the hardware stream tool.
    _SoundParam& p = params[output];
    p.rVol = 0;
    p.rPitch = 0x10000;
    p.ucPan = 64;
    p.ulFlags |= SND_C_PARAM_NO_POSITION;
    std::memset(&p.stOccObst, 0, sizeof p.stOccObst);
  }
  ThemePath* path = nullptr;
  // The path copies the formats, parameters and chains into its own arrays, so these locals need
  // not outlive the call.
  if (Create_ThemePath(&path, formats, transition, next, params, chains, m_ulNbOutputs) != 0) return false;
  m_pPath = path;
  return true;
}

bool ManagerThemeVoice::SetNextTransition(const _tduRefRes& next) const {
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = next.GetNativePtr();
    if (IsHardwareOnlySample(res)) return false;
    // A voice without a path has nothing to join, and the call counts as done.
    if (Path() == nullptr) return true;
    const _tdstBlockResourceMem* current = Path()->m_hCurrentTransition.GetNativePtr();
    const bool nextMulti = SndRes::Type(res) == SND_C_RES_MULTITRACK;
    const bool currentMulti = current != nullptr && SndRes::Type(current) == SND_C_RES_MULTITRACK;
    // The outputs were laid out when the voice was created and cannot change between parts. Two
    // multitracks must match track by track; in another pairing neither side may be 3D, so a
    // sample can be followed by a multitrack that is not 3D.
    if (nextMulti && currentMulti) {
      // The same outputs on both sides: track count and every track's mode.
      const uint32_t tracks = SndRes::Multitrack::TrackCount(res);
      if (tracks != SndRes::Multitrack::TrackCount(current) || SndMultitrackRes::Is3D(res) != SndMultitrackRes::Is3D(current))
        return false;
      for (uint32_t t = 0; t < tracks; ++t)
        if (SndMultitrackRes::TrackMode(res, t) != SndMultitrackRes::TrackMode(current, t)) return false;
    } else if (SND_IsMultitrack3DResource(res) || SND_IsMultitrack3DResource(current)) {
      return false;
    }
  }
  // Outside the data lock, which MakeOneShot takes for itself if a path has to be made.
  return Path()->SetNextTransition(SndResourceHandle(next.m_index));
}

void ManagerThemeVoice::EffectiveTransition(const _tduRefRes& part) {
  // From here on m_hResource names a part and no longer the theme. CreatePath reads the theme from
  // this handle, so it has to come earlier.
  m_hResource = SndResourceHandle(part.m_index);
  // The hardware stream tools describe themselves with the part now heard.
  const Rulo::Private::SndManagerHooks& hooks = Rulo::Private::GetSndManagerHooks();
  if (hooks.hwStreamSetResource == nullptr || m_pOutputs == nullptr) return;
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output)
    if (m_pOutputs[output].bSoftware == 0 && m_pOutputs[output].lConnection >= 0)
      hooks.hwStreamSetResource(m_pOutputs[output].lConnection, part);
}

_tduRefRes ManagerThemeVoice::HardwareStreamResource() const {
  // The part being played: the theme itself is no sound a stream tool could describe itself with.
  const ThemePath* path = Path();
  return path != nullptr && path->m_hCurrentTransition ? _tduRefRes{path->m_hCurrentTransition.GetInternalIndex()}
                                                       : ManagerToolVoice::HardwareStreamResource();
}

bool ManagerThemeVoice::SetParam(_SoundParam* param, const RULOFXCHAININFO& chain) {
  // The heard part is recorded at each SetParam, not at the switch itself. Reference checks and
  // marker lists therefore go by the part heard at the latest call, which while a switch is not
  // yet audible is the previous one.
  if (ThemePath* path = Path())
    m_hHeardTransition = path->m_bTransitionNotAudible != 0 ? path->m_hPreviousTransition : path->m_hCurrentTransition;
  return ManagerToolVoice::SetParam(param, chain);
}

bool ManagerThemeVoice::IsAtomicObjectReferenced(uint32_t id, SND_AtomicRULOObjectType kind) {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = m_hHeardTransition.GetNativePtr();
  if (res == nullptr) return false;
  // A question about a resource is settled by the part's own id; the data handles matter for the
  // two data kinds.
  if (kind == SND_AtomicType_Resource) return m_hHeardTransition.GetObjectId() == id;
  const uint32_t type = SndRes::Type(res);
  if (type != SND_C_RES_SAMPLE && type != SND_C_RES_MULTITRACK) return false;
  const _SND_tdstToolSourceFormat f = fnGetSourceFormat(res);
  // Stays 0 when the part has no data of the kind asked for, and 0 matches no id. A part that is
  // not streamed, asked about streamed data, thus answers false.
  uint32_t looked = 0;
  if (f.bStreamed != 0) {
    if (kind == SND_AtomicType_SndData && f.hMemoryData != 0) looked = f.hPrefetchData;
    if (kind == SND_AtomicType_StreamedSndData) looked = f.hStreamData;
  } else if (kind == SND_AtomicType_SndData) {
    looked = f.hMemoryData;
  }
  return looked != 0 && Rulo::UnionFriendlyObjectHandle<SndData>{looked}.GetObjectId() == id;
}

_tdstWaveMarkerList ManagerThemeVoice::RetrieveWaveMarkerListFromResource() const {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = m_hHeardTransition.GetNativePtr();
  const uint32_t type = SndRes::Type(res);
  // Other types have no marker list of their own; the theme itself, which stands here before the
  // first SetParam, gives an empty one.
  if (type != SND_C_RES_SAMPLE && type != SND_C_RES_MULTITRACK) return _tdstWaveMarkerList{};
  return SND_GetWaveMarkerList(res);
}

// At an effective transition: the markers of the part that ended, from the last position to its end;
// the new part's are then counted from its start.
bool ManagerThemeVoice::GetWaveMarkerOccurenceListTransition(const CWaveMarkerParams& params) {
  if (m_ulNbWaveMarkers == 0) return true;
  if (Path() == nullptr || !Path()->m_hPreviousTransition) return false;
  _tdstWaveMarkerList list{};
  uint32_t type;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* previous = Path()->m_hPreviousTransition.GetNativePtr();
    type = SndRes::Type(previous);
    if (type == SND_C_RES_SAMPLE || type == SND_C_RES_MULTITRACK) list = SND_GetWaveMarkerList(previous);
  }
  if (type == SND_C_RES_SAMPLE || type == SND_C_RES_MULTITRACK) {
    // The high upper bound takes in whatever lies between the last position and the end of the
    // part. On failure the last position is kept.
    if (RetrieveWaveMarkersInsideTimeInterval(list, m_rLastPosition, 0x70000000, 1, params) == 0) return false;
  } else if (type != SND_C_RES_SILENCE) {
    return false;
  }
  // Also reached after a silence, which has no markers to report but still ends a part.
  m_rLastPosition = 0;
  return true;
}

// The requests are matched by the channel, not by the path, so others queued for the same channel
// go too. The datum is read from the path, hence the base call comes last.
void ManagerThemeVoice::DestroyToolPath() {
  // No notification of this path may reach the channel once the path is gone.
  if (ThemePath* path = Path())
    if (ThemeExt* ext = SND_GetThemeExt()) ext->RemoveCallbacks(path->GetCallbackParameter());
  ManagerToolVoice::DestroyToolPath();
}

// ---- Theme extension: the voice entries ---------------------------------------------------------------

void* ThemeExt::PlayTransition(const _tduRefRes& theme, const _tduRefRes& transition, const _tduRefRes& next,
                               _SoundParam* param, int32_t priority, int32_t dropWhenQuiet, void* user,
                               const RULOFXCHAININFO& chain) {
  SndToolAutoLock lock;
  ManagerThemeVoice* voice =
      ManagerThemeVoice::Create(theme, transition, next, param, priority, dropWhenQuiet, user, chain);
  // Converted to ManagerVoice* before it becomes void*, because FromHandle compares the handle
  // with the ManagerVoice pointers in the voice list.
  return voice != nullptr ? static_cast<void*>(static_cast<ManagerVoice*>(voice)) : SND_C_NO_HANDLE;
}

bool ThemeExt::SetNextTransition(void* voice, const _tduRefRes& next) {
  SndToolAutoLock lock;
  ManagerThemeVoice* theme = ManagerThemeVoice::FromHandle(voice);
  // A handle that is not a live theme voice is refused, the same answer as for a part that does
  // not fit.
  return theme != nullptr && theme->SetNextTransition(next);
}

void ThemeExt::EffectiveTransition(void* voice, const _tduRefRes& part) {
  SndToolAutoLock lock;
  if (ManagerThemeVoice* theme = ManagerThemeVoice::FromHandle(voice)) theme->EffectiveTransition(part);
}

bool ThemeExt::GetWaveMarkerOccurenceListTransition(void* voice, const CWaveMarkerParams& params) {
  SndToolAutoLock lock;
  ManagerThemeVoice* theme = ManagerThemeVoice::FromHandle(voice);
  return theme != nullptr && theme->GetWaveMarkerOccurenceListTransition(params);
}
