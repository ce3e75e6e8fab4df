// Text objects as the scripts edit them. Least form: no object has a text record yet.
#include "graphics/kit/STR.h"

// Null for any object, so STR_Render in STRrender.cpp returns before it touches the object's
// visual.
STR_tdst_Struct_* STR_pst_Get(OBJ_tdst_GameObject_*) { return nullptr; }
void STR_SetPivot(STR_tdst_Struct_*, int32_t, const MATH_tdst_Vector_*) {}
void STR_SetFlag(STR_tdst_Struct_*, int32_t, uint32_t) {}
// Reads as no flag set, whatever the index.
uint32_t STR_ul_GetFlag(STR_tdst_Struct_*, int32_t) { return 0; }
int32_t STR_SetColor(STR_tdst_Struct_*, int32_t, int32_t, int32_t, uint32_t) { return 0; }
int32_t STR_ChangePage(STR_tdst_Struct_*, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
// The arguments are not read, so the text need not outlive the call, and the 0 tells a caller that
// nothing was changed.
int32_t STR_SetString(OBJ_tdst_GameObject_*, int32_t, const char*) { return 0; }
int32_t STR_InsertString(OBJ_tdst_GameObject_*, int32_t, int32_t, const char*) { return 0; }
void STR_SetSize(OBJ_tdst_GameObject_*, int32_t, int32_t, int32_t, const MATH_tdst_Vector_*) {}
int32_t STR_InsertFloat(OBJ_tdst_GameObject_*, int32_t, int32_t, float, int32_t) { return 0; }
int32_t STR_InsertInt(OBJ_tdst_GameObject_*, int32_t, int32_t, int32_t) { return 0; }
