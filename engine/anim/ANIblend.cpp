// Layer blending, freeze blends and the root motion of a normal blend.
#include "engine/anim/ANIblend.h"

#include <algorithm>

#include "engine/anim/ACTcompute.h"
#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIanimask.h"
#include "engine/anim/ANIhooks.h"
#include "engine/anim/ANIplay.h"
#include "engine/anim/ANIpose.h"
#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"

namespace {

// Fades an animated part from an old animation to a new one, either by playing both (normal blend)
// or by easing away from a captured pose (freeze blend). Layer 0 is the lead and layer 1 the
// blend, whose flags choose between the two ways. A normal blend goes through ANI_BlendTiming,
// which sets the weight and mixes the root motion, and ANI_RenderBlend, which mixes the bones and
// adds the mask layers. A freeze blend is bracketed by ANI_PrepareForRealFreezeBlend, which
// captures the pose, and ANI_FinishRealFreezeBlend, which fades it from the new one. Elapsed time
// and carried state live in the blend layer.
constexpr float kBlendTimeUnit = 15360.0f;  // blend elapsed counts 1/15360 s

float GetStep() {
  const CTimeManager* clock = CTimeManager::GetInstance();
  return clock != nullptr ? clock->GetDT() : 0.0f;
}

float TimeFactor(const OBJ_tdst_GameObject_* o) {
  return o->pst_Extended != nullptr ? o->pst_Extended->f_TimeFactor : 1.0f;
}

ANI_tdst_Anim_* BlendLayer(ANI_st_GameObjectAnim_* part) {
  return (part->uc_AnimUsed & ANI_C_Layer_Blend) != 0 && ANI_b_IsLayer(part->apst_Anim[1]) ? part->apst_Anim[1]
                                                                                             : nullptr;
}

void SwitchOff(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part) {
  // The captured pose goes back to its pool before the layer's bit is cleared, so an ended blend
  // holds none of the pool.
  ANI_CleanupRealFreezeBlend(object, part);
  part->uc_AnimUsed = static_cast<uint8_t>(part->uc_AnimUsed & ~ANI_C_Layer_Blend);
}

}  // namespace

// The added 1 keeps the duration above zero, so callers can divide by it: a length of 0 gives 1/60
// s and 63 gives 64/60 s.
float ANI_f_BlendDuration(uint8_t length) { return static_cast<float>((length & 63) + 1) / 60.0f; }

// Maps progress p to a weight, without clamping p. For p = 0.25 the result is 0.125 with both
// curves, 0.0625 with ease-in, 0.4375 with ease-out and 0.25 with neither. The two halves of the
// combined curve meet at 0.5.
float ANI_ComputeEaseInOutCoeff(float p, bool easeIn, bool easeOut) {
  if (easeIn && easeOut) {
    if (p < 0.5f) return 2.0f * p * p;
    if (p < 1.0f) return 1.0f - 2.0f * (1.0f - p) * (1.0f - p);
    return p;
  }
  if (easeIn) return p * p;
  if (easeOut) return 1.0f - (1.0f - p) * (1.0f - p);
  return p;
}

bool ANI_b_Blend(const ANI_st_GameObjectAnim_* part) {
  if (part == nullptr || (part->uc_AnimUsed & ANI_C_Layer_Blend) == 0 || !ANI_b_IsLayer(part->apst_Anim[1]))
    return false;
  return (part->apst_Anim[1]->uc_BlendFlags & (ANI_C_Blend_DiffFreeze | ANI_C_Blend_Freeze)) == 0;
}

// The counterpart of ANI_b_Blend: for a blend layer in use exactly one of the two is true, which
// keeps the normal and the freeze paths apart.
bool ANI_b_BlendRealFreeze(const ANI_st_GameObjectAnim_* part) {
  if (part == nullptr || (part->uc_AnimUsed & ANI_C_Layer_Blend) == 0 || !ANI_b_IsLayer(part->apst_Anim[1]))
    return false;
  return (part->apst_Anim[1]->uc_BlendFlags & (ANI_C_Blend_DiffFreeze | ANI_C_Blend_Freeze)) != 0;
}

