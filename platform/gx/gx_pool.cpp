// The host GX's worker pool: the rasteriser's host threads (never console threads: they call neither
// the engine nor the OS stand-in) and the batches of jobs that the rasteriser, the copies and the
// vertex side share out among them while the calling thread waits.
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/gx/gx_futex.h"
#include "platform/gx/gx_state.h"
#include "platform/gx/gx_testing.h"
#include "platform/host/settings.h"

namespace gxhost {

std::atomic<uint64_t> gDrawFlushes{0};

namespace {

// One batch of jobs at a time, run by the workers, its participants, participant k worker k: the caller
// waits for them as the console's processor waits for its graphics chip, and runs jobs itself only
// where a worker could not be started. A batch's jobs are split into one contiguous range per
// participant, its home: for jobs that cover rows of the EFB, the tile rows it keeps (RowOwner), the
// same batch after batch and frame after frame, so that the rows a participant drew are still in its
// core's caches when it copies them out and clears them, and when it draws them again. A participant
// takes the jobs of its own range from the front and, once it is empty, the others' from their far
// ends, the one with the most left first: a range holds its jobs in the order its owner best runs
// them, so that what others take from it is what its owner would have come to last, the same jobs
// flush after flush where the work is the same.
//
// A range's word packs the batch's tag with the range's front and back, so a job is taken only by a
// compare-and-swap on the batch it was asked into: a worker that wakes late finds its batch ended and
// takes nothing of a later one by mistake. The caller waits for its batch's jobs to be done, not for
// every worker to have woken, so a worker the host schedules late costs the batch nothing unless it
// holds a job.
//
// A worker is asked into a batch only when its own range has jobs, by its own word, and woken only
// when it sleeps, all those of a batch by one system call. Right after a batch it spins a while
// first, but only as long as the batches of that kind have lately been followed by another that soon
// (a frame's drawing is followed at once by its display copy, the display copy by nothing until the
// next frame): the caller learns that gap per kind of job, and the worker counts it from the batch's
// end, not from its own last job.
constexpr uint64_t kIndexBits = 20, kIndexMask = (1u << kIndexBits) - 1, kTagMask = 0xFFFFFF;
constexpr int kMaxJobs = static_cast<int>(kIndexMask);
// The longest spin after a batch: beyond it a wake-up costs less than the spinning.
constexpr int64_t kMaxSpinNs = 40000;
// The longest a worker that has run out of jobs spins for its batch's end, to spin for the next one
// after it: well below what a sleep and a wake-up cost, so that only the participants that finish
// together, as those of a batch of equal jobs do, wait for the next batch awake.
constexpr int64_t kTailSpinNs = 2000;
// The caller's own spin for the last jobs of a batch it took part in before it sleeps.
constexpr int64_t kCallerSpinNs = 20000;

// The spin that follows a batch of one kind of job.
struct SpinHint {
  void (*job)(void*, int);
  int64_t ns;
};
constexpr int kSpinHints = 8;

// A participant's jobs of the current batch: tag << 40 | back << 20 | front.
struct alignas(64) Range {
  std::atomic<uint64_t> word{0};
};

struct alignas(64) Helper {
  std::atomic<uint32_t> seq{0};       // the last batch it was asked into
  std::atomic<uint32_t> sleeping{0};  // set while it may sleep
};

// Each thread's own counts (the caller's first, then worker k's at k + 1), each written by its thread
// alone.
struct alignas(64) Counts {
  std::atomic<uint64_t> sleeps{0}, futexCalls{0};
};

inline void Bump(std::atomic<uint64_t>& c) {
  c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

struct Pool {
  Range ranges[kMaxWorkers];
  Helper helpers[kMaxWorkers];
  Counts counts[kMaxWorkers + 1];
  // The current batch, read by every participant and written by the caller alone before it asks them
  // in: on a line of its own, away from the count that they all write.
  alignas(64) std::atomic<uint32_t> total{0};  // the current batch's job count
  std::atomic<int> ranged{0};                  // the current batch's ranges
  std::atomic<int64_t> spinNs{0};              // how long to spin after the current batch
  void (*job)(void*, int) = nullptr;
  void* ctx = nullptr;
  const int* order = nullptr;
  uint8_t* ranBy = nullptr;
  // Jobs of the current batch finished, the caller's futex: each participant adds its own once, when
  // the batch has no job left to take.
  alignas(64) std::atomic<uint32_t> done{0};
  std::atomic<bool> callerWaits{false};
  // The workers' futex, the last batch asked for: each sleeps on it with its own bit, so that one
  // call wakes all the sleepers a batch asks in, and only them.
  alignas(64) std::atomic<uint32_t> posted{0};
  // The caller's own: the batches so far, the workers started, what the last batch was and when it
  // ended, and the hints learnt.
  alignas(64) uint32_t batch = 0;
  int threads = 0;
  void (*lastJob)(void*, int) = nullptr;
  int64_t lastEndNs = 0;
  SpinHint hints[kSpinHints] = {};
  int nextHint = 0;
  // The caller's counts of the batches on the workers, the jobs it ran alone and its wake-ups sent.
  std::atomic<uint64_t> batches{0}, inlineRuns{0}, wakes{0};
};

static_assert(kMaxWorkers <= 32, "each worker has a bit of a 32-bit futex wake-up");

struct WorkerArg {
  Pool* pool;
  int id;
};
WorkerArg gWorkerArgs[kMaxWorkers];

Pool& ThePool() {
  // Its ranges and workers' words each have a cache line of their own.
  static Pool* p = [] {
    const uintptr_t raw = reinterpret_cast<uintptr_t>(HostAlloc(sizeof(Pool) + alignof(Pool)));
    return new (reinterpret_cast<void*>((raw + alignof(Pool) - 1) & ~(uintptr_t{alignof(Pool)} - 1))) Pool;
  }();
  return *p;
}

uint32_t gWantedWorkers = 0;
// Test control: how long a worker waits before it takes part in a batch it was asked into, and before
// it starts.
std::atomic<int64_t> gWorkerDelayNs{0};

void DelayForTest() {
  const int64_t delay = gWorkerDelayNs.load(std::memory_order_relaxed);
  if (delay > 0) {
    const timespec t{static_cast<time_t>(delay / 1000000000), static_cast<long>(delay % 1000000000)};
    nanosleep(&t, nullptr);
  }
}

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

int64_t MonotonicNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Whether the batch has all its jobs done (or a later one that this worker was not asked into has).
bool BatchDone(const Pool& p) {
  return p.done.load(std::memory_order_relaxed) == p.total.load(std::memory_order_relaxed);
}

// A worker that has run out of jobs spins for the next batch, until its `seq` no longer holds `seen`,
// for `spinNs` counted from its batch's end, not from its own: the batch's last jobs may run a while
// on the others, and a spin through them would cost more than the wake-up it saves. It waits at most
// kTailSpinNs for that end.
void SpinAfter(const Pool& p, const Helper& h, uint32_t seen, int64_t spinNs) {
  if (spinNs <= 0) return;
  bool ended = BatchDone(p);
  int64_t end = MonotonicNs() + (ended ? spinNs : kTailSpinNs);
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      if (h.seq.load(std::memory_order_acquire) != seen) return;
      CpuRelax();
    }
    const int64_t now = MonotonicNs();
    if (!ended && BatchDone(p)) ended = true, end = now + spinNs;
    if (now >= end) return;
  }
}

// Takes jobs [*first, *end) of the range for the batch `tag`: one from its front, or with `half` half
// of those left (rounded up) from its back; false when it has none left (or belongs to another batch).
bool Take(Range& r, uint64_t tag, bool half, uint32_t* first, uint32_t* end) {
  uint64_t w = r.word.load(std::memory_order_acquire);
  for (;;) {
    if ((w >> 40) != tag) return false;
    const uint32_t front = static_cast<uint32_t>(w & kIndexMask);
    const uint32_t back = static_cast<uint32_t>((w >> kIndexBits) & kIndexMask);
    if (front >= back) return false;
    if (!half) {
      if (r.word.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
        *first = front, *end = front + 1;
        return true;
      }
      continue;
    }
    const uint32_t from = back - (back - front + 1) / 2;
    const uint64_t taken = tag << 40 | uint64_t{from} << kIndexBits | front;
    if (r.word.compare_exchange_weak(w, taken, std::memory_order_acq_rel, std::memory_order_acquire)) {
      *first = from, *end = back;
      return true;
    }
  }
}

// The range of batch `tag` with the most jobs left, -1 when none has any.
int Busiest(Pool& p, uint64_t tag) {
  int best = -1;
  uint32_t most = 0;
  const int n = p.ranged.load(std::memory_order_acquire);
  for (int k = 0; k < n; ++k) {
    const uint64_t w = p.ranges[k].word.load(std::memory_order_acquire);
    if ((w >> 40) != tag) continue;
    const uint32_t front = static_cast<uint32_t>(w & kIndexMask);
    const uint32_t back = static_cast<uint32_t>((w >> kIndexBits) & kIndexMask);
    if (back > front && back - front > most) most = back - front, best = k;
  }
  return best;
}

// Runs jobs of batch `tag`, its own range's first (range `self`; `counter` its thread's counts),
// while the batch has any left; then counts them done, all at once, so that the participants do not pass the
// count's line among them job by job. Once its own range is empty it takes the far half of the busiest
// one's into it, which the others may take from in turn, so that it seeks out another range once for
// several jobs and its owner keeps the jobs it comes to first. Job i of the batch is the job's
// order[i] (i itself without an order); who ran it goes to ranBy[i] where asked.
void RunJobs(Pool& p, uint64_t tag, int self, int counter) {
  Range& own = p.ranges[self];
  uint32_t ran = 0;
  for (;;) {
    uint32_t i = 0, end = 0;
    if (!Take(own, tag, false, &i, &end)) {
      const int victim = Busiest(p, tag);
      if (victim < 0) break;
      if (!Take(p.ranges[victim], tag, true, &i, &end)) continue;
      // Its own range is empty, so no one else changes it now: nobody takes from an empty range, and
      // a compare-and-swap on what it held before fails.
      if (end > i + 1)
        own.word.store(tag << 40 | uint64_t{end} << kIndexBits | (i + 1), std::memory_order_release);
    }
    p.job(p.ctx, p.order != nullptr ? p.order[i] : static_cast<int>(i));
    if (p.ranBy != nullptr) p.ranBy[i] = static_cast<uint8_t>(self);
    ++ran;
  }
  if (ran == 0) return;
  // The batch cannot end before these jobs count, so its total is still the one to compare with.
  // With the caller's flag store and done load, both sequentially consistent: either it sees the
  // last job done or this sees that it waits.
  if (p.done.fetch_add(ran, std::memory_order_seq_cst) + ran == p.total.load(std::memory_order_relaxed) &&
      p.callerWaits.load(std::memory_order_seq_cst)) {
    futex::Wake(&p.done, 1);
    Bump(p.counts[counter].futexCalls);
  }
}

void* WorkerMain(void* arg) {
  Pool& p = *static_cast<WorkerArg*>(arg)->pool;
  const int id = static_cast<WorkerArg*>(arg)->id;
  Helper& h = p.helpers[id];
  DelayForTest();
  // No batch seen yet: the batch it was started for may already have asked it in (batches count from
  // one), and it joins that one too.
  uint32_t seen = 0;
  bool afterBatch = false;
  for (;;) {
    const uint32_t now = h.seq.load(std::memory_order_acquire);
    if (now != seen) {
      seen = now;
      afterBatch = true;
      DelayForTest();
      RunJobs(p, now & kTagMask, id, id + 1);
      continue;
    }
    if (afterBatch) {
      afterBatch = false;
      SpinAfter(p, h, seen, p.spinNs.load(std::memory_order_relaxed));
      continue;
    }
    // With the caller's seq store and sleeping load, both sequentially consistent: either it sees
    // this worker asleep and wakes it, or the load below sees the new batch. The futex word is read
    // before that load, so a batch posted after it makes the wait return at once.
    h.sleeping.store(1, std::memory_order_seq_cst);
    const uint32_t posted = p.posted.load(std::memory_order_seq_cst);
    if (h.seq.load(std::memory_order_seq_cst) == seen) {
      futex::WaitBit(&p.posted, posted, 1u << id);
      Bump(p.counts[id + 1].sleeps);
      Bump(p.counts[id + 1].futexCalls);
    }
    h.sleeping.store(0, std::memory_order_relaxed);
  }
  return nullptr;
}

// The participants of a batch unless a test or the setting asks otherwise: one per core the process
// may run on, at most kDefaultMaxWorkers. The cap is what the song benchmark (app_bench BM_SongFrame,
// four players, --song_workers=N) shows fastest per frame: past it a worker more saves no wall time and
// costs processor time (its caches are cold after the frame's sleep, and its band's lines come from the
// other cores for the batches that read across bands).
constexpr int kDefaultMaxWorkers = 8;

// The cores the process may run on: those of its affinity mask where the host gives it, else those
// online.
int HostCores() {
  int n = 0;
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
#endif
#ifdef _SC_NPROCESSORS_ONLN
  if (n < 1) n = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
#endif
  return n < 1 ? 1 : n;
}

int WorkerCount() {
  if (gWantedWorkers != 0) return static_cast<int>(gWantedWorkers);
  if (const uint32_t set = host::GetSettings().raster_workers) return static_cast<int>(set);
  // Asked of the host once: the C library reads the count from a file each time, a few system calls
  // that every batch would pay several times over.
  static const int cores = [] {
    const int n = HostCores();
    return n > kDefaultMaxWorkers ? kDefaultMaxWorkers : n;
  }();
  return cores;
}

void StartWorkers(Pool& p, int wanted) {
  while (p.threads < wanted && p.threads < kMaxWorkers) {
    pthread_t t;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    gWorkerArgs[p.threads] = {&p, p.threads};
    const int rc = pthread_create(&t, &attr, WorkerMain, &gWorkerArgs[p.threads]);
    pthread_attr_destroy(&attr);
    if (rc != 0) break;
    ++p.threads;
  }
}

SpinHint& HintFor(Pool& p, void (*job)(void*, int)) {
  for (SpinHint& h : p.hints)
    if (h.job == job) return h;
  SpinHint& h = p.hints[p.nextHint];
  p.nextHint = (p.nextHint + 1) % kSpinHints;
  h = {job, kMaxSpinNs / 4};
  return h;
}

// What the gap before this batch says of the spin after the last one: one that would have caught it
// grows to cover such gaps twice over, one that would not halves.
void LearnGap(Pool& p, int64_t gapNs) {
  if (p.lastJob == nullptr) return;
  SpinHint& h = HintFor(p, p.lastJob);
  if (gapNs <= kMaxSpinNs) {
    const int64_t want = 2 * gapNs + 2000;
    h.ns = want > h.ns ? (want < kMaxSpinNs ? want : kMaxSpinNs) : h.ns;
  } else {
    h.ns = h.ns / 2 < 1000 ? 0 : h.ns / 2;
  }
}

// Runs a batch whose participant k takes jobs [start[k], start[k + 1]) first; `bands` participants
// (at least two), `count` jobs (at least one, at most kMaxJobs); job i is order[i] where there is an
// order, and who ran it is noted in ranBy[i] where asked.
void RunBatch(int count, void (*job)(void*, int), void* ctx, int bands, const int* start,
              const int* order = nullptr, uint8_t* ranBy = nullptr) {
  Pool& p = ThePool();
  StartWorkers(p, bands);
  const int64_t begin = MonotonicNs();
  LearnGap(p, begin - p.lastEndNs);
  const uint32_t batch = ++p.batch;
  const uint64_t tag = batch & kTagMask;
  p.job = job, p.ctx = ctx, p.order = order, p.ranBy = ranBy;
  p.spinNs.store(HintFor(p, job).ns, std::memory_order_relaxed);
  p.total.store(static_cast<uint32_t>(count), std::memory_order_relaxed);
  p.done.store(0, std::memory_order_relaxed);
  p.callerWaits.store(false, std::memory_order_relaxed);
  for (int k = 0; k < bands; ++k) {
    const uint64_t lo = static_cast<uint64_t>(start[k]), hi = static_cast<uint64_t>(start[k + 1]);
    p.ranges[k].word.store(tag << 40 | hi << kIndexBits | lo, std::memory_order_relaxed);
  }
  p.ranged.store(bands, std::memory_order_release);
  // Only the workers with jobs of their own are asked in; the others' ranges are taken by those
  // who are. A worker that spins needs no wake-up; those asleep are woken by one call.
  uint32_t asked = 0;
  for (int k = 0; k < bands && k < p.threads; ++k) {
    if (start[k + 1] == start[k]) continue;
    p.helpers[k].seq.store(batch, std::memory_order_seq_cst);
    asked |= 1u << k;
  }
  p.posted.store(batch, std::memory_order_seq_cst);
  uint32_t sleepers = 0;
  for (uint32_t rest = asked; rest != 0; rest &= rest - 1) {
    const int w = __builtin_ctz(rest);
    if (p.helpers[w].sleeping.load(std::memory_order_seq_cst) != 0) sleepers |= 1u << w, Bump(p.wakes);
  }
  if (sleepers != 0) {
    futex::WakeBits(&p.posted, sleepers);
    Bump(p.counts[0].futexCalls);
  }
  Bump(p.batches);
  // The ranges of workers that could not be started are the caller's to run; after them it spins a
  // while for the workers' last jobs. Otherwise it sleeps at once: it has nothing to do till the end.
  const uint32_t total = static_cast<uint32_t>(count);
  if (p.threads < bands) RunJobs(p, tag, p.threads, 0);
  if (p.threads < bands && p.done.load(std::memory_order_acquire) != total) {
    const int64_t end = MonotonicNs() + kCallerSpinNs;
    while (p.done.load(std::memory_order_acquire) != total && MonotonicNs() < end) {
      for (int i = 0; i < 32; ++i) CpuRelax();
    }
  }
  p.callerWaits.store(true, std::memory_order_seq_cst);
  for (uint32_t d = p.done.load(std::memory_order_seq_cst); d != total;
       d = p.done.load(std::memory_order_seq_cst)) {
    futex::Wait(&p.done, d);
    Bump(p.counts[0].sleeps);
    Bump(p.counts[0].futexCalls);
  }
  p.lastJob = job;
  p.lastEndNs = MonotonicNs();
}

bool RunsInline(int count) {
  // A batch of one job goes to a worker too (a texture decoded for the flush, a long primitive): the
  // caller does none of the drawing while workers can.
  const bool inline_ = WorkerCount() <= 1 || count <= 0 || count > kMaxJobs;
  if (inline_ && count > 0) Bump(ThePool().inlineRuns);
  return inline_;
}

}  // namespace

