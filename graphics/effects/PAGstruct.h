// Particle generators (graphic type 11): the shared definition and the run-time set of each object that
// shows one.
#pragma once

#include <cstdint>

// A new zeroed particle-buffer record (index -1) for a particle-generator visual; null when it cannot be
// allocated.
void* PAG_AllocateBufferStruct(void* visual);
// Frees the particle buffers of a record (the record itself stays with its caller).
void PAG_FreeBuffers(void* buffers);

// The particle-buffer record of a particle-generator visual: its buffer count, the generator's index,
// and its copies of the generator's flag word, runtime flag word and current emission frequency.
struct PAG_tdst_Buffers_ {
  int32_t l_Count;
  int32_t l_Index;
  uint32_t ul_Flags;
  uint32_t ul_RuntimeFlags;
  float f_Frequency;
};

// A particle generator (graphic type 11), by the fields the scripts reach. Least form: no generator is
// read from the archive yet; the record holds what the scripts set.
struct GRO_tdst_Struct_;
struct MATH_tdst_Vector_;
struct OBJ_tdst_GameObject_;
constexpr int32_t PAG_Cl_NbScriptParams = 44;
constexpr int32_t PAG_Cl_ParamByte = 37;  // the one parameter stored as a byte
constexpr int32_t PAG_Cl_ParamMinFrequency = 33;
constexpr int32_t PAG_Cl_ParamMaxFrequency = 34;
struct PAG_tdst_Struct_ {
  uint32_t i_Type;  // the graphic-object header: type and reference count
  int32_t l_NbRef;
  uint32_t ul_Flags;
  uint32_t ul_RuntimeFlags;
  int32_t al_ZGroup[2];
  uint32_t aul_Colors[8];  // C0 to C7
  // The numbered script parameters; 33 and 34 are the minimum and maximum emission frequency.
  float af_Params[PAG_Cl_NbScriptParams];
  uint8_t uc_Param37;
  int32_t l_NbResets;
  int32_t l_NbGenerators;
};

// The generator that is the object's visual, null when there is none.
PAG_tdst_Struct_* PAG_pst_GetGameObjectParticleGenerator(OBJ_tdst_GameObject_* object);
// A new generator copied from the record (referenced once), null when it cannot be allocated.
PAG_tdst_Struct_* PAG_Duplicate(PAG_tdst_Struct_* record, const char* name, uint32_t flags);
void PAG_CopyFrom(PAG_tdst_Struct_* record, const PAG_tdst_Struct_* source);
// Restarts emission (mode -1 only counts the reset). Least form: the count.
void PAG_Reset(PAG_tdst_Struct_* record, int32_t mode);
// Adds an extra emitter; its id. Least form: the emitters are counted.
int32_t PAG_i_AddGenerator(PAG_tdst_Struct_* record, OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* a,
                           const MATH_tdst_Vector_* b, const MATH_tdst_Vector_* c, const MATH_tdst_Vector_* d,
                           OBJ_tdst_GameObject_* target, float delay);
// Reference counting of a generator as a graphic object.
void PAG_AddRef(PAG_tdst_Struct_* record);
void PAG_Release(PAG_tdst_Struct_* record);
