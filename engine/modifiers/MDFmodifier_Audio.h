// Objects tied to sound: the audio zone (type 15) sends lists of audio-manager messages when the listener
// enters or leaves a sphere or box around its object, or crosses it one way or the other; the reverb zone
// (type 59) switches the reverb while the listener's object stands inside the outline of its object's
// geometry. Both run in the Gen pass at the start of the engine call.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

struct SAudio_Vertex2D;

constexpr uint32_t MDF_Cul_Type_Audio = 15;
constexpr uint32_t MDF_Cul_Type_AudioReverbZone = 59;

// Audio flags of the zone.
constexpr uint32_t AUDIO_Cul_Inside = 0x1;
constexpr uint32_t AUDIO_Cul_NoGameObject = 0x8;
constexpr uint32_t AUDIO_Cul_Crossing = 0x10;
constexpr uint32_t AUDIO_Cul_CrossedForward = 0x20;
constexpr uint32_t AUDIO_Cul_CrossedBackward = 0x40;

constexpr int8_t AUDIO_Cc_ZoneBox = 1;
constexpr int8_t AUDIO_Cc_ZoneSphere = 2;

// A zone shape in the owner's local space: a sphere's centre and radius, or a box's corners.
struct AUDIO_st_ZoneSound_ {
  int8_t c_Kind = 0;
  float f_Radius = 0.0f;
  float af_Size[3] = {};
  MATH_tdst_Vector_ st_Centre = {0, 0, 0};
  MATH_tdst_Vector_ st_Max = {0, 0, 0};  // the box's maximum corner, or the sphere's centre
  MATH_tdst_Vector_ st_Min = {0, 0, 0};
  float f_ShapeRadius = 0.0f;
};

struct MDF_Audio : MDF_Modifier {
  MDF_Audio(OBJ_tdst_GameObject_* owner, MDF_Audio* source);
  ~MDF_Audio() override;
  MDF_Audio(const MDF_Audio&) = delete;
  MDF_Audio& operator=(const MDF_Audio&) = delete;
  void Apply(GEO_tdst_Object_*) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  struct Message {
    uint32_t ul_Message;
    uint32_t ul_Type;
    uint32_t ul_Id;
  };
  uint32_t ul_AudioFlags = 0;
  int32_t l_NbEntry = 0;
  Message* dst_Entry = nullptr;
  int32_t l_NbExit = 0;
  Message* dst_Exit = nullptr;
  AUDIO_st_ZoneSound_ st_EntryZone;
  AUDIO_st_ZoneSound_* pst_ExitZone = &st_EntryZone;  // the entry zone, or one of its own
  int32_t l_ListenerTest = 0;  // 0 the listener's position object, 1 the listener position, else either
};

// Deep copy of the messages and zones.
void AUDIO_ModifierSound_Duplicate(MDF_Audio* copy, MDF_Audio* source);
bool AUDIO_ModifierSound_bIncludeInZone(const MATH_tdst_Vector_* point, const MATH_tdst_Matrix_* owner,
                                        const AUDIO_st_ZoneSound_* zone, bool unused);
// 0 outside (or without an axis); 0x20 or 0x40 by the side of the centre (the box: the owner's position)
// the point is on along the axis.
uint32_t AUDIO_ModifierSound_bIncludeInPortalZone(const MATH_tdst_Vector_* point,
                                                  const MATH_tdst_Matrix_* owner,
                                                  const AUDIO_st_ZoneSound_* zone,
                                                  const MATH_tdst_Vector_* axis);
// Send the entry (exit) messages; 1 when the audio manager is not started or any send answered, else 0.
int32_t AUDIO_ModifierSound_LaunchTheEntryEvent(OBJ_tdst_GameObject_* object, MDF_Audio* modifier);
int32_t AUDIO_ModifierSound_LaunchTheExitEvent(OBJ_tdst_GameObject_* object, MDF_Audio* modifier);
void AUDIO_ModifierSound_CalculateZoneDimensions(AUDIO_st_ZoneSound_* zone);
// Whether a separate exit zone encloses the entry zone (pairings it cannot judge count as valid).
bool AUDIO_ModifierSound_ValidateZone(const MDF_Audio* modifier);

struct MDF_AudioReverbZone : MDF_Modifier {
  MDF_AudioReverbZone(OBJ_tdst_GameObject_* owner, MDF_AudioReverbZone* source);
  ~MDF_AudioReverbZone() override;
  MDF_AudioReverbZone(const MDF_AudioReverbZone&) = delete;
  MDF_AudioReverbZone& operator=(const MDF_AudioReverbZone&) = delete;
  void Apply(GEO_tdst_Object_*) override;
  uint32_t Load(char* cursor, const char* end) override;
  bool IsActorInsideOfZone(const OBJ_tdst_GameObject_* actor);
  void MakeDefault();
  bool Validate() const { return ul_ReverbType < 29; }

  uint32_t ul_ZoneFlags = 0;  // bit 0: tested in the current five-frame cycle
  int32_t l_NbHull = 0;
  SAudio_Vertex2D* dst_Hull = nullptr;
  uint32_t ul_ReverbType = 0;
  int32_t l_FrameCounter = 0;
  int32_t l_Inside = 0;
};
