// The loudness of the seven master types: each has one volume line whose value is the script volume
// plus the engine volume (dB, -96..0), presets that move the engine volumes by relative offsets over
// the master type's interpolation time, and a gate that opens or closes both of its object types.
#pragma once

#include <cstdint>
#include <vector>

class CAudioObject;

struct SVolumeInterpolation {
  int32_t active = 0;
  float elapsed = 0.0f;
  float totalChange = 0.0f;
  float duration = 0.0f;
  float applied = 0.0f;
  float target = 0.0f;
  void Request(float targetVolume, float change, float seconds);
};

class CAudioMixer {
 public:
  static constexpr float ms_kfMinVolume = -96.0f;
  static constexpr float ms_kfMaxVolume = 0.0f;

  static void CreateInstance();
  // One sound-engine volume line per master type.
  static void CreateAllVolumeLines();
  static void DeleteInstance();
  static CAudioMixer* GetInstance() { return ms_pInstance; }

  static void* GetVolumeLine(int32_t masterType);
  static float ClipVolume(float dB);
  static void SetAIVolume(int32_t masterType, float gain);
  static float GetAIVolume(int32_t masterType);
  static float GetEngineVolume(int32_t masterType);
  static void UpdateVolume(int32_t masterType);
  static void SetVolumeOfType(int32_t masterType, float dB);
  static void SetMasterTypeGate(int32_t masterType, int32_t open);
  static int32_t GetMasterTypeGate(int32_t masterType);
  static void ChangeVolumeOfEvent(CAudioObject* object, float volume, float time);

  void InterpolateVolume(int32_t masterType, float target, float time);
  void Update(float dt);
  void CreatePresets(int32_t count);
  void SetVolumePresetValue(uint32_t preset, int32_t masterType, float value);
  float GetVolumePresetValue(uint32_t preset, int32_t masterType) const;
  void LoadPreset(uint32_t preset);
  int32_t GetCurrentPreset() const { return m_iCurrentPreset; }
  const SVolumeInterpolation& GetInterpolation(int32_t masterType) const {
    return m_Interpolations[masterType];
  }

 private:
  void UpdateVolumeInterpolation(int32_t masterType, float dt);

  static CAudioMixer* ms_pInstance;
  static void* ms_pVolumeLines[7];
  static int32_t ms_iMasterTypeGatesOn[7];
  static float ms_fAIVolumes[7];
  static float ms_fEngineVolumes[7];

  int32_t m_iCurrentPreset = -1;
  SVolumeInterpolation m_Interpolations[7];
  float m_fAppliedPreset[7] = {};
  std::vector<std::vector<float>> m_Presets;
};
