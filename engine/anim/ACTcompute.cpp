// Action changes: setting an action with its transitions and blend layer, the advance through an
// action's items when the lead's tracks end, mirroring, and the action queries and sets of the scripts.
#include "engine/anim/ACTcompute.h"


#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIblend.h"
#include "engine/anim/ANIhooks.h"
#include "engine/anim/ANIplay.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/BASarray.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/DYN.h"

// Changes the action an animated object plays and moves it through that action's items. The script
// setters, and ANI_ChangeAction when a transition has played out, go through ACT_SetAction, which
// picks a transition, may start a blend and loads the new action's first item into the lead layer.
// The state they share is in the object's part: the current action and item, the repetition
// counter, the transition under way and, in uw_NextActionIndex, the action it leads to. StartBlend
// has to run before the lead gets its new track lists, because it hands the lead's running slots
// to the blend layer.
int32_t g_bUseTransition = 1;

namespace {

// Entry b belongs to bit 4 + b of an item's play flags: with play flags 0x20, ApplyPlayFlags sets
// 0x80000 and clears the other two.
constexpr uint32_t kDynaFlags[3] = {0x40000u, 0x80000u, 0x100000u};

// Answers null for an entry that ANI_b_IsLayer refuses, so callers need only one test before using
// a layer.
ANI_tdst_Anim_* Layer(ANI_st_GameObjectAnim_* part, uint32_t i) {
  return ANI_b_IsLayer(part->apst_Anim[i]) ? part->apst_Anim[i] : nullptr;
}

// A hook flag that the shell did not provide counts as off.
bool Flag(const int32_t* flag) { return flag != nullptr && *flag != 0; }

// Without a clock the step is 0, which ANI_ChangeAction takes as playing forward.
float FrameStep() {
  const CTimeManager* clock = CTimeManager::GetInstance();
  return clock != nullptr ? clock->GetDT() : 0.0f;
}

// The item's dynamics flags and the lead's root-motion mode, ended cleared.
void ApplyPlayFlags(OBJ_tdst_GameObject_* object, ANI_tdst_Anim_* lead, const ACT_st_ActionItem_& item) {
  // An object without a dynamics record skips this part only; the root-motion mode and the
  // frequency below are still applied.
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0 && object->pst_Base != nullptr &&
      object->pst_Base->pst_Dyna != nullptr) {
    DYN_tdst_Dyna_* dyna = object->pst_Base->pst_Dyna;
    for (uint32_t b = 0; b < 3; ++b) {
      if ((item.uc_PlayFlags & (0x10u << b)) != 0)
        dyna->ul_DynFlags |= kDynaFlags[b];
      else
        dyna->ul_DynFlags &= ~kDynaFlags[b];
    }
  }
  // The old mode bits are removed before the item's are put in, so modes never mix. Ended has to
  // go as well: ACT_SetAction reads it to decide whether a request for the playing action restarts
  // it.
  lead->uw_Flag = static_cast<uint16_t>((lead->uw_Flag & ~(ANI_C_AnimFlag_ModeMask | ANI_C_AnimFlag_Ended)) |
                                        (item.uc_PlayFlags & ANI_C_AnimFlag_ModeMask));
  lead->st_Animix.SetFrequency(item.f_Frequency);
}

// True when slot 0 stands exactly at the end of the last event of track 0.
bool AtEndOfTrackZero(AMIX_cl_Slot& slot) {
  const EVE_tdst_ListTracks_* list = slot.st_Data.pst_ListTracks;
  if (list == nullptr || list->uw_NumTracks == 0 || slot.st_Data.pst_ListParam == nullptr) return false;
  // Only track 0 is looked at, and the comparison is exact: with a last event of 30 frames the
  // time must be 0.5, and a slot just short of that does not count.
  const EVE_tdst_Track_& track = list->pst_AllTracks[0];
  if (track.pst_AllEvents == nullptr || track.uw_NumEvents == 0) return false;
  const EVE_tdst_Params_& p = slot.st_Data.pst_ListParam[0];
  const uint32_t last = track.uw_NumEvents - 1u;
  return p.uw_CurrentEvent == last &&
         p.f_Time == static_cast<float>(track.pst_AllEvents[last].uw_NumFrames) / 60.0f;
}

