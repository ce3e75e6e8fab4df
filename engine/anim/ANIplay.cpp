// Per-frame animation play: every animated object of a world, its lead layer through its action's
// items, and the root motion turned into object motion by the lead's mode.
#include "engine/anim/ANIplay.h"

#include "engine/anim/ACTcompute.h"
#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIanimask.h"
#include "engine/anim/ANIblend.h"
#include "engine/anim/ANIhooks.h"
#include "engine/anim/ANIpose.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"

// Plays the animated objects of a world for one step and decides what becomes of the motion their
// animation gives them. ANI_MainCall walks the world's table, and ANI_OneCall adds the clock's
// step and the dynamics' speed; the play call then runs the lead through its action's items,
// followed by blend and mask, and keeps, cancels or converts the displacement by the lead's mode.
// The clock's step and the EVE_ globals are shared state that is borrowed during a play, so they
// must be put back afterwards. The remaining functions keep the reference matrices in line when a
// frame or a father changes.
MATH_tdst_Vector_ ANI_gst_PositionBeforeAnimPlayer{};

namespace {

// Without a clock the step is 0, so a play then uses up no time.
float GetStep() {
  const CTimeManager* clock = CTimeManager::GetInstance();
  return clock != nullptr ? clock->GetDT() : 0.0f;
}
void SetStep(float dt) {
  if (CTimeManager* clock = CTimeManager::GetInstance()) clock->SetDT(dt);
}

MATH_tdst_Matrix_* FlashMatrix(OBJ_tdst_GameObject_* object) {
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  return h.pfnp_GetFlashMatrix != nullptr ? h.pfnp_GetFlashMatrix(object) : nullptr;
}

// Precondition: o is not null; callers that may hold null test it first. An object without the
// hierarchy flag gives null, whatever its base holds.
OBJ_tdst_HierarchyLink_* Link(OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr) return nullptr;
  return o->pst_Base->pst_Hierarchy;
}

void ComputeGlobal(OBJ_tdst_GameObject_* o) {
  if (Link(o) != nullptr && ANI_gst_ShellHooks().pfn_ComputeGlobalWhenHie != nullptr)
    ANI_gst_ShellHooks().pfn_ComputeGlobalWhenHie(o);
}
void ComputeLocal(OBJ_tdst_GameObject_* o) {
  if (Link(o) != nullptr && ANI_gst_ShellHooks().pfn_ComputeLocalWhenHie != nullptr)
    ANI_gst_ShellHooks().pfn_ComputeLocalWhenHie(o);
}

// The horizontal components of the dynamics' speed (z is up), kept as momentum; the vertical one stays.
void SetHorizontalSpeed(DYN_tdst_Dyna_* dyna, const MATH_tdst_Vector_* v) {
  // An inverse mass of 0 stands for a body that can't be moved, and would divide by zero.
  // Otherwise momentum is speed over inverse mass: speed 3 with inverse mass 0.5 gives 6.
  if (dyna->f_InvMass == 0.0f) return;
  dyna->st_P.x = v->x / dyna->f_InvMass;
  dyna->st_P.y = v->y / dyna->f_InvMass;
}

bool Hidden(const OBJ_tdst_GameObject_* o) {
  const uint32_t c = o->ul_StatusAndControlFlags;
  return (c & OBJ_CtlFlag_Invisible) != 0 || (c & OBJ_StFlag_Visible) == 0 || (c & OBJ_StFlag_Hidden) != 0;
}

// Moves the flash matrix by a translation, and the blend layer's reference while it blends.
void MoveReferences(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, const MATH_tdst_Vector_* d) {
  if (MATH_tdst_Matrix_* flash = FlashMatrix(object)) MATH_AddVector(&flash->T, &flash->T, d);
  if ((part->uc_AnimUsed & ANI_C_Layer_Blend) != 0 && ANI_b_IsLayer(part->apst_Anim[1]))
    MATH_AddVector(&part->apst_Anim[1]->st_Ref.T, &part->apst_Anim[1]->st_Ref.T, d);
}