int ParallelBands() { return WorkerCount(); }

// Called with the GX lock held, so one batch runs at a time.
void ParallelFor(int count, void (*job)(void*, int), void* ctx) {
  if (RunsInline(count)) {
    for (int i = 0; i < count; ++i) job(ctx, i);
    return;
  }
  const int bands = WorkerCount();
  int start[kMaxWorkers + 1];
  for (int k = 0; k <= bands; ++k) start[k] = static_cast<int>(static_cast<int64_t>(count) * k / bands);
  RunBatch(count, job, ctx, bands, start);
}

void ParallelForRows(int count, void (*job)(void*, int), void* ctx, int firstRow, int rowsPerJob) {
  if (RunsInline(count)) {
    for (int i = 0; i < count; ++i) job(ctx, i);
    return;
  }
  const int bands = WorkerCount();
  const int64_t step = rowsPerJob > 0 ? rowsPerJob : 1;
  auto ownerOf = [&](int i) {
    const int64_t row = firstRow + step * i;
    return RowOwner(row < 0 ? 0 : (row > kEfbHeight ? kEfbHeight : static_cast<int>(row)), bands);
  };
  // Each job goes to the participant that keeps its first row, in order down the EFB within its share.
  // The order lives here: one batch runs at a time (the GX lock is held).
  static int order[kMaxRowJobs];
  int start[kMaxWorkers + 1] = {};
  if (count > kMaxRowJobs) {
    // More jobs than rows of the EFB: shared out in order.
    for (int k = 0; k <= bands; ++k) start[k] = static_cast<int>(static_cast<int64_t>(count) * k / bands);
    RunBatch(count, job, ctx, bands, start);
    return;
  }
  for (int i = 0; i < count; ++i) ++start[ownerOf(i) + 1];
  for (int k = 0; k < bands; ++k) start[k + 1] += start[k];
  int next[kMaxWorkers];
  for (int k = 0; k < bands; ++k) next[k] = start[k];
  for (int i = 0; i < count; ++i) order[next[ownerOf(i)]++] = i;
  RunBatch(count, job, ctx, bands, start, order);
}

