// The library's character-effect functions.
#include "engine/script/AIfunctions_cfx.h"

#include "engine/anim/ANI.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_CharacterFxRef.h"
#include "engine/objects/OBJstruct.h"

namespace {

// Turns each script call into a change on one effect group or entry. The group calls run through
// Trigger or Stop, which share the lookup in FindGroup; the S forms supply selectors and the plain
// forms pass 0 for both. Bone forms first turn a script channel into a bone object and search that
// object's chain instead. Triggers write flags and values straight into what was found, while
// stops and kills are handed to the modifier's own functions. A lookup that finds nothing ends the
// call without effect, and the forms that return a group then return null.
constexpr float kUnlimited = -1.0f;

// The channel is cut to its low 8 bits before the lookup, so 256 reads as channel 0 and -1 as
// channel 255. A bone without modifiers is answered as null, like a missing bone, because there is
// no chain to search on it.
OBJ_tdst_GameObject_* Bone(OBJ_tdst_GameObject_* object, int32_t channel) {
  OBJ_tdst_GameObject_* bone =
      ANI_pst_GetObjectByAICanal(ANI_pst_GetReference(object), static_cast<uint32_t>(channel) & 0xFFu);
  if (bone == nullptr || bone->pst_Extended == nullptr || bone->pst_Extended->pst_Modifiers == nullptr) return nullptr;
  return bone;
}

struct Found {
  MDF_CharacterFX* modifier;
  CFX_tdst_GroupManager_* group;
};

// Only the first modifier that holds the group is asked for a suitable one; if it has none, later
// modifiers are not tried. The modifier is returned even when the group is null, so callers must
// test the group.
Found FindGroup(OBJ_tdst_GameObject_* object, int32_t group, int32_t selector1, int32_t selector2) {
  MDF_CharacterFX* m = CFX_GetCharacterFXModifier(object, group);
  return {m, m != nullptr ? GAO_ModifierCharacterFX_FindSuitableGroup(m, group, selector1, selector2) : nullptr};
}

// Every group trigger ends here. With a missing object or no suitable group nothing is written, so
// a null result means that no state changed.
CFX_tdst_GroupManager_* Trigger(OBJ_tdst_GameObject_* object, int32_t group, float duration, int32_t selector1,
                                int32_t selector2, bool atTarget = false, OBJ_tdst_GameObject_* target = nullptr) {
  if (object == nullptr) return nullptr;
  CFX_tdst_GroupManager_* g = FindGroup(object, group, selector1, selector2).group;
  if (g == nullptr) return nullptr;
  // The bit is added to the word so that the group's other flags survive.
  g->ul_Flags |= CFX_Cul_GroupTrigger;
  g->f_TriggerDuration = duration;
  // A plain trigger leaves the target from an earlier call in place. The separate bool is needed
  // because a null target is also a value that the AtGao forms write.
  if (atTarget) g->pst_Target = target;
  return g;
}

// The bone takes the place of the script's object for the whole trigger, whereas Stop keeps the
// two apart.
CFX_tdst_GroupManager_* BoneTrigger(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group, float duration,
                                    int32_t selector1, int32_t selector2) {
  OBJ_tdst_GameObject_* bone = Bone(object, channel);
  return bone != nullptr ? Trigger(bone, group, duration, selector1, selector2) : nullptr;
}

// Stops a group found on `holder`, with `object` named as the one stopping.
void Stop(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* holder, int32_t group, int32_t selector1,
          int32_t selector2, int32_t kill) {
  // Bone may answer null, and this test lets the bone forms pass its result in directly.
  if (holder == nullptr) return;
  const Found f = FindGroup(holder, group, selector1, selector2);
  // The group is looked up on the holder, but the script's object is the one passed on; they
  // differ only for the bone forms. The kill argument is 0 from the stop functions and 1 from the
  // kill functions.
  if (f.group != nullptr) GAO_ModifierCharacterFX_StopGroup(object, f.modifier, f.group, kill);
}

// Null is accepted so that the alpha and particle lookups can be passed in without a test of their
// own.
void TriggerEntry(CFX_tdst_Entry_* entry) {
  if (entry == nullptr) return;
  entry->ul_Flags |= CFX_Cul_EntryTrigger;
  entry->f_Value = 1.0f;
}

// The type is tested before each cast, as the chain mixes modifiers of different types. A
// reference that names nothing gives null, just as an unrelated modifier does, and callers skip
// both.
MDF_CharacterFX* Referenced(MDF_Modifier* m) {
  if (m->GetType() == MDF_Cul_Type_CharacterFX) return static_cast<MDF_CharacterFX*>(m);
  if (m->GetType() == MDF_Cul_Type_CharacterFXRef) return static_cast<MDF_CharacterFXRef*>(m)->pst_Referenced;
  return nullptr;
}

}  // namespace

