// The wind modifier (type 27): puts a wind source of the wind field on its object, updated at the start of
// each engine call, and plays a sound when the wind starts and when it stops.
#pragma once

#include <cstdint>

#include "engine/modifiers/MDF.h"

class CWindSource;

constexpr uint32_t MDF_Cul_Type_Wind = 27;
constexpr uint32_t MDF_Cul_Wind_NoSound = 0xFFFFFFFFu;

struct MDF_Wind : MDF_Modifier {
  MDF_Wind(OBJ_tdst_GameObject_* owner, MDF_Wind* source);
  ~MDF_Wind() override;
  MDF_Wind(const MDF_Wind&) = delete;
  MDF_Wind& operator=(const MDF_Wind&) = delete;

  void Apply(GEO_tdst_Object_* geometry) override;
  void OnDeactivate() override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  uint32_t ul_StartSound = MDF_Cul_Wind_NoSound;
  uint32_t ul_StopSound = MDF_Cul_Wind_NoSound;
  int32_t l_SoundPlaying = 0;
  CWindSource* pst_WindSource = nullptr;  // one reference held
};

// Plays the sound event on the object; true for MDF_Cul_Wind_NoSound without sending, otherwise true unless
// the audio manager refused with -1.
bool GAO_ModifierWind_PlaySoundEvent(OBJ_tdst_GameObject_* object, uint32_t id);
// The wind source of the object's first modifier when that is a wind modifier, else null (what a static
// current wind binds to).
CWindSource* GAO_ModifierWind_GetSource(OBJ_tdst_GameObject_* object);
