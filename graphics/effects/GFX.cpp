#include "graphics/effects/GFX.h"

#include <cstring>

#include "framework/MEMdyn.h"

void* GFX_gpst_GO = nullptr;

namespace {
// A particle-buffer record: the buffer count and the generator's index.
struct BufferRecord {
  int32_t l_Count;
  int32_t l_Index;
};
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
  r->l_Count = 0;
  r->l_Index = -1;
  return r;
}

void PAG_FreeBuffers(void* buffers) {
  if (buffers != nullptr) static_cast<BufferRecord*>(buffers)->l_Count = 0;
}
