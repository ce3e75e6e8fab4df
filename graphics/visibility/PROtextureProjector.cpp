#include "graphics/visibility/PROtextureProjector.h"

#include "engine/objects/OBJstruct.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"

std::vector<OBJ_tdst_GameObject_*> g_VisibleTextureProjectorList;
std::vector<OBJ_tdst_GameObject_*> g_DynamicObjectList;
std::vector<MATH_tdst_Matrix_*> g_DynamicObjectMatrixList;

void PRO_AddGAOToDynamicObjectsList(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* matrix) {
  if (VIS_HasCtl(object, OBJ_StFlag_Hidden | OBJ_CtlFlag_Invisible)) return;
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  if (h.pfn_CanReceiveTextureProjection == nullptr || !h.pfn_CanReceiveTextureProjection(object)) return;
  g_DynamicObjectList.push_back(object);
  g_DynamicObjectMatrixList.push_back(matrix);
}

void PRO_AddTextureProjector(OBJ_tdst_GameObject_* object) { g_VisibleTextureProjectorList.push_back(object); }

void PRO_ClearTextureProjectorDynamicObjectsList() {
  g_VisibleTextureProjectorList.clear();
  g_DynamicObjectList.clear();
  g_DynamicObjectMatrixList.clear();
}

void PRO_RenderTextureProjectionAllVisibleProjectors() {
  if (g_DynamicObjectList.empty()) return;
}
