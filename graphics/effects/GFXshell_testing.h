// A stand-in for the shell's side of the effect lists, for benchmarks and fuzz targets that drive the
// lists without a world: scratch game objects made and removed from the framework's heap, always in
// view, and an engine that runs. Not for engine code.
#pragma once

#include <cstdint>

#include "engine/base/MATH.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFX.h"

namespace gfx_testing {

struct ShellObject {
  OBJ_tdst_GameObject_ object;
  OBJ_tdst_BasicParts_ base;
  MATH_tdst_Matrix_ matrix;
};

inline OBJ_tdst_GameObject_* MakeObject(uint32_t identity) {
  auto* s = static_cast<ShellObject*>(_MEM_p_Alloc(sizeof(ShellObject), "gfx stand-in"));
  *s = ShellObject{};
  s->object.ul_IdentityFlags = identity;
  s->object.pst_Base = &s->base;
  s->base.pst_Visu = _GRO_AllocVisu("gfx stand-in");
  MATH_SetIdentityMatrix(&s->matrix);
  s->object.pst_GlobalMatrix = &s->matrix;
  s->object.uc_InView = 1;
  return &s->object;
}

inline void RemoveObject(OBJ_tdst_GameObject_* object, int32_t) {
  auto* visual = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  GRO_Struct_Release(visual->pst_Object);
  GRO_FreeVisu(&visual);
  _MEM_Free(object);
}

inline const GFX_tdst_ShellHooks_ kShell = {&MakeObject,
                                            &RemoveObject,
                                            [] { return static_cast<OBJ_tdst_GameObject_*>(nullptr); },
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            [] { return int32_t{1}; }};

}  // namespace gfx_testing