// Puts the object back at P0 after its animation moved it by D (world space); with a hierarchy the
// local matrix follows and D is expressed in the father's space.
void PutBack(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* p0, MATH_tdst_Vector_* d) {
  object->pst_GlobalMatrix->T = *p0;
  OBJ_tdst_HierarchyLink_* link = Link(object);
  if (link != nullptr && link->pst_Father != nullptr && link->pst_Father->pst_GlobalMatrix != nullptr) {
    // Needs the global matrix already put back by the line above; the local one is derived from
    // it.
    ComputeLocal(object);
    MATH_tdst_Matrix_ inv;
    MATH_InvertMatrix(&inv, link->pst_Father->pst_GlobalMatrix);
    MATH_tdst_Vector_ local;
    MATH_TransformVector(&local, &inv, d);
    *d = local;
  }
}

}  // namespace

void ANI_MainCall(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  TAB_tdst_PFtable_* t = &world->st_EOT.st_Anims;
  // Base and end are read anew on each lap, so the table may grow or move while an object plays.
  // An object appended meanwhile is reached in the same pass.
  for (uint32_t i = 0; t->base != nullptr && i < static_cast<uint32_t>(t->next - t->base); ++i) {
    void* p = t->base[i].p;
    if (TAB_b_IsAHole(p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(p);
    if (ANI_pst_GetPart(o) != nullptr && (o->ul_StatusAndControlFlags & OBJ_CtlFlag_Process) != 0)
      ANI_OneCall(o);
  }
}

void ANI_OneCall(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr) return;
  const bool hidden = Hidden(object);
  // Being hidden is not enough to skip an object: without this second flag it is still played.
  if (hidden && (object->ul_StatusAndControlFlags & OBJ_CtlFlag_VisibleWithoutVisual) != 0) return;
  const MATH_tdst_Vector_* speed = nullptr;
  MATH_tdst_Vector_ v;
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0 && object->pst_Base != nullptr &&
      object->pst_Base->pst_Dyna != nullptr) {
    DYN_GetSpeedVector(object->pst_Base->pst_Dyna, &v);
    // An object without dynamics passes a null speed, which switches off both the frequency and
    // the speed mode in the play.
    speed = &v;
  }
  ANI_PlayGameObjectAnimation(object, part, GetStep(), speed);
  // A hidden object keeps its restart flag until it is played while shown.
  if (!hidden) part->uc_Flags = static_cast<uint8_t>(part->uc_Flags & ~ANI_C_Flag_Restart);
}

// Applies the animation again at its present time, with a step of 0. The EVE_ globals and the
// clock's step are saved around it, so it can be called in the middle of another play without
// upsetting that one.
void ANI_UpdateAnimation(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr) return;
  OBJ_tdst_GameObject_* owner = EVE_gpst_OwnerGAO;
  EVE_tdst_Data_* data = EVE_gpst_CurrentData;
  EVE_tdst_ListTracks_* list = EVE_gpst_CurrentListTracks;
  MATH_tdst_Matrix_* ref = EVE_gpst_CurrentRefMatrix;
  EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  EVE_tdst_Params_* params = EVE_gpst_CurrentParam;
  EVE_tdst_Event_* event = EVE_gpst_CurrentEvent;
  const float step = GetStep();
  SetStep(0.0f);
  ANI_PlayGameObjectAnimation(object, part, 0.0f, nullptr);
  SetStep(step);
  EVE_gpst_OwnerGAO = owner;
  EVE_gpst_CurrentData = data;
  EVE_gpst_CurrentListTracks = list;
  EVE_gpst_CurrentRefMatrix = ref;
  EVE_gpst_CurrentTrack = track;
  EVE_gpst_CurrentParam = params;
  EVE_gpst_CurrentEvent = event;
}

