// Object matrices, hierarchy and gizmos: global, initial and flash placement, the father link with its
// local matrix, the per-frame hierarchy passes (fathers before children) and the gizmo set.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

void OBJ_SetAbsoluteMatrix(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m);
void OBJ_MakeAbsoluteMatrix(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* out);
void OBJ_SetAbsolutePosition(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v);
void OBJ_SightSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight);
void OBJ_SightGeneralSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight,
                         const MATH_tdst_Vector_* banking);
void OBJ_BankingSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* banking);
void OBJ_BankingGeneralSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight,
                           const MATH_tdst_Vector_* banking);
void OBJ_SightGet(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
void OBJ_BankingGet(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
void OBJ_HorizonGet(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
void OBJ_ScaleSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* scale);
void OBJ_ZoomSet(OBJ_tdst_GameObject_* object, float zoom);
void OBJ_SetInitialAbsolutePosition(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v);
void OBJ_SetInitialAbsoluteMatrix(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m);
void OBJ_SetFlashMatrix(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m);
void OBJ_RestoreInitialPos(OBJ_tdst_GameObject_* object);

void OBJ_HierarchySet(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* father);
void OBJ_HierarchyReset(OBJ_tdst_GameObject_* object);
void OBJ_ComputeGlobalWhenHie(OBJ_tdst_GameObject_* object);
void OBJ_Fast_ComputeGlobalWhenHie(OBJ_tdst_GameObject_* object);
void OBJ_ComputeGlobalWithLocal(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* out, bool withTop);
void OBJ_ComputeLocalWhenHie(OBJ_tdst_GameObject_* object);
OBJ_tdst_GameObject_* OBJ_GetFirstFatherNotBone(OBJ_tdst_GameObject_* object);
bool OBJ_b_IsChild(const OBJ_tdst_GameObject_* object);
MATH_tdst_Matrix_* OBJ_pst_GetLocalMatrix(OBJ_tdst_GameObject_* object);
// Adds an active object hanging below a bone to the world's bone-hanging table.
void OBJ_AddToBoneHangingIfNeeded(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);

void OBJ_HierarchyMainCall(WOR_tdst_World_* world);
void OBJ_HierarchyPostEngine(WOR_tdst_World_* world);

void OBJ_GameObject_AllocateGizmo(OBJ_tdst_GameObject_* object, int32_t count, bool links);
void OBJ_Gizmo_UpdateGizmoPtr(OBJ_tdst_GameObject_* object);
