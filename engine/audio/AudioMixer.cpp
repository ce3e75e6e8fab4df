/*
 * Keeps a script volume and an engine volume in dB for each master type and turns them into
 * sound-engine calls. UpdateVolume sends the sum of the two to the type's volume line, so whatever
 * changes either one ends by calling it. Fades touch the engine volume alone: LoadPreset and
 * InterpolateVolume start them, and Update moves them on by the time it is given. CreateInstance
 * has to come first, since it makes the volume lines that UpdateVolume writes to.
 */
#include "engine/audio/AudioMixer.h"

#include <cmath>

#include "engine/audio/AudioInfo.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioObject.h"
#include "engine/audio/RuloInterface.h"

CAudioMixer* CAudioMixer::ms_pInstance = nullptr;
void* CAudioMixer::ms_pVolumeLines[7] = {};
int32_t CAudioMixer::ms_iMasterTypeGatesOn[7] = {};
float CAudioMixer::ms_fAIVolumes[7] = {};
float CAudioMixer::ms_fEngineVolumes[7] = {};

void SVolumeInterpolation::Request(float targetVolume, float change, float seconds) {
  totalChange = active != 0 ? change - (totalChange - applied) : change;
  active = 1;
  elapsed = 0.0f;
  duration = seconds;
  applied = 0.0f;
  target = targetVolume;
}

void CAudioMixer::CreateAllVolumeLines() {
  for (int32_t m = 0; m < 7; ++m) ms_pVolumeLines[m] = CRuloInterface::CreateVolumeLine();
}

void CAudioMixer::CreateInstance() {
  if (ms_pInstance != nullptr) return;
  ms_pInstance = new CAudioMixer;
  CreateAllVolumeLines();
  for (int32_t m = 0; m < 7; ++m) SetMasterTypeGate(m, 1);
}

// The script and engine volumes are static and keep their values here; the presets and running
// fades go with the instance.
void CAudioMixer::DeleteInstance() {
  delete ms_pInstance;
  ms_pInstance = nullptr;
  for (int32_t m = 0; m < 7; ++m) {
    ms_iMasterTypeGatesOn[m] = 0;
    ms_pVolumeLines[m] = nullptr;
  }
}

void* CAudioMixer::GetVolumeLine(int32_t m) {
  return CAudioInfo::IsValidMasterType(m) ? ms_pVolumeLines[m] : nullptr;
}

float CAudioMixer::ClipVolume(float dB) {
  if (!(dB > ms_kfMinVolume)) return ms_kfMinVolume;  // also NaN
  return dB > ms_kfMaxVolume ? ms_kfMaxVolume : dB;
}

void CAudioMixer::SetAIVolume(int32_t m, float gain) {
  if (!CAudioInfo::IsValidMasterType(m)) return;
  // Converts a linear gain to dB: 0.5 gives about -6, 1 gives 0, and larger gains are clipped to
  // 0. Zero and negative gains skip the logarithm, which has no finite value for them.
  ms_fAIVolumes[m] = gain > 0.0f ? ClipVolume(20.0f * std::log10(gain)) : ms_kfMinVolume;
  UpdateVolume(m);
}

float CAudioMixer::GetAIVolume(int32_t m) {
  return CAudioInfo::IsValidMasterType(m) ? ms_fAIVolumes[m] : 0.0f;
}
float CAudioMixer::GetEngineVolume(int32_t m) {
  return CAudioInfo::IsValidMasterType(m) ? ms_fEngineVolumes[m] : 0.0f;
}

void CAudioMixer::UpdateVolume(int32_t m) {
  if (!CAudioInfo::IsValidMasterType(m)) return;
  // The sum is not clipped, so two volumes of -60 send -120.
  CRuloInterface::SetVolumeLineValue(ms_pVolumeLines[m], ms_fEngineVolumes[m] + ms_fAIVolumes[m]);
}

void CAudioMixer::SetVolumeOfType(int32_t m, float dB) {
  if (!CAudioInfo::IsValidMasterType(m)) return;
  const float volume = ClipVolume(dB);
  CRuloInterface::SetVolumeOfType(CAudioManager::GetMasterAudioType(m, true), volume);
  CRuloInterface::SetVolumeOfType(CAudioManager::GetMasterAudioType(m, false), volume);
}

