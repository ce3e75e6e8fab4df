#include "graphics/effects/GFX.h"

#include <cstring>

#include "framework/MEMdyn.h"

void* GFX_gpst_GO = nullptr;

namespace {
using BufferRecord = PAG_tdst_Buffers_;
}  // namespace

void GFX_Attached(GFX_tdst_List_*) {}
void GFX_Free(GFX_tdst_List_** list, int32_t) {
  if (list != nullptr) *list = nullptr;
}
void GFX_End() { GFX_gpst_GO = nullptr; }
void GFX_Render(GFX_tdst_List_**, int32_t) {}
// The effect geometry is the effects module's; until it is built no shared game object is made.
void GFX_NeedGeom(int32_t, int32_t, int32_t, int32_t) {}

void* PAG_AllocateBufferStruct(void*) {
  auto* r = static_cast<BufferRecord*>(_MEM_p_Alloc(sizeof(BufferRecord), nullptr));
  if (r == nullptr) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->l_Index = -1;
  return r;
}

void PAG_FreeBuffers(void* buffers) {
  if (buffers != nullptr) static_cast<BufferRecord*>(buffers)->l_Count = 0;
}

#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"

PAG_tdst_Struct_* PAG_pst_GetGameObjectParticleGenerator(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || object->pst_Base == nullptr)
    return nullptr;
  const auto* visual = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  if (visual == nullptr || visual->pst_Object == nullptr || visual->pst_Object->i_Type != GRO_ParticleGenerator)
    return nullptr;
  return reinterpret_cast<PAG_tdst_Struct_*>(visual->pst_Object);
}

PAG_tdst_Struct_* PAG_Duplicate(PAG_tdst_Struct_* record, const char*, uint32_t) {
  if (record == nullptr) return nullptr;
  auto* copy = static_cast<PAG_tdst_Struct_*>(_MEM_p_Alloc(sizeof(PAG_tdst_Struct_), nullptr));
  if (copy == nullptr) return nullptr;
  *copy = *record;
  copy->l_NbRef = 0;
  return copy;
}

void PAG_CopyFrom(PAG_tdst_Struct_* record, const PAG_tdst_Struct_* source) {
  if (record == nullptr || source == nullptr || record == source) return;
  const int32_t refs = record->l_NbRef;
  *record = *source;
  record->l_NbRef = refs;
}

void PAG_Reset(PAG_tdst_Struct_* record, int32_t) {
  if (record != nullptr) ++record->l_NbResets;
}

int32_t PAG_i_AddGenerator(PAG_tdst_Struct_* record, OBJ_tdst_GameObject_*, const MATH_tdst_Vector_*,
                           const MATH_tdst_Vector_*, const MATH_tdst_Vector_*, const MATH_tdst_Vector_*,
                           OBJ_tdst_GameObject_*, float) {
  return record != nullptr ? record->l_NbGenerators++ : 0;
}

void PAG_AddRef(PAG_tdst_Struct_* record) {
  if (record != nullptr) ++record->l_NbRef;
}

void PAG_Release(PAG_tdst_Struct_* record) {
  if (record == nullptr || --record->l_NbRef > 0) return;
  _MEM_Free(record);
}

int32_t GFX_i_AddSorted(GFX_tdst_List_**, int8_t, uint16_t, OBJ_tdst_GameObject_*) { return -1; }
GFX_tdst_Effect_* GFX_pst_FindById(GFX_tdst_List_*, uint16_t) { return nullptr; }
void GFX_i_SetDeath(GFX_tdst_List_*, GFX_tdst_Effect_*) {}
void GFX_Setf(GFX_tdst_List_*, uint16_t, int32_t, float) {}
void GFX_Seti(GFX_tdst_List_*, uint16_t, int32_t, int32_t) {}
int32_t GFX_FlagSet(GFX_tdst_List_*, uint16_t, int32_t, int32_t) { return 0; }
