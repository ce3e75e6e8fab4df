// The library's placement functions: moving, rotating, orienting and scaling objects and reading their
// position and axes. An attached object's global matrix is brought up to date before a change and its
// local matrix recomputed after, so that the attachment holds; amounts given by event keys are scaled
// by the share of the event that the frame covers.
#pragma once

struct MATH_tdst_Vector_;
struct OBJ_tdst_GameObject_;

void AI_EvalFunc_OBJMove_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* vector);
void AI_EvalFunc_OBJMoveLocal_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* vector);
void AI_EvalFunc_OBJRotateLocal_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* angles);
void AI_EvalFunc_OBJRotateLocalX_C(OBJ_tdst_GameObject_* object, float angle);
void AI_EvalFunc_OBJRotateLocalY_C(OBJ_tdst_GameObject_* object, float angle);
void AI_EvalFunc_OBJRotateLocalZ_C(OBJ_tdst_GameObject_* object, float angle);
void AI_EvalFunc_OBJRotateGlobal_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* angles);
void AI_EvalFunc_OBJRotateGlobalX_C(OBJ_tdst_GameObject_* object, float angle);
void AI_EvalFunc_OBJRotateGlobalY_C(OBJ_tdst_GameObject_* object, float angle);
void AI_EvalFunc_OBJRotateGlobalZ_C(OBJ_tdst_GameObject_* object, float angle);
void AI_EvalFunc_OBJGetPos_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
void AI_EvalFunc_OBJSetPos_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position);
void AI_EvalFunc_OBJ_RejoinAndOrient_C(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* target);
void AI_EvalFunc_OBJ_SightGeneralSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight,
                                       const MATH_tdst_Vector_* up);
void AI_EvalFunc_OBJ_SightSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight);
void AI_EvalFunc_OBJ_BankingSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* banking);
void AI_EvalFunc_OBJ_OrientTo_C(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* target);
void AI_EvalFunc_OBJ_SightGet_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
void AI_EvalFunc_OBJ_BankingGet_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
void AI_EvalFunc_OBJ_HorizonGet_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
void AI_EvalFunc_OBJ_ZoomSet_C(OBJ_tdst_GameObject_* object, float zoom);
void AI_EvalFunc_OBJ_ScaleSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* scale);