MDF_CharacterFX* CFX_GetCharacterFXModifier(OBJ_tdst_GameObject_* object, int32_t group) {
  if (object == nullptr || object->pst_Extended == nullptr) return nullptr;
  // Chain order decides when several modifiers hold the same group. For a chain of an unrelated
  // modifier, a reference to one without group 7 and a direct one with it, a search for 7 passes
  // the first two and returns the third; a search for -1 already stops at the reference.
  for (MDF_Modifier* m = object->pst_Extended->pst_Modifiers; m != nullptr; m = m->pst_Next) {
    MDF_CharacterFX* candidate = Referenced(m);
    if (candidate == nullptr) continue;
    if (group == -1 || candidate->ContainsGroupID(group)) return candidate;
  }
  return nullptr;
}

// Without a duration argument the group gets kUnlimited, -1.0, which also replaces any duration
// set by an earlier trigger.
void AI_EvalFunc_CFX_GroupTrigger_C(OBJ_tdst_GameObject_* object, int32_t group) {
  Trigger(object, group, kUnlimited, 0, 0);
}
CFX_tdst_GroupManager_* AI_EvalFunc_CFX_GroupSTrigger_C(OBJ_tdst_GameObject_* object, int32_t group,
                                                        int32_t selector1, int32_t selector2) {
  return Trigger(object, group, kUnlimited, selector1, selector2);
}
void AI_EvalFunc_CFX_GroupTriggerAtGao_C(OBJ_tdst_GameObject_* object, int32_t group, OBJ_tdst_GameObject_* target) {
  Trigger(object, group, kUnlimited, 0, 0, true, target);
}
CFX_tdst_GroupManager_* AI_EvalFunc_CFX_GroupSTriggerAtGao_C(OBJ_tdst_GameObject_* object, int32_t group,
                                                             OBJ_tdst_GameObject_* target, int32_t selector1,
                                                             int32_t selector2) {
  return Trigger(object, group, kUnlimited, selector1, selector2, true, target);
}
void AI_EvalFunc_CFX_GroupTriggerWithDuration_C(OBJ_tdst_GameObject_* object, int32_t group, float duration) {
  Trigger(object, group, duration, 0, 0);
}
CFX_tdst_GroupManager_* AI_EvalFunc_CFX_GroupSTriggerWithDuration_C(OBJ_tdst_GameObject_* object, int32_t group,
                                                                    float duration, int32_t selector1,
                                                                    int32_t selector2) {
  return Trigger(object, group, duration, selector1, selector2);
}
void AI_EvalFunc_CFX_BoneGroupTrigger_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group) {
  BoneTrigger(object, channel, group, kUnlimited, 0, 0);
}
CFX_tdst_GroupManager_* AI_EvalFunc_CFX_BoneGroupSTrigger_C(OBJ_tdst_GameObject_* object, int32_t channel,
                                                            int32_t group, int32_t selector1, int32_t selector2) {
  return BoneTrigger(object, channel, group, kUnlimited, selector1, selector2);
}
void AI_EvalFunc_CFX_BoneGroupTriggerWithDuration_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group,
                                                    float duration) {
  BoneTrigger(object, channel, group, duration, 0, 0);
}
CFX_tdst_GroupManager_* AI_EvalFunc_CFX_BoneGroupSTriggerWithDuration_C(OBJ_tdst_GameObject_* object,
                                                                        int32_t channel, int32_t group,
                                                                        float duration, int32_t selector1,
                                                                        int32_t selector2) {
  return BoneTrigger(object, channel, group, duration, selector1, selector2);
}

