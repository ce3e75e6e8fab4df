// The geometry draw's material entries, answered by the materials module.
#include <cstddef>
#include <vector>

#include "graphics/display/GDInterface.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"

namespace {

MAT_tdst_Material_* Mat(GRO_tdst_Struct_* material) {
  return reinterpret_cast<MAT_tdst_Material_*>(material);
}

uint32_t ValidityMask(GRO_tdst_Struct_* material, int32_t element, GEO_tdst_Object_* mesh) {
  const int32_t count = mesh != nullptr && mesh->dst_Element != nullptr ? mesh->l_NbElements : 0;
  std::vector<int32_t> indices(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t e = 0; e < count; ++e) indices[static_cast<size_t>(e)] = mesh->dst_Element[e].l_MaterialId;
  return MAT_GetValidityMASK(Mat(material), element, indices.data(), count);
}

int32_t Transparent(GRO_tdst_Struct_* material, int32_t element, uint32_t) {
  return MAT_IsMaterialTransparent(Mat(material), element, nullptr, 0);
}

void Draw(GEO_tdst_Object_* mesh, GRO_tdst_Struct_* material, GEO_tdst_ElementIndexedTriangles_* element) {
  const MAT_tdst_DrawGeometry_ geo = {1,
                                      mesh->dst_Point,
                                      mesh->dst_UV,
                                      mesh->dst_UV1,
                                      mesh->l_NbPoints > 0 ? static_cast<uint32_t>(mesh->l_NbPoints) : 0u,
                                      element,
                                      element->l_MaterialId,
                                      nullptr};  // no sprite surface: sprite levels draw nothing
  MAT_DrawIndexedTriangle(GDInterface::pst_Instance, &geo, Mat(material));
}

void TestUsed(GRO_tdst_Struct_* material, char* used) {
  MAT_TestUsedForMat(Mat(material), reinterpret_cast<uint8_t*>(used));
}

int32_t SubCount(GRO_tdst_Struct_* multi) {
  return reinterpret_cast<MAT_tdst_Multi_*>(multi)->l_NumberOfSubMaterials;
}

GRO_tdst_Struct_* Sub(GRO_tdst_Struct_* multi, int32_t index) {
  auto* m = reinterpret_cast<MAT_tdst_Multi_*>(multi);
  if (m->dpst_SubMaterial == nullptr || index < 0 || index >= m->l_NumberOfSubMaterials) return nullptr;
  MAT_tdst_Material_* sub = m->dpst_SubMaterial[index];
  return sub != nullptr ? &sub->st_Id : nullptr;
}

}  // namespace

void GEO_UseMaterialDraw() {
  GEO_tdst_DrawHooks_ hooks = {};
  hooks.pfnul_GetValidityMask = ValidityMask;
  hooks.pfnl_IsMaterialTransparent = Transparent;
  hooks.pfn_DrawIndexedTriangle = Draw;
  hooks.pfn_TestUsedForMat = TestUsed;
  hooks.pfnl_SubMaterialCount = SubCount;
  hooks.pfnp_SubMaterial = Sub;
  GEO_SetMaterialHooks(hooks);
}
