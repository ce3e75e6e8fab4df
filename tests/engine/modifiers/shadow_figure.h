// What the shadow tests and benchmarks share: a white box figure with its arms out, and the shadow hooks
// that give each projector an object record of the caller's own kind.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/modifiers/MDFmodifier_Shadow.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "tools/meshwriter/meshwriter.h"

namespace shadow_figure {

// Projectors are records of Object (a game object with its parts, built from an identity), kept in the
// vector `projectors` points at while the hooks are installed.
template <class Object>
struct Hooks {
  static inline std::vector<std::unique_ptr<Object>>* projectors = nullptr;
  static constexpr MDF_tdst_ShadowHooks_ kHooks = {
      [](uint32_t identity) -> OBJ_tdst_GameObject_* {
        projectors->push_back(std::make_unique<Object>(identity));
        return &projectors->back()->o;
      },
      [](OBJ_tdst_GameObject_* o, uint32_t flags) { o->ul_IdentityFlags = flags; },
      nullptr,
      nullptr,
      nullptr,
      [](OBJ_tdst_GameObject_* o, MATH_tdst_Vector_* out) {
        *out = o->pst_GlobalMatrix->T;
        out->z += (o->pst_BV->st_GMin.z + o->pst_BV->st_GMax.z) * 0.5f;
      },
      [](const OBJ_tdst_BoundingVolume_* bv) {
        const float dx = bv->st_GMax.x - bv->st_GMin.x, dy = bv->st_GMax.y - bv->st_GMin.y,
                    dz = bv->st_GMax.z - bv->st_GMin.z;
        return 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
      },
  };
};

// A figure of 3.6 units, white like the demo's: a body of 1.2 x 0.6 and arms out along x to 1.7 either
// side.
inline GEO_tdst_Object_* FigureMesh() {
  tools::GeometryDesc g;
  std::vector<uint16_t> triangles;
  const float boxes[3][6] = {{-0.6f, -0.3f, 0, 0.6f, 0.3f, 3.5f},
                             {-1.7f, -0.15f, 2.45f, -0.6f, 0.15f, 2.75f},
                             {0.6f, -0.15f, 2.45f, 1.7f, 0.15f, 2.75f}};
  for (const auto& b : boxes) {
    const float c[8][3] = {{b[0], b[1], b[2]}, {b[3], b[1], b[2]}, {b[3], b[4], b[2]}, {b[0], b[4], b[2]},
                           {b[0], b[1], b[5]}, {b[3], b[1], b[5]}, {b[3], b[4], b[5]}, {b[0], b[4], b[5]}};
    const auto base = static_cast<uint16_t>(g.vertices.positions.size());
    for (const auto& p : c) {
      g.vertices.positions.push_back({p[0], p[1], p[2]});
      g.vertices.normals.push_back({0, 0, 1});
      g.vertices.colours.push_back(0xFFFFFFFFu);
      g.vertices.uv0.push_back({0, 0});
    }
    const uint16_t faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                   {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (const auto& f : faces)
      for (uint16_t k : f) triangles.push_back(static_cast<uint16_t>(base + k));
  }
  tools::ElementDesc e;
  e.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  g.elements = {e};
  std::string record = tools::GeometryRecord(g, tools::DataForm::kScript);
  return static_cast<GEO_tdst_Object_*>(
      GEO_p_CreateFromRecord(record.data(), static_cast<uint32_t>(record.size()), 1, nullptr));
}

// The display's perspective camera 12 units in front of the figures, looking along +y from 2 units up,
// on a 640 x 448 screen; the display is then made ready for a frame.
inline void LookAtTheFigures(GDInterface* d) {
  d->st_Camera.ul_Flags = CAM_Cul_Flags_Perspective;
  d->st_Camera.f_FieldOfVision = 1.0f;
  d->st_Camera.f_NearPlane = 0.5f, d->st_Camera.f_FarPlane = 200.0f, d->st_Camera.f_YoverX = 1.0f;
  d->st_Camera.f_ViewportWidth = d->st_Camera.f_ViewportHeight = d->st_Camera.f_ViewportRatio = 1.0f;
  d->st_ScreenFormat = {4, 1.0f, 0.75f, 2};
  d->l_Width = 640, d->l_Height = 448;
  MATH_tdst_Matrix_ view;
  MATH_SetIdentityMatrix(&view);
  view.J = {0, 0, 1};
  view.K = {0, -1, 0};
  view.T = {0, -12, 2};
  view.lType |= MATH_Ci_Rotation | MATH_Ci_Translation;
  CAM_SetCameraMatrix(&d->st_Camera, &view);
  d->BeforeDisplay();
}

}  // namespace shadow_figure
