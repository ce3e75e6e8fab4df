// Associations: the live state of one sound request, their list and the walks over it.
#include <new>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/api/sound3dimpl.h"

namespace Rulo {
namespace Private {

namespace {
bool IsPlayKind(uint32_t kind) {
  return kind == SND_eEventPlay || (kind >= SND_eEventPlayGamePitch && kind <= SND_eEventPlayGamePan) ||
         kind == SND_eEventPlayGameControls;
}
int32_t SumFloored(int64_t sum) { return sum < kSilence ? kSilence : (sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(sum)); }
}  // namespace

// ---- Asso ------------------------------------------------------------------------------------------

Asso::Asso(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead, const SND_tdstBlockEvent* event,
           int32_t requestId, int32_t counted, uint32_t requestFlags)
    : m_pEvent(event),
      m_pGameObject(gameObject),
      m_pObjectType(objectType),
      m_pUserPointer(userPointer),
      m_lRequestId(requestId),
      m_bNotifyDead(notifyDead),
      m_bDynamic(event != nullptr ? static_cast<int32_t>(event->dynamic) : 0),
      m_bCounted(counted),
      m_pTypeInfos(FindTypeObjectInfos(objectType)),
      m_ulRequestFlags(requestFlags) {
  m_stSoundParam.pitch = 0x10000;
  m_stSoundParam.pan = 64;
  if (m_bCounted != 0 && m_pTypeInfos != nullptr) {
    // A new sound on a given-up object starts from 0 dB.
    m_pTypeInfos->DeleteObjectVolumeContainer(gameObject);
    m_pTypeInfos->IncrementObjectVolumeContainerAssoRef(gameObject);
  }
}

Asso::~Asso() {
  m_stPauseFade.End();
  m_stVolumeFade.End();
  if (m_bListed) Unlink();
  if (m_bCounted != 0) {
    if (m_pTypeInfos != nullptr) m_pTypeInfos->DecrementObjectVolumeContainerAssoRef(m_pGameObject);
    GiveBackRequestBookkeeping(m_pObjectType, m_pGameObject, m_lRequestId);
  }
  if (m_bNotifyDead != 0) {
    const SND_tdstDeadSoundRequestInfoOccurence record = {m_pGameObject, m_pUserPointer,
                                                          m_pEvent != nullptr ? m_pEvent->id : 0xFFFFFFFFu,
                                                          m_lRequestId};
    NotificationQueue<SND_tdstDeadSoundRequestInfoOccurence>::Instance().Queue(m_pObjectType, record);
  }
}

bool Asso::IsAtomicObjectReferenced(uint32_t id) const { return m_pEvent != nullptr && m_pEvent->id == id; }

void Asso::UpdateSoundRequestRepository() {
  RuloRepository* repository = Repository();
  if (repository == nullptr) return;
  if ((m_ulRequestFlags & 1u) != 0) {
    m_fPlaybackPosition = ComputePlaybackPosition();
    repository->m_SoundRequests.SetPos(m_lRequestId, m_fPlaybackPosition);
  }
  repository->m_SoundRequests.SetLength(m_lRequestId, GetLength());
}

void Asso::PauseWithFade(float duration, _SND_tdeFadeType type) {
  if (m_lPauseCount++ != 0) return;
  m_stPauseFade.StartTo(kSilence, duration, type, true);
  if (!m_stPauseFade.IsRunning()) PauseAsso();
}

void Asso::ResumeWithFade(float duration, _SND_tdeFadeType type) {
  if (m_lPauseCount == 0) return;
  if (--m_lPauseCount != 0) return;
  ResumeAsso();
  m_stPauseFade.StartTo(0, duration, type, true);
}

void Asso::ChangeVolumeWithFade(int32_t volume, float duration, _SND_tdeFadeType type) {
  m_lVolume = volume;
  m_stVolumeFade.StartTo(volume, duration, type, false);
}

bool Asso::IsAssoToStop(const int32_t* spared, uint32_t count) const {
  if (spared == nullptr || count == 0) return true;
  for (uint32_t i = 0; i < count; ++i)
    if (spared[i] == m_lRequestId) return false;
  return true;
}

int32_t Asso::ComputeVolume() {
  int64_t sum = m_stSoundParam.volume;
  if (m_pTypeInfos != nullptr) {
    if (m_pTypeInfos->m_hVolumeLine != 0 && m_pTypeInfos->m_hVolumeLine != static_cast<uintptr_t>(-2)) {
      float line = 0.0f;
      if (RuloRepository* repository = Repository()) repository->m_VolumeLines.GetVolume(m_pTypeInfos->m_hVolumeLine, line);
      sum += ToFixed(line);
    }
    sum += m_pTypeInfos->GetTypeVolume(SND_eCurrentVolume);
    sum += m_pTypeInfos->GetObjectVolume(m_pGameObject, SND_eCurrentVolume);
  }
  sum += m_stPauseFade.Evaluate();
  sum += m_stVolumeFade.Evaluate();
  return SumFloored(sum);
}

void Asso::AddAsso() {
  m_pPrev = s_pLast;
  m_pNext = nullptr;
  if (s_pLast != nullptr) {
    s_pLast->m_pNext = this;
  } else {
    s_pFirst = this;
  }
  s_pLast = this;
  ++s_count;
  m_bListed = true;
}

void Asso::Unlink() {
  if (!m_bListed) return;
  if (m_pPrev != nullptr) {
    m_pPrev->m_pNext = m_pNext;
  } else {
    s_pFirst = m_pNext;
  }
  if (m_pNext != nullptr) {
    m_pNext->m_pPrev = m_pPrev;
  } else {
    s_pLast = m_pPrev;
  }
  m_pNext = m_pPrev = nullptr;
  m_bListed = false;
  --s_count;
}

void Asso::InitAsso() {
  s_pFirst = s_pLast = nullptr;
  s_count = 0;
}

int32_t Asso::CreateAsso(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead,
                         const SND_tdstBlockEvent* event, float fadeDuration, _SND_tdeFadeType fadeType,
                         uint32_t startPart, int32_t startPosition, int32_t requestId, int32_t counted,
                         uint32_t requestFlags, Asso*& out) {
  out = nullptr;
  int32_t result = 0;
  if (s_count < kMaxAssociations && event != nullptr && event->valid != 0) {
    const uint32_t kind = event->kind;
    if (kind == SND_eEventStop) {
      StopSoundEventWithFade(gameObject, objectType, event->words[0],
                             static_cast<float>(static_cast<int32_t>(event->words[1]) / 65536.0),
                             static_cast<_SND_tdeFadeType>(event->words[2]));
      result = 1;
    } else if (kind == SND_eEventStopAll) {
      StopAllSoundWithFade(gameObject, objectType, static_cast<float>(static_cast<int32_t>(event->words[0]) / 65536.0),
                           static_cast<_SND_tdeFadeType>(event->words[1]), nullptr, 0);
      result = 1;
    } else if (kind == SND_eEventEffect) {
      SetSoundEffect(event->words[0]);
      result = 1;
    } else if (kind == SND_eEventChangeVolume) {
      if (CTypeObjectInfos* infos = FindTypeObjectInfos(objectType)) {
        const int32_t volume = static_cast<int32_t>(event->words[1]);
        const float duration = static_cast<float>(static_cast<int32_t>(event->words[2]) / 65536.0);
        const auto type = static_cast<_SND_tdeFadeType>(event->words[3]);
        if (event->words[0] != 0) {
          infos->SetTypeVolume(volume, duration, type);
        } else {
          infos->SetObjectVolume(gameObject, volume, duration, type);
        }
      }
      result = 1;
    } else if (IsPlayKind(kind)) {
      void* memory = RuloExt::Memory::Alloc(sizeof(AssoPlay), 4);
      if (memory != nullptr) {
        out = new (memory)
            AssoPlay(gameObject, objectType, userPointer, notifyDead, event, requestId, counted, requestFlags);
        result = out->Initialize(fadeDuration, fadeType, startPart, startPosition);
        // The association gives back its own counts when destroyed; a refused request was never
        // playing, so it reports no death.
        if (result == 0) {
          out->m_bNotifyDead = 0;
          KillAndDestroyAsso(out);
        }
        return result;
      }
    }
  }
  if (counted != 0) GiveBackRequestBookkeeping(objectType, gameObject, requestId);
  return result;
}

void Asso::KillAndDestroyAsso(Asso*& asso) {
  if (asso == nullptr) return;
  Asso* doomed = asso;
  asso = nullptr;
  doomed->~Asso();
  RuloExt::Memory::Free(doomed, 4);
}

void Asso::SynchroAsso() {
  for (Asso* a = s_pFirst; a != nullptr; a = a->m_pNext) a->UpdateSoundRequestRepository();
  for (Asso* a = s_pFirst; a != nullptr;) {
    Asso* next = a->m_pNext;
    if (a->SetParamAsso(a->m_stSoundParam) == 0) {
      Asso* doomed = a;
      KillAndDestroyAsso(doomed);
    }
    a = next;
  }
  GarbageCollectVolumeChangedObject();
}

Asso* Asso::GetAssoFromSoundRequest(int32_t requestId) {
  for (Asso* a = s_pFirst; a != nullptr; a = a->m_pNext)
    if (a->m_lRequestId == requestId) return a;
  return nullptr;
}

namespace {
// Walks the list for the associations a test selects, stopping each; a stop with no fade destroys the
// association at once, so the successor is taken first.
template <typename Select>
void StopSelected(Select select, float duration, _SND_tdeFadeType type) {
  for (Asso* a = Asso::GetFirst(); a != nullptr;) {
    Asso* next = a->m_pNext;
    if (select(*a)) {
      if (ToFixed(duration) <= 0) {
        Asso* doomed = a;
        Asso::KillAndDestroyAsso(doomed);
      } else {
        a->StopWithFade(duration, type);
      }
    }
    a = next;
  }
}
}  // namespace

void Asso::StopObjectTypeWithFade(void* objectType, float duration, _SND_tdeFadeType type, const int32_t* spared,
                                  uint32_t count) {
  StopSelected([&](const Asso& a) { return a.m_pObjectType == objectType && a.IsAssoToStop(spared, count); },
               duration, type);
}

void Asso::StopAllSoundWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type,
                                const int32_t* spared, uint32_t count) {
  StopSelected(
      [&](const Asso& a) {
        return a.m_pObjectType == objectType && a.m_pGameObject == gameObject && a.IsAssoToStop(spared, count);
      },
      duration, type);
}

void Asso::StopSoundEventWithFade(void* gameObject, void* objectType, uint32_t eventId, float duration,
                                  _SND_tdeFadeType type) {
  StopSelected(
      [&](const Asso& a) {
        return a.m_pObjectType == objectType && a.m_pGameObject == gameObject && a.m_pEvent != nullptr &&
               a.m_pEvent->id == eventId;
      },
      duration, type);
}

void Asso::PauseSoundObjectWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type) {
  for (Asso* a = s_pFirst; a != nullptr; a = a->m_pNext)
    if (a->m_pGameObject == gameObject && a->m_pObjectType == objectType) a->PauseWithFade(duration, type);
}