void ANI_StopBlend(OBJ_tdst_GameObject_* object) {
  if (ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object))
    part->uc_AnimUsed = static_cast<uint8_t>(part->uc_AnimUsed & ~ANI_C_Layer_Blend);
}

void ANI_RenderBlend(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr || part->pst_Skeleton == nullptr) return;
  // The store and the mixed count are shared by every blend call below, so each call builds on the
  // ones before it and their order matters.
  MATH_tdst_Matrix_ store[ANI_C_MaxBones];
  int32_t mixed = 0;
  const float step = GetStep();
  ANI_cl_Animask* mask = ANI_pst_GetActiveAnimask(part);
  // The bones the mask layers hold are left out of the layers' tracks.
  if (mask != nullptr) EVE_gpul_CurrentAnimaskMask = mask->RebuildCombinedBones();
  // Without a normal blend, a ramping mask layer blends over the layers' poses of its own bones only.
  uint32_t ramping[2] = {0, 0};
  const uint32_t* bones = nullptr;
  if (mask != nullptr && !ANI_b_Blend(part) && mask->HasRampingLayer()) {
    for (uint32_t i = 0; i < ANI_cl_Animask::NbLayers; ++i) {
      const ANI_tdst_MaskLayer_& l = mask->ast_Layers[i];
      if (!mask->MayPlay(i) || !(l.f_Coeff > 0.0f && l.f_Coeff < 1.0f)) continue;
      ramping[0] |= l.aul_Bones[0];
      ramping[1] |= l.aul_Bones[1];
    }
    bones = ramping;
  }
  for (uint32_t i = 0; i < ANI_C_MaxLayers; ++i) {
    ANI_tdst_Anim_* layer = part->apst_Anim[i];
    if ((part->uc_AnimUsed & (1u << i)) == 0 || !ANI_b_IsLayer(layer)) continue;
    // A plain freeze has no moving second layer; its pose is handled by the prepare and finish
    // pair.
    if ((layer->uc_BlendFlags & ANI_C_Blend_Freeze) != 0) continue;
    // Layer 0 is not played here: its matrices are taken from the skeleton as they stand. Playing
    // it again would advance it twice.
    if (i != 0) {
      AMIX_cl_Animix::st_PlayParams params{object, part, layer, step, 1};
      layer->st_Animix.Play(&params);
    }
    // The blend weight counts progress towards the lead, so the old animation gets the rest: at a
    // weight of 0.25 it still has 0.75.
    AMIX_CopyAndBlendMatrices(object, part->pst_Skeleton, store, 1.0f - layer->f_BlendWeight, &mixed, bones);
  }
  // The set names the very bones the mask layers are about to write, so it is withdrawn before
  // they play.
  EVE_gpul_CurrentAnimaskMask = nullptr;
  if (mask == nullptr) return;
  // Each mask layer plays alone, then a ramping one is blended in over its bones by its weight.
  const uint8_t current = mask->uc_CurrentLayer;
  const uint8_t onlyCurrent = mask->uc_OnlyCurrent;
  for (uint32_t i = 0; i < ANI_cl_Animask::NbLayers; ++i) {
    mask->SetCurrentMaskIndex(i);
    // With this set, MayPlay accepts just layer i, so one call of Play runs a single layer and its
    // result can be blended before the next one writes. The mask's own selection is put back after
    // the loop.
    mask->uc_OnlyCurrent = 1;
    mask->Play(object, part);
    const ANI_tdst_MaskLayer_& l = mask->ast_Layers[i];
    // A layer at weight 1 needs no blend, as the lead left its bones alone and its own tracks
    // wrote them. At weight 0 it wrote nothing.
    if (l.f_Coeff > 0.0f && l.f_Coeff < 1.0f)
      AMIX_CopyAndBlendMatrices(object, part->pst_Skeleton, store, l.f_Coeff, &mixed, l.aul_Bones);
  }
  mask->uc_CurrentLayer = current;
  mask->uc_OnlyCurrent = onlyCurrent;
}