// The outgoing lead becomes the blend layer: it keeps the running slots with their event data, and the
// lead takes the blend layer's former slots, which lose their track lists.
void StartBlend(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, const ACT_tdst_Transition_& s) {
  ANI_tdst_Anim_* lead = Layer(part, 0);
  if (lead == nullptr) return;
  // Read before the layer is allocated and marked as used, since both would change the answer. It
  // is needed again at the end, for the freeze flag.
  const bool running = (part->uc_AnimUsed & ANI_C_Layer_Blend) != 0 && Layer(part, 1) != nullptr;
  if (Layer(part, 1) == nullptr) {
    // A failed allocation leaves before anything has changed hands, so the action change goes on
    // without a blend.
    part->apst_Anim[1] = ANI_AllocAnim(object);
    if (part->apst_Anim[1] == nullptr) return;
  }
  ANI_tdst_Anim_* blend = part->apst_Anim[1];
  // A running normal blend is baked into the bones by the layer blending; its record is reused.
  if (running && (blend->uc_BlendFlags & (ACT_C_Trans_DiffFreeze | ACT_C_Trans_Freeze)) == 0) {
    ANI_RenderBlend(object);
    part->ul_BlendPassFlags = 2;
  }
  part->uc_AnimUsed |= ANI_C_Layer_Blend;
  ANI_CleanupRealFreezeBlend(object, part);
  // The slot arrays and the difference pose are put aside because the record copy below overwrites
  // the blend layer's pointers. Without this both layers would share one slot array and the other
  // would be lost.
  AMIX_cl_Slot* const running_slots = lead->st_Animix.mpo_Slots;
  AMIX_cl_Slot* const former_slots = blend->st_Animix.mpo_Slots;
  const uint32_t leadCount = lead->st_Animix.GetNumberOfSlots();
  const uint32_t blendCount = blend->st_Animix.GetNumberOfSlots();
  void* const diffPose = blend->pst_DiffPose;
  *blend = *lead;
  blend->pst_DiffPose = diffPose;
  // After this exchange former_slots belong to the lead and running_slots to the blend layer; the
  // loops below rely on that.
  blend->st_Animix.mpo_Slots = running_slots;
  lead->st_Animix.mpo_Slots = former_slots;
  // The lead goes on with the mixing weights and flags it had, now written into its new slots.
  // This needs a full set of slots on both sides, as the loop runs over AMIX_C_MaxSlots.
  if (leadCount == AMIX_C_MaxSlots && blendCount == AMIX_C_MaxSlots) {
    for (uint32_t i = 0; i < AMIX_C_MaxSlots; ++i) {
      former_slots[i].f_Coeff = running_slots[i].f_Coeff;
      former_slots[i].f_TimeWeight = running_slots[i].f_TimeWeight;
      former_slots[i].uw_Flags = running_slots[i].uw_Flags;
    }
  }
  // These lists came from the previous blend. ACT_SetAction gives the lead its new ones
  // afterwards.
  for (uint32_t i = 0; i < blendCount; ++i) former_slots[i].st_Data.pst_ListTracks = nullptr;
  AMIX_cl_Animix& mix = blend->st_Animix;
  // The time-weight flag is cleared on the blend layer's slot after the flags were copied above,
  // so a lead that received the copy keeps it.
  if (mix.HasAnimixSet() && (mix.mpo_Slots[0].uw_Flags & AMIX_C_Slot_TimeWeights) != 0) {
    mix.mpo_Slots[0].uw_Flags = static_cast<uint16_t>(mix.mpo_Slots[0].uw_Flags & ~AMIX_C_Slot_TimeWeights);
    AMIX_cl_Animix::RecomputeRefMatrix(object, blend, &blend->st_Ref);
  } else if (ANI_gst_ShellHooks().pfnp_GetFlashMatrix != nullptr) {
    // When the hook answers null, the reference copied from the lead stays.
    if (const MATH_tdst_Matrix_* flash = ANI_gst_ShellHooks().pfnp_GetFlashMatrix(object))
      blend->st_Ref = *flash;
  }
  blend->uc_BlendLength = s.uc_Blend;
  // The part still names the outgoing action and item here; ACT_SetAction overwrites both once the
  // blend has been set up.
  blend->uw_BlendedAction = part->uw_CurrentActionIndex;
  blend->uc_BlendedActionItem = part->uc_CurrentActionItemIndex;
  // A blend that starts while another was running gets the freeze flag in addition to the
  // transition's own flags.
  blend->uc_BlendFlags = static_cast<uint8_t>(s.uc_Flag | (running ? ANI_C_Blend_Freeze : 0));
  blend->uw_BlendCurTime = 0;
  blend->uc_MagicBoxState = 0;
  // Both tests concern the outgoing action: the flags came over with the record copy, and slot 0
  // of this mixer is now the slot that was running.
  if ((blend->uw_Flag & ANI_C_AnimFlag_Ended) != 0 || AtEndOfTrackZero(mix.mpo_Slots[0])) {
    blend->uc_BlendFlags |= 0x04;
    blend->uc_MagicBoxState |= ANI_C_MagicBox_EndReached;
  }
}

