// A small world for the visibility tests: objects with a matrix and a box or sphere, a world with one view,
// a frustum loaded straight into the culling variables, sectorisation elements per object and a counting
// draw hook, all undone when the fixture ends.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/visibility/OBJculling.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityManager.h"

namespace vis_test {

// Builds a record in the archive's little-endian order.
struct Record {
  std::vector<char> bytes;
  Record& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Record& F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
  }
};

struct TestObject {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m{};
  OBJ_tdst_BoundingVolume_ bv{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_ExtraParts_ extra{};
  GRO_tdst_Visu_ visu{};
  GRO_tdst_Struct_ gro{};
  uint8_t clip = 0xFF;
};

// A frustum with its apex at `apex`, looking along +y, with side planes at 45 degrees.
inline void LoadFrustum(const MATH_tdst_Vector_& apex, float offset = 0.0f) {
  const float s = std::sqrt(0.5f);
  CullingVars& v = g_stCullingVars;
  v.ast_PlaneNormal[0] = {0.0f, s, s};
  v.ast_PlaneNormal[1] = {0.0f, s, -s};
  v.ast_PlaneNormal[2] = {-s, s, 0.0f};
  v.ast_PlaneNormal[3] = {s, s, 0.0f};
  v.st_Position = apex;
  v.st_Sight = {0.0f, 1.0f, 0.0f};
  v.f_PlaneOffset = offset;
}

class World : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks_ = {};
    hooks_.pfn_GetSectoElement = &World::GetElement;
    hooks_.pfn_RenderVisual = &World::CountDraw;
    hooks_.pfn_GetClipFlags = &World::ClipFlags;
    s_pCurrent = this;
    VIS_SetHooks(&hooks_);
    MATH_SetIdentityMatrix(&view_.st_ViewPoint);
    view_.st_ViewPoint.T = {0.0f, 0.0f, 0.0f};
    world_.dst_View = &view_;
    world_.ul_NbViews = 1;
    LoadFrustum({0.0f, 0.0f, 0.0f});
    OBJ_DisableFrontPlaneTest();
    VisibilityManagement::s_ulDisableFade = 0;
    VisibilityManagement::s_fFadeSpeedFactor = 1.0f;
    VisibilityManagement::s_bUseSightBasedFade = 0;
    VisibilityManagement::VisibilityManager* m = VisibilityManagement::VisibilityManager::GetInstance();
    MATH_tdst_Matrix_ identity;
    MATH_SetIdentityMatrix(&identity);
    m->SetCullingCamera(identity, identity);  // no test inherits another's screen measure
    m->Initialize();
  }
  void TearDown() override {
    VisibilityManagement::VisibilityManager::GetInstance()->Shutdown();
    VIS_SetHooks(nullptr);
    s_pCurrent = nullptr;
  }

  // A visual object with a world box of the given centre and half extents, processed and shown.
  OBJ_tdst_GameObject_* Box(const MATH_tdst_Vector_& centre, const MATH_tdst_Vector_& half,
                            uint32_t id = OBJ_IdFlag_Visual, uint32_t ctl = OBJ_CtlFlag_Process) {
    auto t = std::make_unique<TestObject>();
    MATH_SetIdentityMatrix(&t->m);
    t->m.T = centre;
    t->m.lType |= MATH_Ci_Translation;
    t->bv.st_GMin = {-half.x, -half.y, -half.z};
    t->bv.st_GMax = {half.x, half.y, half.z};
    t->o.ul_IdentityFlags = id;
    t->o.ul_StatusAndControlFlags = ctl;
    t->o.pst_GlobalMatrix = &t->m;
    t->o.pst_BV = &t->bv;
    t->o.pst_Base = &t->base;
    t->o.pst_Extended = &t->extra;
    t->base.pst_Visu = &t->visu;
    t->visu.pst_Object = &t->gro;
    t->gro.i_Type = 1;
    t->o.f_FactorA = t->o.f_FactorB = 1.0f;
    t->o.pst_World = &world_;
    OBJ_tdst_GameObject_* o = &t->o;
    objects_.push_back(std::move(t));
    return o;
  }
  OBJ_tdst_GameObject_* Sphere(const MATH_tdst_Vector_& centre, float radius) {
    OBJ_tdst_GameObject_* o = Box(centre, {0.0f, 0.0f, 0.0f});
    o->pst_BV->st_GMin = {0.0f, 0.0f, 0.0f};
    o->pst_BV->st_GMax = {radius, 0.0f, std::bit_cast<float>(0xFFFFFFFFu)};
    return o;
  }
  // An element object (sector, door, occluder, quadtree) over the box min..max.
  OBJ_tdst_GameObject_* Element(uint32_t kind, const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) {
    const MATH_tdst_Vector_ c = {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
    OBJ_tdst_GameObject_* o =
        Box(c, {(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f}, 0, 0);
    elements_[o] = {kind, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 4, 4, nullptr};
    return o;
  }
  static TestObject* Of(OBJ_tdst_GameObject_* o) { return reinterpret_cast<TestObject*>(o); }
  static bool Hidden(const OBJ_tdst_GameObject_* o) { return VIS_HasCtl(o, OBJ_StFlag_Hidden); }
  void MoveTo(OBJ_tdst_GameObject_* o, const MATH_tdst_Vector_& p) { o->pst_GlobalMatrix->T = p; }
  void SetView(const MATH_tdst_Vector_& p) { view_.st_ViewPoint.T = p; }

  static VIS_tdst_SectoElement_* GetElement(OBJ_tdst_GameObject_* o) {
    auto it = s_pCurrent->elements_.find(o);
    return it == s_pCurrent->elements_.end() ? nullptr : &it->second;
  }
  static void CountDraw(OBJ_tdst_GameObject_* o) { s_pCurrent->drawn_.push_back(o); }
  static uint8_t* ClipFlags(OBJ_tdst_GameObject_* o) { return &Of(o)->clip; }

  static inline World* s_pCurrent = nullptr;
  VIS_tdst_Hooks_ hooks_{};
  WOR_tdst_View_ view_{};
  WOR_tdst_World_ world_{};
  std::vector<std::unique_ptr<TestObject>> objects_;
  std::map<OBJ_tdst_GameObject_*, VIS_tdst_SectoElement_> elements_;
  std::vector<OBJ_tdst_GameObject_*> drawn_;
};

}  // namespace vis_test