void ANI_BlendTiming(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, float step,
                     const MATH_tdst_Vector_* speed) {
  if (!ANI_b_Blend(part)) return;
  ANI_tdst_Anim_* blend = part->apst_Anim[1];
  // Time left over from an item change replaces the frame's step, so that the blend continues from
  // the point where the new item began.
  if ((blend->uc_MagicBoxState & ANI_C_MagicBox_CarriedTime) != 0) step = blend->f_CarriedTime;
  const float d = ANI_f_BlendDuration(blend->uc_BlendLength);
  const float e = static_cast<float>(blend->uw_BlendCurTime) / kBlendTimeUnit + TimeFactor(object) * step;
  // The blend ends before the weight is computed, so p stays below 1 and no root motion is mixed
  // on the closing frame.
  if (e >= d) {
    SwitchOff(object, part);
    return;
  }
  blend->f_BlendWeight = ANI_ComputeEaseInOutCoeff(e / d, (blend->uc_BlendLength & ANI_C_BlendLength_EaseIn) != 0,
                                                   (blend->uc_BlendLength & ANI_C_BlendLength_EaseOut) != 0);
  // Stored as a fraction of a second in 16 bits. A step of 1/60 s is 256 units, and since e is
  // below the longest duration of 64/60 s the value stays under 16384.
  blend->uw_BlendCurTime = static_cast<uint16_t>(static_cast<uint32_t>(e * kBlendTimeUnit));
  // In frequency mode the playing rate follows the distance covered, so it needs both the speed
  // and the way moved in this step.
  if ((blend->uw_Flag & ANI_C_AnimFlag_ModeMask) == ANI_C_Mode_Frequency && speed != nullptr) {
    MATH_tdst_Vector_ a;
    MATH_ScaleVector(&a, speed, step);
    ANI_UpdateFrequency(blend, &a, speed);
  }
  ANI_b_BlendMagicBox(object, part, blend, step);
}

// Must run while the bones still show the old pose, before the new lead writes them. Once prepared
// is set, further calls in the frame do nothing, so the capture is not overwritten.
void ANI_PrepareForRealFreezeBlend(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part,
                                   ANI_cl_Pose* framePose, int32_t* prepared, int32_t* firstFrame) {
  if (*prepared != 0 || part->pst_Skeleton == nullptr) return;
  ANI_tdst_Anim_* blend = BlendLayer(part);
  if (blend == nullptr) return;
  // A differential blend captures once. On later frames the kept pose is found here, and only
  // prepared is set.
  if ((blend->uc_MagicBoxState & ANI_C_MagicBox_DiffPose) == 0) {
    if ((blend->uc_BlendFlags & (ANI_C_Blend_DiffFreeze | ANI_C_Blend_Freeze)) == 0) return;
    ANI_cl_Pose* pose = nullptr;
    // The pool may have no pose left; the null result then falls back to the plain freeze.
    if ((blend->uc_BlendFlags & ANI_C_Blend_DiffFreeze) != 0) pose = ANI_po_AllocDifferentialBlendPose();
    if (pose != nullptr) {
      blend->uc_MagicBoxState |= ANI_C_MagicBox_DiffPose;
      blend->pst_DiffPose = pose;
      pose->GetFromBones(object, part->pst_Skeleton);
      *firstFrame = 1;
    } else {
      // A plain freeze, or a differential one without a pose of the pool: the shown pose is kept for
      // the frame and the bones are eased from it.
      framePose->GetFromBones(object, part->pst_Skeleton);
    }
  }
  *prepared = 1;
}