// The transition that leaves the current action for `index`, or null (step 5 of the action change).
const ACT_tdst_Transition_* ChooseTransition(ANI_st_GameObjectAnim_* part, uint32_t index,
                                             const ACT_tdst_Transition_* given, bool useGiven, bool forcedBit,
                                             const ACT_tdst_Transition_* pending) {
  const ACT_st_ActionKit_* kit = part->pst_ActionKit;
  const uint32_t current = part->uw_CurrentActionIndex;
  const ACT_tdst_Transition_* s = nullptr;
  // A given transition is taken here when it passes through another action, or when the caller
  // insists and the action really changes. Going from 3 to 7, one naming action 5 is taken at
  // once; one naming 7 without useGiven is left to the default test below.
  if (given != nullptr) {
    if (given->uw_Action != index || (useGiven && index != current)) s = given;
  } else {
    // With nothing given, the table of the item now playing is searched for the destination.
    s = ACT_pst_FindTransition(kit, current, part->uc_CurrentActionItemIndex, index);
  }
  // A default from an action to itself is put aside here; the stricter test below decides whether
  // it may be used.
  if (s != nullptr && index == current && (s->uc_Flag & ACT_C_Trans_Default) != 0) s = nullptr;
  if (s == nullptr) {
    // A pending transition without the override flag holds back the default, unless it was heading
    // for another action. With action 4 pending and 7 requested, elsewhere is true and the default
    // stays possible.
    const bool elsewhere = pending != nullptr && pending->uw_Action != ACT_C_NoAction &&
                           part->uw_NextActionIndex != ACT_C_NoAction && part->uw_NextActionIndex != index;
    const bool blocked = pending != nullptr && (pending->uc_Flag & ACT_C_Trans_Override) == 0 && !elsewhere;
    if (!blocked) {
      // An action's default is filed in its own first item under its own index: for action 7, the
      // entry with key 7 in item 0 of action 7. It says how to enter the action from anywhere.
      const ACT_tdst_Transition_* d = given != nullptr ? given : ACT_pst_FindTransition(kit, index, 0, index);
      if (d != nullptr && (d->uc_Flag & ACT_C_Trans_Default) != 0 &&
          (index != current || forcedBit || (d->uc_Flag & ACT_C_Trans_Override) != 0))
        s = d;
    }
  }
  // Host: a transition naming an action the kit does not have is not taken (the console indexed past
  // the kit's actions).
  if (s != nullptr && s->uw_Action >= kit->uw_NumberOfActions) s = nullptr;
  return s;
}

}  // namespace

// ---- Transitions and mirroring ------------------------------------------------------------------------