void Asso::ResumeSoundObjectWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type) {
  for (Asso* a = s_pFirst; a != nullptr; a = a->m_pNext)
    if (a->m_pGameObject == gameObject && a->m_pObjectType == objectType) a->ResumeWithFade(duration, type);
}

void Asso::PauseSoundObjectTypeWithFade(void* objectType, float duration, _SND_tdeFadeType type) {
  for (Asso* a = s_pFirst; a != nullptr; a = a->m_pNext)
    if (a->m_pObjectType == objectType) a->PauseWithFade(duration, type);
}

void Asso::ResumeSoundObjectTypeWithFade(void* objectType, float duration, _SND_tdeFadeType type) {
  for (Asso* a = s_pFirst; a != nullptr; a = a->m_pNext)
    if (a->m_pObjectType == objectType) a->ResumeWithFade(duration, type);
}

int32_t Asso::GetNbAssoObjectType(void* gameObject, void* objectType) {
  int32_t count = 0;
  for (Asso* a = s_pFirst; a != nullptr; a = a->m_pNext)
    if (a->m_pGameObject == gameObject && a->m_pObjectType == objectType && a->m_bCounted != 0) ++count;
  return count;
}

bool Asso::StopOnAtomicUnload(uint32_t id) {
  // A destructor may destroy other associations (its children, a stop-and-go's waiting sounds), so a
  // kept successor could be freed under the walk: the walk starts again from the head after each one.
  bool any = false;
  for (bool again = true; again;) {
    again = false;
    for (Asso* a = s_pFirst; a != nullptr; a = a->m_pNext) {
      if (!a->IsAtomicObjectReferenced(id)) continue;
      Asso* doomed = a;
      KillAndDestroyAsso(doomed);
      any = again = true;
      break;
    }
  }
  return any;
}