// Runs after the new lead has written the bones and corrects them towards the captured pose. Both
// ways fade linearly; the ease bits of the length byte are not used here.
void ANI_FinishRealFreezeBlend(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part,
                               const ANI_cl_Pose* framePose, int32_t prepared, int32_t firstFrame,
                               float step) {
  if (prepared == 0 || !ANI_b_BlendRealFreeze(part)) return;
  ANI_tdst_Anim_* blend = part->apst_Anim[1];
  if ((part->ul_BlendPassFlags & 2) == 0) part->ul_BlendPassFlags |= 1;
  if ((blend->uc_MagicBoxState & ANI_C_MagicBox_CarriedTime) != 0) step = blend->f_CarriedTime;
  const float d = ANI_f_BlendDuration(blend->uc_BlendLength);
  const float s = TimeFactor(object) * step;
  const float e = static_cast<float>(blend->uw_BlendCurTime) / kBlendTimeUnit + s;
  if (e >= d) {
    SwitchOff(object, part);
    return;
  }
  auto* captured = static_cast<ANI_cl_Pose*>(blend->pst_DiffPose);
  if (part->pst_Skeleton != nullptr && captured != nullptr &&
      (blend->uc_MagicBoxState & ANI_C_MagicBox_DiffPose) != 0) {
    // The difference between the captured pose and the new lead's fades out: C × P⁻¹ once, then
    // (C × P⁻¹ scaled by 1 - E / D) applied before P.
    ANI_cl_Pose now;
    now.GetFromBones(object, part->pst_Skeleton);
    // Only on the first frame is the captured pose still a pose. This turns it into a difference
    // in place, and doing so again would take the difference of a difference.
    if (firstFrame != 0) captured->MakeRelativeToPose(now);
    // At a quarter of the duration three quarters of the difference are still applied, while the
    // lead goes on moving beneath it.
    now.PreapplyScaledPose(*captured, 1.0f - e / d);
    now.StoreToBones(object, part->pst_Skeleton);
  } else if (part->pst_Skeleton != nullptr) {
    // P := mix(P, frame pose, 1 - s / (s + D - E)): the remaining way is shortened by this frame's share.
    const float x = 1.0f - s / (s + d - e);
    ANI_cl_Pose now;
    now.GetFromBones(object, part->pst_Skeleton);
    now.MixInPose(*framePose, x);
    now.StoreToBones(object, part->pst_Skeleton);
  }
  blend->uw_BlendCurTime = static_cast<uint16_t>(static_cast<uint32_t>(e * kBlendTimeUnit));
}

// SwitchOff also comes here at the end of a normal blend, where no pose was captured. Clearing the
// pointer and the state bit together keeps the prepare step from taking a returned pose for a live
// one.
void ANI_CleanupRealFreezeBlend(OBJ_tdst_GameObject_*, ANI_st_GameObjectAnim_* part) {
  if (!ANI_b_IsLayer(part->apst_Anim[1])) return;
  ANI_tdst_Anim_* blend = part->apst_Anim[1];
  ANI_FreeDifferentialBlendPose(static_cast<ANI_cl_Pose*>(blend->pst_DiffPose));
  blend->pst_DiffPose = nullptr;
  blend->uc_MagicBoxState = static_cast<uint8_t>(blend->uc_MagicBoxState & ~ANI_C_MagicBox_DiffPose);
}

// Shifts by v whatever was placed relative to the root: bit 1 of which moves the flash matrix, bit
// 2 the blend layer's reference and the lead's kept root positions. Bit 2 has an effect only
// during a normal blend.
void ANI_UpdateFlashAfterMagicBoxTranslation(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v,
                                             int32_t which) {
  if (object == nullptr || v == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0) return;
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr) return;
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  if ((which & 1) != 0 && h.pfnp_GetFlashMatrix != nullptr)
    if (MATH_tdst_Matrix_* flash = h.pfnp_GetFlashMatrix(object)) MATH_AddVector(&flash->T, &flash->T, v);
  if ((which & 2) == 0 || !ANI_b_Blend(part)) return;
  MATH_AddVector(&part->apst_Anim[1]->st_Ref.T, &part->apst_Anim[1]->st_Ref.T, v);
  if (ANI_tdst_Anim_* lead = part->apst_Anim[0]; ANI_b_IsLayer(lead))
    for (MATH_tdst_Vector_& p : lead->ast_MagicBoxPos) MATH_AddVector(&p, &p, v);
}

