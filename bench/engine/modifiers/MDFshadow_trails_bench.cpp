// The shadows and trails of four dancers, one frame drawn through the GX device: each dancer's shadow
// projector is placed and, for a drawn shadow (argument 0), its silhouette drawn into its 256 x 256 texture
// (clear, flat-colour draw, copy); a fixed-texture shadow (argument 1, the demo's) is only placed. Then the
// trails queued while the dancers were drawn are drawn, two smoothed ribbons of 16 samples per dancer. The
// frame waits for the rasteriser: CPU time is the main thread's, wall time adds the rasteriser's workers.
// Goal: under 1 ms in all.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_Shadow.h"
#include "engine/modifiers/MDFmodifier_XMEN.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/SOFT.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/vi/vi_testing.h"
#include "tools/mdfwriter.h"
#include "tools/meshwriter/meshwriter.h"
#include "tests/engine/modifiers/shadow_figure.h"

namespace {

// A game object with its parts in one record: matrix, bounding volume, base, visual and two arm bones.
struct Object {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m{};
  OBJ_tdst_BoundingVolume_ bv{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visual{};
  OBJ_tdst_GizmoSet_ gizmos{};
  MATH_tdst_Matrix_ bones[3]{};
  explicit Object(uint32_t identity) {
    MATH_SetIdentityMatrix(&m);
    for (MATH_tdst_Matrix_& b : bones) MATH_SetIdentityMatrix(&b);
    o.ul_IdentityFlags = identity;
    o.ul_StatusAndControlFlags = OBJ_StFlag_Visible | OBJ_CtlFlag_Process;
    o.pst_GlobalMatrix = &m;
    o.pst_BV = &bv;
    o.pst_Base = &base;
    base.pst_Visu = &visual;
    base.pst_AddMatrix = &gizmos;
    gizmos.l_NbGizmos = 3;
    gizmos.p_Gizmos = bones;
    bv.st_GMin = {-1.8f, -0.5f, 0};
    bv.st_GMax = {1.8f, 0.5f, 3.6f};
    visual.w_TextureIndex = -1;
  }
};


void BM_FourDancersShadowsAndTrailsGX(benchmark::State& state) {
  OSInit();
  VIHostUseManualRetrace(true);
  MATH_InitModule();
  GEO_Init();
  MAT_Init();
  GEO_UseMaterialDraw();
  MDF_Modifier_Init();
  GXI_ComputeXFBSize();
  auto* d = static_cast<GXInterface*>(GDInterface::Create());
  if (d == nullptr) {
    state.SkipWithError("no GX device");
    return;
  }
  CTimeManager time;
  CTimeManager::sm_pInstance = &time;
  time.SetDT(1.0f / 60.0f);
  shadow_figure::LookAtTheFigures(d);

  std::vector<std::unique_ptr<Object>> projectors;
  shadow_figure::Hooks<Object>::projectors = &projectors;
  MDF_SetShadowHooks(&shadow_figure::Hooks<Object>::kHooks);
  GEO_tdst_Object_* mesh = shadow_figure::FigureMesh();
  MAT_tdst_MultiTexture_* plain = MAT_pst_CreateMultiTexture(nullptr);
  std::vector<std::unique_ptr<Object>> dancers;
  std::vector<MDF_Modifier*> modifiers;
  const bool fixed = state.range(0) != 0;
  if (fixed) TEX_List_Init();
  tools::MdfShadowDesc shadow;
  shadow.color = 0xFF606060u;
  if (fixed) shadow.textureKey = 0x3D000660u;
  tools::MdfTrailDesc trails;
  trails.flags = 0x1 | 0x2 | 0x20;
  trails.mode = 2;
  trails.bones = {{1, -1.1f}, {2, 1.1f}};
  trails.exponent = 4;
  const std::string payloads[2] = {tools::MdfShadowPayload(shadow), tools::MdfTrailPayload(trails)};
  for (int i = 0; i < 4 && mesh != nullptr; ++i) {
    dancers.push_back(std::make_unique<Object>(OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Gizmos));
    Object& dancer = *dancers.back();
    dancer.m.T = {-4.5f + 3.0f * static_cast<float>(i), 0, 0};
    dancer.visual.pst_Object = &mesh->st_Id;
    dancer.visual.pst_Material = &plain->st_Id;
    // Drawn, lit and depth-tested with its faces culled, as the demo's dancer.
    dancer.visual.ul_DrawMask = 0x852E51BFu;
    dancer.bones[1].T = {-0.6f, 0, 2.6f};
    dancer.bones[2].T = {0.6f, 0, 2.6f};
    for (uint32_t k = 0; k < 2; ++k) {
      MDF_Modifier* m = MDF_pst_Modifier_Create(&dancer.o, k == 0 ? 6u : 9u, nullptr);
      std::string p = payloads[k];
      if (m == nullptr || m->Load(p.data(), p.data() + p.size()) == MDF_Cul_LoadFailed) {
        state.SkipWithError("a modifier was refused");
        break;
      }
      modifiers.push_back(m);
    }
  }
  if (mesh == nullptr) state.SkipWithError("the dancer's mesh was refused");
  d->ul_DrawMask = 0x8 | 0x1 | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
  d->ul_DefaultDrawMask = 0x052A517Du;
  float phase = 0;
  uint32_t vertices = 0;
  for (auto _ : state) {
    time.m_RealTimeUs += 16667;
    time.m_GameTimeUs += 16667;
    phase += 0.1f;
    for (auto& dancer : dancers) {
      // The arms swing about the figure's y axis.
      for (int arm = 1; arm <= 2; ++arm) {
        const float a = std::sin(phase + static_cast<float>(arm)) * 0.8f;
        dancer->bones[arm].I = {std::cos(a), 0, std::sin(a)};
        dancer->bones[arm].K = {-std::sin(a), 0, std::cos(a)};
      }
    }
    GAO_ModifierShadow_Apply_All();
    SOFT_MatrixStack_Reset(&d->st_MatrixStack, &d->st_Camera.st_InverseMatrix);
    for (MDF_Modifier* m : modifiers)
      if (m->GetType() == MDF_Cul_Type_XMEN) m->Apply(nullptr);
    GAO_ModifierXMEN_DRAW_ALL();
    GXDrawDone();
  }
  for (MDF_Modifier* m : modifiers)
    if (m->GetType() == MDF_Cul_Type_XMEN) vertices += static_cast<MDF_XMEN*>(m)->ul_LastVertices;
  state.counters["trail_vertices_per_bone"] = static_cast<double>(vertices) / 4.0;
  for (MDF_Modifier* m : modifiers) MDF_Modifier_Destroy(m);
  for (auto& p : projectors)
    if (p->visual.pst_Object != nullptr && p->visual.pst_Object->i_Type == GRO_TextureProjector)
      PRO_TextureProjector_Free(p->visual.pst_Object);
  MDF_SetShadowHooks(nullptr);
  shadow_figure::Hooks<Object>::projectors = nullptr;
  MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(plain));
  d->pst_CurrentGraphicObject = nullptr;
  d->pst_CurrentObject = nullptr;
  if (mesh != nullptr) GEO_Free(mesh);
  if (fixed) TEX_List_Free();
  CTimeManager::sm_pInstance = nullptr;
  delete d;
  GDInterface::pst_Instance = nullptr;
}
BENCHMARK(BM_FourDancersShadowsAndTrailsGX)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
