// What the particle files share among themselves: the object and slot look-ups, the random draws, the
// vector arithmetic by value and the constants of the module. Not for other libraries.
#pragma once

#include <cstdint>

#include "engine/base/LOAHandle.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/RandomManager.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/GEOobject.h"

namespace pag_detail {

// The object's misc flag: its particles are finished.
constexpr uint8_t kMiscParticlesDone = 0x8;
// The object's control flags the particles read: killed, and the two that keep the level of detail off.
constexpr uint32_t kControlKilled = 0x04000000;
constexpr uint32_t kControlNoFadeA = 0x08000000;
constexpr uint32_t kControlNoFadeB = 0x10000000;
constexpr float kPi = 3.14159265358979f;
constexpr float k2Pi = 6.28318530717958f;
constexpr float kStep = 1.0f / 60.0f;

// Uniform draws from the random manager's local generator.
inline float Rand(float low, float high) {
  return RandomManager::Instance()->RandFloat(RandomManager::Local, low, high);
}

inline int32_t RandInt(int32_t low, int32_t high) {
  return RandomManager::Instance()->RandInt(RandomManager::Local, low, high);
}

inline GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// The slot with the id, null when none has it.
inline PAG_tdst_Generator_* FindGenerator(PAG_tdst_Buffers_* b, int32_t id) {
  if (b == nullptr || b->pst_Generators == nullptr) return nullptr;
  for (int32_t i = 0; i < b->l_NbSlots; ++i)
    if (b->pst_Generators[i].l_Id != 0 && b->pst_Generators[i].l_Id == id) return &b->pst_Generators[i];
  return nullptr;
}

// The run-time set of a particle object: its visual must carry a definition and a set.
inline PAG_tdst_Buffers_* SetOf(OBJ_tdst_GameObject_* o) {
  GRO_tdst_Visu_* v = VisualOf(o);
  if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_ParticleGenerator)
    return nullptr;
  return static_cast<PAG_tdst_Buffers_*>(v->p_ParticleBuffers);
}

// The object the slot is attached to, null when its handle does not resolve.
inline OBJ_tdst_GameObject_* Attached(const PAG_tdst_Generator_& g) {
  if (g.p_Attached == nullptr) return nullptr;
  OBJ_tdst_GameObject_* o = nullptr;
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(g.p_Attached, &o);
  return o;
}

// The particles the slot's storage holds.
inline int32_t Capacity(const PAG_tdst_Generator_& g, const PAG_tdst_Buffers_* b) {
  return g.l_SlotCapacity != 0 ? g.l_SlotCapacity : b->l_Capacity;
}

// The object's global matrix, the identity when it has none.
inline const MATH_tdst_Matrix_* GlobalOf(OBJ_tdst_GameObject_* o) {
  return o != nullptr && o->pst_GlobalMatrix != nullptr ? o->pst_GlobalMatrix : &MATH_gst_IdentityMatrix;
}

// Vector arithmetic by value.
inline MATH_tdst_Vector_ V(float x, float y, float z) { return MATH_tdst_Vector_{x, y, z}; }
inline MATH_tdst_Vector_ Add(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return V(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline MATH_tdst_Vector_ Sub(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return V(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline MATH_tdst_Vector_ Mul(const MATH_tdst_Vector_& a, float f) { return V(a.x * f, a.y * f, a.z * f); }
inline MATH_tdst_Vector_ Cross(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  MATH_tdst_Vector_ r;
  MATH_CrossProduct(&r, &a, &b);
  return r;
}
inline MATH_tdst_Vector_ Unit(MATH_tdst_Vector_ a) {
  MATH_NormalizeEqualAnyVector(&a);
  return a;
}
inline float Dot(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) { return MATH_f_DotProduct(&a, &b); }
inline MATH_tdst_Vector_ Transform(const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_& v) {
  MATH_tdst_Vector_ r;
  MATH_TransformVertex(&r, m, &v);
  return r;
}
inline MATH_tdst_Vector_ Turn(const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_& v) {
  MATH_tdst_Vector_ r;
  MATH_TransformVector(&r, m, &v);
  return r;
}

// A float to an unsigned word as the console converts it, kept within the word.
inline uint32_t ToU32(float f) {
  if (!(f > 0.0f)) return 0;
  return f >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(f);
}

inline uint8_t Frames(const PAG_tdst_Struct_* s) {
  return static_cast<uint8_t>(s->uc_SheetColumns * s->uc_SheetRows);
}

inline bool AttractorOn(const PAG_tdst_Struct_* s) {
  return (s->ul_Options & PAG_Option_Attractor) != 0 || (s->ul_Flags & PAG_Flag_Attractor) != 0;
}

// A position of the particle's space in the world (emitter space under option 0x200).
inline MATH_tdst_Vector_ WorldPosition(const PAG_tdst_Buffers_* b, OBJ_tdst_GameObject_* o,
                                       const MATH_tdst_Vector_& p) {
  if ((b->ul_Options & PAG_Option_EmitterSpace) == 0) return p;
  if ((b->ul_Options & PAG_Option_EmitterRotation) != 0) return Transform(GlobalOf(o), p);
  return Add(p, GlobalOf(o)->T);
}

// Base axes at the position, scale 1, type 6.
inline void SetBaseMatrix(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_& at) {
  static const MATH_tdst_Vector_ kI = {1, 0, 0}, kJ = {0, 1, 0}, kK = {0, 0, 1}, kOne = {1, 1, 1};
  MATH_SetMatrixWithType(m, &kI, &kJ, &kK, &at, &kOne, 0.0f, 6);
}

// Adds a generator at a position to another particle object; its id, or -1.
inline int32_t SpawnAt(OBJ_tdst_GameObject_* target, const MATH_tdst_Vector_& at) {
  static const MATH_tdst_Vector_ kI = {1, 0, 0}, kJ = {0, 1, 0}, kK = {0, 0, 1};
  return PAG_i_AddGenerator(nullptr, target, &at, &kI, &kJ, &kK, nullptr, 0.0f);
}

// The main geometry of the definition's mesh object, null when none.
inline GEO_tdst_Object_* MeshGeometry(const PAG_tdst_Struct_* s) {
  GRO_tdst_Visu_* v = VisualOf(s->pst_MeshObject);
  return v != nullptr && v->pst_Object != nullptr ? GRO_p_GetMainGeo(v->pst_Object) : nullptr;
}

// The shell's services (null until the shell fills them).
inline const PAG_tdst_ShellHooks_* Hooks() { return PAG_pst_GetShellHooks(); }

}  // namespace pag_detail