void ANI_FollowDynamicsMove(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* move) {
  ANI_st_GameObjectAnim_* part = move != nullptr ? ANI_pst_GetPart(object) : nullptr;
  if (part == nullptr || (part->uc_Flags & ANI_C_Flag_BonesDone) == 0) return;
  for (uint32_t i = 0; i < ANI_C_MaxLayers; ++i) {
    ANI_tdst_Anim_* layer = part->apst_Anim[i];
    if ((part->uc_AnimUsed & (1u << i)) == 0 || !ANI_b_IsLayer(layer)) continue;
    // Ended and mirrored layers keep their reference where it is; the others move with the object,
    // so their next root position is counted from the new place.
    if ((layer->uw_Flag & (ANI_C_AnimFlag_Ended | ANI_C_AnimFlag_Mirrored)) != 0) continue;
    MATH_AddVector(&layer->st_Ref.T, &layer->st_Ref.T, move);
  }
}

bool ANI_b_BlendMagicBox(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, ANI_tdst_Anim_* blend,
                         float step) {
  MATH_tdst_Matrix_* m = OBJ_pst_GetMagicBoxMatrix(object);
  if (m == nullptr) return false;
  // The computation below moves the object's matrix to the blend layer's root. The lead's matrix
  // is kept whole to be put back at the end.
  const MATH_tdst_Matrix_ kept = *m;
  const MATH_tdst_Vector_ lead = m->T;
  // Here the root belongs to the lead alone. The blend's reference is just carried along by the
  // distance the lead moved since the animation player began.
  if ((blend->uc_BlendFlags & ANI_C_Blend_KeepRoot) != 0 || (blend->uw_Flag & 0x6) != 0) {
    MATH_tdst_Vector_ v;
    MATH_SubVector(&v, &lead, &ANI_gst_PositionBeforeAnimPlayer);
    ANI_UpdateFlashAfterMagicBoxTranslation(object, &v, 2);
    return true;
  }
  ANI_b_ComputeMagicBoxPositionForBlendAnim(object, part, blend, step);
  const MATH_tdst_Vector_ out = m->T;
  const float w = std::clamp(blend->f_BlendWeight, 0.0f, 1.0f);
  MATH_tdst_Vector_ target, a, b;
  MATH_ScaleVector(&a, &lead, w);
  MATH_ScaleVector(&b, &out, 1.0f - w);
  // With a weight of 0.25, the lead at x = 10 and the blend at x = 6, the target is 2.5 + 4.5 = 7.
  MATH_AddVector(&target, &a, &b);
  MATH_tdst_Vector_ toLead, toOut;
  MATH_SubVector(&toLead, &target, &lead);
  MATH_SubVector(&toOut, &target, &out);
  // In that example the flash matrix moves by -3, from the lead to the target, and the blend's
  // reference by +1, from the blend's root to the target. The object's own matrix then returns to
  // the lead's value.
  ANI_UpdateFlashAfterMagicBoxTranslation(object, &toLead, 1);
  ANI_UpdateFlashAfterMagicBoxTranslation(object, &toOut, 2);
  *m = kept;
  return true;
}

