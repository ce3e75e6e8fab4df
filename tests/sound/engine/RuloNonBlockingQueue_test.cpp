#include "sound/engine/RuloNonBlockingQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sound/engine/RuloThread.h"
#include "tests/sound/engine/sound_os_environment.h"

namespace {

using Queue = Rulo::Private::RuloNonBlockingQueue<uint32_t>;

TEST(RuloNonBlockingQueue, PopsWhatWasPushedOnceAndLeavesEmptyAlone) {
  Queue queue;
  uint32_t value = 77;
  EXPECT_EQ(queue.Pop(value), 0);
  EXPECT_EQ(value, 77u);
  EXPECT_TRUE(queue.Push(5));
  EXPECT_EQ(queue.Pop(value), 1);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(queue.Pop(value), 0);
}

// Producers on host threads push while one consumer pops; the queue is kept short so that freed nodes
// go straight back to producers. Each producer's values come out in its own order, none lost or doubled.
TEST(RuloNonBlockingQueue, ManyProducersKeepTheirOrderThroughNodeReuse) {
  Queue queue;
  constexpr uint32_t kProducers = 4;
  constexpr uint32_t kPerProducer = 20000;
  std::atomic<uint32_t> inFlight{0};
  std::vector<std::thread> producers;
  for (uint32_t p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (uint32_t i = 0; i < kPerProducer; ++i) {
        while (inFlight.load() > 64) std::this_thread::yield();
        inFlight.fetch_add(1);
        while (!queue.Push(p << 24 | i)) std::this_thread::yield();
      }
    });
  }
  std::vector<uint32_t> next(kProducers, 0);
  uint32_t received = 0;
  while (received < kProducers * kPerProducer) {
    uint32_t value;
    if (queue.Pop(value) == 0) {
      std::this_thread::yield();
      continue;
    }
    inFlight.fetch_sub(1);
    const uint32_t p = value >> 24;
    ASSERT_LT(p, kProducers);
    ASSERT_EQ(value & 0xFFFFFFu, next[p]);
    ++next[p];
    ++received;
  }
  for (std::thread& t : producers) t.join();
  uint32_t value;
  EXPECT_EQ(queue.Pop(value), 0);
  // The nodes lived in the ring the whole time: reuse, not growth.
  EXPECT_EQ(queue.NodePool().GetSegmentCount(), 0u);
}

class CountingThread : public Rulo::RuloThread {
 public:
  CountingThread() : Rulo::RuloThread("Rulo::Test") {}
  void Execute() override {
    runs.fetch_add(1);
    wake.WaitWithTimeout(1);
  }
  std::atomic<int32_t> runs{0};
  SndQuor::Event wake{false, true};
};

class RuloThreadTest : public sound_test::StartedFramework {};

TEST_F(RuloThreadTest, StartsOnceStopsAndIsWaitedFor) {
  CountingThread thread;
  // Waiting for a thread never started returns at once.
  EXPECT_EQ(thread.WaitForThreadToStop(), 0);
  ASSERT_TRUE(thread.StartThread(16, 0x3000));
  const uintptr_t first = thread.GetThreadId();
  EXPECT_NE(first, 0u);
  thread.StartThread(16, 0x3000);
  EXPECT_EQ(thread.GetThreadId(), first);
  while (thread.runs.load() == 0) OSYieldThread();
  thread.StopThread();
  thread.wake.SetDone();
  EXPECT_EQ(thread.WaitForThreadToStop(), 0);
}

TEST_F(RuloThreadTest, AStopBeforeTheFirstRunEndsWithoutExecuting) {
  CountingThread thread;
  thread.StopThread();
  ASSERT_TRUE(thread.StartThread(16, 0x3000));
  EXPECT_EQ(thread.WaitForThreadToStop(), 0);
  EXPECT_EQ(thread.runs.load(), 0);
}

}  // namespace
