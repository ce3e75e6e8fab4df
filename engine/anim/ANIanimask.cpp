// The animation mask: its layers' ease in and out, their play, and the bone set they take from the lead.
#include "engine/anim/ANIanimask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/anim/ACTcompute.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIanimask_testing.h"
#include "engine/anim/ANIblend.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "framework/MEMdyn.h"

namespace {

// Two layers play track lists over chosen bones of an animated part, each with a weight that
// follows its track's time. Starting a layer hands it a list and clears its ended flag; from then
// on UpdateBlendCoeff derives weight and state, RebuildCombinedBones gathers the bones that other
// layers must leave alone, and Play advances the tracks and retires a layer that has run out. The
// ended flag decides whether a layer takes part, and the state byte carries a stop request from
// ANI_Animask_StopLayer to UpdateBlendCoeff.
float GetStep() {
  const CTimeManager* clock = CTimeManager::GetInstance();
  return clock != nullptr ? clock->GetDT() : 0.0f;
}
void SetStep(float dt) {
  if (CTimeManager* clock = CTimeManager::GetInstance()) clock->SetDT(dt);
}

bool Finished(const ANI_tdst_MaskLayer_& l) { return (l.st_Anim.uw_Flag & ANI_C_AnimFlag_Ended) != 0; }

}  // namespace

ANI_cl_Animask* ANI_pst_CreateAnimask() {
  auto* mask = new (std::nothrow) ANI_cl_Animask;
  if (mask == nullptr) return nullptr;
  for (ANI_tdst_MaskLayer_& l : mask->ast_Layers) {
    auto* slot = static_cast<AMIX_cl_Slot*>(_MEM_p_Alloc(sizeof(AMIX_cl_Slot), "ANI"));
    // The layers start zeroed, so those not reached yet still have a null slot pointer when the
    // half-built mask is destroyed.
    if (slot == nullptr) {
      ANI_DestroyAnimask(mask);
      return nullptr;
    }
    // A zeroed slot has a null track list and frequency 0; the first start of the layer reads that
    // null as the list it played before.
    std::memset(static_cast<void*>(slot), 0, sizeof(AMIX_cl_Slot));
    l.st_Anim.st_Animix.mpo_Slots = slot;
    MATH_SetIdentityMatrix(&l.st_Anim.st_Ref);
    l.st_Anim.uw_Flag = ANI_C_AnimFlag_Ended;
    l.uw_Action = ACT_C_NoAction;
    l.uc_Item = 255;
  }
  return mask;
}

void ANI_DestroyAnimask(ANI_cl_Animask* mask) { delete mask; }

// The lists a layer was given hold a user each, given back here.
ANI_cl_Animask::~ANI_cl_Animask() {
  for (ANI_tdst_MaskLayer_& l : ast_Layers) l.st_Anim.st_Animix.FreeSlots(1);
}

ANI_cl_Animask* ANI_pst_GetActiveAnimask(ANI_st_GameObjectAnim_* part) {
  if (part == nullptr || (part->uc_AnimUsed & ANI_C_Layer_MaskActive) == 0) return nullptr;
  return part->pst_Mask;
}

bool ANI_cl_Animask::HasAction() const {
  for (const ANI_tdst_MaskLayer_& l : ast_Layers)
    if (!Finished(l)) return true;
  return false;
}

bool ANI_cl_Animask::MayPlay(uint32_t i) const {
  // The range test comes first, so an index past the last layer is answered with false before the
  // array is read.
  return i < NbLayers && !Finished(ast_Layers[i]) && (uc_OnlyCurrent == 0 || i == uc_CurrentLayer);
}

bool ANI_cl_Animask::HasRampingLayer() const {
  for (uint32_t i = 0; i < NbLayers; ++i)
    if (MayPlay(i) && ast_Layers[i].f_Coeff > 0.0f && ast_Layers[i].f_Coeff < 1.0f) return true;
  return false;
}