void ANI_b_ComputeMagicBoxPositionForBlendAnim(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part,
                                               ANI_tdst_Anim_* blend, float step) {
  // A blend whose tracks have run out has no more root keys to read, so it glides on at its last
  // speed.
  if ((blend->uc_MagicBoxState & (ANI_C_MagicBox_EndReached | ANI_C_MagicBox_AfterEnd)) != 0) {
    ANI_InterpolateMagicBoxPositionAfterEndOfAnim(object, part, blend, step);
    return;
  }
  AMIX_cl_Animix& mix = blend->st_Animix;
  if (mix.mpo_Slots == nullptr) return;
  float t = step;
  // Each lap either uses up the time or moves to the next item; tracks of zero length end it too.
  for (int32_t laps = 0; laps < 64; ++laps) {
    AMIX_cl_Animix::st_PlayParams params{object, part, blend, t, 1};
    const int32_t ended = mix.PlayMagicBoxForBlend(&params);
    const float f = mix.mpo_Slots[0].f_Frequency;
    // The leftover comes in track units and is turned into seconds: 3 units at frequency 1800
    // leave 0.1 s for the next item. A frequency of 0 leaves nothing.
    t = ended != 0 && f != 0.0f ? 60.0f * params.f_Time / f : 0.0f;
    if (ended == 0) break;
    const ACT_st_ActionKit_* kit = part->pst_ActionKit;
    const ACT_st_Action_* action = kit != nullptr && kit->dpst_Actions != nullptr &&
                                           blend->uw_BlendedAction < kit->uw_NumberOfActions
                                       ? kit->dpst_Actions[blend->uw_BlendedAction]
                                       : nullptr;
    if (action == nullptr || action->uc_NumberOfItems == 0) break;
    // 255 stands for no item and stays so. With three items, item 2 is followed by the loop item:
    // loop item 1 gives 1, a loop item of 7 is held to 2, and no loop gives 255.
    uint32_t next = blend->uc_BlendedActionItem == 255 ? 255u : blend->uc_BlendedActionItem + 1u;
    if (next != 255 && next >= action->uc_NumberOfItems)
      next = action->uc_ItemForLoop == ACT_C_NoLoop
                 ? 255u
                 : std::min<uint32_t>(action->uc_ItemForLoop, action->uc_NumberOfItems - 1u);
    if (next == 255) {
      blend->uw_Flag |= ANI_C_AnimFlag_Ended;
      blend->uc_BlendFlags |= 0x04;
      blend->uc_MagicBoxState |= ANI_C_MagicBox_EndReached;
      // The base position is moved to where the tracks ended, so the glide for the remaining time
      // starts there and not at the frame's start.
      ANI_gst_PositionBeforeAnimPlayer = OBJ_pst_GetMagicBoxMatrix(object)->T;
      ANI_InterpolateMagicBoxPositionAfterEndOfAnim(object, part, blend, t);
      break;
    }
    // The weight is kept across the change of track lists, since the fade runs on over item
    // changes.
    const float weight = blend->f_BlendWeight;
    mix.SetTrackLists(object, action->ast_Items[next].apst_Tracks, 0, next == blend->uc_BlendedActionItem ? 1 : 0, 0);
    blend->uc_BlendedActionItem = static_cast<uint8_t>(next);
    blend->f_BlendWeight = weight;
    blend->f_CarriedTime = t;
    blend->uc_MagicBoxState |= ANI_C_MagicBox_CarriedTime;
    // With no time left the new item is not played in this call, so its reference is set to the
    // object's present matrix as its starting point.
    if (t == 0.0f) {
      blend->st_Ref = *object->pst_GlobalMatrix;
      break;
    }
  }
}

// Speed in the track's own space over its last stretch, from the first magic box track in the
// list. The result is zeroed first, so each early return means standing still.
void ANI_GetEndSpeedOfMB(const ANI_tdst_Anim_* blend, MATH_tdst_Vector_* speed) {
  *speed = {0.0f, 0.0f, 0.0f};
  const AMIX_cl_Slot* slot = blend->st_Animix.mpo_Slots;
  const EVE_tdst_ListTracks_* list = slot != nullptr ? slot->st_Data.pst_ListTracks : nullptr;
  if (list == nullptr || list->pst_AllTracks == nullptr) return;
  const EVE_tdst_Track_* track = nullptr;
  for (uint32_t i = 0; i < list->uw_NumTracks && track == nullptr; ++i)
    if (list->pst_AllTracks[i].IsMagicBoxGizmo()) track = &list->pst_AllTracks[i];
  if (track == nullptr || track->pst_AllEvents == nullptr || track->uw_NumEvents == 0) return;
  // From the last event backwards to the first position key; anything but keys and plain events ends it.
  for (int32_t i = track->uw_NumEvents - 1; i >= 0; --i) {
    const EVE_tdst_Event_* e = &track->pst_AllEvents[i];
    const uint16_t type = EVE_uw_Event_GetType(e);
    if (type != EVE_C_EventFlag_InterpolationKey && type != 0) return;
    if (type == 0) continue;
    const uint16_t key = static_cast<uint16_t>(EVE_w_Event_InterpolationKey_GetType(e, track) & 0x0FFF);
    if ((key & (EVE_C_Key_Pos | EVE_C_Key_BezierPos)) == 0) continue;
    // The position key must be the very last event and have one before it. If another event
    // follows it, the root was not moving at the end and the speed stays zero.
    if (i != track->uw_NumEvents - 1 || i == 0) return;
    const EVE_tdst_Event_* previous = &track->pst_AllEvents[i - 1];
    const MATH_tdst_Vector_* to = EVE_pst_Event_InterpolationKey_GetPos(e, track);
    const MATH_tdst_Vector_* from = EVE_pst_Event_InterpolationKey_GetPos(previous, track);
    if (to == nullptr || from == nullptr || previous->uw_NumFrames == 0) return;
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, to, from);
    // Way times frequency over frames: 2 units in 10 frames at a frequency of 30 give 6.
    MATH_ScaleVector(speed, &d, blend->st_Animix.mf_Frequency / static_cast<float>(previous->uw_NumFrames));
    return;
  }
}

