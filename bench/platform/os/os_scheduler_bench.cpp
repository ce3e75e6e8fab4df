// Costs of the scheduler model: handing the run token between two console threads, an OS call with
// nothing to switch to, an uncontended mutex, and an interrupt raised from a service thread. The
// anchors are the host's own hand-offs between two threads in the same run: a mutex and condition
// variable ping-pong, and a futex one.
#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <thread>

#include "platform/os/os_internal.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_mutex.h"
#include "platform/os/os_thread.h"
#include "platform/os/os_time.h"

namespace {

// Anchor: two host threads pass a turn back and forth under one mutex, each waiting on its own
// condition variable, as the scheduler's run token does.
void BM_AnchorCondvarPingPong(benchmark::State& state) {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cv[2] = {PTHREAD_COND_INITIALIZER, PTHREAD_COND_INITIALIZER};
  int turn = 0;
  bool stop = false;
  std::thread partner([&] {
    pthread_mutex_lock(&lock);
    for (;;) {
      while (turn != 1 && !stop) pthread_cond_wait(&cv[1], &lock);
      if (stop) break;
      turn = 0;
      pthread_cond_signal(&cv[0]);
    }
    pthread_mutex_unlock(&lock);
  });
  pthread_mutex_lock(&lock);
  for (auto _ : state) {
    turn = 1;
    pthread_cond_signal(&cv[1]);
    while (turn != 0) pthread_cond_wait(&cv[0], &lock);
  }
  stop = true;
  pthread_cond_signal(&cv[1]);
  pthread_mutex_unlock(&lock);
  partner.join();
}
BENCHMARK(BM_AnchorCondvarPingPong)->UseRealTime();

long Futex(std::atomic<int>* word, int op, int val) {
  return syscall(SYS_futex, reinterpret_cast<int*>(word), op | FUTEX_PRIVATE_FLAG, val, nullptr, nullptr, 0);
}

// Anchor: the same turn in one word, waited on and woken with a futex.
void BM_AnchorFutexPingPong(benchmark::State& state) {
  std::atomic<int> turn{0};
  std::thread partner([&] {
    for (;;) {
      int t;
      while ((t = turn.load()) == 0) Futex(&turn, FUTEX_WAIT, 0);
      if (t == 2) return;
      turn.store(0);
      Futex(&turn, FUTEX_WAKE, 1);
    }
  });
  for (auto _ : state) {
    turn.store(1);
    Futex(&turn, FUTEX_WAKE, 1);
    while (turn.load() != 0) Futex(&turn, FUTEX_WAIT, 1);
  }
  turn.store(2);
  Futex(&turn, FUTEX_WAKE, 1);
  partner.join();
}
BENCHMARK(BM_AnchorFutexPingPong)->UseRealTime();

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
BENCHMARK(BM_SemaphorePingPong)->Arg(10)->Arg(16)->UseRealTime();  // a higher-priority partner, an equal one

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

// A semaphore that nobody waits for, signalled and taken again: an event's signal and reset.
void BM_UncontendedSemaphore(benchmark::State& state) {
  __OSInitThreads();
  OSSemaphore sem;
  OSInitSemaphore(&sem, 0);
  for (auto _ : state) {
    OSSignalSemaphore(&sem);
    benchmark::DoNotOptimize(OSTryWaitSemaphore(&sem));
  }
}
BENCHMARK(BM_UncontendedSemaphore);

// A console thread waits on a semaphore that an interrupt from a service thread signals: the path of
// a disc read's completion back to the thread that waits for it. The service thread sleeps on a futex
// until asked, as the anchors' partners do, so one iteration is the same two hand-offs.
void BM_InterruptWakesWaiter(benchmark::State& state) {
  __OSInitThreads();
  static OSSemaphore done;
  OSInitSemaphore(&done, 0);
  std::atomic<int> requests{0};  // 1: raise one, 2: stop
  std::thread service([&] {
    for (;;) {
      int r;
      while ((r = requests.load()) == 0) Futex(&requests, FUTEX_WAIT, 0);
      if (r == 2) return;
      requests.store(0);
      OSHostRaiseInterrupt([](void*) { OSSignalSemaphore(&done); }, nullptr);
    }
  });
  for (auto _ : state) {
    requests.store(1);
    Futex(&requests, FUTEX_WAKE, 1);
    OSWaitSemaphore(&done);
  }
  requests.store(2);
  Futex(&requests, FUTEX_WAKE, 1);
  service.join();
}
BENCHMARK(BM_InterruptWakesWaiter)->UseRealTime();

// A console thread sleeping 1 ms at a time with nothing else to run, as a frame loop polls for the
// next retrace: the processor time and context switches of the whole process per sleep.
void BM_ShortSleep(benchmark::State& state) {
  __OSInitThreads();
  const auto usage = [](double* cpuMs, double* switches) {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    *cpuMs = (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    *switches = static_cast<double>(u.ru_nvcsw + u.ru_nivcsw);
  };
  double cpu0, sw0, cpu1, sw1;
  usage(&cpu0, &sw0);
  for (auto _ : state) OSSleepTicks(OSMillisecondsToTicks(1));
  usage(&cpu1, &sw1);
  const double n = static_cast<double>(state.iterations());
  state.counters["process_cpu_us"] = (cpu1 - cpu0) * 1e3 / n;
  state.counters["switches"] = (sw1 - sw0) / n;
}
BENCHMARK(BM_ShortSleep)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