uint32_t* ANI_cl_Animask::RebuildCombinedBones() {
  aul_CombinedBones[0] = aul_CombinedBones[1] = 0;
  for (uint32_t i = 0; i < NbLayers; ++i) {
    const ANI_tdst_MaskLayer_& l = ast_Layers[i];
    // A layer that fades in from weight 0 leaves its bones to the lead until it reaches 1, since
    // its result is blended over the lead's. With the from-shown bit it holds them at any weight:
    // at 0.5, kind 0 is skipped and kind 0x80 is taken.
    if (!MayPlay(i) || ((l.uc_BlendKind & ANI_C_MaskBlend_FromShown) == 0 && l.f_Coeff < 1.0f)) continue;
    aul_CombinedBones[0] |= l.aul_Bones[0];
    aul_CombinedBones[1] |= l.aul_Bones[1];
  }
  return (aul_CombinedBones[0] | aul_CombinedBones[1]) != 0 ? aul_CombinedBones : nullptr;
}

void ANI_cl_Animask::UpdateBlendCoeff() {
  const float step = GetStep();
  for (uint32_t i = 0; i < NbLayers; ++i) {
    if (!MayPlay(i)) continue;
    ANI_tdst_MaskLayer_& l = ast_Layers[i];
    AMIX_cl_Slot& slot = l.st_Anim.st_Animix.mpo_Slots[0];
    float e = 0.0f, length = 0.0f;
    EVE_GetTracksTime(&slot.st_Data, 0, &e, &length);
    // Host: a slot of frequency 0 does not advance; its time is taken as 0 instead of dividing by it.
    const float k = slot.f_Frequency != 0.0f ? 60.0f / slot.f_Frequency : 0.0f;
    e *= k;
    length *= k;
    const bool stopping = auc_LayerState[i] == ANI_C_MaskState_Stopping;
    if (stopping) e += l.f_StopTime;
    // The step is counted in ahead, so the weight belongs to the end of this step.
    e += step;
    const float g = static_cast<float>(l.uc_EaseIn & ANI_C_MaskEase_LengthMask) / 60.0f;
    // An ease length of 0 fails this test for any time from 0 up, which keeps e / g from dividing
    // by zero.
    if (e < g) {
      // From the shown pose the weight is this step's share of the way left. With four steps of
      // ease it runs 1/4, 1/3, 1/2 and then 1, which moves the pose by an equal part each time
      // because every blend starts from the last result.
      if ((l.uc_BlendKind & ANI_C_MaskBlend_FromShown) != 0)
        l.f_Coeff = step / (g - e + step);
      else
        l.f_Coeff = ANI_ComputeEaseInOutCoeff(e / g, (l.uc_EaseIn & 0x40) != 0, (l.uc_EaseIn & 0x80) != 0);
      auc_LayerState[i] = ANI_C_MaskState_EaseIn;
    } else {
      const float r = length - e;
      if (r <= 0.0f) {
        l.f_Coeff = 0.0f;
        // Only a stopping layer is retired here; one that simply reaches its end gets weight 0 and
        // is marked ended by Play when its tracks run out.
        if (stopping) {
          aul_CombinedBones[0] &= ~l.aul_Bones[0];
          aul_CombinedBones[1] &= ~l.aul_Bones[1];
          l.aul_Bones[0] = l.aul_Bones[1] = 0;
          l.st_Anim.uw_Flag |= ANI_C_AnimFlag_Ended;
        }
        auc_LayerState[i] = ANI_C_MaskState_Idle;
      } else {
        float h = static_cast<float>(l.uc_EaseOut & ANI_C_MaskEase_LengthMask) / 60.0f;
        // ANI_Animask_StopLayer computes the same length from the same layer's byte. The two must
        // stay equal, or the stop time no longer lands on the start of the ease-out.
        if (stopping) h = k != 0.0f ? static_cast<float>(ast_Layers[uc_CurrentLayer].uc_EaseOut) / k : 0.0f;
        if (r < h) {
          // r / h falls from 1 to 0, so the curve is run backwards and the two bits are passed in
          // the opposite order to the ease-in: 0x80 selects the squared curve, which leaves 1
          // steeply and settles gently at 0.
          l.f_Coeff = ANI_ComputeEaseInOutCoeff(r / h, (l.uc_EaseOut & 0x80) != 0, (l.uc_EaseOut & 0x40) != 0);
          auc_LayerState[i] = ANI_C_MaskState_EaseOut;
        } else {
          l.f_Coeff = 1.0f;
          // At full weight the from-shown bit has done its work. With it cleared, a later ease-out
          // drops the layer from the combined bones, so the lead writes them again and there is a
          // pose to fade back to.
          l.uc_BlendKind = static_cast<uint8_t>(l.uc_BlendKind & ~ANI_C_MaskBlend_FromShown);
          auc_LayerState[i] = ANI_C_MaskState_Full;
        }
      }
    }
    // The branches above overwrite the state, so the stop request is put back; otherwise the next
    // update would forget the stop time.
    if (stopping) auc_LayerState[i] = ANI_C_MaskState_Stopping;
  }
}

