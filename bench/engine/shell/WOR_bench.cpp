// Loading a world of 1,000 to 20,000 objects from its files (file mode) and from its load stream (speed
// mode), against reading (and, in speed mode, decompressing) the same bytes alone; and one hierarchy
// pass over 10,000 objects hanging in chains of ten. The loads' items are objects, so the time per item
// is the cost per object, which should stay flat as the world grows.
//
// The instruction ratios come from one iteration of each under callgrind (--benchmark_min_time=0):
// --toggle-collect='WOR_pst_LoadWorld*' on a Load benchmark against
// --toggle-collect='BFArchive::ReadFileTmp*' on the matching Read benchmark. The reads are the load's
// own: the load fetches every file through BFArchive::ReadFileTmp, the same files in the same order, and
// those calls cost inside the load what the Read benchmark costs alone. Times are the fastest of several
// interleaved runs (--benchmark_repetitions), pinned to one core.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORload.h"
#include "engine/shell/WORmain.h"
#include "framework/MEMdyn.h"
#include "framework/MEMdyn_testing.h"
#include "framework/initializer.h"
#include "platform/os/os.h"
#include "tools/worldwriter.h"

namespace {

constexpr uint32_t kWorld = 0x10, kList = 0x11, kFirst = 0x1000;

tools::Level LevelOf(uint32_t objects) {
  tools::Level level;
  tools::WorldDesc w;
  w.objectCount = objects;
  w.objectList = kList;
  level.AddWorld(kWorld, w);
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < objects; ++i) {
    tools::ObjectDesc o;
    o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Extended | OBJ_IdFlag_InitialMatrix |
                 (i % 4 != 0 ? OBJ_IdFlag_Hierarchy : 0);
    o.father = i % 4 != 0 ? kFirst + i - 1 : tools::kNoKey;
    o.global = tools::Mat::Translation(static_cast<float>(i), 0, 0);
    o.visual.colours.assign(16, 0xFF00FF00u);
    level.AddObject(kFirst + i, o);
    keys.push_back(kFirst + i);
  }
  level.AddObjectList(kList, keys);
  return level;
}

// The game's allocator: every engine block comes from the framework's heaps in the memory banks, as in
// the game, not from the host C library that serves blocks before the framework starts. The banks are
// made large enough for the largest world unless the host settings say otherwise.
void StartFramework() {
  static const bool started = (setenv("TAVELIN_MEM1_MB", "256", 0), setenv("TAVELIN_MEM2_MB", "512", 0),
                               OSInit(), Quor::StartEngine(), true);
  (void)started;
}

class Archive {
 public:
  Archive(tools::DataForm form, uint32_t objects) : global_((StartFramework(), 1 << 20)) {
    BIG_gp_GlobalBuffer = global_.data();
    BIG_gi_GlobalBufferSize = static_cast<int32_t>(global_.size());
    BIG_InitBuffers();
    MATH_InitModule();
    BIG_InitModule();
    if (!manager_.MapsExist()) manager_.BeforeLoading();
    LOA_gb_SpeedMode = form == tools::DataForm::kBinary ? 1 : 0;
    {
      // The disc's bytes are the host's, as the disc is not in the banks: a world larger than the banks
      // still gets its data made, and its load fails cleanly.
      const MEM_GlobalNewScopeForTesting host(true);
      image_ = LevelOf(objects).Build(form);
    }
    BIGfile_MountMemoryFileForTesting("bench.bf", image_.data(), image_.size());
    manager_.OpenArchive("bench.bf", 1);
  }
  ~Archive() {
    BIG_CloseModule();
    BIGfile_MountMemoryFileForTesting("bench.bf", nullptr, 0);
    LOA_gb_SpeedMode = 0;
  }
  BFManager& manager() { return manager_; }
  size_t bytes() const { return image_.size(); }

 private:
  std::vector<char> global_;
  BFManager manager_;
  std::string image_;
};

// The process's page faults so far.
int64_t PageFaults() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

