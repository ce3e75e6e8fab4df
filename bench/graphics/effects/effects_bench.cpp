// One frame of the sorted effect list with 32 live effects of mixed families (fades, border fades with
// brackets, diaphragms, gauges, tables, ripples, profiler ribbons and explosions): the render pass with
// each effect's simulation and its geometry handed to the geometry draw on a device that draws nothing.
// Goal: under 0.2 ms of the main thread.
#include <benchmark/benchmark.h>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXshell_testing.h"
#include "graphics/kit/GEOobject.h"
#include "platform/crt/crt.h"

namespace {

using gfx_testing::kShell;
using gfx_testing::MakeObject;
using gfx_testing::RemoveObject;

void Mixed(benchmark::State& state) {
  MATH_InitModule();
  GRO_Struct_InitInterfaces();
  GEO_Init();
  GFX_SetShellHooks(&kShell);
  GDInterface device;
  SOFT_l_MatrixStack_Init(&device.st_MatrixStack);
  device.st_Camera.f_FactorX = device.st_Camera.f_FactorY = 1.0f;
  device.st_Camera.f_Width = 640.0f;
  device.st_Camera.f_Height = 480.0f;
  MATH_SetIdentityMatrix(&device.st_Camera.st_Matrix);
  GDInterface::SetCurrent(&device);
  CTimeManager time;
  time.m_DT = time.m_RealDT = 1.0f / 60.0f;
  CTimeManager::sm_pInstance = &time;
  crt::srand(1);
  OBJ_tdst_GameObject_* owner = MakeObject(OBJ_IdFlag_Visual);

  GFX_tdst_List_* list = nullptr;
  uint16_t id = 0;
  auto add = [&](int8_t type) {
    const uint16_t e = id++;
    GFX_i_AddSorted(&list, type, e, owner);
    GFX_FlagSet(list, e, 0, 1);
    return e;
  };
  for (int k = 0; k < 4; ++k) {
    uint16_t e = add(11);  // fade: a long rise
    GFX_Setf(list, e, 11001, 1e6f);
    e = add(14);  // border fade with brackets
    GFX_Seti(list, e, 14100, 0x13);
    GFX_Setf(list, e, 14000, 0.5f);
    GFX_Setf(list, e, 14001, 0.5f);
    e = add(15);  // diaphragm closing slowly
    GFX_Setf(list, e, 15001, 1e6f);
    e = add(23);  // gauge
    GFX_Setf(list, e, 23002, 0.1f);
    GFX_Setf(list, e, 23003, 0.5f);
    GFX_Setf(list, e, 23004, 0.5f);
    GFX_Seti(list, e, 23100, 1);
    GFX_Seti(list, e, 23101, 2);
    add(7);       // 8 x 8 table
    e = add(20);  // ripple of up to 16 waves
    GFX_Seti(list, e, 20100, 16);
    e = add(12);  // profiler: 2 points, 1 edge, 32 rows
    GFX_Seti(list, e, 12100, 2);
    GFX_Seti(list, e, 12101, 1);
    GFX_Seti(list, e, 12102, 32);
    GFX_Seti(list, e, 12105, 0);
    GFX_Seti(list, e, 12107, 1);
    GFX_Seti(list, e, 12103, 1);
    e = add(13);  // explosion: 64 slots, emitting for ever
    GFX_Seti(list, e, 13100, 64);
    GFX_Setf(list, e, 13003, 0.5f);
    GFX_Setf(list, e, 13004, 0.5f);
    GFX_Setf(list, e, 13008, 0.01f);
    GFX_Setf(list, e, 13006, 1.0f);
    GFX_Setf(list, e, 13007, -9.8f);
    GFX_Seti(list, e, 13106, 0x7FFFFFFF);
  }
  // Warm up: the arrays reach their largest sizes and the ribbons and explosions fill.
  for (int i = 0; i < 120; ++i) GFX_Render(&list, 1);
  int live = 0;
  for (GFX_tdst_List_* n = list; n != nullptr; n = n->next) live += (n->flags & GFX_Cuw_Flag_Dead) == 0;
  for (auto _ : state) {
    GFX_Render(&list, 1);
    benchmark::ClobberMemory();
  }
  state.counters["live_effects"] = live;
  GFX_Free(&list, 0);
  RemoveObject(owner, 0);
  GFX_End();
  CTimeManager::sm_pInstance = nullptr;
  GDInterface::SetCurrent(nullptr);
}
BENCHMARK(Mixed)->Unit(benchmark::kMicrosecond);

}  // namespace