const ACT_tdst_Transition_* ACT_pst_FindTransition(const ACT_st_ActionKit_* kit, uint32_t fromAction,
                                                   uint32_t fromItem, uint32_t toAction) {
  // Out-of-range actions and items, empty kit entries and items without a table all answer null,
  // so callers may pass the part's indices unchecked.
  if (kit == nullptr || fromAction == ACT_C_NoAction || fromAction >= kit->uw_NumberOfActions) return nullptr;
  const ACT_st_Action_* action = kit->dpst_Actions[fromAction];
  if (action == nullptr || fromItem >= action->uc_NumberOfItems) return nullptr;
  const BAS_tdst_barray_* table = action->ast_Items[fromItem].pst_Transitions;
  if (table == nullptr) return nullptr;
  // The search needs the keys in ascending order, which the loader sees to. The value found is the
  // address of a record inside the table's block, so the result must not outlive the action.
  const uintptr_t found = BAS_bsearch(toAction, table);
  return found == BAS_Cul_NotFound ? nullptr : reinterpret_cast<const ACT_tdst_Transition_*>(found);
}

void ANI_SetAnimMirrored(ANI_tdst_Anim_* anim, int32_t on) {
  if (!ANI_b_IsLayer(anim)) return;
  if (on != 0)
    anim->uw_Flag |= ANI_C_AnimFlag_Mirrored;
  else
    anim->uw_Flag = static_cast<uint16_t>(anim->uw_Flag & ~ANI_C_AnimFlag_Mirrored);
}

void ACT_UpdateActionMirror(ANI_st_GameObjectAnim_* part, const ACT_st_ActionItem_* item) {
  if (part == nullptr) return;
  // The part's mirror flag and the item's cancel out: a mirrored item on a mirrored object plays
  // unmirrored. With a null item the part's flag alone decides.
  bool mirrored = (part->uc_Flags & ANI_C_Flag_Mirror) != 0;
  if (item != nullptr && (item->uw_Flags & ACT_C_Item_Mirrored) != 0) mirrored = !mirrored;
  // The mask layers mirror with the lead once masks play.
  ANI_SetAnimMirrored(part->apst_Anim[0], mirrored ? 1 : 0);
}

// ---- The action change --------------------------------------------------------------------------------