void ANI_PlayGameObjectAnimation(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, float dt,
                                 const MATH_tdst_Vector_* speed) {
  if (object->pst_GlobalMatrix == nullptr) return;
  const MATH_tdst_Vector_ p0 = object->pst_GlobalMatrix->T;
  OBJ_tdst_HierarchyLink_* link = Link(object);
  // Keeps the local position for an object in a hierarchy and the global one otherwise, so a
  // reader must know which kind of object is playing.
  ANI_gst_PositionBeforeAnimPlayer = link != nullptr ? link->st_LocalMatrix.T : p0;
  const float kept = GetStep();
  SetStep(dt);
  ANI_cl_Animask* mask = ANI_pst_GetActiveAnimask(part);
  // Stands before the test of the lead, so the mask's coefficients advance even when the lead is
  // absent or has frequency 0.
  if (mask != nullptr) mask->UpdateBlendCoeff();
  ANI_tdst_Anim_* lead = part->apst_Anim[0];
  if (!ANI_b_IsLayer(lead) || lead->st_Animix.mf_Frequency == 0.0f) {
    SetStep(kept);
    return;
  }
  // Mode and end state are taken before the play. If the play changes the action, the new mode
  // rules the motion from the next call on.
  const uint16_t mode = lead->uw_Flag & ANI_C_AnimFlag_ModeMask;
  const bool ended = (lead->uw_Flag & ANI_C_AnimFlag_Ended) != 0;
  if (!ended && speed != nullptr && mode == ANI_C_Mode_Frequency) {
    MATH_tdst_Vector_ a;
    MATH_ScaleVector(&a, speed, dt);
    ANI_UpdateFrequency(lead, &a, speed);
  }
  // A pending frequency announces a following action, which the lead's play sets; an ended lead
  // must therefore still go in.
  if (!ended || part->uc_PendingFrequency != 0) ANI_PlayLeadAnimation(object, part, lead);
  ANI_BlendTiming(object, part, dt, speed);
  // A mask layer that ramps is blended in over the lead's bones; at 0 or 1 it only plays.
  mask = ANI_pst_GetActiveAnimask(part);
  // The mask is fetched again after the play, which may have changed the action. While the part
  // blends, it is not applied here.
  if (mask != nullptr && !ANI_b_Blend(part)) {
    if (mask->HasRampingLayer())
      ANI_RenderBlend(object);
    else
      mask->Play(object, part);
  }
  ComputeGlobal(object);
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, &object->pst_GlobalMatrix->T, &p0);
  // The object goes back to where it was and the references move by the opposite amount, so the
  // next play starts from there: a motion of 2 along x moves them by -2.
  if (mode == ANI_C_Mode_Cancel) {
    PutBack(object, &p0, &d);
    MATH_tdst_Vector_ back;
    MATH_NegVector(&back, &d);
    MoveReferences(object, part, &back);
  } else if (mode == ANI_C_Mode_Speed && speed != nullptr && dt != 0.0f) {
    ComputeGlobal(object);
    MATH_SubVector(&d, &object->pst_GlobalMatrix->T, &p0);
    // The world-space displacement is set aside because PutBack rewrites d in the father's space,
    // while the dynamics need it in world space.
    MATH_tdst_Vector_ world = d;
    PutBack(object, &p0, &d);
    MATH_tdst_Vector_ v;
    // Displacement over time: 0.1 in a step of 0.02 gives a speed of 5. The branch's test keeps a
    // step of 0 out of this division.
    MATH_ScaleVector(&v, &world, 1.0f / dt);
    if (object->pst_Base != nullptr && object->pst_Base->pst_Dyna != nullptr)
      SetHorizontalSpeed(object->pst_Base->pst_Dyna, &v);
  }
  SetStep(kept);
}

