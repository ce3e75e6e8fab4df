// Switches (see Containers.h): the child mapped to the game's switch value; a dynamic switch asks the
// value again at each set-parameters call and restarts on the new value's child when it changed.
#include <new>

#include "sound/engine/CallbackClient.h"
#include "sound/engine/SwitchCallbackObject.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/graph/CTool.h"
#include "sound/engine/play/Containers.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndslots.h"

namespace {

namespace RL = Rulo::ResourceLayout;

// These readers take the switch's own words from the loaded resource. The code below calls them
// with the data lock held, so the resource can't change between the read of the count and the walk
// over the entries.
uint32_t Count(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 0x1C); }
uint32_t SwitchId(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 0x20); }
uint32_t DefaultValue(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 0x24); }
uint32_t MayChange(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 0x28); }
// Entries are 8 bytes: the child's reference at offset 0 and the switch value it answers to at
// offset 4. Entry 3 thus starts 24 bytes into the table.
uint32_t ElementAt(const _tdstBlockResourceMem* res, uint32_t i) {
  return Rulo::kResourceMemHeadSize + SndRes::Word(res, RL::kContainerListOffset) + 8 * i;
}

// One playing switch: it owns a callback client that supplies the game's value and the handle of
// the child now playing. Objects are built in SndTool memory by SND_fn_lPlaySwitch and destroyed
// by SND_fn_vStopSwitch, so plain new and delete must not be used on them. The child handle is
// SND_C_NO_HANDLE whenever there is nothing left to stop.
class SwitchVoice {
 public:
  // A constructor can't return a status, so `result` carries it: 0, or a negative code when there
  // is no callback object or the switch has no value set. The caller must test it before Play. The
  // data lock covers just the read of the id and is released before the callback object is made.
  SwitchVoice(void* objectType, void* game1, void* game2, int32_t dynamic, const _tduRefRes& sw, int32_t& result)
      : m_hSwitch(sw), m_Client(objectType) {
    uint32_t id;
    {
      Rulo::DataLockGuard guard;
      id = SwitchId(sw.GetNativePtr());
    }
    Rulo::SwitchCallbackObject* object = m_Client.InitCallbackObject(Rulo::MakeTuple(game1, game2, id), dynamic);
    result = object == nullptr || !object->IsSetSwitch() ? static_cast<int32_t>(0x80004005u) : 0;
  }
  // The child is stopped before the client gives up its callback object.
  ~SwitchVoice() {
    Stop();
    m_Client.Release();
  }

  // Keeps the priority, the quiet rule and the parent voice because a later change of value starts
  // another child with them, and SetParam isn't given them again.
  bool Play(int32_t canalVoice, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
            const RULOFXCHAININFO& chain) {
    m_lPriority = priority;
    m_lDropWhenQuiet = dropWhenQuiet;
    m_lCanalVoice = canalVoice;
    int32_t changed = 0;
    if (!PickChildResource(m_hFirstChild, changed)) return false;
    m_pChild = SND_fn_lPlaySnd(m_hFirstChild, canalVoice, param, priority, dropWhenQuiet, chain);
    return m_pChild != SND_C_NO_HANDLE;
  }

