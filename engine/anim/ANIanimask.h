// The animation mask: two extra animation layers that each own a set of bones (at most 64). While such a
// layer plays, its bones are taken out of the lead's event tracks and blended in with an eased
// coefficient, so that an arm, say, plays an animation of its own over the body's. The mask exists while
// the object carries identity flag 0x800; its layers stay finished until a script starts one with an
// action of the object's kit (ANI_b_Animask_PlayAction) and stops it again.
#pragma once

#include <cstdint>

#include "engine/anim/AMIXanimix.h"

struct ANI_st_GameObjectAnim_;
struct EVE_tdst_ListTracks_;
struct OBJ_tdst_GameObject_;

// Ease bytes: the low six bits are a length in sixtieths of a second.
constexpr uint8_t ANI_C_MaskEase_LengthMask = 63;
// Layer states.
constexpr uint8_t ANI_C_MaskState_Idle = 0;
constexpr uint8_t ANI_C_MaskState_EaseIn = 1;
constexpr uint8_t ANI_C_MaskState_EaseOut = 2;
constexpr uint8_t ANI_C_MaskState_Full = 3;
constexpr uint8_t ANI_C_MaskState_Stopping = 4;
// Blend kind bit 7: ease in from the pose already shown (an incremental weight).
constexpr uint8_t ANI_C_MaskBlend_FromShown = 0x80;

// One mask layer: a layer animation (flags 0x80 finished, 0x20 mirrored; one mixer slot) and what the
// mask keeps of it. Host: the console kept these fields in the layer's reference-matrix area.
struct ANI_tdst_MaskLayer_ {
  ANI_tdst_Anim_ st_Anim;
  float f_Coeff;
  uint32_t aul_Bones[2];
  uint8_t uc_EaseIn;   // 0x40 ease-in curve, 0x80 ease-out curve
  uint8_t uc_EaseOut;  // 0x80 ease-in curve, 0x40 ease-out curve
  float f_StopTime;
  uint16_t uw_Action;
  uint8_t uc_Item;
  uint8_t uc_BlendKind;
};

class ANI_cl_Animask {
 public:
  static constexpr uint32_t NbLayers = 2;

  // Both layers finished, each with a one-slot mixer; action 0xFFFF, item 255. Use ANI_pst_CreateAnimask,
  // which reports a failed allocation.
  ANI_cl_Animask() = default;
  ~ANI_cl_Animask();
  ANI_cl_Animask(const ANI_cl_Animask&) = delete;
  ANI_cl_Animask& operator=(const ANI_cl_Animask&) = delete;

  void SetCurrentMaskIndex(uint32_t i) { uc_CurrentLayer = static_cast<uint8_t>(i < NbLayers ? i : 0); }
  // True when some layer is not finished.
  bool HasAction() const;
  // A layer may play when it is not finished and either every layer plays or it is the current one.
  bool MayPlay(uint32_t i) const;
  // Eases each layer that may play in and out over its track's time.
  void UpdateBlendCoeff();
  // Plays the tracks of each layer that may play; finished layers leave the combined bones, and the part's
  // mask-active bit goes when none is left playing.
  void Play(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part);
  // The combined bone set rebuilt from the layers that may play and either ease in from the shown pose or
  // stand at full weight; the set, or null when it is empty.
  uint32_t* RebuildCombinedBones();
  // True when some layer that may play is between weight 0 and 1.
  bool HasRampingLayer() const;

  ANI_tdst_MaskLayer_ ast_Layers[NbLayers]{};
  uint8_t uc_CurrentLayer = 0;
  uint8_t uc_OnlyCurrent = 0;
  uint32_t aul_CombinedBones[2]{};
  uint8_t auc_LayerState[NbLayers]{};
};

// A new mask, null without memory.
ANI_cl_Animask* ANI_pst_CreateAnimask();
// Frees each layer's slot parameter blocks and slot array, then the mask; null is ignored.
void ANI_DestroyAnimask(ANI_cl_Animask* mask);
// The mask of an animated part whose mask-active bit is set, else null.
ANI_cl_Animask* ANI_pst_GetActiveAnimask(ANI_st_GameObjectAnim_* part);

// Gives layer i the list (a user taken), the 64-bit bone set (bit i: bone i), the ease bytes and the blend
// kind, clears its finished flag and sets the part's mask-active bit. False without a mask or a slot.
bool ANI_b_Animask_StartLayer(OBJ_tdst_GameObject_* object, uint32_t layer, EVE_tdst_ListTracks_* list,
                              uint64_t bones, uint8_t easeIn, uint8_t easeOut, uint8_t blendKind);
// Starts layer i with the first item's slot-0 tracks of an action of the object's kit, eased in from
// nothing. False without a mask, a kit, the action or its tracks.
bool ANI_b_Animask_PlayAction(OBJ_tdst_GameObject_* object, uint32_t layer, int32_t action, uint64_t bones,
                              uint8_t easeIn, uint8_t easeOut);
// Puts a playing layer into its stopping state, with the stop time that lets it ease out from now: once it
// has eased out it is finished and gives its bones back. A finished or stopping layer is left.
void ANI_Animask_StopLayer(OBJ_tdst_GameObject_* object, uint32_t layer);
