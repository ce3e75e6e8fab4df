// One frame of a stage's modifiers on the main thread: four dancers and 50 decor objects, each chain read
// from its file form, run through the drivers as the frame does (the object pass around each draw, the
// per-geometry pass, the Gen pass at the start and end of the engine call). The dancers carry an animated
// object (noise on three rotations, a pendulum on the fourth channel), a pendulum and an animated material;
// the decor pieces a pendulum, an animated scale or an animated object in turn. Goal: under 0.1 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"
#include "tools/mdfwriter.h"

namespace {

struct Object {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  MATH_tdst_Matrix_ m{};
};

tools::MdfRecord Pendula(float frequency) {
  tools::MdfPendulaDesc p;
  p.axes = 0x7;
  p.axis = {{{0.3f, 0, 0, frequency}, {0.2f, 0, 0, frequency * 0.5f}, {0.1f, 0, 0, frequency * 2}}};
  return {42, 0, 8, tools::MdfPendulaPayload(p)};
}

tools::MdfRecord AnimatedObject() {
  tools::MdfAnimatedGAODesc g;
  g.mask = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20;
  g.channels[0] = {2, {-0.1f, 0.1f, 1, 1.5f}, 0};
  g.channels[1] = {2, {-0.1f, 0.1f, 1, 0.7f}, 0};
  g.channels[2] = {2, {-0.2f, 0.2f, 1, 0.3f}, 0};
  g.channels[3] = {3, {0.5f, 2, 0}, 0};
  return {45, 0, 8, tools::MdfAnimatedGAOPayload(g)};
}

tools::MdfRecord AnimatedMaterial() {
  tools::MdfAnimatedMaterialDesc m;
  m.kind = 3;
  m.layer = 1;
  m.floats = {10, 250, 2, 0.5f, 1.5f};
  return {37, 0, 8, tools::MdfAnimatedMaterialPayload(m)};
}

tools::MdfRecord AnimatedScale() {
  return {26, 0, 8, tools::MdfAnimatedScalePayload({0.9f, 0.9f, 0.9f}, {1.1f, 1.1f, 1.1f}, {1, 2, 3})};
}

int32_t g_running = 1;
const MDF_tdst_ShellHooks_ kHooks = {nullptr, nullptr, nullptr, nullptr, &g_running, nullptr, nullptr};

void BM_StageModifiersOneFrame(benchmark::State& state) {
  MATH_InitModule();
  MDF_SetShellHooks(&kHooks);
  CTimeManager clock;
  CTimeManager* saved = CTimeManager::sm_pInstance;
  CTimeManager::sm_pInstance = &clock;
  clock.SetDT(1.0f / 60.0f);

  std::vector<Object> objects(54);
  std::vector<std::string> files;
  for (size_t i = 0; i < objects.size(); ++i) {
    Object& ob = objects[i];
    ob.o.ul_IdentityFlags = OBJ_IdFlag_Extended;
    ob.o.pst_Extended = &ob.x;
    ob.x.f_TimeFactor = 1.0f;
    MATH_SetIdentityMatrix(&ob.m);
    ob.m.T = {static_cast<float>(i), 0, 0};
    ob.o.pst_GlobalMatrix = &ob.m;
    std::vector<tools::MdfRecord> chain;
    if (i < 4)
      chain = {AnimatedObject(), Pendula(1.0f + 0.1f * i), AnimatedMaterial()};
    else if (i % 3 == 0)
      chain = {Pendula(0.5f + 0.01f * i)};
    else if (i % 3 == 1)
      chain = {AnimatedScale()};
    else
      chain = {AnimatedObject()};
    files.push_back(tools::MdfChain(chain));
    std::string& f = files.back();
    if (MDF_ul_Modifier_Load(&ob.x.pst_Modifiers, f.data(), f.data() + f.size(), 1, &ob.o) ==
        MDF_Cul_ChainCut) {
      state.SkipWithError("a chain did not load");
      return;
    }
    MDF_Reinit(&ob.o);
  }
  uint64_t frame = 0;
  for (auto _ : state) {
    clock.m_GameTimeUs = frame++ * 16667;
    for (Object& ob : objects) MDF_ApplyGen(&ob.o);
    for (Object& ob : objects) {
      MDF_ApplyAllGao(&ob.o, MDF_C_Modifier_ObjectPass);
      MDF_ApplyAll(&ob.o, 0);
      MDF_UnApplyAll(&ob.o, 0);
      MDF_UnApplyAllGao(&ob.o);
    }
    for (Object& ob : objects) MDF_UnApplyGen(&ob.o);
    benchmark::DoNotOptimize(objects[0].m.T);
  }
  state.counters["objects"] = static_cast<double>(objects.size());
  for (Object& ob : objects) MDF_Modifier_DestroyList(ob.x.pst_Modifiers);
  CTimeManager::sm_pInstance = saved;
  MDF_SetShellHooks(nullptr);
}
BENCHMARK(BM_StageModifiersOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
