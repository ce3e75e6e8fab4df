// The background loader switching to a world list of 2,000 objects while the main thread runs frames at
// each retrace: the longest time the main thread waits for the loader in one frame (goal: under one
// 60 Hz frame). A switch takes about a millisecond, less than a 60 Hz frame, so the retraces are made by
// hand, a short period apart: every switch spans several of them, the loader hands the processor back
// at each, and the wait measured is that hand-over. And the collector's cost per deleted object.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATH.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/ENGinit.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORuniverse.h"
#include "engine/shell/cLoader_Helper.h"
#include "framework/MEMdyn_testing.h"
#include "platform/os/os_thread.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_testing.h"
#include "tools/worldwriter.h"

namespace {

constexpr uint32_t kObjects = 2000;
// The retrace period by hand: a fraction of a switch.
constexpr int64_t kRetraceUs = 100;

// The disc's bytes, made with the host's memory (the disc is not in the banks).
std::string Image() {
  const MEM_GlobalNewScopeForTesting host(true);
  tools::Level level;
  for (uint32_t list = 0; list < 2; ++list) {
    const uint32_t world = 0x10 + list, objects = 0x100 + list, first = 0x10000 * (list + 1);
    tools::WorldDesc w;
    w.objectCount = kObjects;
    w.objectList = objects;
    level.AddWorld(world, w);
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < kObjects; ++i) {
      tools::ObjectDesc o;
      o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Extended | OBJ_IdFlag_InitialMatrix;
      o.global = tools::Mat::Translation(static_cast<float>(i), 0, 0);
      level.AddObject(first + i, o);
      keys.push_back(first + i);
    }
    level.AddObjectList(objects, keys);
    level.AddWorldList(0xA + list, {{world, ".wow"}});
  }
  return level.Build(tools::DataForm::kBinary);
}

// Two lists switched in turn in speed mode; each iteration is one switch run to its end by frames.
void BM_LoaderSwitch2000_LongestMainStall(benchmark::State& state) {
  std::vector<char> global(1 << 20);
  BIG_gp_GlobalBuffer = global.data();
  BIG_gi_GlobalBufferSize = static_cast<int32_t>(global.size());
  BIG_InitBuffers();
  MATH_InitModule();
  CriticalSections::Initialize();
  ENG_InitHooks();
  BFManager manager;
  BIG_InitModule();
  if (!manager.MapsExist()) manager.BeforeLoading();
  LOA_gb_SpeedMode = 1;
  const std::string image = Image();
  BIGfile_MountMemoryFileForTesting("bench.bf", image.data(), image.size());
  manager.OpenArchive("bench.bf", 1);
  VIInit();
  VIHostUseManualRetrace(true);
  WOR_tdst_World_* super = WOR_pst_CreateSuperWorld();
  StartStreamingThread(super);
  double longest = 0, frames = 0, gap = 0, waits = 0;
  uint32_t list = 0xA;
  for (auto _ : state) {
    gpLoader->RequestWOL(list);
    auto last = std::chrono::steady_clock::now();
    while (gpLoader->m_iIdle.load() != 1 || gpLoader->m_ulMergedWOL.load() != list) {
      // The main thread waits for the retrace (the loader runs meanwhile), which comes by hand.
      for (int64_t slept = 0; slept < kRetraceUs; slept += 25) OSSleepMicroseconds(25);
      VIHostRetrace();
      const auto t0 = std::chrono::steady_clock::now();
      gap = std::max(gap, std::chrono::duration<double, std::milli>(t0 - last).count());
      last = t0;
      gpLoader->WakeLoader();
      longest = std::max(
          longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      ++frames;
    }
    // The loader counts its hand-overs from the start of each switch.
    waits += g_CPTWait;
    gpLoader->ChangeWorld(list, 0);
    list = list == 0xA ? 0xB : 0xA;
  }
  // The longest wait inside the loader's sync point, and the longest time between two frames (one retrace
  // period when the loader never holds the main thread past a frame).
  state.counters["longest_sync_ms"] = longest;
  state.counters["longest_frame_gap_ms"] = gap;
  state.counters["handovers_per_switch"] = waits / static_cast<double>(state.iterations());
  state.counters["frames_per_switch"] = frames / static_cast<double>(state.iterations());
  VIHostUseManualRetrace(false);
  StopStreamingThread();
  WOR_DestroySuperWorld();
  BIG_CloseModule();
  BIGfile_MountMemoryFileForTesting("bench.bf", nullptr, 0);
  LOA_gb_SpeedMode = 0;
  CriticalSections::Shutdown();
}
BENCHMARK(BM_LoaderSwitch2000_LongestMainStall)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// The collector deleting plain objects: items are objects.
void BM_CollectorDeletePerObject(benchmark::State& state) {
  MATH_InitModule();
  GarbageCollector::Initialize();
  GarbageCollector* gc = GarbageCollector::sm_pInstance;
  for (auto _ : state) {
    state.PauseTiming();
    for (uint32_t i = 0; i < GarbageCollector::kBudget; ++i)
      gc->DoAddObject(cLoaderGC_DeleteObject, OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Extended));
    state.ResumeTiming();
    gc->DoGarbageCollect();
  }
  state.SetItemsProcessed(state.iterations() * GarbageCollector::kBudget);
  GarbageCollector::Shutdown();
}
BENCHMARK(BM_CollectorDeletePerObject);

}  // namespace
