#include "graphics/effects/GFXinterface.h"

#include <cstddef>

#include "graphics/effects/GFXdraw.h"

namespace {

const GFX_tdst_Param_ kFloats[2] = {
    {static_cast<uint16_t>(offsetof(GFX_tdst_Interface_, af_Values[0])), GFX_Param_Float},
    {static_cast<uint16_t>(offsetof(GFX_tdst_Interface_, af_Values[1])), GFX_Param_Float},
};

}  // namespace

void* GFX_Interface_Create(OBJ_tdst_GameObject_*) {
  return GFX_p_AllocZero(sizeof(GFX_tdst_Interface_), "GFX_Interface");
}

// No operation of this system puts an item into a slot, so there is nothing to update or draw.
int32_t GFX_i_Interface_Render(GFX_tdst_List_*) { return 1; }

void GFX_Interface_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Interface_Create;
  row->pfni_Render = &GFX_i_Interface_Render;
  row->pst_Floats = kFloats;
}
