// The library's animation, action and mixer functions.
#include "engine/script/AIfunctions_anim.h"

#include <algorithm>

#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIanimask.h"
#include "engine/objects/OBJstruct.h"

namespace {

// The identity flag is the evidence that pst_Visu is an animation part, so it is tested before the
// cast. The result may still be null when pst_Visu is, and callers check for that.
ANI_st_GameObjectAnim_* AnimOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0 || o->pst_Base == nullptr) return nullptr;
  return static_cast<ANI_st_GameObjectAnim_*>(o->pst_Base->pst_Visu);
}

// The mixer is a member of layer 0, not a separate object, so the returned address is good only as
// long as that layer exists.
AMIX_cl_Animix* MixerOf(OBJ_tdst_GameObject_* o) {
  ANI_st_GameObjectAnim_* anim = AnimOf(o);
  return anim != nullptr && ANI_b_IsLayer(anim->apst_Anim[0]) ? &anim->apst_Anim[0]->st_Animix : nullptr;
}

}  // namespace

int32_t AI_EvalFunc_ACTHasKit_C(OBJ_tdst_GameObject_* object) { return ACT_HasKit(object); }
int32_t AI_EvalFunc_ACTActionGet_C(OBJ_tdst_GameObject_* object) { return ACT_GetAction(object); }
// The final 0 is the difference from ACTActionSetForce, which passes 1 to restart an action that
// is already running.
void AI_EvalFunc_ACTActionSet_C(OBJ_tdst_GameObject_* object, int32_t action) {
  ACT_SetActionFrameZero(object, action, 0);
}
int32_t AI_EvalFunc_ANIMaskActionPlay_C(OBJ_tdst_GameObject_* object, int32_t layer, int32_t action,
                                        int32_t bonesLow, int32_t bonesHigh, int32_t easeIn,
                                        int32_t easeOut) {
  // Negative layers are refused here because the unsigned cast below would turn -1 into
  // 4294967295.
  if (object == nullptr || layer < 0) return 0;
  // Each half goes through uint32_t first, otherwise a negative low word would sign-extend and set
  // all the upper bones. With bonesHigh 1 and bonesLow -1 the mask is 0x1FFFFFFFF.
  const uint64_t bones =
      static_cast<uint64_t>(static_cast<uint32_t>(bonesHigh)) << 32 | static_cast<uint32_t>(bonesLow);
  // The ease values keep their low byte only, so 255 is the longest and 256 becomes 0.
  return ANI_b_Animask_PlayAction(object, static_cast<uint32_t>(layer), action, bones,
                                  static_cast<uint8_t>(easeIn), static_cast<uint8_t>(easeOut))
             ? 1
             : 0;
}
void AI_EvalFunc_ANIMaskStop_C(OBJ_tdst_GameObject_* object, int32_t layer) {
  if (object != nullptr && layer >= 0) ANI_Animask_StopLayer(object, static_cast<uint32_t>(layer));
}
int32_t AI_EvalFunc_ANIMaskStateGet_C(OBJ_tdst_GameObject_* object, int32_t layer) {
  ANI_st_GameObjectAnim_* part = object != nullptr ? ANI_pst_GetPart(object) : nullptr;
  // The signed range check must come before the indexing below; -1 is distinct from every state
  // the header lists.
  if (part == nullptr || part->pst_Mask == nullptr || layer < 0 ||
      layer >= static_cast<int32_t>(ANI_cl_Animask::NbLayers))
    return -1;
  const ANI_tdst_MaskLayer_& l = part->pst_Mask->ast_Layers[layer];
  // The animation's ended flag wins over the stored state byte, so a layer that has run out
  // reports idle whatever that byte still says.
  return (l.st_Anim.uw_Flag & ANI_C_AnimFlag_Ended) != 0 ? ANI_C_MaskState_Idle
                                                         : part->pst_Mask->auc_LayerState[layer];
}
void AI_EvalFunc_ACTActionSetForce_C(OBJ_tdst_GameObject_* object, int32_t action) {
  ACT_SetActionFrameZero(object, action, 1);
}
void AI_EvalFunc_ACTActionStop_C(OBJ_tdst_GameObject_* object) { ACT_StopAction(object); }
void AI_EvalFunc_ACTActionFrequencySet_C(OBJ_tdst_GameObject_* object, int32_t action, float frequency) {
  ACT_SetActionFrequency(object, action, frequency);
}
void AI_EvalFunc_ACTActionFrameSet_C(OBJ_tdst_GameObject_* object, int32_t action, float frame) {
  ACT_SetActionFrame(object, action, frame);
}
int32_t AI_EvalFunc_ACTGetActionCount_C(OBJ_tdst_GameObject_* object) { return ACT_GetActionCount(object); }
// Layer, frame and frequency are not checked in these forwarders; they reach the animation module
// just as the script gave them.
float AI_EvalFunc_ANIFrequencyGet_C(OBJ_tdst_GameObject_* object, int32_t layer) {
  return ANI_GetFrequency(object, layer);
}
void AI_EvalFunc_ANIFrequencySet_C(OBJ_tdst_GameObject_* object, int32_t layer, float frequency) {
  ANI_SetFrequency(object, layer, frequency);
}
void AI_EvalFunc_ANICurrentFrameSet_C(OBJ_tdst_GameObject_* object, int32_t layer, float frame, int32_t mode) {
  ANI_SetCurrentFrame(object, layer, frame, mode);
}
// Channel and shape are cut to their low byte, so 256 selects 0 and -1 selects 255.
void AI_EvalFunc_ANIShapeSelect_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t shape) {
  ANI_ChangeBoneShape(object, static_cast<uint32_t>(channel) & 0xFFu, static_cast<uint32_t>(shape) & 0xFFu, 1);
}
OBJ_tdst_GameObject_* AI_EvalFunc_ANICanalGaoGet_C(OBJ_tdst_GameObject_* object, int32_t channel) {
  return ANI_pst_GetObjectByAICanal(object, static_cast<uint32_t>(channel) & 0xFFu);
}

// Stores the low byte as given, not a plain 0 or 1; 256 therefore leaves the animation unpaused.
void AI_EvalFunc_ANIPause_C(OBJ_tdst_GameObject_* object, int32_t on) {
  if (ANI_st_GameObjectAnim_* anim = AnimOf(object)) anim->uc_Pause = static_cast<uint8_t>(on & 0xFF);
}

int32_t AI_EvalFunc_AMIXHasAnimix_C(OBJ_tdst_GameObject_* object) {
  const AMIX_cl_Animix* mixer = MixerOf(object);
  return mixer != nullptr ? mixer->HasAnimix() : 0;
}

void AI_EvalFunc_AMIXSetCoeff_C(OBJ_tdst_GameObject_* object, int32_t slot, float coefficient) {
  AMIX_cl_Animix* mixer = MixerOf(object);
  if (slot == 0 || mixer == nullptr) return;
  // A script's -0.5 arrives as 0 and its 1.5 as 1.
  mixer->SetCoeff(static_cast<uint32_t>(slot) & 0xFFu, std::clamp(coefficient, 0.0f, 1.0f), object);
}
