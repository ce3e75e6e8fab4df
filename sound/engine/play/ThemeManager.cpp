// The theme manager and the theme row (see ThemeManager.h).
#include "sound/engine/play/ThemeManager.h"

#include <new>

#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/sndslots.h"
#include "sound/engine/play/sndtransition.h"

// Plays themes on channels and turns each outside call into a call on the channel concerned.
// SND_fn_lPlayTheme checks the theme's resources, then PlayTheme picks or makes a channel, hands
// it a new CTheme and returns that object's address as the handle. The row functions pass the
// handle back, and the manager searches its list for the channel using it, so an unknown handle
// gets a neutral result. The two transition callbacks skip the search, since their datum is the
// channel. SND_fn_vInitTheme must run first: without a manager, playing a theme fails.
CThemeManager* g_pThemeManager = nullptr;

namespace {

template <typename T, typename... Args>
T* New(Args&&... args) {
  // SndTool memory comes unconstructed, so the object is built in place; on a null result no
  // constructor has run.
  void* memory = SndTool::Alloc(sizeof(T));
  return memory == nullptr ? nullptr : new (memory) T(static_cast<Args&&>(args)...);
}

// Counterpart of New: the destructor is run by hand because SndTool::Free just gives back the
// memory.
template <typename T>
void Delete(T* object) {
  if (object == nullptr) return;
  object->~T();
  SndTool::Free(object);
}

}  // namespace

CThemeManager::~CThemeManager() {
  SndToolAutoLock lock;
  while (!m_lstChannels.IsEmpty()) Delete(m_lstChannels.RemoveHead());
}

void CThemeManager::RemoveChannel(CThemeChannel* channel) {
  if (SND_POSITION pos = m_lstChannels.Find(channel)) m_lstChannels.RemoveAt(pos);
  Delete(channel);
}

// The newest channel of the id decides, as new ones are added at the head. kRefused is an address
// with no object behind it, so callers must compare against it before using the result. Id -1
// matches no channel, which gives a theme played with it a channel of its own.
CThemeChannel* CThemeManager::FindThemeChannelById(int32_t id) {
  if (id == -1) return nullptr;
  for (SND_POSITION pos = m_lstChannels.GetHeadPosition(); pos != nullptr;) {
    CThemeChannel* channel = m_lstChannels.GetNext(pos);
    if (channel->GetId() == id) return channel->IsEnabled() != 0 ? channel : kRefused;
  }
  return nullptr;
}

CThemeChannel* CThemeManager::FindThemeChannelByTheme(CTheme* theme) {
  if (theme == nullptr) return nullptr;
  for (SND_POSITION pos = m_lstChannels.GetHeadPosition(); pos != nullptr;) {
    CThemeChannel* channel = m_lstChannels.GetNext(pos);
    if (channel->IsThemeUsed(theme)) return channel;
  }
  return nullptr;
}

void CThemeManager::CleanThemeChannelList() {
  SND_POSITION pos = m_lstChannels.GetHeadPosition();
  while (pos != nullptr) {
    SND_POSITION at = pos;
    // Reading the channel moves pos past it, so the entry can be removed and the channel deleted
    // without losing the walk.
    CThemeChannel* channel = m_lstChannels.GetNext(pos);
    if (channel->CanDelete()) {
      m_lstChannels.RemoveAt(at);
      Delete(channel);
    }
  }
}

