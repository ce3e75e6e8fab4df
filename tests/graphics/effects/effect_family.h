// What the tests of the effect families share: a device that records rectangles, a geometry render that
// takes a copy of the scratch geometry it is asked to draw (a "frame" of the effect: its points in world
// space, colours, coordinates and triangles, with the display flags in force), an orthographic camera
// on a 640 x 480 viewport whose world points are the screen points, an injected frame step and the
// shell's object making.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/kit/GEOobject.h"
#include "platform/crt/crt.h"
#include "tests/graphics/effects/shell_object.h"

namespace fx_test {

struct Drawn {
  std::vector<MATH_tdst_Vector_> points;
  std::vector<GEO_tdst_UV_> uvs;
  std::vector<uint32_t> colours;
  // Per element: its material index and its triangles (point and coordinate indices).
  struct Element {
    int16_t material;
    std::vector<GEO_tdst_IndexedTriangle_> triangles;
  };
  std::vector<Element> elements;
  uint32_t drawMask;
  uint32_t objectDrawFlags;
};

struct Rect {
  float x, y, w, h;
  uint32_t colour, mode;
};

class RecordingDevice : public GDInterface {
 public:
  std::vector<Rect> rects;
  void DrawRectangle(float x, float y, float w, float h, uint32_t colour, uint32_t mode) override {
    rects.push_back({x, y, w, h, colour, mode});
  }
};

inline std::vector<Drawn>* g_frames = nullptr;
// Called at each draw, for tests that look at state only the draw sees.
inline std::function<void()> g_onDraw;

inline void CaptureRender(OBJ_tdst_GameObject_*) {
  GDInterface* d = GDInterface::GetCurrent();
  const GEO_tdst_Object_* g = GFX_gpst_Geo;
  Drawn out{};
  out.drawMask = d->ul_DrawMask;
  out.objectDrawFlags = d->ul_ObjectDrawFlags;
  for (int32_t i = 0; i < g->l_NbPoints; ++i) out.points.push_back(g->dst_Point[i]);
  for (int32_t i = 0; i < g->l_NbUVs; ++i) out.uvs.push_back(g->dst_UV[i]);
  if (g->dul_PointColors != nullptr)
    for (uint32_t i = 0; i < g->ul_NbPointColors; ++i) out.colours.push_back(g->dul_PointColors[1 + i]);
  for (int32_t e = 0; e < g->l_NbElements; ++e) {
    Drawn::Element el{g->dst_Element[e].l_MaterialId, {}};
    for (uint32_t t = 0; t < g->dst_Element[e].l_NbTriangles; ++t)
      el.triangles.push_back(g->dst_Element[e].dst_Triangle[t]);
    out.elements.push_back(el);
  }
  g_frames->push_back(out);
  if (g_onDraw) g_onDraw();
}

// The shell's object making, its matrix the identity.
inline OBJ_tdst_GameObject_* MakeObject(uint32_t identity) {
  OBJ_tdst_GameObject_* o = MakeShellObject<true>(identity);
  MATH_SetIdentityMatrix(o->pst_GlobalMatrix);
  return o;
}
inline void RemoveObject(OBJ_tdst_GameObject_* object, int32_t reason) { RemoveShellObject(object, reason); }
inline int32_t g_engineRunning = 1;
inline const GFX_tdst_ShellHooks_ kShell = {&MakeObject,
                                            &RemoveObject,
                                            [] { return static_cast<OBJ_tdst_GameObject_*>(nullptr); },
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            [] { return g_engineRunning; }};

class FamilyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    GRO_Struct_InitInterfaces();
    GEO_Init();
    savedRender_ = GRO_gast_Interface[GRO_Geometric].pfn_Render;
    GRO_gast_Interface[GRO_Geometric].pfn_Render = &CaptureRender;
    g_frames = &frames_;
    g_engineRunning = 1;
    GFX_SetShellHooks(&kShell);
    SOFT_l_MatrixStack_Init(&device_.st_MatrixStack);
    CAM_tdst_Camera_& c = device_.st_Camera;
    c.ul_Flags = 0;
    c.f_FactorX = c.f_FactorY = 1.0f;
    c.f_CenterX = c.f_CenterY = 0.0f;
    c.f_Width = 640.0f;
    c.f_Height = 480.0f;
    MATH_SetIdentityMatrix(&c.st_Matrix);
    device_.ul_DrawMask = device_.ul_DefaultDrawMask;
    GDInterface::SetCurrent(&device_);
    CTimeManager::sm_pInstance = &time_;
    time_.m_DT = time_.m_RealDT = 0.25f;
    crt::srand(1);
  }
  void TearDown() override {
    GFX_Free(&list_, 0);
    for (OBJ_tdst_GameObject_* o : owners_) RemoveObject(o, 0);
    GFX_End();
    GRO_gast_Interface[GRO_Geometric].pfn_Render = savedRender_;
    g_frames = nullptr;
    g_onDraw = nullptr;
    CTimeManager::sm_pInstance = nullptr;
    GDInterface::SetCurrent(nullptr);
  }
  OBJ_tdst_GameObject_* Owner() {
    owners_.push_back(MakeObject(OBJ_IdFlag_Visual));
    owners_.back()->uc_InView = 1;
    return owners_.back();
  }
  // Adds a sorted effect and makes it drawn.
  GFX_tdst_List_* Add(int8_t type, uint16_t id = 1, OBJ_tdst_GameObject_* owner = nullptr) {
    if (GFX_i_AddSorted(&list_, type, id, owner) != id) return nullptr;
    GFX_FlagSet(list_, id, 0, 1);
    return GFX_pst_FindById(&list_, id);
  }
  void Frame(float dt, int32_t kind = 1) {
    time_.m_DT = time_.m_RealDT = dt;
    GFX_Render(&list_, kind);
  }
  std::vector<Drawn> frames_;
  RecordingDevice device_;
  CTimeManager time_;
  GFX_tdst_List_* list_ = nullptr;
  std::vector<OBJ_tdst_GameObject_*> owners_;
  void (*savedRender_)(OBJ_tdst_GameObject_*) = nullptr;
};

}  // namespace fx_test
