// The library's particle, effect-list, after-effect and beam functions: tuning an object's particle
// generator, creating and driving effects of the current world's effect lists (screen transitions among
// them), switching screen after-effects, the alpha-occluder switch, and the beam helpers that the
// character-effect modifier uses.
#pragma once

#include <cstdint>

struct MATH_tdst_Vector_;
struct MDF_BeamGen;
struct OBJ_tdst_GameObject_;

int32_t AI_EvalFunc_PAG_AddGenerator_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* a,
                                       const MATH_tdst_Vector_* b, const MATH_tdst_Vector_* c,
                                       const MATH_tdst_Vector_* d, OBJ_tdst_GameObject_* target);
void AI_EvalFunc_PAG_Reset_C(OBJ_tdst_GameObject_* object, int32_t mode);
void AI_EvalFunc_PAG_SetFlag_C(OBJ_tdst_GameObject_* object, uint32_t set, uint32_t clear);
void AI_EvalFunc_PAG_SetRuntimeFlag_C(OBJ_tdst_GameObject_* object, uint32_t set, uint32_t clear);
uint32_t AI_EvalFunc_PAG_GetRuntimeFlag_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_PAG_SetZGroup_C(OBJ_tdst_GameObject_* object, int32_t value1, int32_t value2);
// The drawn frequency, or `minimum` when nothing was done.
float AI_EvalFunc_PAG_SetFrequency_C(OBJ_tdst_GameObject_* object, float minimum, float maximum);
// Parameters 0 to 43; 37 is a byte.
void AI_EvalFunc_PAG_Setf_C(OBJ_tdst_GameObject_* object, int32_t index, float value);
float AI_EvalFunc_PAG_Getf_C(OBJ_tdst_GameObject_* object, int32_t index);
// Writes the colour from position `index` to the end of the sequence C2, C0, C1, C3, C6, C4, C5, C7.
void AI_EvalFunc_PAG_SetColor_C(OBJ_tdst_GameObject_* object, int32_t index, uint32_t colour);
void AI_EvalFunc_PAG_Duplicate_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_PAG_CopyFrom_C(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* source);

int32_t AI_EvalFunc_GFXAddSorted_C(OBJ_tdst_GameObject_* object, int32_t type, int32_t id);
int32_t AI_EvalFunc_GFXDel_C(OBJ_tdst_GameObject_* object, int32_t id);
void AI_EvalFunc_GFXSetf_C(OBJ_tdst_GameObject_* object, int32_t id, int32_t parameter, float value);
void AI_EvalFunc_GFXSeti_C(OBJ_tdst_GameObject_* object, int32_t id, int32_t parameter, int32_t value);
int32_t AI_EvalFunc_GFXFlagSet_C(OBJ_tdst_GameObject_* object, int32_t id, int32_t flag, int32_t on);
// Replaces the screen transition (effect 1023, type 25) with a new one of the mode and three values.
void AI_EvalFunc_GFXCreateTransition_C(int32_t mode, float a, float b, float c);
void AI_EvalFunc_Gsp_AE_MASTER_C(uint32_t mask, int32_t on, uint32_t parameter, float value);
void Gsp_AE_MASTER(uint32_t mask, int32_t on, uint32_t parameter, float value);
int32_t AI_EvalFunc_MDF_AlphaOccluder_SetGlobalEnable_C(int32_t on);
int32_t AI_EvalFunc_MDF_AlphaOccluder_GetGlobalEnable_C();

// The first beam modifier of the object's chain with that beam index, or null.
MDF_BeamGen* GetBeamGenModifierFromGO(OBJ_tdst_GameObject_* object, uint32_t beamIndex);
// Sets one of its 13 parameters (a higher one is ignored); the modifier or null.
MDF_BeamGen* SetBeamGenParameterF(OBJ_tdst_GameObject_* object, uint32_t beamIndex, uint32_t parameter,
                                  float value);