void AI_EvalFunc_CFX_GroupStop_C(OBJ_tdst_GameObject_* object, int32_t group) { Stop(object, object, group, 0, 0, 0); }
void AI_EvalFunc_CFX_GroupSStop_C(OBJ_tdst_GameObject_* object, int32_t group, int32_t selector1, int32_t selector2) {
  Stop(object, object, group, selector1, selector2, 0);
}
void AI_EvalFunc_CFX_BoneGroupStop_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group) {
  Stop(object, Bone(object, channel), group, 0, 0, 0);
}
void AI_EvalFunc_CFX_BoneGroupSStop_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group,
                                      int32_t selector1, int32_t selector2) {
  Stop(object, Bone(object, channel), group, selector1, selector2, 0);
}
void AI_EvalFunc_CFX_GroupKill_C(OBJ_tdst_GameObject_* object, int32_t group) { Stop(object, object, group, 0, 0, 1); }
void AI_EvalFunc_CFX_GroupSKill_C(OBJ_tdst_GameObject_* object, int32_t group, int32_t selector1, int32_t selector2) {
  Stop(object, object, group, selector1, selector2, 1);
}
void AI_EvalFunc_CFX_BoneGroupKill_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group) {
  Stop(object, Bone(object, channel), group, 0, 0, 1);
}
void AI_EvalFunc_CFX_BoneGroupSKill_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group,
                                      int32_t selector1, int32_t selector2) {
  Stop(object, Bone(object, channel), group, selector1, selector2, 1);
}

void AI_EvalFunc_CFX_GroupStopAll_C(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Extended == nullptr) return;
  // Unlike the single-group calls, this does not end at the first match. A modifier that is in the
  // chain and also named by a reference there is passed on once for each. The next link is read
  // after the stop call, so that call must leave the current modifier valid.
  for (MDF_Modifier* m = object->pst_Extended->pst_Modifiers; m != nullptr; m = m->pst_Next)
    if (MDF_CharacterFX* fx = Referenced(m)) GAO_ModifierCharacterFX_StopGroupAll(object, fx, 0);
}

// There is no group to search by, so -1 picks the first character-effect modifier; the entry is
// looked for in that one alone.
void AI_EvalFunc_CFX_ObjectFXFreeze_C(OBJ_tdst_GameObject_* object, int32_t entry) {
  if (MDF_CharacterFX* m = CFX_GetCharacterFXModifier(object, -1)) GAO_ModifierCharacterFX_FreezeObjectFX(m, entry);
}
void AI_EvalFunc_CFX_ObjectFXUnFreeze_C(OBJ_tdst_GameObject_* object, int32_t entry) {
  if (MDF_CharacterFX* m = CFX_GetCharacterFXModifier(object, -1)) GAO_ModifierCharacterFX_UnFreezeObjectFX(m, entry);
}
// An id that the first character-effect modifier does not hold is ignored, even if a later
// modifier in the chain has it.
void AI_EvalFunc_CFX_AlphaTrigger_C(OBJ_tdst_GameObject_* object, int32_t id) {
  if (MDF_CharacterFX* m = CFX_GetCharacterFXModifier(object, -1)) TriggerEntry(GAO_ModifierCharacterFX_FindAlpha(m, id));
}
void AI_EvalFunc_CFX_BoneAlphaTrigger_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t id) {
  if (OBJ_tdst_GameObject_* bone = Bone(object, channel)) AI_EvalFunc_CFX_AlphaTrigger_C(bone, id);
}
void AI_EvalFunc_CFX_ParticleTrigger_C(OBJ_tdst_GameObject_* object, int32_t id) {
  if (MDF_CharacterFX* m = CFX_GetCharacterFXModifier(object, -1))
    TriggerEntry(GAO_ModifierCharacterFX_FindParticle(m, id));
}
void AI_EvalFunc_CFX_BoneParticleTrigger_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t id) {
  if (OBJ_tdst_GameObject_* bone = Bone(object, channel)) AI_EvalFunc_CFX_ParticleTrigger_C(bone, id);
}
