#include "graphics/display/GRO.h"

#include <cstring>

#include "framework/MEMdyn.h"

GRO_tdst_Visu_* _GRO_AllocVisu(const char* tag) {
  auto* v = static_cast<GRO_tdst_Visu_*>(_MEM_p_Alloc(sizeof(GRO_tdst_Visu_), tag));
  if (v != nullptr) std::memset(v, 0, sizeof(*v));
  return v;
}

void GRO_FreeVisuContent(GRO_tdst_Visu_* visual, int32_t) {
  if (visual == nullptr) return;
  _MEM_Free(visual->st_VertexColors.dul_Colors);
  visual->st_VertexColors = {};
  _MEM_Free(visual->puw_Blocks);
  visual->puw_Blocks = nullptr;
  visual->uw_NbBlocks = 0;
}

void GRO_FreeVisu(GRO_tdst_Visu_** visual) {
  if (visual == nullptr || *visual == nullptr) return;
  GRO_FreeVisuContent(*visual, 1);
  _MEM_Free(*visual);
  *visual = nullptr;
}

GRO_tdst_Struct_* GRO_pst_Struct_Create(uint32_t type) {
  auto* g = static_cast<GRO_tdst_Struct_*>(_MEM_p_Alloc(sizeof(GRO_tdst_Struct_), nullptr));
  if (g == nullptr) return nullptr;
  std::memset(g, 0, sizeof(*g));
  g->i_Type = type;
  g->l_NbRef = 1;
  return g;
}

void GRO_Struct_AddRef(GRO_tdst_Struct_* object) {
  if (object != nullptr) ++object->l_NbRef;
}

void GRO_Struct_Release(GRO_tdst_Struct_* object) {
  if (object != nullptr && object->l_NbRef > 0) --object->l_NbRef;
}
