// The rasteriser's host worker pool: every job of every batch runs once, whatever the batch's size
// against the workers', whatever worker count was asked for before it, however its jobs are shared
// out among the participants and however late the workers come to it.
#include <gtest/gtest.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <memory>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_raster_span.h"
#include "platform/gx/gx_state.h"
#include "platform/gx/gx_testing.h"
#include "tests/platform/gx/gx_scene.h"

namespace {

struct Runs {
  std::vector<std::atomic<int>> hits;
  explicit Runs(int n) : hits(static_cast<size_t>(n)) {}
};

void Hit(void* ctx, int i) { static_cast<Runs*>(ctx)->hits[static_cast<size_t>(i)].fetch_add(1); }

void Spin(int steps) {
  volatile uint32_t x = 1;
  for (int k = 0; k < steps; ++k) x = x * 1664525u + 1013904223u;
}

// A job that takes a while, longer for the first ones, so that the others' shares run dry first.
void SlowHit(void* ctx, int i) {
  Spin(i < 4 ? 200000 : 20000);
  Hit(ctx, i);
}

// Long enough that a batch of them outlasts a late worker's delay.
void LongHit(void* ctx, int i) {
  Spin(60000);
  Hit(ctx, i);
}

void ExpectEachOnce(const Runs& runs, const char* what, int round) {
  for (size_t i = 0; i < runs.hits.size(); ++i)
    ASSERT_EQ(runs.hits[i].load(), 1)
        << "job " << i << " of " << runs.hits.size() << ", " << what << ", round " << round;
}

class GXPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alignas(32) static uint8_t fifo[256];
    GXInit(fifo, sizeof fifo);
  }
  void TearDown() override {
    GXHostDelayWorkers(0);
    GXHostSetWorkers(0);
  }
};