void LoadWorld(benchmark::State& state, tools::DataForm form) {
  const uint32_t objects = static_cast<uint32_t>(state.range(0));
  Archive archive(form, objects);
  const int64_t faults = PageFaults();
  for (auto _ : state) {
    archive.manager().BeginSpeedMode(kWorld);
    WOR_tdst_World_* w = WOR_pst_LoadWorld(kWorld);
    archive.manager().EndSpeedMode();
    if (w == nullptr) {
      state.SkipWithError("the world did not load: it does not fit in TAVELIN_MEM1_MB and TAVELIN_MEM2_MB");
      break;
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(w);
    WOR_World_Destroy(w);
    archive.manager().AfterLoading();
    archive.manager().BeforeLoading();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * objects);
  // Faults while loading or destroying: a load that touches fresh pages pays for each.
  state.counters["faults_per_object"] =
      static_cast<double>(PageFaults() - faults) / static_cast<double>(state.iterations() * objects);
}

// The same files read whole, one after the other, without parsing them.
void ReadOnly(benchmark::State& state, tools::DataForm form) {
  const uint32_t objects = static_cast<uint32_t>(state.range(0));
  Archive archive(form, objects);
  BFArchive* a = archive.manager().GetDefaultBF();
  for (auto _ : state) {
    uint32_t total = 0, length = 0;
    if (form == tools::DataForm::kBinary) {
      archive.manager().BeginSpeedMode(kWorld);
      LOA_OverrideKeyChecks(true);
      for (uint32_t i = 0; i < objects + 2; ++i) {
        a->ReadFileTmp(kWorld, &length, true, false);
        total += length;
      }
      LOA_OverrideKeyChecks(false);
      archive.manager().EndSpeedMode();
    } else {
      a->ReadFileTmp(kWorld, &length, true, false);
      total += length;
      a->ReadFileTmp(kList, &length, true, false);
      total += length;
      for (uint32_t i = 0; i < objects; ++i) {
        a->ReadFileTmp(kFirst + i, &length, true, true);
        total += length;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * objects);
  state.counters["image_bytes_per_object"] = static_cast<double>(archive.bytes()) / objects;
}

void BM_LoadWorld_FileMode(benchmark::State& s) { LoadWorld(s, tools::DataForm::kScript); }
void BM_ReadWorld_FileMode(benchmark::State& s) { ReadOnly(s, tools::DataForm::kScript); }
void BM_LoadWorld_SpeedMode(benchmark::State& s) { LoadWorld(s, tools::DataForm::kBinary); }
void BM_ReadWorld_SpeedMode(benchmark::State& s) { ReadOnly(s, tools::DataForm::kBinary); }
// The object counts of the worlds.
void Objects(benchmark::internal::Benchmark* b) {
  b->ArgName("objects")->Unit(benchmark::kMillisecond);
  for (const int64_t n : {1000, 2000, 5000, 10000, 20000}) b->Arg(n);
}
BENCHMARK(BM_LoadWorld_FileMode)->Apply(Objects);
BENCHMARK(BM_ReadWorld_FileMode)->Apply(Objects);
BENCHMARK(BM_LoadWorld_SpeedMode)->Apply(Objects);
BENCHMARK(BM_ReadWorld_SpeedMode)->Apply(Objects);

// One hierarchy pass; items are objects, so the rate reads as objects per second.
void BM_HierarchyPass10000(benchmark::State& state) {
  StartFramework();
  MATH_InitModule();
  constexpr uint32_t kCount = 10000;
  WOR_tdst_World_* w = WOR_pst_World_Create();
  WOR_World_Init(w, kCount, true);
  WOR_gpst_CurrentWorld = w;
  std::vector<OBJ_tdst_GameObject_*> objects;
  for (uint32_t i = 0; i < kCount; ++i) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy);
    o->ul_StatusAndControlFlags |= OBJ_CtlFlag_Process;
    if (i % 10 != 0) {
      o->pst_Base->pst_Hierarchy->pst_Father = objects.back();
      o->pst_Base->pst_Hierarchy->st_LocalMatrix.T = {1, 0, 0};
      MATH_SetTranslationType(&o->pst_Base->pst_Hierarchy->st_LocalMatrix);
    }
    objects.push_back(o);
  }
  // Listed children first, the worst order for the pass.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) WOR_World_AddLoadedObject(w, *it, 0);
  for (auto _ : state) OBJ_HierarchyMainCall(w);
  state.SetItemsProcessed(state.iterations() * kCount);
  WOR_World_Destroy(w);
  WOR_gpst_CurrentWorld = nullptr;
}
BENCHMARK(BM_HierarchyPass10000);

}  // namespace
