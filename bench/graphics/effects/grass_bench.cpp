// The grass ring around the stage: 48 patches of 4 x 4 units on a ring of radius 14, the default pattern
// of 120 elements, one blade slot. BM_GrassRingBuild is the main thread's cost of building every patch's
// blade instances (what a cold cache pays once); BM_GrassRingFrame is one frame's render of the ring with
// the cache warm: culling, level choice, cache lookups and the per-blade draw calls, on a display that
// records nothing, so that it counts the main thread alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/base/LOAread.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/SOFT.h"
#include "graphics/effects/GRA.h"
#include "graphics/effects/GrassField.h"
#include "graphics/kit/GEOStream.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/visibility/OBJculling.h"
#include "tools/grasswriter.h"

namespace {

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
    }
  }
  GDInterface::SetCurrent(nullptr);
  g_stCullingVars = saved;
  CTimeManager::sm_pInstance = nullptr;
}
BENCHMARK(BM_GrassRingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