void ACT_SetAction(OBJ_tdst_GameObject_* object, uint32_t action, int32_t force,
                   const ACT_tdst_Transition_* transition) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr) return;
  part->uc_Flags |= ANI_C_Flag_Restart;
  ANI_SetAnimMirrored(part->apst_Anim[0], 0);
  // The top three bits of the argument are options, the rest the index: 0x80000007 is action 7,
  // forced.
  const bool forcedBit = (action & ACT_C_Set_Forced) != 0;
  const bool useGiven = (action & ACT_C_Set_UseGiven) != 0;
  if (forcedBit) force = 1;
  if ((action & ACT_C_Set_Chained) != 0)
    part->uc_Flags |= ANI_C_Flag_ChainedAction;
  else
    part->uc_Flags = static_cast<uint8_t>(part->uc_Flags & ~ANI_C_Flag_ChainedAction);
  uint32_t index = action & ~(ACT_C_Set_Forced | ACT_C_Set_UseGiven | ACT_C_Set_Chained);

  // A request for the action already playing is ignored, so scripts can repeat it each frame
  // without restarting it. Once the lead has ended, the same request counts as forced and plays it
  // again.
  if (force == 0 && index == part->uw_CurrentActionIndex && Layer(part, 0) != nullptr) {
    if ((part->apst_Anim[0]->uw_Flag & ANI_C_AnimFlag_Ended) == 0) {
      part->uc_Restart = 0;
      return;
    }
    force = 1;
  }
  part->uc_Restart = force != 0 ? 1 : 0;

  ACT_st_ActionKit_* kit = part->pst_ActionKit;
  // ACT_C_NoAction is refused here too, as a 16-bit count can never exceed 0xFFFF. The transition
  // under way has not been touched yet.
  if (kit == nullptr || index >= kit->uw_NumberOfActions) return;

  ACT_tdst_Transition_ pending{};
  bool hasPending = false;
  if (g_bUseTransition != 0 && part->st_CurrentTransition.uw_Action != ACT_C_NoAction) {
    // Kept as a copy because the part's own record is cleared below, while ChooseTransition still
    // needs its flags. If it already leads to the requested action, it is left to play on.
    pending = part->st_CurrentTransition;
    hasPending = true;
    if (part->uw_NextActionIndex == index) return;
    part->st_CurrentTransition.uw_Action = ACT_C_NoAction;
  } else if (g_bUseTransition == 0) {
    part->st_CurrentTransition.uw_Action = ACT_C_NoAction;
  }

  const ACT_tdst_Transition_* s = nullptr;
  float oldTime = 0.0f, oldTotal = 0.0f;
  if (g_bUseTransition != 0 && part->uw_CurrentActionIndex != ACT_C_NoAction) {
    s = ChooseTransition(part, index, transition, useGiven, forcedBit, hasPending ? &pending : nullptr);
    if (s != nullptr) {
      // The values are used from this copy; afterwards s only tells whether a transition was
      // taken.
      const ACT_tdst_Transition_ chosen = *s;
      ANI_tdst_Anim_* lead = Layer(part, 0);
      // The outgoing time must be read before StartBlend, which moves the running slots away from
      // the lead.
      if ((chosen.uc_Flag & (ACT_C_Trans_KeepPhase | ACT_C_Trans_ReversePhase)) != 0 && lead != nullptr)
        EVE_GetTracksTime(&lead->st_Animix.mpo_Slots[0].st_Data, 0, &oldTime, &oldTotal);
      if ((chosen.uc_Blend & ACT_C_Blend_Length) != 0) StartBlend(object, part, chosen);
      // Going from 3 to 7 through 5, the part remembers 7 as next and 5 is started now;
      // ANI_ChangeAction requests 7 when 5 runs out.
      part->uw_NextActionIndex = static_cast<uint16_t>(index);
      part->st_CurrentTransition = chosen;
      index = chosen.uw_Action;
    }
  }
  // A change without a transition ends a running blend. Only the used bit goes; the layer's record
  // stays for the next blend.
  if (s == nullptr) part->uc_AnimUsed = static_cast<uint8_t>(part->uc_AnimUsed & ~ANI_C_Layer_Blend);

  ACT_st_Action_* next = kit->dpst_Actions[index];
  part->pst_CurrentAction = next;
  part->uw_CurrentActionIndex = static_cast<uint16_t>(index);
  // A null or empty action still becomes the current one, but neither the lead nor the blend layer
  // plays.
  if (next == nullptr || next->uc_NumberOfItems == 0) {
    part->uc_AnimUsed = static_cast<uint8_t>(part->uc_AnimUsed & ~(ANI_C_Layer_Lead | ANI_C_Layer_Blend));
    return;
  }
  const ACT_st_ActionItem_& item = next->ast_Items[0];
  if (Layer(part, 0) == nullptr) {
    part->apst_Anim[0] = ANI_AllocAnim(object);
    if (part->apst_Anim[0] == nullptr) return;
  }
  ANI_tdst_Anim_* lead = part->apst_Anim[0];
  AMIX_cl_Animix& mix = lead->st_Animix;
  mix.SetTrackLists(object, item.apst_Tracks, 1, 0, part->uc_Restart != 0 ? 0 : 1);
  ACT_UpdateActionMirror(part, &item);
  if (item.pst_Shape != nullptr) ANI_ChangeShape(object, item.pst_Shape);
  part->uc_AnimUsed |= ANI_C_Layer_Lead;
  part->uc_CurrentActionItemIndex = 0;
  part->uc_CounterForRepetition = item.uc_Repetition;
  ApplyPlayFlags(object, lead, item);

  // Carries the playing position over. At 0.5 of 2 seconds the ratio is 0.25; in a new action of 4
  // seconds keeping the phase starts at 1.0, reversing it at 3.0. If both flags are set, keeping
  // wins. The test on oldTotal prevents a division by zero.
  if (s != nullptr &&
      (part->st_CurrentTransition.uc_Flag & (ACT_C_Trans_KeepPhase | ACT_C_Trans_ReversePhase)) != 0 &&
      oldTotal > 0.0f) {
    float newTotal = 0.0f;
    EVE_GetTracksTime(&mix.mpo_Slots[0].st_Data, 0, nullptr, &newTotal);
    const float ratio = oldTime / oldTotal;
    const float target =
        newTotal * ((part->st_CurrentTransition.uc_Flag & ACT_C_Trans_KeepPhase) != 0 ? ratio : 1.0f - ratio);
    mix.SetTracksTime(target);
    mix.AdjustTimeAccum(60.0f * target);
    ANI_UpdateFlash(object, 1);
    // The transition led straight to the requested action, so nothing is left to follow it.
    if (part->uw_NextActionIndex == part->uw_CurrentActionIndex) {
      part->st_CurrentTransition.uw_Action = ACT_C_NoAction;
      part->uw_NextActionIndex = ACT_C_NoAction;
    }
  }
  // While scripts run, a start frame overrides the position set above; frame 30 starts at 0.5
  // seconds.
  if (Flag(ANI_gst_ShellHooks().pb_ScriptsRunning) && part->uw_StartFrame != 0) {
    mix.SetTracksTime(static_cast<float>(part->uw_StartFrame) / 60.0f);
    part->uc_Restart = 0;
  }
  if (!mix.HasAnimixSet()) ANI_UpdateAnimation(object);
}