void ANI_PlayLeadAnimation(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, ANI_tdst_Anim_* lead) {
  const float kept = GetStep();
  // The bones the mask layers hold are left out of the lead's tracks.
  ANI_cl_Animask* mask = ANI_pst_GetActiveAnimask(part);
  EVE_gpul_CurrentAnimaskMask = mask != nullptr ? mask->RebuildCombinedBones() : nullptr;
  AMIX_cl_Animix& mix = lead->st_Animix;
  EVE_gpst_CurrentData = &mix.mpo_Slots[0].st_Data;
  EVE_gpst_CurrentRefMatrix = FlashMatrix(object);
  // A paused lead still runs through the loop, but with no time to use up.
  float t = part->uc_Pause != 0 ? 0.0f : kept;
  const float whole = t;
  // A freeze blend eases from the pose shown before this play (and before a blend an action change starts).
  ANI_cl_Pose framePose;
  int32_t prepared = 0;
  int32_t firstFrame = 0;
  ANI_PrepareForRealFreezeBlend(object, part, &framePose, &prepared, &firstFrame);
  // A lap that neither uses up time nor changes the action ends the play (tracks of zero length).
  for (int32_t laps = 0; laps < 64; ++laps) {
    const float before = t;
    bool changed = false;
    // Read before the play, because the time left over belongs to this frequency and not to that
    // of a following action.
    const float freq = mix.mpo_Slots[0].f_Frequency;
    if ((lead->uw_Flag & ANI_C_AnimFlag_Ended) == 0) {
      AMIX_cl_Animix::st_PlayParams params{object, part, lead, t, 0};
      const int32_t endedTracks = mix.Play(&params);
      t = params.f_Time;
      if (endedTracks != 0) {
        // Turns left-over track time back into clock time: unchanged at frequency 60, while at 30
        // a rest of 0.1 becomes 0.2. Frequency 0 gives 0 instead of a division by zero.
        t = freq != 0.0f ? 60.0f * t / freq : 0.0f;
        const ACT_st_Action_* action = part->pst_CurrentAction;
        const uint8_t item = part->uc_CurrentActionItemIndex;
        const float at = mix.mpo_Slots[0].GetTime();
        ANI_ChangeAction(object, part);
        // An item that starts again (a repetition, a loop onto itself) has changed too: its tracks went
        // back to their start.
        changed = action != part->pst_CurrentAction || item != part->uc_CurrentActionItemIndex ||
                  at != mix.mpo_Slots[0].GetTime();
      }
    }
    if (part->uc_PendingFrequency != 0) {
      const uint32_t flags = (part->uc_Flags & ANI_C_Flag_ChainedAction) != 0 ? 0x20000000u : 0u;
      const uint8_t freqByte = part->uc_PendingFrequency;
      const uint16_t next = part->uw_NextActionIndex;
      // Both request fields are copied and cleared before the action is set, so a request made by
      // ACT_SetAction itself is not wiped out.
      part->uc_PendingFrequency = 0;
      part->uw_NextActionIndex = ACT_C_NoAction;
      // Setting the action must not move the object: its matrix is put back afterwards, and the
      // references are then recomputed from that place.
      const MATH_tdst_Matrix_ matrix = *object->pst_GlobalMatrix;
      ACT_SetAction(object, next | flags, 0, nullptr);
      if (part->uw_StartFrame != 0) mix.SetTracksTime(static_cast<float>(part->uw_StartFrame) / 60.0f);
      // 255 keeps the frequency that the action has set; another value replaces it.
      if (freqByte != 255) mix.SetFrequency(static_cast<float>(freqByte));
      *object->pst_GlobalMatrix = matrix;
      ANI_UpdateFlash(object, 3);
      // The new action gets the whole step on top of the rest: with a step of 0.02 and 0.005 left,
      // it plays 0.025.
      t += whole;
      changed = true;
    }
    // Setting or changing the action may have left this global on other data, so it is pointed at
    // the lead's first slot again before the next lap.
    EVE_gpst_CurrentData = &mix.mpo_Slots[0].st_Data;
    if (changed) ANI_PrepareForRealFreezeBlend(object, part, &framePose, &prepared, &firstFrame);
    if (t == 0.0f || (lead->uw_Flag & ANI_C_AnimFlag_Ended) != 0) break;
    if (!changed && t == before) break;
  }
  ANI_FinishRealFreezeBlend(object, part, &framePose, prepared, firstFrame, kept);
  SetStep(kept);
  // Cleared so that tracks played outside the lead are not filtered by this mask.
  EVE_gpul_CurrentAnimaskMask = nullptr;
}

void ANI_UpdateFrequency(ANI_tdst_Anim_* anim, const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b) {
  const float aa = MATH_f_SqrNormVector(a);
  float f = 1.0f;
  if (aa != 0.0f) {
    const float bb = MATH_f_SqrNormVector(b);
    // The result is the length of b over that of a. The play passes the speed as b and speed times
    // step as a: for 3 and 0.06 the squares give 0.0036 / 9 = 0.0004, whose inverse root is 50. A
    // zero a leaves 1, a zero b gives 0.
    f = bb != 0.0f ? fNormalInvSqrt(aa / bb) : 0.0f;
  }
  if (f > 255.0f) f = 255.0f;
  anim->st_Animix.SetFrequency(f);
}

