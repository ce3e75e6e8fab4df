// Deleted objects leaving their groups: a world of 1,000 or 10,000 objects, each a member of one of its
// groups of eight (the size of a small skeleton) and of one group that lists them all, forgets every
// object as closing the world does. The items are objects, so the time per item is the cost of one
// deletion's group step, which should stay flat as the world grows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/GRPmain.h"
#include "framework/initializer.h"
#include "platform/os/os.h"

namespace {

void StartFramework() {
  static const bool started = (setenv("TAVELIN_MEM1_MB", "256", 0), setenv("TAVELIN_MEM2_MB", "512", 0),
                               OSInit(), Quor::StartEngine(), true);
  (void)started;
}

void BM_ForgetMembersOfAClosingWorld(benchmark::State& state) {
  StartFramework();
  const auto n = static_cast<uint32_t>(state.range(0));
  // Only the objects' addresses matter to the groups.
  std::vector<OBJ_tdst_GameObject_> objects(n);
  std::vector<OBJ_tdst_Group_*> groups;
  for (auto _ : state) {
    state.PauseTiming();
    OBJ_tdst_Group_* all = GRP_pst_CreateNewGroup();
    groups.push_back(all);
    for (uint32_t i = 0; i < n; ++i) {
      if (i % 8 == 0) groups.push_back(GRP_pst_CreateNewGroup());
      OBJ_AddInGroup(groups.back(), &objects[i]);
      OBJ_AddInGroup(all, &objects[i]);
    }
    state.ResumeTiming();
    for (const OBJ_tdst_GameObject_& o : objects) GRP_ForgetMember(&o);
    state.PauseTiming();
    if (TAB_ul_PFtable_GetNbElems(all->pst_AllObjects) != 0) state.SkipWithError("a member stayed");
    for (OBJ_tdst_Group_* g : groups) OBJ_FreeGroup(g);
    groups.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_ForgetMembersOfAClosingWorld)
    ->ArgName("objects")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
