/*
 * Ties one wind source to an object and follows the modifier's life with it. Reinit binds the
 * source to the object and hands it to the wind manager, Apply updates it while the engine runs,
 * OnDeactivate resets it, and the destructor takes it out of the manager. l_SoundPlaying is the
 * shared state behind the sounds: the start sound plays on the first Apply after a Reinit or a
 * deactivation, the stop sound only if a start came before it.
 */
#include "engine/modifiers/MDFmodifier_Wind.h"

#include "engine/audio/AudioManager.h"
#include "engine/modifiers/MDFhierarchy.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/WIND.h"

namespace {
// The audio type that the wind's start and stop sounds play with.
constexpr int32_t kWindAudioType = 31;
}  // namespace

MDF_Wind::MDF_Wind(OBJ_tdst_GameObject_* owner, MDF_Wind* source) : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ApplyGen;
  pst_WindSource = new (std::nothrow) CWindSource();
  if (source == nullptr) return;
  ul_StartSound = source->ul_StartSound;
  ul_StopSound = source->ul_StopSound;
  if (pst_WindSource != nullptr && source->pst_WindSource != nullptr) {
    // Every parameter of the source's; the new one has its own reference count and is not yet bound.
    const uint32_t refs = pst_WindSource->m_RefCount;
    *pst_WindSource = *source->pst_WindSource;
    pst_WindSource->m_RefCount = refs;
    pst_WindSource->m_pOwner = nullptr;
  }
}

// A current wind may keep the source after its modifier: it then blows no more and has no owner to read.
MDF_Wind::~MDF_Wind() {
  if (pst_WindSource == nullptr) return;
  // Removal comes before DeleteRef, since the source may be gone once this reference is given up.
  if (CWindManager* m = CWindManager::GetInstance()) m->RemoveWindSource(pst_WindSource);
  pst_WindSource->Reset();
  pst_WindSource->m_pOwner = nullptr;
  pst_WindSource->DeleteRef();
}

uint32_t MDF_Wind::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  // A version above 1 is read no further and leaves the source and both sounds as they were.
  if (version > 1) return r.Result();
  if (pst_WindSource == nullptr) return MDF_Cul_LoadFailed;
  // The source parses its own block from the reader's position and returns the bytes it took,
  // which the reader then skips to reach the sound ids.
  const uint32_t used = pst_WindSource->Load(r.Here(), end);
  if (used == 0) return MDF_Cul_LoadFailed;
  r.Skip(used);
  // Version 0 has no sound ids, so ids from an earlier load must not survive it.
  ul_StartSound = ul_StopSound = MDF_Cul_Wind_NoSound;
  if (version == 1) {
    ul_StartSound = r.U32();
    ul_StopSound = r.U32();
  }
  return r.Result();
}

void MDF_Wind::Reinit() {
  if (pst_WindSource == nullptr) return;
  pst_WindSource->Init(pst_GO);
  pst_WindSource->Reset();
  // Cleared without playing the stop sound; the next Apply plays the start sound again.
  l_SoundPlaying = 0;
  if (CWindManager* m = CWindManager::GetInstance()) m->AddWindSource(pst_WindSource);
}

void MDF_Wind::Apply(GEO_tdst_Object_*) {
  if (!MDF_hierarchy::EngineRunning() || pst_WindSource == nullptr) return;
  pst_WindSource->Update();
  if (l_SoundPlaying == 0) {
    GAO_ModifierWind_PlaySoundEvent(pst_GO, ul_StartSound);
    l_SoundPlaying = 1;
  }
}

void MDF_Wind::OnDeactivate() {
  if (pst_WindSource != nullptr) pst_WindSource->Reset();
  if (l_SoundPlaying != 0) {
    GAO_ModifierWind_PlaySoundEvent(pst_GO, ul_StopSound);
    l_SoundPlaying = 0;
  }
}

bool GAO_ModifierWind_PlaySoundEvent(OBJ_tdst_GameObject_* object, uint32_t id) {
  if (id == MDF_Cul_Wind_NoSound) return true;
  CAudioManager* audio = CAudioManager::ms_pInstance;
  if (audio == nullptr) return true;
  return audio->SendMessage(CAudioManager::eMsg_PlayEvent, id, object, kWindAudioType, nullptr) != -1;
}

CWindSource* GAO_ModifierWind_GetSource(OBJ_tdst_GameObject_* object) {
  const MDF_Modifier* m = MDF_pst_GetFirst(object);
  if (m == nullptr || m->ul_Type != MDF_Cul_Type_Wind) return nullptr;
  return static_cast<const MDF_Wind*>(m)->pst_WindSource;
}