  // On success with `changed` at 0, `child` is left untouched and must not be used. A new value is
  // looked up under the data lock; false means no child can be played for it.
  bool PickChildResource(_tduRefRes& child, int32_t& changed) {
    Rulo::SwitchCallbackObject* object = m_Client.Get();
    if (object == nullptr) return false;
    const uint32_t value = static_cast<uint32_t>(object->GetSwitchValue());
    // The force flag makes the first pick count as a change even if the game's value happens to be
    // 0xFFFFFFFF, the initial m_ulLastValue.
    changed = value != m_ulLastValue || m_ulForcePick != 0 ? 1 : 0;
    if (changed == 0) return true;
    m_ulForcePick = 0;
    m_ulLastValue = value;
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = m_hSwitch.GetNativePtr();
    if (res == nullptr) return false;
    // The game's value is searched through the whole table first, the default second. With entries
    // for 1 and 2, a default of 2 and a game value of 7, the first round finds nothing and the
    // second picks the entry for 2. If two entries share a value, the earlier one wins.
    for (const uint32_t wanted : {value, DefaultValue(res)}) {
      for (uint32_t i = 0; i < Count(res); ++i) {
        if (Rulo::ReadBE32(res, ElementAt(res, i) + 4) != wanted) continue;
        child = _tduRefRes{Rulo::ReadRef(res, ElementAt(res, i))};
        // The first match settles the pick: if its resource isn't there the answer is false, and
        // the default isn't tried.
        return child.GetNativePtr() != nullptr;
      }
      // A default of 0xFFFFFFFF means none, so the search ends after the round for the game's
      // value.
      if (DefaultValue(res) == 0xFFFFFFFFu) return false;
    }
    return false;
  }

  // With an unchanged value the parameters go on to the running child. Otherwise the old child is
  // stopped first and the new one starts with the new parameters and the settings kept by Play.
  bool SetParam(_SoundParam* param, const RULOFXCHAININFO& chain) {
    _tduRefRes next{0};
    int32_t changed = 1;
    if (!PickChildResource(next, changed)) return false;
    if (changed == 0) {
      // Dropping the handle here keeps Stop, which the destructor runs, from stopping this child
      // again.
      if (!SND_fn_bSetParamSnd(m_pChild, param, chain)) m_pChild = SND_C_NO_HANDLE;
    } else {
      SND_fn_vStopSnd(m_pChild);
      m_pChild = SND_fn_lPlaySnd(next, m_lCanalVoice, param, m_lPriority, m_lDropWhenQuiet, chain);
    }
    return m_pChild != SND_C_NO_HANDLE;
  }

  bool TestIsPlaying(const CWaveMarkerParams& params) {
    if (SND_fn_bTestIsPlayingSnd(m_pChild, params)) return true;
    m_pChild = SND_C_NO_HANDLE;
    return false;
  }

  // The client follows the game's value only if both the caller and the resource allow it, while
  // the child gets the caller's flag as it is, since its own resource may have other rules.
  bool SetDynamic(int32_t flag) {
    uint32_t mayChange;
    {
      Rulo::DataLockGuard guard;
      mayChange = MayChange(m_hSwitch.GetNativePtr());
    }
    m_Client.ChangeMode(flag != 0 && mayChange != 0 ? 1 : 0);
    return SNDPLAY_SetDynamicVoice(m_pChild, flag);
  }

  // The switch answers for its own resource; other ids and kinds are passed on to the current
  // child.
  bool IsAtomicObjectReferenced(uint32_t id, SND_AtomicRULOObjectType kind) const {
    if (kind == SND_AtomicType_Resource && m_hSwitch.GetObjectId() == id) return true;
    return SND_IsAtomicObjectReferencedByVoice(m_pChild, id, kind);
  }

  void Stop() {
    if (m_pChild == SND_C_NO_HANDLE) return;
    SND_fn_vStopSnd(m_pChild);
    m_pChild = SND_C_NO_HANDLE;
  }

  void* Child() const { return m_pChild; }

 private:
  // Cleared by the first pick, after which only a different value counts as a change.
  uint32_t m_ulForcePick = 1;
  uint32_t m_ulLastValue = 0xFFFFFFFFu;
  void* m_pChild = SND_C_NO_HANDLE;
  _tduRefRes m_hFirstChild{0};
  _tduRefRes m_hSwitch;
  int32_t m_lPriority = 0;
  int32_t m_lDropWhenQuiet = 0;
  int32_t m_lCanalVoice = -1;
  Rulo::SingleCallbackClient<Rulo::SwitchCallbackObject> m_Client;
};

SwitchVoice* Of(void* voice) { return static_cast<SwitchVoice*>(voice); }