// ---- AssoPlay --------------------------------------------------------------------------------------

AssoPlay::~AssoPlay() {
  if (m_hVoice >= 0) SND_fn_vStopSnd(m_hVoice);
  m_hVoice = -1;
  m_stFadeIn.End();
  m_stStopFade.End();
}

int32_t AssoPlay::Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t, int32_t startPosition) {
  const SND_tdstBlockEvent& event = *m_pEvent;
  const bool kind1 = event.kind == SND_eEventPlay;
  const uint32_t resource = event.words[0];
  // Fade-in: the request's, or the event's own when the request gives none.
  if (ToFixed(fadeDuration) <= 0) {
    const uint32_t durationWord = kind1 ? event.words[3] : event.words[5];
    fadeDuration = static_cast<float>(static_cast<int32_t>(durationWord) / 65536.0);
    fadeType = durationWord != 0 ? static_cast<_SND_tdeFadeType>(kind1 ? event.words[4] : event.words[6])
                                 : SND_eFadeLinear;
  }
  if (ToFixed(fadeDuration) > 0) {
    m_stFadeIn.target = kSilence;
    m_stFadeIn.start = kSilence;
    m_stFadeIn.StartTo(0, fadeDuration, fadeType, true);
  }
  if (kind1) m_stSoundParam.pitch = event.words[2] != 0 ? static_cast<int32_t>(event.words[2]) : 0x10000;
  if (event.positioned == 0) m_stSoundParam.flags |= 1u;
  if (event.doppler == 0) m_stSoundParam.flags |= 2u;
  if (startPosition == SND_C_EVENT_START_POSITION) startPosition = static_cast<int32_t>(event.words[7]);
  m_stSoundParam.volume = 0;
  _SoundParam first = m_stSoundParam;
  first.volume = ComputeVolume();
  first.volume = SumFloored(static_cast<int64_t>(first.volume) + m_stFadeIn.Evaluate());
  m_hVoice = SND_fn_lPlaySnd(resource, first, startPosition, event.secondPlayArgument);
  return m_hVoice >= 0 ? 1 : 0;
}