void* CThemeManager::PlayTheme(int32_t id, _tduRefRes themeRef, _SoundParam* param, int32_t priority,
                               int32_t dropWhenQuiet, const RULOFXCHAININFO& chain) {
  SndToolAutoLock lock;
  CThemeChannel* channel = FindThemeChannelById(id);
  if (channel == kRefused) return SND_C_NO_HANDLE;
  // An ended channel that has had its imminent notification is not reused: a new channel of the
  // same id goes in at the head, where later searches meet it first.
  if (channel != nullptr && channel->IsImminentReceived() != 0 && channel->GetState() == CThemeChannel::eEnded)
    channel = nullptr;
  if (channel == nullptr) {
    channel = New<CThemeChannel>(id, 1);
    if (channel == nullptr) return SND_C_NO_HANDLE;
    if (!m_lstChannels.AddHead(channel)) {
      Delete(channel);
      return SND_C_NO_HANDLE;
    }
  }
  CTheme* theme = New<CTheme>(themeRef);
  if (theme == nullptr) {
    // A channel made for this theme a moment ago would otherwise stay in the list with nothing to
    // play.
    if (channel->CanDelete()) RemoveChannel(channel);
    return SND_C_NO_HANDLE;
  }
  channel->SetNextTheme(theme, param);
  const CThemeChannel::eThemeChannelState state = channel->GetState();
  // Starts a channel that is new or has ended. In another state the channel is left running with
  // the theme set as its next one, and the caller gets the handle at once.
  if (state == CThemeChannel::eCreated || state == CThemeChannel::eEnded) {
    if (channel->Play(param, priority, dropWhenQuiet, chain) == SND_C_NO_HANDLE) {
      // The channel dropped the theme; an idle channel goes with it.
      if (channel->CanDelete()) RemoveChannel(channel);
      return SND_C_NO_HANDLE;
    }
  }
  return theme;
}

void CThemeManager::StopTheme(void* theme) {
  SndToolAutoLock lock;
  CThemeChannel* channel = FindThemeChannelByTheme(static_cast<CTheme*>(theme));
  if (channel == nullptr) return;
  channel->Stop(static_cast<CTheme*>(theme));
  if (channel->CanDelete()) RemoveChannel(channel);
}

void CThemeManager::PauseTheme(void* theme) {
  SndToolAutoLock lock;
  if (CThemeChannel* channel = FindThemeChannelByTheme(static_cast<CTheme*>(theme))) channel->Pause();
}

void CThemeManager::ResumeTheme(void* theme) {
  SndToolAutoLock lock;
  if (CThemeChannel* channel = FindThemeChannelByTheme(static_cast<CTheme*>(theme))) channel->Resume();
}

bool CThemeManager::SetParam(void* theme, _SoundParam* param, const RULOFXCHAININFO& chain) {
  SndToolAutoLock lock;
  CThemeChannel* channel = FindThemeChannelByTheme(static_cast<CTheme*>(theme));
  const bool result = channel != nullptr && channel->SetParam(static_cast<CTheme*>(theme), param, chain);
  // The result is taken before this call because cleaning can delete the very channel that gave
  // it.
  CleanThemeChannelList();
  return result;
}

bool CThemeManager::IsThemePlaying(void* theme, const CWaveMarkerParams& params) {
  SndToolAutoLock lock;
  CThemeChannel* channel = FindThemeChannelByTheme(static_cast<CTheme*>(theme));
  const bool result = channel != nullptr && channel->IsThemePlaying(static_cast<CTheme*>(theme), params);
  CleanThemeChannelList();
  return result;
}

float CThemeManager::GetPosTheme(void* theme) {
  SndToolAutoLock lock;
  CThemeChannel* channel = FindThemeChannelByTheme(static_cast<CTheme*>(theme));
  return channel != nullptr ? channel->GetPosTheme(static_cast<CTheme*>(theme)) : -1.0f;
}

bool CThemeManager::GetWaveMarkerOccurenceList(void* theme, const CWaveMarkerParams& params) {
  SndToolAutoLock lock;
  CThemeChannel* channel = FindThemeChannelByTheme(static_cast<CTheme*>(theme));
  return channel != nullptr && channel->GetWaveMarkerOccurenceList(params);
}

bool CThemeManager::IsAtomicObjectReferencedByTheme(void* theme, uint32_t id, SND_AtomicRULOObjectType kind) {
  SndToolAutoLock lock;
  // A handle is only looked into once a channel holds it: a theme already gone is never touched.
  CThemeChannel* channel = FindThemeChannelByTheme(static_cast<CTheme*>(theme));
  if (channel == nullptr) return false;
  if (static_cast<CTheme*>(theme)->IsAtomicObjectReferenced(id, kind)) return true;
  return channel->IsAtomicObjectReferenced(id, kind);
}

void CThemeManager::SynchroTheme() {
  SndToolAutoLock lock;
  for (SND_POSITION pos = m_lstChannels.GetHeadPosition(); pos != nullptr;) m_lstChannels.GetNext(pos)->SynchroTheme();
}

