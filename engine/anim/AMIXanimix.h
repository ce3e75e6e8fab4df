// The animation mixer: a layer animation plays its event tracks through one slot, or through eight when
// the object carries identity flag 0x10000000. With more than one slot holding tracks the mixer is an
// animix: the slots play in step, each with a blend coefficient, and their bone poses and root motions
// (the magic box) are averaged by those coefficients. Track time is counted in sixtieths of a second; a
// slot plays a frame of dt seconds with the frame step dt × slot frequency / 60 (30 by default).
#pragma once

#include <cstdint>

#include "engine/anim/EVEstruct.h"
#include "engine/base/MATHstruct.h"

struct ANI_st_GameObjectAnim_;
struct ANI_tdst_Anim_;
struct OBJ_tdst_GameObject_;
struct OBJ_tdst_Group_;

// Slot flags.
constexpr uint16_t AMIX_C_Slot_EightSlots = 0x01;     // slot 0: the array has eight slots
constexpr uint16_t AMIX_C_Slot_TimeWeights = 0x02;    // slot 0: time weights stand in for coefficients
constexpr uint16_t AMIX_C_Slot_KeepCoeff = 0x04;      // keep the coefficient when the item changes
constexpr uint16_t AMIX_C_Slot_KeepKeepCoeff = 0x08;  // keep 0x04 when the action changes
constexpr uint16_t AMIX_C_Slot_NotHeaviest = 0x10;
constexpr uint16_t AMIX_C_Slot_Resync = 0x20;  // resynchronise when the coefficient becomes non-zero
constexpr uint16_t AMIX_C_Slot_AtEnd = 0x40;   // slot 0: the slots were set to their ends

constexpr uint32_t AMIX_C_MaxSlots = 8;
constexpr float AMIX_Cf_DefaultFrequency = 30.0f;

class AMIX_cl_Slot {
 public:
  // A slot is active with both a track list and a parameter block.
  bool IsActive() const { return st_Data.pst_ListTracks != nullptr && st_Data.pst_ListParam != nullptr; }
  // Sets up the event data for the list (every track running from reinitialisation and looping, the
  // first event of track 0 snapshotting the flash matrix); null: none. Takes a user of the list.
  void SetTrackList(EVE_tdst_ListTracks_* list);
  void Duplicate(const AMIX_cl_Slot& other);
  // Track time phase × frame count (sixtieths), and the resynchronise flag cleared.
  void SetTracksTime(float phase);
  // Track 0's time in seconds.
  float GetTime();
  int32_t Play(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, ANI_tdst_Anim_* anim, float* t);
  void PlayBones(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, ANI_tdst_Anim_* anim,
                 int32_t bonesOnly, float t);
  int32_t PlayMagicBox(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, ANI_tdst_Anim_* anim,
                       float* t);
  void ComputeAbsoluteMagicBoxMatrix(OBJ_tdst_GameObject_* object, ANI_tdst_Anim_* anim);

  EVE_tdst_Data_ st_Data;
  uint16_t uw_Flags;
  uint16_t uw_NumFrames;
  float f_Frequency;
  float f_Coeff;
  float f_TimeWeight;
  // The slot's own magic-box rotation and translation, and its matrix buffer.
  MATH_tdst_Quaternion_ st_MagicBoxRotation;
  MATH_tdst_Vector_ st_MagicBoxTranslation;
  MATH_tdst_Matrix_ st_Matrix;
};

class AMIX_cl_Animix {
 public:
  struct st_PlayParams {
    OBJ_tdst_GameObject_* pst_GO;
    ANI_st_GameObjectAnim_* pst_GOAnim;
    ANI_tdst_Anim_* pst_Anim;
    float f_Time;  // in: seconds to play; out: seconds left over when the tracks end
    int32_t b_BonesOnly;
  };

  uint32_t GetNumberOfSlots() const;
  bool HasAnimix() const;
  bool HasAnimixSet() const;
  void SetFrequency(float f);
  // Slot i's frequency; i = 8 the mixer's.
  float GetFrequency(uint32_t i) const;
  void UpdateFrequencies();
  void InitSlots();
  void DuplicateSlots(const AMIX_cl_Animix& other);
  void SetTrackLists(OBJ_tdst_GameObject_* object, EVE_tdst_ListTracks_* const lists[AMIX_C_MaxSlots],
                     int32_t newAction, int32_t sameItem, int32_t onlyIfChanged);
  void NormalizeFirstSlotCoeff();
  void SetCoeff(uint32_t slot, float c, OBJ_tdst_GameObject_* object);
  void ResetAllCoeffs();
  void AdjustTimeAccum(float t);
  void SetTracksTime(float t);
  void SetEndOfTracks();
  void FreeSlots(int32_t deleteLists);
  int32_t Play(st_PlayParams* params);
  int32_t PlayAnimix(st_PlayParams* params);
  int32_t PlayMagicBoxForBlend(st_PlayParams* params);
  int32_t PlayAnimixMagicBox(st_PlayParams* params, MATH_tdst_Matrix_* matrices);
  static void RecomputeRefMatrix(OBJ_tdst_GameObject_* object, ANI_tdst_Anim_* anim, MATH_tdst_Matrix_* ref);

  AMIX_cl_Slot* mpo_Slots;
  float mf_Frequency;
};

// Layer animation flags.
constexpr uint16_t ANI_C_AnimFlag_ModeMask = 0x000F;
constexpr uint16_t ANI_C_AnimFlag_UpdateBones = 0x0010;
constexpr uint16_t ANI_C_AnimFlag_Mirrored = 0x0020;
constexpr uint16_t ANI_C_AnimFlag_Ended = 0x0080;
// Magic-box state.
constexpr uint8_t ANI_C_MagicBox_CarriedTime = 0x01;

// One layer animation.
struct ANI_tdst_Anim_ {
  uint16_t uw_Flag;
  AMIX_cl_Animix st_Animix;
  // The reference of a blend layer's magic box; the lead uses the flash matrix instead.
  MATH_tdst_Matrix_ st_Ref;
  uint16_t uw_BlendedAction;
  uint8_t uc_BlendedActionItem;
  uint8_t uc_BlendFlags;
  uint8_t uc_MagicBoxState;
  uint8_t uc_BlendLength;
  uint16_t uw_BlendCurTime;  // in 1/15360 s
  void* pst_DiffPose;
  // Host: the carried-over time that magic-box state 0x01 announces, in seconds.
  float f_CarriedTime;
  // Host: the eased blend weight w of a blend layer (0 only the outgoing animation, 1 only the new lead),
  // in a field of its own (the console kept it beside the first track parameter's time).
  float f_BlendWeight;
  // Host: the lead's magic-box vectors, in fields of their own (the console kept them in the lead's
  // reference matrix, which the lead does not use): the outgoing root's end speed in world space per
  // second, and two positions that follow every root-motion shift of a normal blend.
  MATH_tdst_Vector_ st_MagicBoxEndSpeed;
  MATH_tdst_Vector_ ast_MagicBoxPos[2];
};

// The object's hierarchy local matrix with a hierarchy, else its global matrix.
MATH_tdst_Matrix_* OBJ_pst_GetMagicBoxMatrix(OBJ_tdst_GameObject_* object);
void AMIX_CopyAndMixMatrices(MATH_tdst_Matrix_* bone, MATH_tdst_Matrix_* store, float x, int32_t mixed,
                             int32_t* didCopy);
void AMIX_CopyAndBlendMatrices(OBJ_tdst_GameObject_* object, OBJ_tdst_Group_* skeleton,
                               MATH_tdst_Matrix_* store, float x, int32_t* mixed, const uint32_t* mask);