void ANI_InterpolateMagicBoxPositionAfterEndOfAnim(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part,
                                                   ANI_tdst_Anim_* blend, float step) {
  ANI_tdst_Anim_* lead = ANI_b_IsLayer(part->apst_Anim[0]) ? part->apst_Anim[0] : nullptr;
  // Done once, on the first call after the end: the speed is worked out, kept in the lead layer,
  // and the state moves on so later frames reuse it.
  if ((blend->uc_MagicBoxState & ANI_C_MagicBox_EndReached) != 0) {
    // The end speed is the track's, turned into the world by the blend's reference.
    MATH_tdst_Vector_ speed;
    ANI_GetEndSpeedOfMB(blend, &speed);
    if (lead != nullptr) MATH_TransformVector(&lead->st_MagicBoxEndSpeed, &blend->st_Ref, &speed);
    blend->uc_MagicBoxState =
        static_cast<uint8_t>((blend->uc_MagicBoxState & ~ANI_C_MagicBox_EndReached) | ANI_C_MagicBox_AfterEnd);
  }
  // Without a lead there is no layer holding the speed, so the root is left alone.
  if ((blend->uc_MagicBoxState & ANI_C_MagicBox_AfterEnd) == 0 || lead == nullptr) return;
  MATH_tdst_Vector_ v;
  MATH_ScaleVector(&v, &lead->st_MagicBoxEndSpeed, step);
  // An object with a hierarchy link is moved through its local matrix, any other through its
  // global one.
  OBJ_tdst_HierarchyLink_* link =
      (object->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0 && object->pst_Base != nullptr
          ? object->pst_Base->pst_Hierarchy
          : nullptr;
  if (link != nullptr) {
    // In a hierarchy the root moves in its father's space.
    if (link->pst_Father != nullptr && link->pst_Father->pst_GlobalMatrix != nullptr) {
      MATH_tdst_Matrix_ inverse;
      MATH_InvertMatrix(&inverse, link->pst_Father->pst_GlobalMatrix);
      // A copy serves as the source, so the transform does not read the vector it is writing.
      const MATH_tdst_Vector_ world = v;
      MATH_TransformVector(&v, &inverse, &world);
    }
    // The new position is built on the one from before the animation player, not on the current
    // one, so the lead's movement in this frame is not added in. ANI_b_BlendMagicBox mixes the two
    // afterwards.
    MATH_AddVector(&link->st_LocalMatrix.T, &ANI_gst_PositionBeforeAnimPlayer, &v);
  } else if (object->pst_GlobalMatrix != nullptr) {
    MATH_AddVector(&object->pst_GlobalMatrix->T, &ANI_gst_PositionBeforeAnimPlayer, &v);
  }
  ANI_UpdateFlashAfterMagicBoxTranslation(object, &v, 2);
}
