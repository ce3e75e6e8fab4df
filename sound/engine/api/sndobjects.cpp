// The commands of objects and object types and the services they reach: pauses, resumes and volumes
// by object, type, every type or every type but one, and the type's own callbacks.
#include "sound/engine/RolloffCallbackObject.h"
#include "sound/engine/api/sound3dimpl.h"
#include "sound/engine/sound3dpriv.h"

namespace Rulo {
namespace Private {

namespace {
// Count and entry are fetched afresh on each pass through the index accessors, so no pointer into
// the type array is held while f runs. A growth of that array inside f would therefore leave the
// walk intact. Entries without infos are skipped, and f gets a live reference.
template <typename F>
void ForEachType(F f) {
  for (uint32_t i = 0; i < GetTypeObjectInfosCount(); ++i)
    if (CTypeObjectInfos* infos = GetTypeObjectInfosAt(i)) f(*infos);
}
}  // namespace

// The spared list and its count go unchanged to every type, so one list holds for the whole sweep.
void KillSoundObjectOnAllTypesWithFade(void* gameObject, float duration, _SND_tdeFadeType type, const int32_t* spared,
                                       uint32_t count) {
  ForEachType([&](CTypeObjectInfos& infos) {
    KillSoundObjectWithFade(gameObject, infos.m_pObjectType, duration, type, spared, count);
  });
}

// Walks the associations, not the type records, so a type without an association is not touched.
// The next pointer is read after the call, which must therefore leave the node in the list.
void PauseAllSoundObjectTypesWithFade(float duration, _SND_tdeFadeType type) {
  for (Asso* a = Asso::GetFirst(); a != nullptr; a = a->m_pNext) a->PauseWithFade(duration, type);
}

void ResumeAllSoundObjectTypesWithFade(float duration, _SND_tdeFadeType type) {
  for (Asso* a = Asso::GetFirst(); a != nullptr; a = a->m_pNext) a->ResumeWithFade(duration, type);
}

// The comparison is by handle alone: an objectType that no association carries spares nothing, and
// everything is paused.
void PauseAllSoundObjectTypesButOneWithFade(void* objectType, float duration, _SND_tdeFadeType type) {
  for (Asso* a = Asso::GetFirst(); a != nullptr; a = a->m_pNext)
    if (a->m_pObjectType != objectType) a->PauseWithFade(duration, type);
}

void ResumeAllSoundObjectTypesButOneWithFade(void* objectType, float duration, _SND_tdeFadeType type) {
  for (Asso* a = Asso::GetFirst(); a != nullptr; a = a->m_pNext)
    if (a->m_pObjectType != objectType) a->ResumeWithFade(duration, type);
}

// An unknown type is ignored without a report. For an object with no volume record yet,
// SetObjectVolume creates one, unless the volume converts to 0.
void SND_fn_vChangeVolumeSoundObjectWithFadeImpl(void* objectType, void* gameObject, float volume, float duration,
                                                 _SND_tdeFadeType type) {
  if (CTypeObjectInfos* infos = FindTypeObjectInfos(objectType))
    infos->SetObjectVolume(gameObject, ToFixed(volume), duration, type);
}

void SND_fn_vChangeVolumeSoundObjectTypeWithFadeImpl(void* objectType, float volume, float duration,
                                                     _SND_tdeFadeType type) {
  if (CTypeObjectInfos* infos = FindTypeObjectInfos(objectType)) infos->SetTypeVolume(ToFixed(volume), duration, type);
}

namespace {
// The game objects that sound on the type (all, or all but one) get the volume once per association.
void ChangeVolumeOfAssociations(void* objectType, const void* butOne, bool skip, float volume, float duration,
                                _SND_tdeFadeType type) {
  CTypeObjectInfos* infos = FindTypeObjectInfos(objectType);
  if (infos == nullptr) return;
  // A fade that truncates to no time ends with the linear type stored. Asking for the linear curve
  // here makes a repeated call equal to the stored state, so FadingVolume::Set returns early for
  // objects already treated. Example: 0.00001 s times 65536 is 0.65, which becomes 0.
  const _SND_tdeFadeType curve = ToFixed(duration) != 0 ? type : SND_eFadeLinear;
  for (Asso* a = Asso::GetFirst(); a != nullptr; a = a->m_pNext) {
    // butOne counts only when skip is set; a null butOne with skip false therefore excludes no
    // object.
    if (a->m_pObjectType != objectType || (skip && a->m_pGameObject == butOne)) continue;
    infos->SetObjectVolume(a->m_pGameObject, ToFixed(volume), duration, curve);
  }
}
}  // namespace

void SND_fn_vChangeVolumeAllSoundObjectsWithFadeImpl(void* objectType, float volume, float duration,
                                                     _SND_tdeFadeType type) {
  // Two steps are needed: the first reaches the objects that already have a record, even those
  // without an association, and the second creates records for associated objects that lack one.
  if (CTypeObjectInfos* infos = FindTypeObjectInfos(objectType))
    infos->SetAllObjectVolume(ToFixed(volume), duration, type);
  ChangeVolumeOfAssociations(objectType, nullptr, false, volume, duration, type);
}

void SND_fn_vChangeVolumeAllSoundObjectsButOneWithFadeImpl(void* gameObject, void* objectType, float volume,
                                                           float duration, _SND_tdeFadeType type) {
  // The spared object has to be left out of both steps, otherwise the association walk would give
  // it the volume after all.
  if (CTypeObjectInfos* infos = FindTypeObjectInfos(objectType))
    infos->SetAllObjectVolumeButOne(gameObject, ToFixed(volume), duration, type);
  ChangeVolumeOfAssociations(objectType, gameObject, true, volume, duration, type);
}

void SND_fn_vChangeVolumeAllSoundObjectTypesWithFadeImpl(float volume, float duration, _SND_tdeFadeType type) {
  // Sets only each type's own volume; the records of single game objects keep theirs.
  ForEachType([&](CTypeObjectInfos& infos) { infos.SetTypeVolume(ToFixed(volume), duration, type); });
}

void SND_fn_vChangeVolumeAllSoundObjectTypesButOneWithFadeImpl(void* objectType, float volume, float duration,
                                                               _SND_tdeFadeType type) {
  ForEachType([&](CTypeObjectInfos& infos) {
    if (infos.m_pObjectType != objectType) infos.SetTypeVolume(ToFixed(volume), duration, type);
  });
}

// The function is kept by the callback server under the type key, not in CTypeObjectInfos, so no
// type record is looked up. Without a server the call has no effect.
void SetRetRollOffSoundObjectType(void* objectType, RolloffFunction function) {
  if (CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance())
    server->SetCallbacks<RolloffCallbackObject>(objectType, {function});
}

namespace {
// Pause and resume by level and kind; false for a kind that has no service.
bool PauseOrResume(bool pause, int32_t level, int32_t kind, void* gameObject, void* objectType, float duration,
                   _SND_tdeFadeType type) {
  // Kinds come in pairs: the odd one acts at once, the even one fades. Kind 3 thus runs with
  // duration 0 and the linear curve whatever the command carries, while kind 4 uses the command's
  // values.
  const bool fade = kind % 2 == 0;
  const float d = fade ? duration : 0.0f;
  const _SND_tdeFadeType f = fade ? type : SND_eFadeLinear;
  // Level 0 addresses one game object on one type and knows kinds 1 and 2 only. Any other level
  // addresses types: 1 and 2 one type, 3 and 4 every type, 5 and 6 every type but the given one.
  if (level == 0) {
    if (kind != 1 && kind != 2) return false;
    pause ? Asso::PauseSoundObjectWithFade(gameObject, objectType, d, f)
          : Asso::ResumeSoundObjectWithFade(gameObject, objectType, d, f);
    return true;
  }
  switch (kind) {
    case 1:
    case 2:
      pause ? Asso::PauseSoundObjectTypeWithFade(objectType, d, f) : Asso::ResumeSoundObjectTypeWithFade(objectType, d, f);
      return true;
    case 3:
    case 4:
      pause ? PauseAllSoundObjectTypesWithFade(d, f) : ResumeAllSoundObjectTypesWithFade(d, f);
      return true;
    case 5:
    case 6:
      pause ? PauseAllSoundObjectTypesButOneWithFade(objectType, d, f)
            : ResumeAllSoundObjectTypesButOneWithFade(objectType, d, f);
      return true;
    default:
      return false;
  }
}
}  // namespace

int32_t PauseObjectTypeCommand::Execute() {
  // The result is 0 when the kind was served and 1 when it was not; it does not tell whether
  // anything was playing.
  return PauseOrResume(true, m_lLevel, m_lKind, m_pGameObject, m_pObjectType, m_fFadeDuration,
                       static_cast<_SND_tdeFadeType>(m_eFadeType))
             ? 0
             : 1;
}

int32_t ResumeObjectTypeCommand::Execute() {
  return PauseOrResume(false, m_lLevel, m_lKind, m_pGameObject, m_pObjectType, m_fFadeDuration,
                       static_cast<_SND_tdeFadeType>(m_eFadeType))
             ? 0
             : 1;
}

// Same odd and even pairing as PauseOrResume, but level 0 also serves kinds 3 to 6, for the
// objects of one type. An unknown type still returns 0, since the services ignore it silently.
int32_t ChangeVolumeObjectTypeCommand::Execute() {
  const bool fade = m_lKind % 2 == 0;
  const float d = fade ? m_fFadeDuration : 0.0f;
  const _SND_tdeFadeType f = fade ? static_cast<_SND_tdeFadeType>(m_eFadeType) : SND_eFadeLinear;
  if (m_lLevel == 0) {
    switch (m_lKind) {
      case 1:
      case 2:
        SND_fn_vChangeVolumeSoundObjectWithFadeImpl(m_pObjectType, m_pGameObject, m_fVolume, d, f);
        return 0;
      case 3:
      case 4:
        SND_fn_vChangeVolumeAllSoundObjectsWithFadeImpl(m_pObjectType, m_fVolume, d, f);
        return 0;
      case 5:
      case 6:
        // The object comes before the type here, the reverse of the call for kinds 1 and 2. Both
        // are void pointers, so the compiler would accept a swap.
        SND_fn_vChangeVolumeAllSoundObjectsButOneWithFadeImpl(m_pGameObject, m_pObjectType, m_fVolume, d, f);
        return 0;
      default:
        return 1;
    }
  }
  switch (m_lKind) {
    case 1:
    case 2:
      SND_fn_vChangeVolumeSoundObjectTypeWithFadeImpl(m_pObjectType, m_fVolume, d, f);
      return 0;
    case 3:
    case 4:
      SND_fn_vChangeVolumeAllSoundObjectTypesWithFadeImpl(m_fVolume, d, f);
      return 0;
    case 5:
    case 6:
      SND_fn_vChangeVolumeAllSoundObjectTypesButOneWithFadeImpl(m_pObjectType, m_fVolume, d, f);
      return 0;
    default:
      return 1;
  }
}

int32_t SetRetInfoSoundObjectTypeCommand::Execute() {
  // The default type keeps no object-info function.
  if (m_pObjectType == nullptr) return 0;
  // The command carries an untyped callback; it must really have the signature it is cast to,
  // since calling it through another one is undefined. An unknown type is ignored and still
  // returns 0.
  if (CTypeObjectInfos* infos = FindTypeObjectInfos(m_pObjectType))
    infos->m_pfnObjectInfo = reinterpret_cast<void (*)(void*, char*, int32_t)>(m_pfnCallback);
  return 0;
}

int32_t SetRetRolloffSoundObjectTypeCommand::Execute() {
  SetRetRollOffSoundObjectType(m_pObjectType, reinterpret_cast<RolloffFunction>(m_pfnCallback));
  return 0;
}

int32_t SetRetSoundWiimoteSpeakerCommand::Execute() {
  // WiimoteSpeakerOf reads this field for the output stage on each look-up, so a new function
  // takes effect with the next one.
  if (CTypeObjectInfos* infos = FindTypeObjectInfos(m_pObjectType))
    infos->m_pfnWiimoteSpeaker = reinterpret_cast<SND_tdfnWiimoteSpeakerCallback>(m_pfnCallback);
  return 0;
}

}  // namespace Private
}  // namespace Rulo
