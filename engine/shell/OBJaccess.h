// Game object queries, flag operations and world assignment: the one interface through which the rest of
// the engine and the script library read and change an object without touching its parts.
#pragma once

#include <cstdint>

#include "engine/objects/OBJstruct.h"

struct GRO_tdst_Visu_;

void OBJ_SetWorldOfObject(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
void OBJ_SetWorldOfObject(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* other);
void OBJ_AssignToSuperWorld(OBJ_tdst_GameObject_* object);
void OBJ_AddToSnPAndUpdate(OBJ_tdst_GameObject_* object);

GRO_tdst_Visu_* OBJ_GetVisu(OBJ_tdst_GameObject_* object);
void* OBJ_p_GetGro(OBJ_tdst_GameObject_* object);
bool OBJ_CanReceiveTextureProjection(OBJ_tdst_GameObject_* object);
// Whether the visual's geometry is flagged for normal maps and one of its elements' materials has one.
bool OBJ_b_HasNormalMap(OBJ_tdst_GameObject_* object);
void OBJ_SetVisibilityPriority(OBJ_tdst_GameObject_* object, uint8_t value);

uint32_t OBJ_ul_FlagsIdentityGet(const OBJ_tdst_GameObject_* object);
uint32_t OBJ_b_TestIdentityFlag(const OBJ_tdst_GameObject_* object, uint32_t mask);
uint32_t OBJ_ul_FlagsControlGet(const OBJ_tdst_GameObject_* object);
uint32_t OBJ_ul_FlagsStatusGet(const OBJ_tdst_GameObject_* object);
uint32_t OBJ_b_TestControlFlag(const OBJ_tdst_GameObject_* object, uint32_t mask);
uint32_t OBJ_b_TestStatusFlag(const OBJ_tdst_GameObject_* object, uint32_t mask);
void OBJ_SetControlFlag(OBJ_tdst_GameObject_* object, uint32_t mask);
void OBJ_ClearControlFlag(OBJ_tdst_GameObject_* object, uint32_t mask);
// Takes every control bit and bit 0x80 from `flags`, keeps the other status bits, and applies the
// activation, visibility and broad-phase changes at once.
void OBJ_FlagsControlSet(OBJ_tdst_GameObject_* object, uint32_t flags);
void OBJ_SetMiscFlags(OBJ_tdst_GameObject_* object, uint8_t bits);
uint8_t OBJ_uc_MiscFlagsTest(const OBJ_tdst_GameObject_* object, uint8_t mask);

MATH_tdst_Matrix_* OBJ_pst_GetAbsoluteMatrix(OBJ_tdst_GameObject_* object);
MATH_tdst_Vector_* OBJ_pst_GetAbsolutePosition(OBJ_tdst_GameObject_* object);
MATH_tdst_Matrix_* OBJ_pst_GetInitialAbsoluteMatrix(OBJ_tdst_GameObject_* object);
OBJ_tdst_GameObject_* OBJ_pst_GetFather(const OBJ_tdst_GameObject_* object);
OBJ_tdst_GameObject_* OBJ_pst_GetFatherInit(const OBJ_tdst_GameObject_* object);
DYN_tdst_Dyna_* OBJ_pst_GetDynaStruct(OBJ_tdst_GameObject_* object);
bool OBJ_b_IsDynActive(OBJ_tdst_GameObject_* object);
float OBJ_fGetTimeFactor(const OBJ_tdst_GameObject_* object);
// "None", "Invalid Key" or "(%x)" with the object's key, in one static buffer.
const char* OBJ_GetName(const OBJ_tdst_GameObject_* object);
void OBJ_SetPosition(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position);
bool OBJ_b_TestCameraSlaveSphere(OBJ_tdst_GameObject_* object);
// The filter of collision and detection tests; `any` -1 means no filter.
bool OBJ_b_TestFlag(OBJ_tdst_GameObject_* object, uint32_t any, uint32_t none, int32_t kind);
