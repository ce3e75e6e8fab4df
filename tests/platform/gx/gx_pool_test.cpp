// The rasteriser's host worker pool: every job of every batch runs once, whatever the batch's size
// against the workers', and whatever worker count was asked for before it.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_state.h"
#include "platform/gx/gx_testing.h"

namespace {

struct Runs {
  std::vector<std::atomic<int>> hits;
  explicit Runs(int n) : hits(static_cast<size_t>(n)) {}
};

void Hit(void* ctx, int i) { static_cast<Runs*>(ctx)->hits[static_cast<size_t>(i)].fetch_add(1); }

TEST(GXPool, EveryJobRunsOnceAcrossBatchesAndWorkerCounts) {
  struct Case {
    uint32_t workers;  // 0: the host's own count
    int jobs;
  };
  // Batches smaller than the pool wake only some of it; a worker count lowered parks the rest, one
  // raised brings them back; batches of one run on the caller.
  const Case cases[] = {{8, 300}, {8, 2},    {8, 3}, {3, 50}, {8, 7},  {2, 2}, {1, 40},
                        {8, 1},   {16, 500}, {4, 9}, {8, 64}, {0, 33}, {8, 8}};
  alignas(32) static uint8_t fifo[256];
  GXInit(fifo, sizeof fifo);
  for (int round = 0; round < 20; ++round) {
    for (const Case& c : cases) {
      GXHostSetWorkers(c.workers);
      Runs runs(c.jobs);
      gxhost::ParallelFor(c.jobs, Hit, &runs);
      for (int i = 0; i < c.jobs; ++i)
        ASSERT_EQ(runs.hits[static_cast<size_t>(i)].load(), 1)
            << "job " << i << " of " << c.jobs << " on " << c.workers << " workers, round " << round;
    }
  }
  GXHostSetWorkers(0);
}

}  // namespace
