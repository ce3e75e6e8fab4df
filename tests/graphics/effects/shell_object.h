// The shell's side of the scratch object, as small as the effects need it: an object with a base part, a
// visual and, where the effect places it, a global matrix (the game fills the table with the shell's own
// object making, as the hooks test shows). Removed as the effects' stand-in shell removes its own.
#pragma once

#include <cstdint>

#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFXshell_testing.h"

namespace fx_test {

using ShellObject = gfx_testing::ShellObject;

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

inline void RemoveShellObject(OBJ_tdst_GameObject_* object, int32_t reason) {
  gfx_testing::RemoveObject(object, reason);
}

}  // namespace fx_test
