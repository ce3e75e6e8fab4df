/*
 * Keeps sound settings in maps keyed by game object address, written by the setters and read back
 * by const lookups that report whether a record was found. A missing record is therefore distinct
 * from a stored zero, and the caller's outputs stay untouched, except for the speaker flags, which
 * have a default. The rolloff functions instead work on heap records owned through the caller's
 * pointer. The extra pitch is one static ramp shared by all sounds: setting it starts the ramp,
 * and only the repeated update moves it.
 */
#include "engine/audio/SpecialAudioProperties.h"

#include "engine/audio/AudioManagerStatus.h"
#include "engine/base/Timer.h"
#include "platform/host/bytes.h"

CSpecialAudioProperties CSpecialAudioProperties::ms_Instance;
CSpecialAudioProperties::stExtraPitch CSpecialAudioProperties::ms_stExtraPitch;

// The old pointer is overwritten without being freed, so a slot that already holds a record must
// go through FreeSoundRolloff first.
void CSpecialAudioProperties::CreateSoundRolloff(void** rolloff) {
  if (rolloff != nullptr) *rolloff = new SSoundRolloff;
}

uint32_t CSpecialAudioProperties::LoadSoundRolloff(void** rolloff, char* cursor, const char* end) {
  if (rolloff == nullptr) return 12;
  *rolloff = nullptr;
  // The order check comes before the subtraction, so a reversed range is refused too. The slot is
  // already null by then, and FreeSoundRolloff accepts that.
  if (cursor == nullptr || end == nullptr || end < cursor || end - cursor < 12) return 12;
  // The 12-byte record, little-endian: a word not read, the rolloff's word and its id.
  host::ByteReader r(cursor, 12);
  r.Skip(4);
  auto* record = new SSoundRolloff;
  record->word = r.U32();
  record->id = r.U32();
  *rolloff = record;
  return 12;
}

void CSpecialAudioProperties::DuplicateSoundRolloff(const void* source, void** rolloff) {
  if (rolloff == nullptr) return;
  CreateSoundRolloff(rolloff);
  // With a null source the new record keeps its defaults, word 0 and id 0xFFFFFFFF.
  if (source != nullptr) *static_cast<SSoundRolloff*>(*rolloff) = *static_cast<const SSoundRolloff*>(source);
}

void CSpecialAudioProperties::FreeSoundRolloff(void** rolloff) {
  if (rolloff == nullptr) return;
  delete static_cast<SSoundRolloff*>(*rolloff);
  *rolloff = nullptr;
}

bool CSpecialAudioProperties::bGetObjectMultiLayerValue(const OBJ_tdst_GameObject_* object, uint32_t layer,
                                                        float& value) const {
  const auto found = m_MultiLayer.find(object);
  if (found == m_MultiLayer.end()) return false;
  value = found->second.fGetParamValue(layer);
  return true;
}

bool CSpecialAudioProperties::bGetObjectMultiLayerFlag(const OBJ_tdst_GameObject_* object, uint32_t layer,
                                                       bool& flag) const {
  const auto found = m_MultiLayer.find(object);
  if (found == m_MultiLayer.end()) return false;
  // An object with other layers but not this one still returns true, with the flag false.
  flag = found->second.bIsActivationFlagSet(layer);
  return true;
}

bool CSpecialAudioProperties::bGetSoundObstructionValueForObject(const OBJ_tdst_GameObject_* object,
                                                                 float& value) const {
  const auto found = m_Obstruction.find(object);
  if (found == m_Obstruction.end()) return false;
  value = found->second;
  return true;
}

bool CSpecialAudioProperties::bGetSoundExtraCoeffValues(const OBJ_tdst_GameObject_* object, uint32_t soundId,
                                                        float& a, float& b, float& c) const {
  const stSoundExtraCoeffValues* chosen = nullptr;
  const auto range = m_ExtraCoeffs.equal_range(object);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.soundId == soundId) {
      chosen = &it->second;
      break;
    }
    // Id 0xFFFFFFFF is the object's fallback for any sound. The search goes on after it, since an
    // exact match may follow; among several fallbacks the last added wins, but among exact matches
    // the first.
    if (it->second.soundId == 0xFFFFFFFFu) chosen = &it->second;
  }
  if (chosen == nullptr) return false;
  // The values come out in reverse order of storage: a record added with 1, 2, 3 gives a = 3, b =
  // 2, c = 1.
  a = chosen->values[2];
  b = chosen->values[1];
  c = chosen->values[0];
  return true;
}

