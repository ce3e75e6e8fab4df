// The synthesis play association (see sound3dimpl.h): the synthesis manager's only caller.
#include "sound/engine/api/sound3dimpl.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/synth/CSynthManager.h"

namespace Rulo {
namespace Private {

namespace {

// Plays sounds whose source is a synthesised impact, rolling or scraping excitation. Initialize
// works out a channel and start position, then PlayAssoSynth asks the game type's callback for the
// excitation record and starts a voice in the synthesis manager. SetParamAsso later pushes fresh
// parameters to that voice, and the pause, resume and position calls are routed by excitation
// type. The two stop excitations start no voice: they look up the matching running association and
// end it. The voice handle links all these steps, with -1 meaning there is no voice.
CSynthManager* Synth() { return CSynthManager::GetInstance(); }
void* Handle(intptr_t voice) { return reinterpret_cast<void*>(voice); }

// True for the three excitations that own a voice; the stop types and SND_eSynthNone give false,
// so the destructor and StopWithFade send no Stop for them.
bool IsExcitation(_SND_tdeSynthExcitationType e) {
  return e == SND_eSynthImpact || e == SND_eSynthRolling || e == SND_eSynthScraping;
}

}  // namespace

AssoPlaySynth::AssoPlaySynth(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead,
                             const _SoundParam* soundParam, const SND_tdstBlockEvent* event, int32_t requestId,
                             int32_t counted, uint32_t requestFlags, _SND_tdeSynthExcitationType excitation)
    : AssoPlay(gameObject, objectType, userPointer, notifyDead, soundParam, event, requestId, counted, requestFlags),
      m_eExcitation(excitation) {
  // List walks test for kind 5 before they cast an Asso to AssoPlaySynth, so this value must match
  // those tests.
  m_lKind = 5;
}

AssoPlaySynth::~AssoPlaySynth() {
  if (IsExcitation(m_eExcitation) && m_pSynthVoice != -1) Synth()->Stop(Handle(m_pSynthVoice));
  m_pSynthVoice = -1;
}

// Associations with the same game object, object type and resource share one channel; the
// excitation is not compared. With the counter at 7, a first association takes 7 and moves it to
// 8; a second with the same three values also gets 7, and one with another resource gets 8.
int32_t AssoPlaySynth::GetSynthChannelId() const {
  for (Asso* a = GetFirst(); a != nullptr; a = a->m_pNext) {
    // This association is skipped because its own channel id is what is being computed.
    if (a == this || a->m_lKind != 5 || a->m_pGameObject != m_pGameObject || a->m_pObjectType != m_pObjectType)
      continue;
    const AssoPlaySynth* other = static_cast<const AssoPlaySynth*>(a);
    if (other->m_ulResource == m_ulResource) return other->m_lSynthChannelId;
  }
  return m_lNewSynthChannelId++;
}

AssoPlaySynth* AssoPlaySynth::FindAssoSynth(void* gameObject, void* type, _SND_tdeSynthExcitationType excitation) {
  for (Asso* a = GetFirst(); a != nullptr; a = a->m_pNext) {
    if (a->m_lKind != 5 || a->m_pGameObject != gameObject || a->m_pObjectType != type) continue;
    AssoPlaySynth* s = static_cast<AssoPlaySynth*>(a);
    // A voice that has already died does not count as a match, so the search goes on to later
    // associations.
    if (s->m_eExcitation == excitation && Synth()->IsVoiceDead(Handle(s->m_pSynthVoice)) == 0) return s;
  }
  return nullptr;
}

// Returns false when the object type has no impact callback, and the caller then starts nothing.
bool AssoPlaySynth::GetSynthImpactParam(SND_tdstSynthImpactParam& params) {
  if (m_pTypeInfos == nullptr || m_pTypeInfos->m_pfnSynthImpact == nullptr) return false;
  m_pTypeInfos->m_pfnSynthImpact(m_pGameObject, m_pUserPointer, params, this);
  return true;
}

bool AssoPlaySynth::GetSynthRollingParam(SND_tdstSynthRollingParam& params) {
  if (m_pTypeInfos == nullptr || m_pTypeInfos->m_pfnSynthRolling == nullptr) return false;
  m_pTypeInfos->m_pfnSynthRolling(m_pGameObject, m_pUserPointer, params, this);
  return true;
}

bool AssoPlaySynth::GetSynthScrapingParam(SND_tdstSynthScrapingParam& params) {
  if (m_pTypeInfos == nullptr || m_pTypeInfos->m_pfnSynthScraping == nullptr) return false;
  m_pTypeInfos->m_pfnSynthScraping(m_pGameObject, m_pUserPointer, params, this);
  return true;
}

// Returns the new voice, -1 when nothing could be started, or 0 for a stop request, which needs no
// voice of its own.
intptr_t AssoPlaySynth::PlayAssoSynth(int32_t startPosition, const RULOFXCHAININFO& chain) {
  const _tduRefRes res = SND_GetReference<_tdstBlockResourceMem>(m_ulResource, false);
  const int32_t second = m_pEvent->secondPlayArgument;
  switch (m_eExcitation) {
    case SND_eSynthImpact: {
      // Value-initialised, so fields the callback leaves alone hold defaults rather than stack
      // garbage.
      SND_tdstSynthImpactParam p{};
      if (!GetSynthImpactParam(p)) return -1;
      return Synth()->StartImpacting(m_lSynthChannelId, res, m_stSoundParam, p, startPosition, second, chain);
    }
    case SND_eSynthRolling: {
      SND_tdstSynthRollingParam p{};
      if (!GetSynthRollingParam(p)) return -1;
      return Synth()->StartRolling(m_lSynthChannelId, res, m_stSoundParam, p, startPosition, second, chain);
    }
    case SND_eSynthScraping: {
      SND_tdstSynthScrapingParam p{};
      if (!GetSynthScrapingParam(p)) return -1;
      return Synth()->StartScraping(m_lSynthChannelId, res, m_stSoundParam, p, startPosition, second, chain);
    }
    case SND_eSynthStopRolling:
    case SND_eSynthStopScraping: {
      const bool rolling = m_eExcitation == SND_eSynthStopRolling;
      AssoPlaySynth* running = FindAssoSynth(m_pGameObject, m_pObjectType, rolling ? SND_eSynthRolling : SND_eSynthScraping);
      if (running != nullptr) {
        void* voice = Handle(running->m_pSynthVoice);
        // A result of 0 lets the running association be destroyed now; on any other result it
        // stays in place with its handle.
        if ((rolling ? Synth()->StopRolling(voice) : Synth()->StopScraping(voice)) == 0) {
          // With the handle at -1, the destructor sends no further Stop for this voice.
          running->m_pSynthVoice = -1;
          Asso* doomed = running;
          KillAndDestroyAsso(doomed);
        }
      }
      // Also returned when nothing was running, so a stop with no target still counts as success.
      return 0;
    }
    default: return -1;
  }
}

int32_t AssoPlaySynth::Initialize(float, _SND_tdeFadeType, uint32_t, int32_t startPosition) {
  GetEventParam(1);
  // Must be set before PlayAssoSynth, which passes it to the manager's start calls.
  m_lSynthChannelId = GetSynthChannelId();
  // This special value means the caller chose no position, so the one stored in the event is used.
  if (startPosition == SND_C_EVENT_START_POSITION)
    startPosition = static_cast<int32_t>(m_pEvent->words[SND_eEventWord_StartPosition]);
  const RULOFXCHAININFO none;
  const RULOFXCHAININFO* chain = GetRuloFXChainInfo(m_pObjectType);
  const intptr_t w = PlayAssoSynth(startPosition, chain != nullptr ? *chain : none);
  // A stop request has done its work here, so it succeeds without storing a handle.
  if (w == 0) return 1;
  m_pSynthVoice = w;
  return w != -1 ? 1 : 0;
}

// Returns 0 when the voice can no longer be updated; SetParamAsso then drops the handle.
int32_t AssoPlaySynth::SetParamAssoSynth() {
  void* voice = Handle(m_pSynthVoice);
  // Has to outlive the chain reference below, which binds to it when the object type has no effect
  // chain.
  const RULOFXCHAININFO none;
  const RULOFXCHAININFO* found = GetRuloFXChainInfo(m_pObjectType);
  const RULOFXCHAININFO& chain = found != nullptr ? *found : none;
  switch (m_eExcitation) {
    case SND_eSynthRolling: {
      SND_tdstSynthRollingParam p{};
      // Leaving the switch here leads to the Stop at the end, unlike a failed SetSoundParam, which
      // returns at once.
      if (!GetSynthRollingParam(p)) break;
      if (Synth()->SetSoundParam(voice, m_stSoundParam, chain) == 0) return 0;
      return Synth()->SetRollingParam(voice, p);
    }
    case SND_eSynthScraping: {
      SND_tdstSynthScrapingParam p{};
      if (!GetSynthScrapingParam(p)) break;
      if (Synth()->SetSoundParam(voice, m_stSoundParam, chain) == 0) return 0;
      return Synth()->SetScrapingParam(voice, p);
    }
    // An impact's record is read only at the start; later updates change just the sound
    // parameters, and a finished impact returns 0.
    case SND_eSynthImpact:
      if (Synth()->IsImpactPlaying(voice) == 0) return 0;
      return Synth()->SetSoundParam(voice, m_stSoundParam, chain);
    default: return 0;
  }
  // The game no longer gives the record: the synthesis manager still holds the excitation, which
  // nothing could stop once the handle is dropped, so it stops here.
  Synth()->Stop(voice);
  return 0;
}

int32_t AssoPlaySynth::SetParamAsso(const _SoundParam& param) {
  const _SoundParam copy = param;
  m_stSoundParam = copy;
  GetEventParam(IsDynamic());
  UpdateObjectRolloffInSoundParam();
  // While paused, the new parameters are stored but not sent to the voice, and a pending resume
  // stays pending.
  if (m_lPauseCount >= 1) return 1;
  const int32_t r = m_eExcitation == SND_eSynthNone ? 1 : SetParamAssoSynth();
  if (r == 0) {
    m_pSynthVoice = -1;
    return 0;
  }
  // The resume comes after the update, so the voice restarts with current parameters.
  if (m_bResumePending != 0) {
    ResumeAsso();
    m_bResumePending = 0;
  }
  return r;
}

void AssoPlaySynth::StopWithFade(float, _SND_tdeFadeType) {
  // This kind applies no fade: a stop ends the excitation at once and the association with its next step.
  if (IsExcitation(m_eExcitation) && m_pSynthVoice != -1) Synth()->Stop(Handle(m_pSynthVoice));
  // Clearing the handle keeps the destructor from stopping the same voice again.
  m_pSynthVoice = -1;
}

float AssoPlaySynth::ComputePlaybackPosition() {
  void* voice = Handle(m_pSynthVoice);
  switch (m_eExcitation) {
    case SND_eSynthImpact: return Synth()->GetPosImpact(voice);
    case SND_eSynthRolling: return Synth()->GetPosRolling(voice);
    case SND_eSynthScraping: return Synth()->GetPosScraping(voice);
    // Excitations without a voice have no position, reported as -1.
    default: return -1.0f;
  }
}

// Stop excitations and SND_eSynthNone match none of the tests, so pausing them does nothing.
void AssoPlaySynth::PauseAsso() {
  void* voice = Handle(m_pSynthVoice);
  if (m_eExcitation == SND_eSynthImpact) Synth()->PauseImpact(voice);
  if (m_eExcitation == SND_eSynthRolling) Synth()->PauseRolling(voice);
  if (m_eExcitation == SND_eSynthScraping) Synth()->PauseScraping(voice);
}

void AssoPlaySynth::ResumeAsso() {
  void* voice = Handle(m_pSynthVoice);
  if (m_eExcitation == SND_eSynthImpact) Synth()->ResumeImpact(voice);
  if (m_eExcitation == SND_eSynthRolling) Synth()->ResumeRolling(voice);
  if (m_eExcitation == SND_eSynthScraping) Synth()->ResumeScraping(voice);
}

}  // namespace Private
}  // namespace Rulo
