// The grass ring around the stage: 48 patches of 4 x 4 units on a ring of radius 14, the default pattern
// of 120 elements, one blade slot. BM_GrassRingBuild is the main thread's cost of building every patch's
// blade instances (what a cold cache pays once); BM_GrassRingFrame is one frame's render of the ring with
// the cache warm: culling, level choice, cache lookups and the per-blade draw calls, on a display that
// records nothing, so that it counts the main thread alone. BM_GrassRingFrameGX draws the same frame of
// thin triangle blades through the GX device and waits for the rasteriser: its CPU time is the main
// thread's (the render call, counted alone as render_us, and its share of the flush), its wall time adds
// the rasteriser's workers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/SOFT.h"
#include "graphics/effects/GRA.h"
#include "graphics/effects/GrassField.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/kit/GEOStream.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/visibility/OBJculling.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/vi/vi_testing.h"
#include "tools/grasswriter.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

int64_t ThreadCpuNs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Ring {
  GRA_tdst_GrassField* field = nullptr;
  GEO_tdst_Object_ mesh{};
  GRO_tdst_Visu_ bladeVisual{}, fieldVisual{};
  OBJ_tdst_BasicParts_ bladeBase{}, fieldBase{};
  OBJ_tdst_GameObject_ blade{}, object{};
  OBJ_tdst_BoundingVolume_ bv{};
  MATH_tdst_Matrix_ matrix{};

  Ring() {
    tools::GrassFieldDesc d;
    d.prebuilt = true;
    const uint32_t sample = 20u | (50u << 6) | (10u << 12) | (50u << 18) | (120u << 24);
    for (int i = 0; i < 48; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / 48.0f;
      const float cx = 20.0f + 14.0f * std::cos(a), cy = 20.0f + 14.0f * std::sin(a);
      const float min[3] = {cx - 2, cy - 2, 0}, max[3] = {cx + 2, cy + 2, 0.5f};
      d.patches.push_back(tools::UniformGrassPatch(min, max, sample, 0, 0xD1));
    }
    d.nodes = tools::GrassNodesOver(d.patches);
    const std::string body = tools::WriteGrassRecord(d);
    LOA_gb_SpeedMode = 1;
    BIG_gi_ReadMode = 2;
    char* cursor = const_cast<char*>(body.data());
    field = static_cast<GRA_tdst_GrassField*>(
        GRA_GrassField_CreateFromBuffer(nullptr, &cursor, body.data() + body.size(), nullptr, 5));
    LOA_gb_SpeedMode = 0;
    BIG_gi_ReadMode = 0;
    std::memset(static_cast<void*>(&mesh), 0, sizeof mesh);
    GRO_Struct_Init(&mesh.st_Id, GRO_Geometric);
    bladeVisual.pst_Object = &mesh.st_Id;
    bladeBase.pst_Visu = &bladeVisual;
    blade.ul_IdentityFlags = OBJ_IdFlag_Visual;
    blade.pst_Base = &bladeBase;
    if (field == nullptr) return;
    field->ast_Slots[0].pst_Object = &blade;
    fieldVisual.pst_Object = &field->st_Id;
    fieldBase.pst_Visu = &fieldVisual;
    object.ul_IdentityFlags = OBJ_IdFlag_Visual;
    object.pst_Base = &fieldBase;
    matrix.I.x = matrix.J.y = matrix.K.z = matrix.w = 1.0f;
    matrix.T = {-20.0f, -20.0f, 0.0f};
    object.pst_GlobalMatrix = &matrix;
    bv.st_GMin = {0, 0, 0};
    object.pst_BV = &bv;
  }
  ~Ring() {
    if (field != nullptr) {
      field->st_Id.l_NbRef = 0;
      GRA_GrassField_Free(field);
    }
    GRA_PatchCache::PurgeDeleteStreams();
    GRA_PatchCache::PurgeDeleteStreams();
  }
};

