// The library's object functions: the script's own object, creation and destruction, names,
// reinitialisation, the identity, control and capability flags, invisible and inactive objects and
// groups, fathers, binding two objects, and freezing modifiers.
#pragma once

#include <cstdint>

struct MATH_tdst_Vector_;
struct OBJ_tdst_GameObject_;

OBJ_tdst_GameObject_* AI_EvalFunc_OBJMe_C();
OBJ_tdst_GameObject_* AI_EvalFunc_OBJDuplicate_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position,
                                                 OBJ_tdst_GameObject_* worldObject);
// 7 when the object is the current one, else 1000; only generated objects are destroyed.
int32_t AI_EvalFunc_OBJDestroy_C(OBJ_tdst_GameObject_* object);
const char* AI_EvalFunc_OBJNameGet_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_OBJReinit_C(OBJ_tdst_GameObject_* object, int32_t mode);
uint32_t AI_EvalFunc_OBJ_FlagsControlSet_C(OBJ_tdst_GameObject_* object, uint32_t value, uint32_t mask);
void AI_EvalFunc_OBJ_FlagInvisibleSet_C(OBJ_tdst_GameObject_* object, int32_t on);
void AI_EvalFunc_OBJ_FlagInactiveSet_C(OBJ_tdst_GameObject_* object, int32_t on);
uint32_t AI_EvalFunc_OBJ_FlagsStatusGet_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_OBJ_CapaSet_C(OBJ_tdst_GameObject_* object, uint32_t set, uint32_t clear);
uint32_t AI_EvalFunc_OBJ_CapaTest_C(OBJ_tdst_GameObject_* object, uint32_t mask);
uint32_t AI_EvalFunc_OBJ_FlagsIdentityGet_C(OBJ_tdst_GameObject_* object);
int32_t AI_EvalFunc_OBJ_FlagsIdentityTest_C(OBJ_tdst_GameObject_* object, uint32_t mask);
int32_t AI_EvalFunc_OBJ_GroTypeGet_C(OBJ_tdst_GameObject_* object);
OBJ_tdst_GameObject_* AI_EvalFunc_OBJ_HierarchyGet_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_OBJ_HierarchyReset_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_OBJ_HierarchySet_C(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* father);
// The previous father, null when the object is not attached or would become its own father.
OBJ_tdst_GameObject_* AI_EvalFunc_OBJ_HierarchySetFather_C(OBJ_tdst_GameObject_* object,
                                                           OBJ_tdst_GameObject_* father);
void AI_EvalFunc_GRPInvisibleSet_C(OBJ_tdst_GameObject_* group, int32_t on);
void AI_EvalFunc_GRPInactiveSet_C(OBJ_tdst_GameObject_* group, int32_t on);
void AI_EvalFunc_OBJ_FreezeModifier_C(OBJ_tdst_GameObject_* object, int32_t type, int32_t index, int32_t freeze);
void AI_EvalFunc_OBJ_FreezeModifierAnim_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t type,
                                          int32_t index, int32_t freeze);
void AI_EvalFunc_OBJ_AssignToSuperWorld_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_OBJ_Bind_C(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b);

// The control flags that scripts may set: bit 0x80 and the high half.
constexpr uint32_t AI_Cul_SettableControl = 0xFFFF0080u;
// The modifier flag that freezes a modifier, and the sound modifier's type.
constexpr uint32_t AI_Cul_ModifierInactive = 0x2000000u;
constexpr int32_t AI_Ci_ModifierSound = 15;
