// The shell's side of the scratch object, as small as the effects need it: an object with a base part, a
// visual and, where the effect places it, a global matrix (the game fills the table with the shell's own
// object making, as the hooks test shows).
#pragma once

#include <cstdint>

#include "engine/base/MATH.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"

namespace fx_test {

struct ShellObject {
  OBJ_tdst_GameObject_ object;
  OBJ_tdst_BasicParts_ base;
  MATH_tdst_Matrix_ matrix;
};

template <bool kWithMatrix>
OBJ_tdst_GameObject_* MakeShellObject(uint32_t identity) {
  auto* s = static_cast<ShellObject*>(_MEM_p_Alloc(sizeof(ShellObject), "test"));
  *s = ShellObject{};
  s->object.ul_IdentityFlags = identity;
  s->object.pst_Base = &s->base;
  if (kWithMatrix) s->object.pst_GlobalMatrix = &s->matrix;
  s->base.pst_Visu = _GRO_AllocVisu("test");
  return &s->object;
}

inline void RemoveShellObject(OBJ_tdst_GameObject_* object, int32_t) {
  auto* visual = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  GRO_Struct_Release(visual->pst_Object);
  GRO_FreeVisu(&visual);
  _MEM_Free(object);
}

}  // namespace fx_test