void ANI_cl_Animask::Play(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part) {
  for (uint32_t i = 0; i < NbLayers; ++i) {
    if (!MayPlay(i)) continue;
    ANI_tdst_MaskLayer_& l = ast_Layers[i];
    // At weight 0 the layer runs its tracks without writing its bones.
    if (l.f_Coeff <= 0.0f) EVE_gpul_CurrentAnimaskMask = l.aul_Bones;
    const int32_t canFlash = EVE_gb_CanFlash;
    // Flashing is held off while the layer's tracks run, and the caller's setting is put back
    // after each layer.
    EVE_gb_CanFlash = 0;
    const float step = GetStep();
    AMIX_cl_Animix::st_PlayParams params{object, part, &l.st_Anim, step, 0};
    l.st_Anim.st_Animix.Play(&params);
    if (params.f_Time > 0.0f) l.st_Anim.uw_Flag |= ANI_C_AnimFlag_Ended;
    // The clock's step is put back to the value read before the play, so the next layer and later
    // code see the same step.
    SetStep(step);
    if (Finished(l)) {
      aul_CombinedBones[0] &= ~l.aul_Bones[0];
      aul_CombinedBones[1] &= ~l.aul_Bones[1];
      l.aul_Bones[0] = l.aul_Bones[1] = 0;
      // The other layer may still be running, so the part's bit goes only when both have ended.
      // ANI_b_Animask_StartLayer sets it again.
      if (!HasAction() && part != nullptr)
        part->uc_AnimUsed = static_cast<uint8_t>(part->uc_AnimUsed & ~ANI_C_Layer_MaskActive);
    }
    EVE_gb_CanFlash = canFlash;
    EVE_gpul_CurrentAnimaskMask = nullptr;
  }
}

bool ANI_b_Animask_StartLayer(OBJ_tdst_GameObject_* object, uint32_t layer, EVE_tdst_ListTracks_* list,
                              uint64_t bones, uint8_t easeIn, uint8_t easeOut, uint8_t blendKind) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr || part->pst_Mask == nullptr || layer >= ANI_cl_Animask::NbLayers) return false;
  ANI_tdst_MaskLayer_& l = part->pst_Mask->ast_Layers[layer];
  if (l.st_Anim.st_Animix.mpo_Slots == nullptr) return false;
  // The layer holds one user of its list: the list it played before is given back.
  EVE_tdst_ListTracks_* before = l.st_Anim.st_Animix.mpo_Slots[0].st_Data.pst_ListTracks;
  // The new user is counted before the old one is given back. Restarting a layer with the list it
  // already plays takes a count of 1 to 2 and back to 1, instead of releasing the list while it is
  // in use.
  if (list != nullptr) ++list->ul_NbOfInstances;
  l.st_Anim.st_Animix.mpo_Slots[0].SetTrackList(list);
  EVE_DeleteListTracks(before);
  l.st_Anim.st_Animix.SetFrequency(AMIX_Cf_DefaultFrequency);
  l.aul_Bones[0] = static_cast<uint32_t>(bones);
  // Bones 32 to 63 go into the second word: bone 40 becomes bit 8 of aul_Bones[1].
  l.aul_Bones[1] = static_cast<uint32_t>(bones >> 32);
  l.uc_EaseIn = easeIn;
  l.uc_EaseOut = easeOut;
  l.uc_BlendKind = blendKind;
  l.f_Coeff = 0.0f;
  l.f_StopTime = 0.0f;
  l.st_Anim.uw_Flag = static_cast<uint16_t>(l.st_Anim.uw_Flag & ~ANI_C_AnimFlag_Ended);
  part->pst_Mask->auc_LayerState[layer] = ANI_C_MaskState_Idle;
  part->uc_AnimUsed |= ANI_C_Layer_MaskActive;
  return true;
}