// Bit 1 recomputes the lead's flash matrix, bit 2 the blend layer's reference, 3 both.
// ANI_PlayLeadAnimation calls this in the middle of its loop, hence the saved EVE_ globals.
void ANI_UpdateFlash(OBJ_tdst_GameObject_* object, int32_t which) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr || !ANI_b_IsLayer(part->apst_Anim[0])) return;
  MATH_tdst_Matrix_* flash = FlashMatrix(object);
  if (flash == nullptr) return;
  OBJ_tdst_GameObject_* owner = EVE_gpst_OwnerGAO;
  EVE_tdst_Data_* data = EVE_gpst_CurrentData;
  EVE_tdst_ListTracks_* list = EVE_gpst_CurrentListTracks;
  MATH_tdst_Matrix_* ref = EVE_gpst_CurrentRefMatrix;
  EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  if ((which & 1) != 0) AMIX_cl_Animix::RecomputeRefMatrix(object, part->apst_Anim[0], flash);
  if ((which & 2) != 0 && (part->uc_AnimUsed & ANI_C_Layer_Blend) != 0 && ANI_b_IsLayer(part->apst_Anim[1]))
    AMIX_cl_Animix::RecomputeRefMatrix(object, part->apst_Anim[1], &part->apst_Anim[1]->st_Ref);
  EVE_gpst_OwnerGAO = owner;
  EVE_gpst_CurrentData = data;
  EVE_gpst_CurrentListTracks = list;
  EVE_gpst_CurrentRefMatrix = ref;
  EVE_gpst_CurrentTrack = track;
}

// To be called once the link already names the new father. The references go from the old father's
// space, or from world space if there was none, into the new father's.
void ANI_ApplyHierarchyOnFlash(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* oldFather) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  OBJ_tdst_HierarchyLink_* link = object != nullptr ? Link(object) : nullptr;
  if (part == nullptr || link == nullptr || !ANI_b_IsLayer(part->apst_Anim[0])) return;
  OBJ_tdst_GameObject_* father = link->pst_Father;
  if (father == oldFather || father == nullptr || father->pst_GlobalMatrix == nullptr) return;
  MATH_tdst_Matrix_ s;
  MATH_InvertMatrixForScaledAnim(&s, father->pst_GlobalMatrix);
  if (oldFather != nullptr && oldFather->pst_GlobalMatrix != nullptr) {
    // The inverse is copied because s is also the output. With pure translations, an old father at
    // 10 and a new one at 4 turn a flash position of 1 into 1 + 10 - 4 = 7.
    MATH_tdst_Matrix_ inv = s;
    MATH_MulMatrixMatrixForScaledAnim(&s, oldFather->pst_GlobalMatrix, &inv);
  }
  if (MATH_tdst_Matrix_* flash = FlashMatrix(object)) {
    MATH_tdst_Matrix_ f = *flash;
    MATH_MulMatrixMatrixForScaledAnim(flash, &f, &s);
  }
  if ((part->uc_AnimUsed & ANI_C_Layer_Blend) != 0 && ANI_b_IsLayer(part->apst_Anim[1])) {
    MATH_tdst_Matrix_ r = part->apst_Anim[1]->st_Ref;
    MATH_MulMatrixMatrixForScaledAnim(&part->apst_Anim[1]->st_Ref, &r, &s);
  }
}

// Takes the references from the father's space back to world space: 7 under a father at 4 becomes
// 11. It must run while the link still names that father, as it does nothing without one.
void ANI_RemoveHierarchyOnFlash(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  OBJ_tdst_HierarchyLink_* link = object != nullptr ? Link(object) : nullptr;
  if (part == nullptr || link == nullptr || link->pst_Father == nullptr ||
      link->pst_Father->pst_GlobalMatrix == nullptr)
    return;
  if (MATH_tdst_Matrix_* flash = FlashMatrix(object)) {
    MATH_tdst_Matrix_ f = *flash;
    MATH_MulMatrixMatrixForScaledAnim(flash, &f, link->pst_Father->pst_GlobalMatrix);
  }
  if ((part->uc_AnimUsed & ANI_C_Layer_Blend) != 0 && ANI_b_IsLayer(part->apst_Anim[1])) {
    MATH_tdst_Matrix_ r = part->apst_Anim[1]->st_Ref;
    MATH_MulMatrixMatrixForScaledAnim(&part->apst_Anim[1]->st_Ref, &r, link->pst_Father->pst_GlobalMatrix);
  }
}

int32_t ANI_b_IsAnimMirrored(const ANI_tdst_Anim_* anim) {
  return ANI_b_IsLayer(anim) && (anim->uw_Flag & ANI_C_AnimFlag_Mirrored) != 0 ? 1 : 0;
}

// An object without an animation part counts as not mirrored.
int32_t ANI_b_IsLeadAnimMirrored(OBJ_tdst_GameObject_* object) {
  const ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  return part != nullptr ? ANI_b_IsAnimMirrored(part->apst_Anim[0]) : 0;
}