void BM_GrassRingBuild(benchmark::State& state) {
  Ring ring;
  if (ring.field == nullptr) {
    state.SkipWithError("the ring's record was refused");
    return;
  }
  GRA_GrassField_UpdateNormalizedProb(ring.field);
  size_t blades = 0;
  for (auto _ : state) {
    for (GRA_GrassPatch& p : ring.field->pst_Tree->patches) {
      GRA_PatchStreams streams{};
      p.ul_CountsStamp = GRA_Cul_NoStamp;  // counted afresh, as a cold patch is
      GRA_CreatePatchInstanceBuffers(ring.field, &p, &streams);
      blades += streams.apst_Streams[0]->GetInstanceCount();
      for (GEO_cl_InstanceStream* s : streams.apst_Streams) delete s;
    }
  }
  state.counters["blades"] =
      benchmark::Counter(static_cast<double>(blades), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GrassRingBuild)->Unit(benchmark::kMicrosecond);

void BM_GrassRingFrame(benchmark::State& state) {
  CTimeManager time;
  CTimeManager::sm_pInstance = &time;
  GDInterface display;
  SOFT_l_MatrixStack_Init(&display.st_MatrixStack);
  GDInterface::SetCurrent(&display);
  const CullingVars saved = g_stCullingVars;
  g_stCullingVars = CullingVars{};
  display.st_Camera.st_Matrix.T = {0.0f, -18.0f, 3.0f};  // at the ring's edge
  {
    Ring ring;
    if (ring.field == nullptr) {
      state.SkipWithError("the ring's record was refused");
    } else {
      for (auto _ : state) {
        time.m_RealTimeUs += 16667;
        time.m_GameTimeUs += 16667;
        GRA_GrassField_BeforeDraw();
        GRA_GrassField_Render(&ring.object);
      }
      // What a frame draws: the visible patches and their blades at the levels chosen.
      std::vector<GRA_PatchToRender> list;
      MATH_tdst_Matrix_ m = ring.matrix;
      GRA_GetGrassPatchesToRender(ring.field->pst_Tree, ring.field->pst_Options, 0, &m, &display.st_Camera,
                                  &list, -1.0f);
      double blades = 0;
      for (const GRA_PatchToRender& leaf : list) {
        GRA_GrassPatch* p =
            &ring.field->pst_Tree->patches[ring.field->pst_Tree->nodes[leaf.ul_Node].uw_First];
        const GRA_PatchStreams* st = ring.field->pst_Cache->GetPatchStreams(p);
        const uint32_t level = static_cast<uint32_t>(leaf.f_Level);
        blades += st->apst_Streams[0]->GetInstanceCount() - st->aul_LevelStart[0][level];
      }
      state.counters["patches"] = static_cast<double>(list.size());
      state.counters["blades"] = blades;
    }
  }
  GDInterface::SetCurrent(nullptr);
  g_stCullingVars = saved;
  CTimeManager::sm_pInstance = nullptr;
}
BENCHMARK(BM_GrassRingFrame)->Unit(benchmark::kMicrosecond);

void BM_GrassRingFrameGX(benchmark::State& state) {
  OSInit();
  VIHostUseManualRetrace(true);
  GEO_Init();
  MAT_Init();
  GXI_ComputeXFBSize();
  auto* d = static_cast<GXInterface*>(GDInterface::Create());
  if (d == nullptr) {
    state.SkipWithError("no GX device");
    return;
  }
  CTimeManager time;
  CTimeManager::sm_pInstance = &time;
  d->st_Camera.ul_Flags = CAM_Cul_Flags_Perspective;
  d->st_Camera.f_FieldOfVision = 1.5707964f;
  d->st_Camera.f_NearPlane = 1.0f, d->st_Camera.f_FarPlane = 1000.0f, d->st_Camera.f_YoverX = 1.0f;
  d->st_Camera.f_ViewportWidth = d->st_Camera.f_ViewportHeight = d->st_Camera.f_ViewportRatio = 1.0f;
  d->st_ScreenFormat = {4, 1.0f, 0.75f, 2};
  d->l_Width = 640, d->l_Height = 448;
  d->BeforeDisplay();
  const CullingVars saved = g_stCullingVars;
  g_stCullingVars = CullingVars{};
  tools::GeometryDesc g;
  g.vertices.positions = {{-0.1f, 0, 0}, {0.1f, 0, 0}, {0, 0, 1}};
  g.vertices.normals = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
  g.vertices.uv0 = {{0, 0}, {0, 0}, {0, 0}};
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2}, 1 | 2 | 8);
  g.elements = {e};
  std::string record = tools::GeometryRecord(g, tools::DataForm::kScript);
  auto* mesh = static_cast<GEO_tdst_Object_*>(
      GEO_p_CreateFromRecord(record.data(), static_cast<uint32_t>(record.size()), 1, nullptr));
  MAT_tdst_MultiTexture_* plain = MAT_pst_CreateMultiTexture(nullptr);
  {
    Ring ring;
    if (ring.field == nullptr || mesh == nullptr) {
      state.SkipWithError("the ring could not be made");
    } else {
      ring.bladeVisual.pst_Object = &mesh->st_Id;
      ring.bladeVisual.pst_Material = &plain->st_Id;
      // Field space to camera space, the eye 3 above the ground at the ring's edge, looking across it.
      MATH_tdst_Matrix_ placement;
      MATH_SetIdentityMatrix(&placement);
      placement.I = {1, 0, 0};
      placement.J = {0, 0, 1};
      placement.K = {0, -1, 0};
      placement.T = {0.0f, 3.0f, 18.0f};
      placement.lType |= MATH_Ci_Rotation | MATH_Ci_Translation;
      d->st_Camera.st_Matrix.T = {0.0f, -18.0f, 3.0f};
      d->ul_DrawMask = 0x8 | 0x1 | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
      int64_t renderNs = 0;
      for (auto _ : state) {
        time.m_RealTimeUs += 16667;
        time.m_GameTimeUs += 16667;
        const int64_t before = ThreadCpuNs();
        SOFT_MatrixStack_Reset(&d->st_MatrixStack, &placement);
        GRA_GrassField_BeforeDraw();
        GRA_GrassField_Render(&ring.object);
        renderNs += ThreadCpuNs() - before;
        GXDrawDone();
      }
      // The main thread's CPU in the render call alone, before the flush that draws it.
      state.counters["render_us"] =
          benchmark::Counter(static_cast<double>(renderNs) * 1e-3, benchmark::Counter::kAvgIterations);
    }
  }
  _MEM_Free(plain);
  d->pst_CurrentGraphicObject = nullptr;
  d->pst_CurrentObject = nullptr;
  if (mesh != nullptr) GEO_Free(mesh);
  g_stCullingVars = saved;
  CTimeManager::sm_pInstance = nullptr;
  delete d;
  GDInterface::pst_Instance = nullptr;
}
BENCHMARK(BM_GrassRingFrameGX)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