TEST(GXPool, EveryJobRunsOnceAcrossBatchesAndWorkerCounts) {
  struct Case {
    uint32_t workers;  // 0: the host's own count
    int jobs;
  };
  // Batches smaller than the pool wake only some of it; a worker count lowered parks the rest, one
  // raised brings them back; with one worker asked for, the caller runs them.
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

// Shares of every shape: all of a batch in one participant's share (the caller's or a worker's), in
// the last one's only, spread, or with empty shares between; the others take from the loaded share,
// and slow jobs at its front keep its owner busy while they do.
TEST_F(GXPoolTest, UnevenSharesAreTakenOverByTheOthers) {
  struct Case {
    const char* name;
    int jobs;
    int split[3];  // jobs of the first share, of the last one, and of each share between
  };
  const Case cases[] = {{"all in the caller's share", 40, {40, 0, 0}},
                        {"all in the last share", 40, {0, 40, 0}},
                        {"even", 64, {8, 8, 8}},
                        {"empty shares between", 30, {10, 20, 0}},
                        {"two jobs", 2, {0, 2, 0}}};
  GXHostSetWorkers(8);
  const int bands = gxhost::ParallelBands();
  ASSERT_EQ(bands, 8);
  for (int round = 0; round < 10; ++round) {
    for (const Case& c : cases) {
      int start[9];
      start[0] = 0;
      start[1] = c.split[0];
      for (int k = 2; k < bands; ++k) start[k] = start[k - 1] + c.split[2];
      start[bands] = start[bands - 1] + c.split[1];
      ASSERT_EQ(start[bands], c.jobs) << c.name;
      Runs runs(c.jobs);
      gxhost::ParallelForBands(c.jobs, SlowHit, &runs, start);
      ExpectEachOnce(runs, c.name, round);
    }
  }
}

// Workers asked into a batch wake after the caller has run it alone and gone on to later batches:
// each batch is whole when its call returns, and stays so (kept to the end, a batch's counts would
// show a job of a later one run with its context).
TEST_F(GXPoolTest, LateWorkersTakeNothingOfALaterBatch) {
  GXHostSetWorkers(8);
  GXHostDelayWorkers(300);
  std::vector<std::unique_ptr<Runs>> batches;
  for (int b = 0; b < 60; ++b) {
    const int jobs = 9 + b % 23;
    batches.push_back(std::make_unique<Runs>(jobs));
    if (b % 3 == 0)
      gxhost::ParallelForRows(jobs, LongHit, batches.back().get(), b * 5, 16);
    else
      gxhost::ParallelFor(jobs, b % 3 == 1 ? LongHit : Hit, batches.back().get());
    ExpectEachOnce(*batches.back(), "on return", b);
  }
  // The last workers to wake end their last batch before the counts are read.
  GXHostDelayWorkers(0);
  Runs settle(64);
  gxhost::ParallelFor(64, SlowHit, &settle);
  for (size_t b = 0; b < batches.size(); ++b)
    ExpectEachOnce(*batches[b], "late workers", static_cast<int>(b));
}

// Each participant holds the job of its own share until all of them hold one: workers asleep, and
// workers parked by a lower count and asked in again, are woken into the batch, not left for the
// caller to run their jobs alone (which would give the same results, only later). The wait gives up
// after seconds, so a worker never woken fails the test instead of hanging it.
struct Gathering {
  std::atomic<int> arrived{0}, stillWaiting{0};
  int wanted = 0;
};

void Gather(void* ctx, int) {
  auto& g = *static_cast<Gathering*>(ctx);
  g.arrived.fetch_add(1);
  for (int k = 0; k < 5000 && g.arrived.load() < g.wanted; ++k) {
    const timespec t{0, 1000000};
    nanosleep(&t, nullptr);
  }
  if (g.arrived.load() < g.wanted) g.stillWaiting.fetch_add(1);
}

TEST_F(GXPoolTest, SleepingAndParkedWorkersAreWokenIntoTheirBatch) {
  const uint32_t counts[] = {8, 8, 3, 8, 5, 8};
  for (const uint32_t workers : counts) {
    GXHostSetWorkers(workers);
    // Longer than any spin after a batch: every worker is asleep when the next batch comes.
    const timespec rest{0, 20000000};
    nanosleep(&rest, nullptr);
    Gathering g;
    g.wanted = static_cast<int>(workers);
    gxhost::ParallelFor(g.wanted, Gather, &g);
    EXPECT_EQ(g.stillWaiting.load(), 0) << workers << " workers";
    EXPECT_EQ(g.arrived.load(), g.wanted) << workers << " workers";
  }
}

// A row's band among the participants: the rows' tile rows spread over every band in order, the
// first in the first band and the last in the last; rows outside the span stay in the first and last.
TEST_F(GXPoolTest, RowsSpreadOverTheBandsInOrder) {
  struct Case {
    int firstRow, lastRow, bands;
  };
  const Case cases[] = {{0, 479, 8}, {16, 463, 8}, {0, 527, 3}, {100, 101, 4}, {0, 479, 16}, {0, 479, 1}};
  for (const Case& c : cases) {
    int last = 0;
    for (int row = c.firstRow; row <= c.lastRow; ++row) {
      const int b = gxhost::BandOfRow(row, c.firstRow, c.lastRow, c.bands);
      ASSERT_GE(b, last) << "row " << row;
      ASSERT_LT(b, c.bands) << "row " << row;
      last = b;
    }
    EXPECT_EQ(gxhost::BandOfRow(c.firstRow, c.firstRow, c.lastRow, c.bands), 0);
    const int spanTiles = c.lastRow / 32 - c.firstRow / 32 + 1;
    EXPECT_EQ(last, spanTiles >= c.bands ? c.bands - 1 : (spanTiles - 1) * c.bands / spanTiles)
        << c.firstRow << ".." << c.lastRow << " over " << c.bands;
    EXPECT_EQ(gxhost::BandOfRow(c.firstRow - 100, c.firstRow, c.lastRow, c.bands), 0);
    if (spanTiles > 1) {
      EXPECT_EQ(gxhost::BandOfRow(c.lastRow + 32 * spanTiles, c.firstRow, c.lastRow, c.bands), c.bands - 1);
    }
  }
}

// Which thread ran each job of a batch. Every job waits (seconds at most, so that a fault fails
// the test instead of hanging it) until `gather` jobs have started; job `holder` also until jobs
// [from, to) have run, and job `opener` until job `first` has started.
struct Threads {
  std::vector<pthread_t> of;
  std::vector<std::atomic<int>> started, ran;
  std::vector<int> order;  // when each job started, counted from one
  std::atomic<int> next{0};
  int gather = 0, holder = -1, from = 0, to = 0, opener = -1, first = 0;
  explicit Threads(int n)
      : of(static_cast<size_t>(n)),
        started(static_cast<size_t>(n)),
        ran(static_cast<size_t>(n)),
        order(static_cast<size_t>(n)) {}
  int Started() const {
    int n = 0;
    for (const auto& s : started) n += s.load();
    return n;
  }
  bool MayEnd(int i) const {
    if (Started() < gather) return false;
    for (int j = from; i == holder && j < to; ++j)
      if (ran[static_cast<size_t>(j)].load() == 0) return false;
    return i != opener || started[static_cast<size_t>(first)].load() != 0;
  }
};

void NoteAndWait(void* ctx, int i) {
  auto& t = *static_cast<Threads*>(ctx);
  t.of[static_cast<size_t>(i)] = pthread_self();
  t.order[static_cast<size_t>(i)] = t.next.fetch_add(1) + 1;
  t.started[static_cast<size_t>(i)].store(1);
  for (int k = 0; k < 5000 && !t.MayEnd(i); ++k) {
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  t.ran[static_cast<size_t>(i)].store(1);
}

// The tile rows a participant keeps: at first its band of the display copy's rows, split anew when
// those rows or the participants change; then a row goes to whichever participant drew more than
// half of its tiles in a flush, and stays with its keeper when the drawing was shared more evenly or
// when it is the last of the display's rows that its keeper has.
TEST_F(GXPoolTest, RowsAreKeptByTheirBandUntilAnotherDrawsMostOfThem) {
  using gxhost::raster::kTileH;
  using gxhost::raster::kTilesX;
  GXSetDispCopySrc(0, 0, 640, 480);
  for (int row = 0; row < gxhost::kEfbHeight; row += 7)
    ASSERT_EQ(gxhost::RowOwner(row, 8), gxhost::BandOfRow(row, 0, 479, 8)) << "row " << row;
  EXPECT_EQ(gxhost::RowOwner(-5, 8), 0);
  EXPECT_EQ(gxhost::RowOwner(100000, 8), 7);
  EXPECT_EQ(gxhost::RowOwner(300, 1), 0);

  struct Case {
    const char* name;
    int tileRow;
    int drawn[3][2];  // tiles of the row drawn by participants: {participant, tiles}
    int keeper;       // afterwards; -1 for the band it started in
  };
  const Case cases[] = {{"six of ten by another", 2, {{5, 6}, {0, 4}, {0, 0}}, 5},
                        {"the whole row by another", 9, {{1, 10}, {0, 0}, {0, 0}}, 1},
                        {"half by another", 4, {{6, 5}, {2, 5}, {0, 0}}, -1},
                        {"shared among three", 12, {{0, 4}, {3, 3}, {7, 3}}, -1},
                        {"a few tiles, all by another", 7, {{2, 3}, {0, 0}, {0, 0}}, -1},
                        {"the last row its keeper has", 14, {{1, 10}, {0, 0}, {0, 0}}, -1},
                        {"a row below the display's", 16, {{3, 10}, {0, 0}, {0, 0}}, 3}};
  for (const Case& c : cases) {
    GXSetDispCopySrc(0, 0, 640, 480);
    ASSERT_EQ(gxhost::RowOwner(0, 4), 0) << "split anew for four";
    const int start = gxhost::BandOfRow(c.tileRow * kTileH, 0, 479, 8);
    ASSERT_EQ(gxhost::RowOwner(c.tileRow * kTileH, 8), start) << c.name;
    std::vector<int> tiles;
    std::vector<uint8_t> ranBy;
    int column = 0;
    for (const auto& d : c.drawn) {
      for (int n = 0; n < d[1]; ++n, ++column) {
        tiles.push_back(c.tileRow * kTilesX + column);
        ranBy.push_back(static_cast<uint8_t>(d[0]));
      }
    }
    // The row above, drawn by its keeper, changes nothing.
    tiles.push_back((c.tileRow - 1) * kTilesX);
    ranBy.push_back(static_cast<uint8_t>(gxhost::RowOwner((c.tileRow - 1) * kTileH, 8)));
    gxhost::NoteRowsDrawn(tiles.data(), ranBy.data(), static_cast<int>(tiles.size()), 8);
    const int want = c.keeper < 0 ? start : c.keeper;
    for (int row = c.tileRow * kTileH; row < (c.tileRow + 1) * kTileH; ++row)
      ASSERT_EQ(gxhost::RowOwner(row, 8), want) << c.name << ", row " << row;
    EXPECT_EQ(gxhost::RowOwner((c.tileRow - 1) * kTileH, 8),
              gxhost::BandOfRow((c.tileRow - 1) * kTileH, 0, 479, 8))
        << c.name;
  }
  // Other display rows split anew.
  GXSetDispCopySrc(0, 0, 640, 448);
  for (int row = 0; row < 448; row += 5)
    ASSERT_EQ(gxhost::RowOwner(row, 8), gxhost::BandOfRow(row, 0, 447, 8)) << "row " << row;
  GXSetDispCopySrc(0, 0, 640, 480);
}

// A batch over rows goes to the participants that keep them, the draw's bands and the copy's alike,
// a row taken over by another participant with it: with one job each that waits for all the others,
// no job can be taken by another participant.
TEST_F(GXPoolTest, RowJobsRunWhereTheirRowsAreKept) {
  using gxhost::raster::kTileH;
  using gxhost::raster::kTilesX;
  GXHostSetWorkers(4);
  GXSetDispCopySrc(0, 0, 640, 480);
  const int first[4] = {0, 4 * kTileH, 8 * kTileH, 12 * kTileH};  // the first row of each band
  for (int k = 0; k < 4; ++k) ASSERT_EQ(gxhost::RowOwner(first[k], 4), k);
  Threads bands(4);
  bands.gather = 4;
  const int start[5] = {0, 1, 2, 3, 4};
  gxhost::ParallelForBands(4, NoteAndWait, &bands, start);
  ASSERT_EQ(bands.Started(), 4);
  // The second and third bands' first rows change hands.
  int tiles[2 * kTilesX];
  uint8_t ranBy[2 * kTilesX];
  for (int x = 0; x < kTilesX; ++x) {
    tiles[x] = 4 * kTilesX + x, ranBy[x] = 2;
    tiles[kTilesX + x] = 8 * kTilesX + x, ranBy[kTilesX + x] = 1;
  }
  gxhost::NoteRowsDrawn(tiles, ranBy, 2 * kTilesX, 4);
  const int keeper[4] = {0, 2, 1, 3};
  for (int round = 0; round < 3; ++round) {
    // A job at the first row of each band.
    Threads rows(4);
    rows.gather = 4;
    gxhost::ParallelForRows(4, NoteAndWait, &rows, 0, 4 * kTileH);
    ASSERT_EQ(rows.Started(), 4);
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(pthread_equal(rows.of[static_cast<size_t>(k)], bands.of[static_cast<size_t>(keeper[k])]))
          << "rows from " << first[k] << ", round " << round;
  }
}

// A participant whose own jobs are done takes the far end of another's, whose owner is held up in
// its first job until those have run: the far half, from its near end on, before any job nearer the
// owner's front.
TEST_F(GXPoolTest, OthersTakeTheFarEndOfAShare) {
  GXHostSetWorkers(2);
  for (int round = 0; round < 5; ++round) {
    Threads t(9);
    t.holder = 0, t.from = 4, t.to = 8;  // the owner's first job waits for jobs 4 to 7
    t.opener = 8, t.first = 0;           // the other's own job, for the owner to have begun
    const int start[3] = {0, 8, 9};
    gxhost::ParallelForBands(9, NoteAndWait, &t, start);
    for (int i = 4; i < 8; ++i) {
      EXPECT_TRUE(pthread_equal(t.of[static_cast<size_t>(i)], t.of[8])) << "job " << i << ", round " << round;
      for (int j = 1; j < 4; ++j) EXPECT_LT(t.order[static_cast<size_t>(i)], t.order[static_cast<size_t>(j)]);
      if (i > 4) {
        EXPECT_LT(t.order[static_cast<size_t>(i - 1)], t.order[static_cast<size_t>(i)]);
      }
    }
    EXPECT_FALSE(pthread_equal(t.of[0], t.of[8])) << "round " << round;
  }
}

// The pool's counts, which the song benchmark reports per frame: a batch shared with the workers
// counts once and wakes at most its other participants, each woken from a futex wait; a batch run on
// the caller alone counts as such; only a flush that draws counts as a drawing flush.
// The workers draw and the caller waits for them, as the console's processor waits for its graphics
// chip; with one thread asked for, the caller runs everything itself.
std::atomic<int> g_onCaller{0};
thread_local bool t_isCaller = false;
void NoteThread(void* ctx, int i) {
  if (t_isCaller) g_onCaller.fetch_add(1);
  LongHit(ctx, i);
}

// A worker that starts running only after the caller has asked it into its first batch still runs it
// (the caller, which runs none of the jobs, would wait for ever).
TEST_F(GXPoolTest, AWorkerStartedLateRunsTheBatchItWasAskedInto) {
  GXHostDelayWorkers(20000);
  GXHostSetWorkers(gxhost::kMaxWorkers);
  Runs runs(64);
  gxhost::ParallelFor(64, LongHit, &runs);
  ExpectEachOnce(runs, "workers started late", 0);
}

TEST_F(GXPoolTest, TheWorkersRunTheBatchWhileTheCallerWaits) {
  t_isCaller = true;
  for (const uint32_t workers : {2u, 4u, 8u}) {
    for (const int jobs : {40, 1}) {
      GXHostSetWorkers(workers);
      g_onCaller = 0;
      Runs runs(jobs);
      gxhost::ParallelFor(jobs, NoteThread, &runs);
      ExpectEachOnce(runs, "the workers' batch", static_cast<int>(workers));
      EXPECT_EQ(g_onCaller.load(), 0) << workers << " workers, " << jobs << " jobs";
    }
  }
  GXHostSetWorkers(1);
  g_onCaller = 0;
  Runs runs(10);
  gxhost::ParallelFor(10, NoteThread, &runs);
  EXPECT_EQ(g_onCaller.load(), 10);
  t_isCaller = false;
}

TEST_F(GXPoolTest, CountsFollowTheBatchesWakeUpsAndFlushes) {
  struct Case {
    uint32_t workers;
    int jobs;
    uint64_t batches, inlineRuns;
  };
  const Case cases[] = {{4, 64, 1, 0}, {4, 1, 1, 0}, {1, 40, 0, 1}, {2, 2, 1, 0}, {8, 300, 1, 0}};
  for (const Case& c : cases) {
    GXHostSetWorkers(c.workers);
    const GXHostPoolCounts before = GXHostGetPoolCounts();
    Runs runs(c.jobs);
    gxhost::ParallelFor(c.jobs, LongHit, &runs);
    const GXHostPoolCounts after = GXHostGetPoolCounts();
    ExpectEachOnce(runs, "counted", 0);
    EXPECT_EQ(after.batches - before.batches, c.batches) << c.workers << " workers, " << c.jobs << " jobs";
    EXPECT_EQ(after.inlineRuns - before.inlineRuns, c.inlineRuns)
        << c.workers << " workers, " << c.jobs << " jobs";
    EXPECT_LE(after.wakes - before.wakes, c.batches * c.workers) << c.workers << " workers";
    // Sleepers asked in are woken by the caller's one futex call before the batch ends; their own
    // calls are counted when they wake, which may be after the batch has ended.
    if (after.wakes != before.wakes) {
      EXPECT_GE(after.futexCalls - before.futexCalls, 1u) << c.workers << " workers";
    }
    EXPECT_EQ(after.drawFlushes, before.drawFlushes);
  }
  gxtest::Setup2D();
  GXDrawDone();
  const GXHostPoolCounts empty = GXHostGetPoolCounts();
  GXDrawDone();
  EXPECT_EQ(GXHostGetPoolCounts().drawFlushes, empty.drawFlushes) << "a flush with nothing to draw";
  gxtest::Quad(10, 20, 300, 400, 0x323232FF);
  ASSERT_NE(GXHostPendingTriangles(), 0u);
  GXDrawDone();
  EXPECT_EQ(GXHostGetPoolCounts().drawFlushes, empty.drawFlushes + 1);
}

}  // namespace
