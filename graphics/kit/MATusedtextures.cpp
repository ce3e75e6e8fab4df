/*
 * Walks a world's object table and sets one byte per texture that the objects' materials name. The
 * path runs from object to visual to material, then to the material's texture levels, directly or
 * one step down through a list of sub-materials. Bytes are set to 1 and a caller's own array is
 * not cleared first, so marks from several worlds can gather in it.
 */
#include "graphics/kit/MATusedtextures.h"

#include <cstring>

#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/MATstruct.h"

namespace {

constexpr int32_t kMaxLevels = 64;
constexpr int32_t kMaxSubMaterials = 1024;

void MarkMultiTexture(const MAT_tdst_MultiTexture_* m, char* used, int32_t count) {
  int32_t n = 0;
  // The cap ends the walk after 64 levels, even on a chain that links back to itself.
  for (const MAT_tdst_MTLevel_* l = m->pst_FirstLevel; l != nullptr && n < kMaxLevels; l = l->pst_NextLevel, ++n)
    if (l->l_TextureId >= 0 && l->l_TextureId < count) used[l->l_TextureId] = 1;
}

void Mark(const MAT_tdst_Material_* material, char* used, int32_t count) {
  if (material == nullptr) return;
  if (material->st_Id.i_Type == GRO_MaterialMultiTexture) {
    MarkMultiTexture(reinterpret_cast<const MAT_tdst_MultiTexture_*>(material), used, count);
  } else if (material->st_Id.i_Type == GRO_MaterialMulti) {
    const auto* multi = reinterpret_cast<const MAT_tdst_Multi_*>(material);
    for (int32_t i = 0; multi->dpst_SubMaterial != nullptr && i < multi->l_NumberOfSubMaterials && i < kMaxSubMaterials;
         ++i) {
      const MAT_tdst_Material_* sub = multi->dpst_SubMaterial[i];
      // A sub-material that is itself a list of sub-materials is skipped, so there is no
      // recursion.
      if (sub != nullptr && sub->st_Id.i_Type == GRO_MaterialMultiTexture)
        MarkMultiTexture(reinterpret_cast<const MAT_tdst_MultiTexture_*>(sub), used, count);
    }
  }
}

}  // namespace

char* MAT_pc_GetAllUsedTextureIndex(char* used, int32_t count, WOR_tdst_World_* world) {
  // With no room to mark, a null array comes back as null without an allocation.
  if (count <= 0) return used;
  if (used == nullptr) {
    used = static_cast<char*>(_MEM_p_Alloc(static_cast<uint32_t>(count), "MAT_usedtex"));
    if (used == nullptr) return nullptr;
    std::memset(used, 0, static_cast<size_t>(count));
  }
  if (world == nullptr) return used;
  TAB_tdst_PFtable_* t = &world->st_AllObjects;
  // The slot count includes holes, which the test below skips.
  for (uint32_t i = 0; t->base != nullptr && i < static_cast<uint32_t>(t->next - t->base); ++i) {
    void* p = t->base[i].p;
    if (TAB_b_IsAHole(p)) continue;
    const auto* o = static_cast<const OBJ_tdst_GameObject_*>(p);
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr || o->pst_Base->pst_Visu == nullptr)
      continue;
    const auto* v = static_cast<const GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
    Mark(reinterpret_cast<const MAT_tdst_Material_*>(v->pst_Material), used, count);
  }
  return used;
}
