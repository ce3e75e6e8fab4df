// Text objects as the scripts edit them: the text record of an object's visual and its per-string
// operations. Least form: no text object is read yet, so an object has no text record and the edits that
// go through the object report nothing done (0).
#pragma once

#include <cstdint>

struct MATH_tdst_Vector_;
struct OBJ_tdst_GameObject_;
struct STR_tdst_Struct_;

// The object's text record, null without a visual or when the visual is not a text.
STR_tdst_Struct_* STR_pst_Get(OBJ_tdst_GameObject_* object);
// Per-string operations; an index at or beyond the record's string count does nothing (flags read 0).
void STR_SetPivot(STR_tdst_Struct_* text, int32_t index, const MATH_tdst_Vector_* pivot);
void STR_SetFlag(STR_tdst_Struct_* text, int32_t index, uint32_t flags);
uint32_t STR_ul_GetFlag(STR_tdst_Struct_* text, int32_t index);
int32_t STR_SetColor(STR_tdst_Struct_* text, int32_t index, int32_t from, int32_t to, uint32_t colour);
int32_t STR_ChangePage(STR_tdst_Struct_* text, int32_t index, int32_t a, int32_t b, int32_t c, int32_t d);
// Edits of the object's text.
int32_t STR_SetString(OBJ_tdst_GameObject_* object, int32_t index, const char* text);
int32_t STR_InsertString(OBJ_tdst_GameObject_* object, int32_t index, int32_t position, const char* text);
void STR_SetSize(OBJ_tdst_GameObject_* object, int32_t index, int32_t a, int32_t b, const MATH_tdst_Vector_* size);
// The value with `decimals` decimals, then inserted.
int32_t STR_InsertFloat(OBJ_tdst_GameObject_* object, int32_t index, int32_t position, float value, int32_t decimals);
int32_t STR_InsertInt(OBJ_tdst_GameObject_* object, int32_t index, int32_t position, int32_t value);
