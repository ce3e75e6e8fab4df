// Object matrices, hierarchy and gizmos: the matrix slots, global and initial placement, the father
// link's local matrix, the per-frame hierarchy passes (fathers before children) and the gizmo pointers.
// The operations that add or free parts (scale, flash matrix, father link, gizmo set) are in
// OBJorientparts.h.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/objects/OBJstruct.h"

struct WOR_tdst_World_;

// Matrices of the block: initial and flash are null when absent.
MATH_tdst_Matrix_* OBJ_pst_GetInitialMatrixSlot(OBJ_tdst_GameObject_* object);
MATH_tdst_Matrix_* OBJ_pst_GetFlashMatrix(OBJ_tdst_GameObject_* object);
uint32_t OBJ_ul_MatrixCount(uint32_t identity);

// Process marks against a parity: with an odd parity a mark is set when its bits are clear.
inline bool OBJ_b_HasBeenProcess(const OBJ_tdst_GameObject_* object, uint32_t parity, uint8_t mask) {
  const bool bits = (object->uc_ProcessMarks & mask) != 0;
  return (parity & 1) != 0 ? !bits : bits;
}
inline void OBJ_SetProcess(OBJ_tdst_GameObject_* object, uint32_t parity, uint8_t mask) {
  if ((parity & 1) != 0)
    object->uc_ProcessMarks = static_cast<uint8_t>(object->uc_ProcessMarks & ~mask);
  else
    object->uc_ProcessMarks = static_cast<uint8_t>(object->uc_ProcessMarks | mask);
}
inline void OBJ_ResetProcess(OBJ_tdst_GameObject_* object, uint32_t parity, uint8_t mask) {
  if ((parity & 1) != 0)
    object->uc_ProcessMarks = static_cast<uint8_t>(object->uc_ProcessMarks | mask);
  else
    object->uc_ProcessMarks = static_cast<uint8_t>(object->uc_ProcessMarks & ~mask);
}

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
void OBJ_SetInitialAbsolutePosition(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v);
void OBJ_SetInitialAbsoluteMatrix(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m);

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

void OBJ_Gizmo_UpdateGizmoPtr(OBJ_tdst_GameObject_* object);
