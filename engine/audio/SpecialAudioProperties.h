// Per-object audio settings the sound engine asks for through the game callbacks: multilayer values,
// obstruction, extra coefficients and the Wii Remote speakers each sound goes to; the sound rolloff
// record a game object may carry; and the extra pitch that follows the game's time factor.
#pragma once

#include <cstdint>
#include <map>

struct OBJ_tdst_GameObject_;

struct SSoundRolloff {
  uint32_t word = 0;
  uint32_t id = 0xFFFFFFFFu;
};

class CSpecialAudioProperties {
 public:
  static CSpecialAudioProperties ms_Instance;
  static CSpecialAudioProperties& GetInstance() { return ms_Instance; }

  // One object's multilayer values by layer number.
  struct stObjectMultilayerValues {
    // The layer's value, 0 when the layer is absent.
    float fGetParamValue(uint32_t layer) const {
      const auto found = values.find(layer);
      return found != values.end() ? found->second : 0.0f;
    }
    // The layer is present with a value other than 0.
    bool bIsActivationFlagSet(uint32_t layer) const { return fGetParamValue(layer) != 0.0f; }
    std::map<uint32_t, float> values;
  };
  struct stSoundExtraCoeffValues {
    uint32_t soundId;
    float values[3];
  };
  struct stSoundWiimoteConfig {
    uint32_t soundId;
    uint8_t flags[4];
  };
  struct stExtraPitch {
    float progress = 1.0f;
    float start = 1.0f;
    float target = 1.0f;
    float duration = 1.0f;
  };

  // Rolloff records. Load reads 12 bytes at the cursor and returns 12; a record that does not fit
  // before `end` is not created (the caller's cursor then runs past its end and fails the file).
  void CreateSoundRolloff(void** rolloff);
  uint32_t LoadSoundRolloff(void** rolloff, char* cursor, const char* end);
  void DuplicateSoundRolloff(const void* source, void** rolloff);
  void FreeSoundRolloff(void** rolloff);

  bool bGetObjectMultiLayerValue(const OBJ_tdst_GameObject_* object, uint32_t layer, float& value) const;
  bool bGetObjectMultiLayerFlag(const OBJ_tdst_GameObject_* object, uint32_t layer, bool& flag) const;
  bool bGetSoundObstructionValueForObject(const OBJ_tdst_GameObject_* object, float& value) const;
  bool bGetSoundExtraCoeffValues(const OBJ_tdst_GameObject_* object, uint32_t soundId, float& a, float& b,
                                 float& c) const;
  void GetWiimoteSpeakerConfigForSound(const OBJ_tdst_GameObject_* object, uint32_t soundId,
                                       bool* flags) const;

  void SetObjectMultiLayerValue(const OBJ_tdst_GameObject_* object, uint32_t layer, float value);
  void SetSoundObstructionValue(const OBJ_tdst_GameObject_* object, float value);
  void AddSoundExtraCoeffValues(const OBJ_tdst_GameObject_* object, uint32_t soundId, float a, float b,
                                float c);
  void SendSoundToWiimoteSpeaker(const OBJ_tdst_GameObject_* object, uint32_t soundId, uint32_t remote);
  stSoundWiimoteConfig& roGetOrCreateSoundWiimoteConfig(const OBJ_tdst_GameObject_* object, uint32_t soundId);

  void RemoveMultiLayerValuesForObject(const OBJ_tdst_GameObject_* object) { m_MultiLayer.erase(object); }
  void RemoveSoundObstructionValueForObject(const OBJ_tdst_GameObject_* object) {
    m_Obstruction.erase(object);
  }
  void RemoveExtraCoeffValuesForObject(const OBJ_tdst_GameObject_* object) { m_ExtraCoeffs.erase(object); }
  void ResetWiimoteSpeakerConfigsForActor(const OBJ_tdst_GameObject_* object) { m_Wiimote.erase(object); }
  void GameObjectDeleted(const OBJ_tdst_GameObject_* object);

  // Only while the audio manager is active.
  void SetExtraPitch(float target, float duration);
  void UpdateExtraPitch();
  static float GetExtraPitchFactor() {
    return ms_stExtraPitch.start * (1.0f - ms_stExtraPitch.progress) +
           ms_stExtraPitch.target * ms_stExtraPitch.progress;
  }
  static stExtraPitch ms_stExtraPitch;

 private:
  std::map<const OBJ_tdst_GameObject_*, stObjectMultilayerValues> m_MultiLayer;
  std::map<const OBJ_tdst_GameObject_*, float> m_Obstruction;
  std::multimap<const OBJ_tdst_GameObject_*, stSoundExtraCoeffValues> m_ExtraCoeffs;
  std::multimap<const OBJ_tdst_GameObject_*, stSoundWiimoteConfig> m_Wiimote;
};