void CSpecialAudioProperties::GetWiimoteSpeakerConfigForSound(const OBJ_tdst_GameObject_* object,
                                                              uint32_t soundId, bool* flags) const {
  // A sound without a record goes to all four speakers; flags must have room for four entries.
  for (int32_t i = 0; i < 4; ++i) flags[i] = true;
  const auto range = m_Wiimote.equal_range(object);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.soundId != soundId) continue;
    for (int32_t i = 0; i < 4; ++i) flags[i] = it->second.flags[i] != 0;
    return;
  }
}

void CSpecialAudioProperties::SetObjectMultiLayerValue(const OBJ_tdst_GameObject_* object, uint32_t layer,
                                                       float value) {
  m_MultiLayer[object].values[layer] = value;
}

void CSpecialAudioProperties::SetSoundObstructionValue(const OBJ_tdst_GameObject_* object, float value) {
  m_Obstruction[object] = value;
}

void CSpecialAudioProperties::AddSoundExtraCoeffValues(const OBJ_tdst_GameObject_* object, uint32_t soundId,
                                                       float a, float b, float c) {
  m_ExtraCoeffs.insert({object, {soundId, {a, b, c}}});
}

CSpecialAudioProperties::stSoundWiimoteConfig& CSpecialAudioProperties::roGetOrCreateSoundWiimoteConfig(
    const OBJ_tdst_GameObject_* object, uint32_t soundId) {
  const auto range = m_Wiimote.equal_range(object);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.soundId == soundId) return it->second;
  // A new record starts with all flags off, unlike a missing one, which reads as all on. The
  // reference stays valid until the object's records are erased.
  return m_Wiimote.insert(range.second, {object, {soundId, {0, 0, 0, 0}}})->second;
}

void CSpecialAudioProperties::SendSoundToWiimoteSpeaker(const OBJ_tdst_GameObject_* object, uint32_t soundId,
                                                        uint32_t remote) {
  stSoundWiimoteConfig& config = roGetOrCreateSoundWiimoteConfig(object, soundId);
  for (uint8_t& flag : config.flags) flag = 0;
  // A remote of 4 or more leaves all flags off, so the sound goes to no remote speaker.
  if (remote < 4) config.flags[remote] = 1;
}

// The keys are addresses, so records left behind would pass to a later object allocated at the
// same place.
void CSpecialAudioProperties::GameObjectDeleted(const OBJ_tdst_GameObject_* object) {
  RemoveMultiLayerValuesForObject(object);
  RemoveSoundObstructionValueForObject(object);
  RemoveExtraCoeffValuesForObject(object);
  ResetWiimoteSpeakerConfigsForActor(object);
}

void CSpecialAudioProperties::SetExtraPitch(float target, float duration) {
  if (CAudioManagerStatus::ms_bIsInitialized == 0) return;
  // Must come first: the current factor is computed from the fields overwritten below. Starting
  // from it lets a new ramp interrupt a running one without a jump.
  ms_stExtraPitch.start = GetExtraPitchFactor();
  ms_stExtraPitch.target = target;
  ms_stExtraPitch.progress = 0.0f;
  ms_stExtraPitch.duration = duration;
}

void CSpecialAudioProperties::UpdateExtraPitch() {
  if (CAudioManagerStatus::ms_bIsInitialized == 0) return;
  if (ms_stExtraPitch.duration > 0.0f) {
    const CTimeManager* tm = CTimeManager::GetInstance();
    const float dt = tm != nullptr ? tm->GetDT() : 0.0f;
    // Example: from 1.0 to 0.5 over 2 with a step of 0.5, progress becomes 0.25 and the factor
    // 0.875. Without a time manager the step is 0 and the ramp holds.
    ms_stExtraPitch.progress += dt / ms_stExtraPitch.duration;
    if (ms_stExtraPitch.progress >= 1.0f) {
      ms_stExtraPitch.progress = 1.0f;
      ms_stExtraPitch.duration = 0.0f;
    }
  } else {
    // A duration of zero or less jumps to the target at this update; until then the factor stays
    // at the start value.
    ms_stExtraPitch.progress = 1.0f;
    ms_stExtraPitch.duration = 0.0f;
  }
}
