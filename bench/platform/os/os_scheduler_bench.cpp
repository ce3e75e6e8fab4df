// Costs of the scheduler model: handing the run token between two console threads, an OS call with
// nothing to switch to, an uncontended mutex, and an interrupt raised from a service thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/os/os_internal.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_mutex.h"
#include "platform/os/os_thread.h"
#include "platform/os/os_time.h"

namespace {

struct PingPong {
  OSSemaphore ping;
  OSSemaphore pong;
  std::atomic<bool> stop{false};
};

void* Pong(void* arg) {
  PingPong* p = static_cast<PingPong*>(arg);
  for (;;) {
    OSWaitSemaphore(&p->ping);
    if (p->stop) return nullptr;
    OSSignalSemaphore(&p->pong);
  }
}

// One iteration is two switches: to the partner and back.
void BM_SemaphorePingPong(benchmark::State& state) {
  __OSInitThreads();
  PingPong p;
  OSInitSemaphore(&p.ping, 0);
  OSInitSemaphore(&p.pong, 0);
  static OSThread partner;
  OSCreateThread(&partner, Pong, &p, nullptr, 0, static_cast<int32_t>(state.range(0)), 0);
  OSResumeThread(&partner);
  for (auto _ : state) {
    OSSignalSemaphore(&p.ping);
    OSWaitSemaphore(&p.pong);
  }
  p.stop = true;
  OSSignalSemaphore(&p.ping);
  OSJoinThread(&partner, nullptr);
}
BENCHMARK(BM_SemaphorePingPong)->Arg(10)->Arg(16);  // a higher-priority partner, an equal one

void BM_GetTime(benchmark::State& state) {
  __OSInitThreads();
  for (auto _ : state) benchmark::DoNotOptimize(OSGetTime());
}
BENCHMARK(BM_GetTime);

void BM_UncontendedMutex(benchmark::State& state) {
  __OSInitThreads();
  OSMutex m;
  OSInitMutex(&m);
  for (auto _ : state) {
    OSLockMutex(&m);
    OSUnlockMutex(&m);
  }
}
BENCHMARK(BM_UncontendedMutex);

// A console thread waits on a semaphore that an interrupt from a service thread signals: the path of
// a disc read's completion back to the thread that waits for it.
void BM_InterruptWakesWaiter(benchmark::State& state) {
  __OSInitThreads();
  static OSSemaphore done;
  OSInitSemaphore(&done, 0);
  std::atomic<int> requests{0};
  std::atomic<bool> stop{false};
  std::thread service([&] {
    int served = 0;
    while (!stop) {
      if (requests.load() == served) continue;
      ++served;
      OSHostRaiseInterrupt([](void*) { OSSignalSemaphore(&done); }, nullptr);
    }
  });
  for (auto _ : state) {
    requests++;
    OSWaitSemaphore(&done);
  }
  stop = true;
  service.join();  // it raises nothing more once every request was served
}
BENCHMARK(BM_InterruptWakesWaiter);

}  // namespace