int32_t AssoPlay::SetParamAsso(_SoundParam& param) {
  if (m_hVoice < 0 || SND_fn_bIsPlayingSnd(m_hVoice) == 0) return 0;
  int32_t stop = 0;
  if (m_bStopping != 0) {
    stop = m_stStopFade.Evaluate();
    if (!m_stStopFade.IsRunning()) return 0;
  }
  if (m_bDynamic != 0 && m_pGameObject != SND_C_UNLOCALISED_OBJECT && m_pTypeInfos != nullptr) {
    m_pTypeInfos->m_stCallbacks.position(m_pGameObject, m_pUserPointer, param.position);
    m_pTypeInfos->m_stCallbacks.speed(m_pGameObject, m_pUserPointer, param.speed);
  }
  _SoundParam applied = param;
  applied.volume = SumFloored(static_cast<int64_t>(ComputeVolume()) + m_stFadeIn.Evaluate() + stop);
  // A pause fade that has reached silence pauses the voice.
  if (m_lPauseCount != 0 && !m_stPauseFade.IsRunning() && m_bPaused == 0) PauseAsso();
  SND_fn_vSetParamSnd(m_hVoice, applied);
  return 1;
}

void AssoPlay::StopWithFade(float duration, _SND_tdeFadeType type) {
  if (m_bStopping == 0) {
    m_bStopping = 1;
    m_stStopFade.target = 0;
    m_stStopFade.start = 0;
  }
  m_stStopFade.StartTo(kSilence, duration, type, true);
  // An immediate stop ends at the next step.
  if (!m_stStopFade.IsRunning() && m_hVoice >= 0) {
    SND_fn_vStopSnd(m_hVoice);
  }
}

void AssoPlay::PauseAsso() {
  if (m_bPaused != 0 || m_hVoice < 0) return;
  m_bPaused = 1;
  SND_fn_vPauseSnd(m_hVoice);
}

void AssoPlay::ResumeAsso() {
  if (m_bPaused == 0 || m_hVoice < 0) return;
  m_bPaused = 0;
  SND_fn_vResumeSnd(m_hVoice);
}

float AssoPlay::ComputePlaybackPosition() { return m_hVoice >= 0 ? SND_fn_fGetPosSnd(m_hVoice) : -1.0f; }
float AssoPlay::GetLength() const { return m_hVoice >= 0 ? SND_fn_fGetLengthSnd(m_hVoice) : -1.0f; }

bool AssoPlay::IsAtomicObjectReferenced(uint32_t id) const {
  return Asso::IsAtomicObjectReferenced(id) || (m_pEvent != nullptr && m_pEvent->words[0] == id);
}

}  // namespace Private
}  // namespace Rulo