// A polled answer of 0 ends the switch: the voice goes with it.
bool EndUnless(void* voice, bool playing) {
  // The answer was computed before this call, so the voice can be freed here. After a false the
  // handle is dead and the caller must not use it again, not even to stop it.
  if (!playing) SND_fn_vStopSwitch(voice);
  return playing;
}

}  // namespace

// Does nothing when no callback server exists.
void SW_SetCallbacks(void* objectType, const SND_tdstAllRetSoundObject& callbacks) {
  if (Rulo::CallbackServer* server = CDynamicSingleton<Rulo::CallbackServer>::Instance())
    server->SetCallbacks<Rulo::SwitchCallbackObject>(objectType, {callbacks.switchValue});
}

// Returns SND_C_NO_HANDLE on each failure. Once the voice is built, failures go through
// SND_fn_vStopSwitch, so that the client is released and the memory returned.
void* SND_fn_lPlaySwitch(int32_t canalVoice, _tduRefRes sw, _SoundParam* param, int32_t priority,
                         int32_t dropWhenQuiet, const RULOFXCHAININFO& chain) {
  uint32_t mayChange;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = sw.GetNativePtr();
    if (res == nullptr) return SND_C_NO_HANDLE;
    mayChange = MayChange(res);
  }
  // Both the play's dynamic flag and the resource's word are needed: a dynamic play of a switch
  // whose word is 0 is made with mode 0.
  const int32_t dynamic = (param->ulFlags & SND_C_PARAM_DYNAMIC) != 0 && mayChange != 0 ? 1 : 0;
  void* memory = SndTool::Alloc(sizeof(SwitchVoice));
  if (memory == nullptr) return SND_C_NO_HANDLE;
  int32_t result = static_cast<int32_t>(0x80004005u);
  SwitchVoice* voice = new (memory) SwitchVoice(param->pvObjectType, param->pvGameObject, param->pvUserData, dynamic,
                                                sw, result);
  if (result < 0 || !voice->Play(canalVoice, param, priority, dropWhenQuiet, chain)) {
    SND_fn_vStopSwitch(voice);
    return SND_C_NO_HANDLE;
  }
  return voice;
}

bool SND_fn_bSetParamSwitch(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain) {
  return EndUnless(voice, Of(voice)->SetParam(param, chain));
}
bool SND_fn_bTestIsPlayingSwitch(void* voice, const CWaveMarkerParams& params) {
  return EndUnless(voice, Of(voice)->TestIsPlaying(params));
}
bool SW_SetDynamicVoice(void* voice, int32_t dynamic) { return EndUnless(voice, Of(voice)->SetDynamic(dynamic)); }

// Null is ignored, but SND_C_NO_HANDLE is a different value and must not be passed. The destructor
// is called by hand because the memory came from SndTool::Alloc.
void SND_fn_vStopSwitch(void* voice) {
  if (voice == nullptr) return;
  Of(voice)->~SwitchVoice();
  SndTool::Free(voice);
}

// Pause, resume, position and marker queries keep no state in the switch; they go to whichever
// child is current.
void SND_fn_vPauseSwitch(void* voice) { SND_fn_vPauseSnd(Of(voice)->Child()); }
void SND_fn_vResumeSwitch(void* voice) { SND_fn_vResumeSnd(Of(voice)->Child()); }
float SND_fn_fGetPosSwitch(void* voice) { return SND_fn_fGetPosSnd(Of(voice)->Child()); }
bool SND_fn_vGetWaveMarkerOccurenceListSwitch(void* voice, const CWaveMarkerParams& params) {
  return SND_fn_vGetWaveMarkerOccurenceListSnd(Of(voice)->Child(), params);
}
bool SW_IsAtomicObjectReferenced(void* voice, uint32_t id, SND_AtomicRULOObjectType kind) {
  return Of(voice)->IsAtomicObjectReferenced(id, kind);
}
