// The library's character-effect functions: finding an object's character-effect modifier (directly or
// through a reference modifier) that holds a group, and triggering, stopping and killing its groups,
// alpha and particle entries, on the object or on one of its bones (by script channel). Triggers set the
// state that the modifier reads on its next update.
#pragma once

#include <cstdint>

struct tdstCharacterFX_GroupManager_;
struct MDF_CharacterFX;
struct OBJ_tdst_GameObject_;

// The first character-effect modifier of the chain (a reference modifier contributes the one it names)
// that holds the group; group -1 accepts any. Null for a null object or one without extended part.
MDF_CharacterFX* CFX_GetCharacterFXModifier(OBJ_tdst_GameObject_* object, int32_t group);

void AI_EvalFunc_CFX_GroupTrigger_C(OBJ_tdst_GameObject_* object, int32_t group);
tdstCharacterFX_GroupManager_* AI_EvalFunc_CFX_GroupSTrigger_C(OBJ_tdst_GameObject_* object, int32_t group,
                                                               int32_t selector1, int32_t selector2);
void AI_EvalFunc_CFX_GroupTriggerAtGao_C(OBJ_tdst_GameObject_* object, int32_t group,
                                         OBJ_tdst_GameObject_* target);
tdstCharacterFX_GroupManager_* AI_EvalFunc_CFX_GroupSTriggerAtGao_C(OBJ_tdst_GameObject_* object,
                                                                    int32_t group,
                                                                    OBJ_tdst_GameObject_* target,
                                                                    int32_t selector1, int32_t selector2);
void AI_EvalFunc_CFX_GroupTriggerWithDuration_C(OBJ_tdst_GameObject_* object, int32_t group, float duration);
tdstCharacterFX_GroupManager_* AI_EvalFunc_CFX_GroupSTriggerWithDuration_C(OBJ_tdst_GameObject_* object,
                                                                           int32_t group, float duration,
                                                                           int32_t selector1,
                                                                           int32_t selector2);
void AI_EvalFunc_CFX_BoneGroupTrigger_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group);
tdstCharacterFX_GroupManager_* AI_EvalFunc_CFX_BoneGroupSTrigger_C(OBJ_tdst_GameObject_* object,
                                                                   int32_t channel, int32_t group,
                                                                   int32_t selector1, int32_t selector2);
void AI_EvalFunc_CFX_BoneGroupTriggerWithDuration_C(OBJ_tdst_GameObject_* object, int32_t channel,
                                                    int32_t group, float duration);
tdstCharacterFX_GroupManager_* AI_EvalFunc_CFX_BoneGroupSTriggerWithDuration_C(OBJ_tdst_GameObject_* object,
                                                                               int32_t channel, int32_t group,
                                                                               float duration,
                                                                               int32_t selector1,
                                                                               int32_t selector2);
void AI_EvalFunc_CFX_GroupStop_C(OBJ_tdst_GameObject_* object, int32_t group);
void AI_EvalFunc_CFX_GroupSStop_C(OBJ_tdst_GameObject_* object, int32_t group, int32_t selector1,
                                  int32_t selector2);
// The bone forms find the modifier on the bone and stop with the object the script gave.
void AI_EvalFunc_CFX_BoneGroupStop_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group);
void AI_EvalFunc_CFX_BoneGroupSStop_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group,
                                      int32_t selector1, int32_t selector2);
void AI_EvalFunc_CFX_GroupKill_C(OBJ_tdst_GameObject_* object, int32_t group);
void AI_EvalFunc_CFX_GroupSKill_C(OBJ_tdst_GameObject_* object, int32_t group, int32_t selector1,
                                  int32_t selector2);
void AI_EvalFunc_CFX_BoneGroupKill_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group);
void AI_EvalFunc_CFX_BoneGroupSKill_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t group,
                                      int32_t selector1, int32_t selector2);
void AI_EvalFunc_CFX_GroupStopAll_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_CFX_ObjectFXFreeze_C(OBJ_tdst_GameObject_* object, int32_t entry);
void AI_EvalFunc_CFX_ObjectFXUnFreeze_C(OBJ_tdst_GameObject_* object, int32_t entry);
void AI_EvalFunc_CFX_AlphaTrigger_C(OBJ_tdst_GameObject_* object, int32_t id);
void AI_EvalFunc_CFX_BoneAlphaTrigger_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t id);
void AI_EvalFunc_CFX_ParticleTrigger_C(OBJ_tdst_GameObject_* object, int32_t id);
void AI_EvalFunc_CFX_BoneParticleTrigger_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t id);