void ParallelForBands(int count, void (*job)(void*, int), void* ctx, const int* bandStart) {
  ParallelForBands(count, job, ctx, bandStart, nullptr);
}

void ParallelForBands(int count, void (*job)(void*, int), void* ctx, const int* bandStart, uint8_t* ranBy) {
  if (RunsInline(count)) {
    for (int i = 0; i < count; ++i) job(ctx, i);
    if (ranBy != nullptr)
      for (int i = 0; i < count; ++i) ranBy[i] = 0;
    return;
  }
  RunBatch(count, job, ctx, WorkerCount(), bandStart, nullptr, ranBy);
}

}  // namespace gxhost

using namespace gxhost;

void GXHostDelayWorkers(uint32_t microseconds) {
  gWorkerDelayNs.store(static_cast<int64_t>(microseconds) * 1000, std::memory_order_relaxed);
}

GXHostPoolCounts GXHostGetPoolCounts() {
  const Pool& p = ThePool();
  GXHostPoolCounts c{};
  c.batches = p.batches.load(std::memory_order_relaxed);
  c.drawFlushes = gDrawFlushes.load(std::memory_order_relaxed);
  c.inlineRuns = p.inlineRuns.load(std::memory_order_relaxed);
  c.wakes = p.wakes.load(std::memory_order_relaxed);
  c.callerSleeps = p.counts[0].sleeps.load(std::memory_order_relaxed);
  for (int k = 0; k <= kMaxWorkers; ++k) {
    if (k > 0) c.workerSleeps += p.counts[k].sleeps.load(std::memory_order_relaxed);
    c.futexCalls += p.counts[k].futexCalls.load(std::memory_order_relaxed);
  }
  return c;
}

void GXHostSetWorkers(uint32_t count) {
  Guard lock(Lock());
  // What was queued runs with the participants it was queued for.
  DrainFifo();
  gWantedWorkers = count > kMaxWorkers ? kMaxWorkers : count;
}
