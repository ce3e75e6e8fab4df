#include "graphics/effects/PAGstruct.h"

#include <cstring>

#include "framework/MEMdyn.h"
namespace {
using BufferRecord = PAG_tdst_Buffers_;
}  // namespace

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