// ---- The advance through an action ------------------------------------------------------------------

void ANI_ChangeAction(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part) {
  if (part == nullptr || part->pst_CurrentAction == nullptr) return;
  ANI_tdst_Anim_* lead = Layer(part, 0);
  if (lead == nullptr) return;
  const ACT_st_Action_* action = part->pst_CurrentAction;
  const uint32_t count = action->uc_NumberOfItems;
  const uint32_t current = part->uc_CurrentActionItemIndex;
  AMIX_cl_Animix& mix = lead->st_Animix;
  // Direction is the sign of the frame step times slot 0's frequency; zero counts as forward.
  const bool forward = FrameStep() * mix.GetFrequency(0) >= 0.0f;
  // A count of 3 gives three plays: the first two ends leave 2 and 1 and replay the item, the
  // third leaves 0 and moves on.
  if (part->uc_CounterForRepetition > 0) --part->uc_CounterForRepetition;
  if (part->uc_CounterForRepetition > 0 && current < count) {
    // The item plays again from its start (its end, played backward).
    mix.SetTrackLists(object, action->ast_Items[current].apst_Tracks, 0, 1, 0);
    if (!forward) mix.SetEndOfTracks();
    return;
  }
  // Signed, so that stepping back from item 0 gives -1 and is caught by the range test.
  int32_t next = forward ? static_cast<int32_t>(current) + 1 : static_cast<int32_t>(current) - 1;
  if (next < 0 || next >= static_cast<int32_t>(count)) {
    // Host: a transition that only changed how the playing action started has done its work; the console
    // set that action again, which does nothing while it plays, so a looping action stopped at its end.
    if (forward && part->st_CurrentTransition.uw_Action != ACT_C_NoAction &&
        part->uw_NextActionIndex == part->uw_CurrentActionIndex) {
      part->st_CurrentTransition.uw_Action = ACT_C_NoAction;
      part->uw_NextActionIndex = ACT_C_NoAction;
    }
    if (forward && part->st_CurrentTransition.uw_Action != ACT_C_NoAction) {
      // The destination is read and then cleared, because ACT_SetAction returns early when
      // uw_NextActionIndex already equals the requested action; left in place, the destination
      // would never start.
      const uint32_t to = part->uw_NextActionIndex;
      part->uw_NextActionIndex = ACT_C_NoAction;
      // ACT_SetAction clears the chained flag unless the argument carries it, so it is passed on.
      const uint32_t chained = (part->uc_Flags & ANI_C_Flag_ChainedAction) != 0 ? ACT_C_Set_Chained : 0u;
      ACT_SetAction(object, to | chained, 0, nullptr);
      return;
    }
    next = action->uc_ItemForLoop;
    // A loop item past the end becomes the last item: 9 in an action of three gives 2. An empty
    // action gives -1 here, which the count test below stops before it is used as an index.
    if (next != ACT_C_NoLoop && next >= static_cast<int32_t>(count)) next = static_cast<int32_t>(count) - 1;
  }
  if (next == ACT_C_NoLoop || count == 0) {
    lead->uw_Flag |= ANI_C_AnimFlag_Ended | ANI_C_AnimFlag_UpdateBones;
    return;
  }
  const ACT_st_ActionItem_& item = action->ast_Items[next];
  // Looping back to the same item passes the same 1 as a repetition does; another item passes 0.
  mix.SetTrackLists(object, item.apst_Tracks, 0, static_cast<uint32_t>(next) == current ? 1 : 0, 0);
  part->uc_CurrentActionItemIndex = static_cast<uint8_t>(next);
  ACT_UpdateActionMirror(part, &item);
  if (item.pst_Shape != nullptr) ANI_ChangeShape(object, item.pst_Shape);
  part->uc_CounterForRepetition = item.uc_Repetition;
  ApplyPlayFlags(object, lead, item);
  // Played backward, the item starts from its end. This must follow SetTrackLists, as it concerns
  // the new lists.
  if (!forward) mix.SetEndOfTracks();
}

