#include "graphics/kit/GEOdraw.h"

#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEOobject.h"

// Least form until the display keeps its per-draw state: skinned meshes get their blend matrices, and
// nothing is drawn.
void GEO_Render(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr) return;
  auto* visual = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  if (visual == nullptr || visual->pst_Object == nullptr) return;
  auto* mesh = reinterpret_cast<GEO_tdst_Object_*>(visual->pst_Object);
  if (GEO_SKN_IsSkinned(mesh)) GEO_SKN_Compute4Display(object, mesh);
  GEO_ProcessObjectElements(mesh, visual->pst_Material, -1);
}

void GEO_ProcessObjectElements(GEO_tdst_Object_*, GRO_tdst_Struct_*, int32_t) {}