void CThemeManager::ImminentTransitionCallBack(void* channel) {
  if (channel == nullptr) return;
  SndToolAutoLock lock;
  CThemeChannel* c = static_cast<CThemeChannel*>(channel);
  // PlayTheme reads this flag to tell whether an ended channel may still take another theme.
  c->SetImminentReceived();
  c->TransitToNextPart();
}

void CThemeManager::EffectiveTransitionCallBack(void* channel) {
  if (channel == nullptr) return;
  SndToolAutoLock lock;
  static_cast<CThemeChannel*>(channel)->EffectiveTransition();
}

// ---- The theme row ------------------------------------------------------------------------------------

void SND_fn_vPauseTheme(void* theme) {
  if (g_pThemeManager != nullptr) g_pThemeManager->PauseTheme(theme);
}
void SND_fn_vResumeTheme(void* theme) {
  if (g_pThemeManager != nullptr) g_pThemeManager->ResumeTheme(theme);
}
bool SND_fn_bSetParamTheme(void* theme, _SoundParam* param, const RULOFXCHAININFO& chain) {
  return g_pThemeManager != nullptr && g_pThemeManager->SetParam(theme, param, chain);
}
void SND_fn_vStopTheme(void* theme) {
  if (g_pThemeManager != nullptr) g_pThemeManager->StopTheme(theme);
}
float SND_fn_fGetPosTheme(void* theme) {
  return g_pThemeManager != nullptr ? g_pThemeManager->GetPosTheme(theme) : -1.0f;
}
bool SND_fn_bTestIsPlayingTheme(void* theme, const CWaveMarkerParams& params) {
  return g_pThemeManager != nullptr && g_pThemeManager->IsThemePlaying(theme, params);
}
bool SND_fn_vGetWaveMarkerOccurenceListTheme(void* theme, const CWaveMarkerParams& params) {
  return g_pThemeManager != nullptr && g_pThemeManager->GetWaveMarkerOccurenceList(theme, params);
}
// Accepts the request for whatever theme and changes nothing.
bool THM_SetDynamicVoice(void*, int32_t) { return true; }
bool THM_IsAtomicObjectReferenced(void* theme, uint32_t id, SND_AtomicRULOObjectType kind) {
  return g_pThemeManager != nullptr && g_pThemeManager->IsAtomicObjectReferencedByTheme(theme, id, kind);
}

void* SND_fn_lPlayTheme(int32_t channel, _tduRefRes theme, _SoundParam* param, int32_t priority,
                        int32_t dropWhenQuiet, const RULOFXCHAININFO& chain) {
  {
    // The data lock ends with this block, before PlayTheme enters the tool critical section. The
    // theme voice code takes the two in the opposite order, tool first and data second, so holding
    // on to it here could deadlock.
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = theme.GetNativePtr();
    if (res == nullptr) return SND_C_NO_HANDLE;
    const uint32_t count = ThemeRes::PartCount(res);
    // One missing part refuses the theme before a channel or a CTheme is made.
    for (uint32_t i = 0; i < count; ++i)
      if (ThemeRes::Part(res, i).ref.GetNativePtr() == nullptr) return SND_C_NO_HANDLE;
  }
  if (g_pThemeManager == nullptr) return SND_C_NO_HANDLE;
  return g_pThemeManager->PlayTheme(channel, theme, param, priority, dropWhenQuiet, chain);
}

void SND_fn_vInitTheme() {
  // A second call keeps the existing manager and its channels; the callbacks are registered again
  // with the same functions.
  if (g_pThemeManager == nullptr) g_pThemeManager = New<CThemeManager>();
  SND_fn_vSetImminentCallbackTransitionSnd(CThemeManager::ImminentTransitionCallBack);
  SND_fn_vSetEffectiveCallbackTransitionSnd(CThemeManager::EffectiveTransitionCallBack);
}

void SND_fn_vDesInitTheme() {
  // The channels are destroyed while the global pointer still names the manager. It is cleared
  // afterwards, so later row calls find none.
  Delete(g_pThemeManager);
  g_pThemeManager = nullptr;
}

void SND_fn_vSynchroTheme() {
  if (g_pThemeManager != nullptr) g_pThemeManager->SynchroTheme();
}