bool ANI_b_Animask_PlayAction(OBJ_tdst_GameObject_* object, uint32_t layer, int32_t action, uint64_t bones,
                              uint8_t easeIn, uint8_t easeOut) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  const ACT_st_ActionKit_* kit = part != nullptr ? part->pst_ActionKit : nullptr;
  if (kit == nullptr || kit->dpst_Actions == nullptr || action < 0 || action >= kit->uw_NumberOfActions)
    return false;
  const ACT_st_Action_* a = kit->dpst_Actions[action];
  if (a == nullptr || a->uc_NumberOfItems == 0 || a->ast_Items == nullptr ||
      a->ast_Items[0].apst_Tracks[0] == nullptr)
    return false;
  if (!ANI_b_Animask_StartLayer(object, layer, a->ast_Items[0].apst_Tracks[0], bones, easeIn, easeOut, 0))
    return false;
  ANI_tdst_MaskLayer_& l = part->pst_Mask->ast_Layers[layer];
  // Set only after a successful start, so a refused action leaves the layer's earlier action and
  // item as they were. Starting a layer directly does not touch these two fields.
  l.uw_Action = static_cast<uint16_t>(action);
  l.uc_Item = 0;
  return true;
}

void ANI_Animask_StopLayer(OBJ_tdst_GameObject_* object, uint32_t layer) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr || part->pst_Mask == nullptr || layer >= ANI_cl_Animask::NbLayers) return;
  ANI_cl_Animask& mask = *part->pst_Mask;
  ANI_tdst_MaskLayer_& l = mask.ast_Layers[layer];
  if ((l.st_Anim.uw_Flag & ANI_C_AnimFlag_Ended) != 0 ||
      mask.auc_LayerState[layer] == ANI_C_MaskState_Stopping || l.st_Anim.st_Animix.mpo_Slots == nullptr)
    return;
  // The stop time moves the layer's time on to where the ease-out of a stopping layer begins, so that it
  // eases out from now rather than at its tracks' end.
  AMIX_cl_Slot& slot = l.st_Anim.st_Animix.mpo_Slots[0];
  float e = 0.0f, length = 0.0f;
  EVE_GetTracksTime(&slot.st_Data, 0, &e, &length);
  const float k = slot.f_Frequency != 0.0f ? 60.0f / slot.f_Frequency : 0.0f;
  const float h = k != 0.0f ? static_cast<float>(mask.ast_Layers[mask.uc_CurrentLayer].uc_EaseOut) / k : 0.0f;
  // With a length of 2 s, 0.5 s played and h of 0.25 s, the stop time is 1.25 s: the layer counts
  // as being at 1.75 s, just where its ease-out begins. If less than h is left the stop time is 0
  // and the curve is entered partway.
  l.f_StopTime = std::max(0.0f, (length - e) * k - h);
  mask.auc_LayerState[layer] = ANI_C_MaskState_Stopping;
}

bool ANI_Animask_StartLayerForTest(OBJ_tdst_GameObject_* object, uint32_t layer, EVE_tdst_ListTracks_* list,
                                   uint64_t bones, uint8_t easeIn, uint8_t easeOut, uint8_t blendKind) {
  return ANI_b_Animask_StartLayer(object, layer, list, bones, easeIn, easeOut, blendKind);
}

// Sets the given stop time as it is, without the finished check or the computation of
// ANI_Animask_StopLayer. With a time of 0 the layer runs on until its own tracks end.
void ANI_Animask_StopLayerForTest(OBJ_tdst_GameObject_* object, uint32_t layer, float stopTime) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr || part->pst_Mask == nullptr || layer >= ANI_cl_Animask::NbLayers) return;
  part->pst_Mask->ast_Layers[layer].f_StopTime = stopTime;
  part->pst_Mask->auc_LayerState[layer] = ANI_C_MaskState_Stopping;
}