// ---- Queries and sets of the scripts ------------------------------------------------------------------

int32_t ACT_HasKit(OBJ_tdst_GameObject_* object) {
  const ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  return part != nullptr && part->pst_ActionKit != nullptr ? 1 : 0;
}

int32_t ACT_GetAction(OBJ_tdst_GameObject_* object) {
  const ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  // An object without an animation part answers 65535, not -1.
  return part != nullptr ? part->uw_CurrentActionIndex : ACT_C_NoAction;
}

int32_t ACT_GetActionCount(OBJ_tdst_GameObject_* object) {
  const ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  return part != nullptr && part->pst_ActionKit != nullptr ? part->pst_ActionKit->uw_NumberOfActions : 0;
}

void ACT_SetActionFrameZero(OBJ_tdst_GameObject_* object, int32_t action, int32_t force) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr) return;
  // Cleared before the change, as ACT_SetAction would otherwise seek to a frame left by an earlier
  // ACT_SetActionFrame.
  part->uw_StartFrame = 0;
  ACT_SetAction(object, static_cast<uint32_t>(action), force, nullptr);
  part->uw_StartFrame = 0;
}

void ACT_SetActionFrame(OBJ_tdst_GameObject_* object, int32_t action, float frame) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr) return;
  // Host: the frame is brought into the start frame's range first (the console's conversion wrapped).
  const float f = frame > 0.0f ? (frame < 65535.0f ? frame : 65535.0f) : 0.0f;
  // Set before the change, which reads it. The fraction is dropped: 30.7 becomes frame 30. The
  // change is forced, so the frame also takes effect on the action already playing.
  part->uw_StartFrame = static_cast<uint16_t>(f);
  ACT_SetAction(object, static_cast<uint32_t>(action), 1, nullptr);
  part->uw_StartFrame = static_cast<uint16_t>(f);
}

void ACT_SetActionFrequency(OBJ_tdst_GameObject_* object, int32_t action, float frequency) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr) return;
  // The action comes first, because starting it writes the item's own frequency into the mixer and
  // would undo the one asked for.
  ACT_SetAction(object, static_cast<uint32_t>(action), 1, nullptr);
  if (Flag(ANI_gst_ShellHooks().pb_EventTracksRunning)) {
    // Host: the truncated frequency is brought into the byte's range (the console's conversion wrapped).
    const float f = frequency > 0.0f ? (frequency < 255.0f ? frequency : 255.0f) : 0.0f;
    // While event tracks run the mixer is left alone and the value waits in the part as a whole
    // number: 1.5 is kept as 1.
    part->uc_PendingFrequency = static_cast<uint8_t>(f);
  } else if (ANI_tdst_Anim_* lead = Layer(part, 0)) {
    lead->st_Animix.SetFrequency(frequency);
  }
}

void ACT_StopAction(OBJ_tdst_GameObject_* object) { ANI_Stop(object); }
