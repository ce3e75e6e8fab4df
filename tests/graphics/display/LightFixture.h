// Game objects made by hand for the display tests: a position, an optional bounding sphere, and a light
// or a visual.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"

namespace display_test {

// Builds a game object whose parts are all members of one struct, with the object's pointers aimed
// at them. The constructor gives it a position, and the chainable calls then attach a sphere or
// visual; the destructor frees what was allocated along the way.
struct Object {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_ExtraParts_ ext{};
  OBJ_tdst_BoundingVolume_ bv{};
  GRO_tdst_Visu_ visu{};

  explicit Object(MATH_tdst_Vector_ at) {
    MATH_SetIdentityMatrix(&m);
    m.T = at;
    // T is written directly, so the matrix type must be told that it now holds a translation.
    m.lType |= MATH_Ci_Translation;
    o.pst_GlobalMatrix = &m;
    o.pst_Base = &base;
    o.ul_IdentityFlags = OBJ_IdFlag_Base;
  }
  // A copy's pointers would still lead into the source object's members.
  Object(const Object&) = delete;
  ~Object() {
    if (ext.pst_Light != nullptr) {
      // With the count at 1, the release below is the last, whatever references remain.
      ext.pst_Light->l_NbRef = 1;
      GRO_Release(ext.pst_Light);
    }
    _MEM_Free(visu.pul_Occlusion);
    LIGHT_FreeLightMix(&visu);
  }
  // A sphere of the radius around the position.
  Object& Sphere(float r) {
    bv.st_GMin = {0, 0, 0};
    bv.st_GMax.x = r;
    // All bits set is a NaN as a float, so the pattern is copied as bytes.
    uint32_t w = 0xFFFFFFFFu;
    std::memcpy(&bv.st_GMax.z, &w, 4);
    o.pst_BV = &bv;
    return *this;
  }
  Object& Visual() {
    o.ul_IdentityFlags |= OBJ_IdFlag_Visual;
    base.pst_Visu = &visu;
    return *this;
  }
  LIGHT_tdst_Light_* Light(uint32_t flags, uint32_t colour, float nearD = 2.0f, float farD = 5.0f) {
    LIGHT_tdst_Light_* l = LIGHT_pst_Create();
    l->st_Id.ul_Flags = flags;
    l->ul_Color = colour;
    l->f_Near = nearD;
    l->f_Far = farD;
    o.ul_IdentityFlags |= OBJ_IdFlag_Light | OBJ_IdFlag_Extended;
    o.pst_Extended = &ext;
    ext.pst_Light = &l->st_Id;
    return l;
  }
};

}  // namespace display_test