void CAudioMixer::SetMasterTypeGate(int32_t m, int32_t open) {
  if (!CAudioInfo::IsValidMasterType(m)) return;
  // The gate acts on the two objects of the type, not on its volume line, so script and engine
  // volumes can go on changing behind a closed gate.
  SetVolumeOfType(m, open != 0 ? ms_kfMaxVolume : ms_kfMinVolume);
  ms_iMasterTypeGatesOn[m] = open;
}

int32_t CAudioMixer::GetMasterTypeGate(int32_t m) {
  return CAudioInfo::IsValidMasterType(m) ? ms_iMasterTypeGatesOn[m] : 0;
}

void CAudioMixer::ChangeVolumeOfEvent(CAudioObject* object, float volume, float time) {
  // A pending object has no request id yet, so a volume change sent to it is dropped.
  if (object != nullptr && object->GetSoundRequestId() != K_SoundRequestId_None)
    CRuloInterface::ChangeVolumeSoundRequest(object->GetSoundRequestId(), volume, time);
}

void CAudioMixer::InterpolateVolume(int32_t m, float target, float time) {
  if (!CAudioInfo::IsValidMasterType(m)) return;
  if (time > 0.0f) {
    m_Interpolations[m].Request(target, target - ms_fEngineVolumes[m], time);
  } else {
    ms_fEngineVolumes[m] = ClipVolume(target);
    UpdateVolume(m);
  }
}

void CAudioMixer::UpdateVolumeInterpolation(int32_t m, float dt) {
  SVolumeInterpolation& interp = m_Interpolations[m];
  if (interp.active == 0) return;
  // The duration is above zero here because InterpolateVolume makes a request only for a positive
  // time.
  const float step = dt * interp.totalChange / interp.duration;
  interp.elapsed += dt;
  interp.applied += step;
  // Reaching the duration exactly still counts as running: a fade of 1 s updated every 0.5 s takes
  // two steps, and the third update sets the target and ends it.
  if (interp.elapsed <= interp.duration) {
    ms_fEngineVolumes[m] = ClipVolume(ms_fEngineVolumes[m] + step);
  } else {
    ms_fEngineVolumes[m] = ClipVolume(interp.target);
    interp.active = 0;
  }
  UpdateVolume(m);
}

void CAudioMixer::Update(float dt) {
  for (int32_t m = 0; m < 7; ++m) UpdateVolumeInterpolation(m, dt);
}

void CAudioMixer::CreatePresets(int32_t count) {
  // Presets are allocated once; a later call with another count changes nothing.
  if (!m_Presets.empty() || count <= 0) return;
  m_Presets.assign(static_cast<size_t>(count), std::vector<float>(7, 0.0f));
}

void CAudioMixer::SetVolumePresetValue(uint32_t preset, int32_t m, float value) {
  if (preset < m_Presets.size() && CAudioInfo::IsValidMasterType(m))
    m_Presets[preset][static_cast<size_t>(m)] = value;
}

float CAudioMixer::GetVolumePresetValue(uint32_t preset, int32_t m) const {
  if (preset >= m_Presets.size() || !CAudioInfo::IsValidMasterType(m)) return 0.0f;
  return m_Presets[preset][static_cast<size_t>(m)];
}

// Swaps the offset of the previous preset for the new one. With the engine volume at -5 and no
// offset applied, a preset value of -10 fades to -15; a following preset of -4 fades to -15 + (-4
// + 10) = -9, which is -5 with the new offset. A preset number out of range reads as zeros and so
// takes the old offset out.
void CAudioMixer::LoadPreset(uint32_t preset) {
  m_iCurrentPreset = static_cast<int32_t>(preset);
  for (int32_t m = 0; m < 7; ++m) {
    const float v = GetVolumePresetValue(preset, m);
    // During a fade the offset is added to where the fade will end, since the current volume is
    // only a point on the way.
    const float base = m_Interpolations[m].active != 0 ? m_Interpolations[m].target : ms_fEngineVolumes[m];
    InterpolateVolume(m, base + (v - m_fAppliedPreset[m]), CAudioInfo::GetMasterType_VolumeInterpTime(m));
    m_fAppliedPreset[m] = v;
  }
}
