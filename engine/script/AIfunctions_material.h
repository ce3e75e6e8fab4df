// The library's material, light and text functions: replacing, copying and duplicating an object's
// material, its constant colour, texture-coordinate animation and switches of multi-texture levels, their
// local alpha and alpha threshold, a light's colour and range, and text-object edits (whose results are
// always 0: the text operations report nothing). Animated objects
// act through their channel-255 object (the one that carries the character's visual) where noted.
#pragma once

#include <cstdint>

struct MAT_tdst_Material_;
struct MATH_tdst_Vector_;
struct OBJ_tdst_GameObject_;

// A value with any of its top 8 bits set is a material key (null when not loaded); a smaller one picks a
// sub-material of the object's own material (value mod count) or the material itself.
MAT_tdst_Material_* MAT_ValidateSUBMAT_C(OBJ_tdst_GameObject_* object, uint32_t value);

void AI_EvalFunc_MATSetMat_C(OBJ_tdst_GameObject_* object, uint32_t key);
void AI_EvalFunc_MATCopyMATFromGAO_C(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* source);
void AI_EvalFunc_OBJ_DuplicateMaterial_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_MATSetConstant_C(OBJ_tdst_GameObject_* object, uint32_t colour, uint32_t subMaterial);
// kind 0/1 U/V scale, 2/3 U/V position (scrolling off), 4/5 U/V speed (scrolling on), 6 rotation,
// 7 rotation speed; others do nothing.
void AI_EvalFunc_MAT_MT_MovementSet_C(OBJ_tdst_GameObject_* object, uint32_t subMaterial, int32_t level,
                                      int32_t kind, float value);
void AI_EvalFunc_MATEnableMltxtLvl_C(OBJ_tdst_GameObject_* object, uint32_t subMaterial, int32_t level,
                                     int32_t enable);
void AI_EvalFunc_MATEnableMltxtLvlMT_C(OBJ_tdst_GameObject_* object, uint32_t subMaterial, int32_t level,
                                       int32_t stage, int32_t enable);
void AI_EvalFunc_SetLocalAlpha_C(OBJ_tdst_GameObject_* object, uint32_t subMaterial, int32_t level, int32_t alpha);
void AI_EvalFunc_SetALPHATRESH_C(OBJ_tdst_GameObject_* object, uint32_t subMaterial, int32_t level,
                                 int32_t threshold);
void AI_EvalFunc_LightSetColor_C(OBJ_tdst_GameObject_* object, uint32_t colour);
// Kinds 0, 2 and 3 only; a negative distance keeps the old one.
void AI_EvalFunc_LightSetNearFar_C(OBJ_tdst_GameObject_* object, float nearDistance, float farDistance);

void AI_EvalFunc_OBJ_TextPivotSet_C(OBJ_tdst_GameObject_* object, int32_t index, const MATH_tdst_Vector_* pivot);
void AI_EvalFunc_OBJ_TextFlagSet_C(OBJ_tdst_GameObject_* object, int32_t index, uint32_t flags);
uint32_t AI_EvalFunc_OBJ_TextFlagGet_C(OBJ_tdst_GameObject_* object, int32_t index);
int32_t AI_EvalFunc_OBJ_TextColorSet_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t from, int32_t to,
                                       uint32_t colour);
int32_t AI_EvalFunc_OBJ_TextPageSet_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t a, int32_t b, int32_t c,
                                      int32_t d);
int32_t AI_EvalFunc_STR_SetString_C(OBJ_tdst_GameObject_* object, int32_t index, const char* text);
int32_t AI_EvalFunc_STR_InsertString_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t position,
                                       const char* text);
void AI_EvalFunc_STR_SetSize_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t a, int32_t b,
                               const MATH_tdst_Vector_* size);
int32_t AI_EvalFunc_STR_InsertFloat_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t position, float value,
                                      int32_t decimals);
int32_t AI_EvalFunc_STR_InsertInt_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t position, int32_t value);
