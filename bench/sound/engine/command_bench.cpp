// The cost of one sound call's command: run at once in the caller's frame (synchronous mode) against
// queued for the command thread and drained (asynchronous mode); and a command pool's allocation
// against the host C library.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/os/os.h"
#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/sound3dpriv.h"

namespace {

using namespace Rulo::Private;

void EnsureStarted() {
  static const bool started = (OSInit(), SndQuor::StartEngine(), true);
  (void)started;
}

void SyncDispatch(benchmark::State& state) {
  EnsureStarted();
  RuloDualScheduler* dual = DualScheduler();
  dual->SetExecutionMode(SND_ExecutionModeSynchronous);
  for (auto _ : state) benchmark::DoNotOptimize(IssueCommand<UpdateCommand>());
  CDynamicSingleton<RuloDualScheduler>::Destroy();
}
BENCHMARK(SyncDispatch);

// Pushes a batch of commands, then waits until the command thread has run them all.
void AsyncDispatch(benchmark::State& state) {
  EnsureStarted();
  StaticPoolCollector::Instance().CreateAllStaticPools();
  RuloDualScheduler* dual = DualScheduler();
  dual->SetExecutionMode(SND_ExecutionModeAsynchronous);
  dual->Start();
  const int batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) IssueCommand<UpdateCommand>();
    dual->Synchronize();
  }
  state.SetItemsProcessed(state.iterations() * batch);
  dual->ShutDown();
  CDynamicSingleton<RuloDualScheduler>::Destroy();
  StaticPoolCollector::Instance().DestroyAllStaticPools();
}
BENCHMARK(AsyncDispatch)->Arg(1)->Arg(32);

// Allocates a burst of commands and gives them back: within the ring (32) and past it (256).
void PoolAllocate(benchmark::State& state) {
  EnsureStarted();
  StaticPoolCollector::Instance().CreateAllStaticPools();
  auto& pool = UpdateCommand::PoolInstance;
  std::vector<UpdateCommand*> held(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    for (auto*& p : held) p = pool.Allocate();
    for (auto* p : held) pool.Free(p);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  StaticPoolCollector::Instance().DestroyAllStaticPools();
}
BENCHMARK(PoolAllocate)->Arg(32)->Arg(256);

void MallocAllocate(benchmark::State& state) {
  std::vector<void*> held(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    for (size_t i = 0; i < held.size(); ++i) held[i] = std::malloc(sizeof(UpdateCommand));
    benchmark::DoNotOptimize(held.data());
    for (size_t i = 0; i < held.size(); ++i) std::free(held[i]);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MallocAllocate)->Arg(32)->Arg(256);

}  // namespace
