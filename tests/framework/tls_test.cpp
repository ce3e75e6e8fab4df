/*
 * Checks the per-thread storage: twelve value slots, and records that threads take from a pool of
 * sixteen on first use or attach themselves. A record is found by its key, the ID of the thread
 * that owns it. Slots and records are handed out independently, so a test may use either without
 * the other. Threads that hold a record report through events, which lets the main thread fill the
 * pool in a known order.
 */
#include "framework/tls.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/system.h"
#include "framework/thread.h"
#include "os_environment.h"

namespace {

// A storage of its own, built and torn down as the framework's start-up does.
class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = Quor::Tls::pRef;
    Quor::Tls::pRef = &tls;
    tls.Constructor();
  }
  // The storage is torn down while pRef still points to it; only then does the earlier pointer
  // come back.
  void TearDown() override {
    tls.Destructor();
    Quor::Tls::pRef = saved;
  }

  Quor::Tls tls;
  Quor::Tls* saved = nullptr;
};

TEST_F(TlsTest, TwelveSlotsThenNone) {
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(tls.Allocate(), i);
  EXPECT_EQ(tls.Allocate(), Quor::Tls::kNoSlot);
  // The freed slot is the only one available, so the next call must return 4 and the one after it
  // fails again.
  tls.Free(4);
  EXPECT_EQ(tls.Allocate(), 4u);
  EXPECT_EQ(tls.Allocate(), Quor::Tls::kNoSlot);
}

TEST_F(TlsTest, FirstUseTakesAPoolRecordAndLaterUsesReuseIt) {
  Quor::LocalStorage* first = tls.GetLocalStorage();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->key, Quor::System::GetTID());
  EXPECT_EQ(tls.GetLocalStorage(), first);
  const uint32_t slot = tls.Allocate();
  first->values[slot] = 77;
  uintptr_t out = 0;
  EXPECT_TRUE(tls.GetValue(slot, Quor::System::GetTID(), out));
  EXPECT_EQ(out, 77u);
  out = 5;
  // No record has this key: the call fails and leaves out at 5.
  EXPECT_FALSE(tls.GetValue(slot, 0x1234, out));
  EXPECT_EQ(out, 5u);
}

TEST_F(TlsTest, ASlotHandedOutAgainStartsAtZero) {
  Quor::LocalStorage* mine = tls.GetLocalStorage();
  const uint32_t slot = tls.Allocate();
  mine->values[slot] = 9;
  tls.Free(slot);
  EXPECT_EQ(mine->values[slot], 9u);  // freeing keeps the values
  // The clearing happens here, on allocation, and reaches records that already exist.
  EXPECT_EQ(tls.Allocate(), slot);
  EXPECT_EQ(mine->values[slot], 0u);
}

TEST_F(TlsTest, AnAttachedRecordKeepsTheValuesStoredBefore) {
  Quor::LocalStorage* pooled = tls.GetLocalStorage();
  pooled->values[3] = 42;
  Quor::LocalStorage own;
  // The key must name this thread before the record is attached, since lookups go by it.
  own.key = Quor::System::GetTID();
  tls.AssignLocalStorage(&own);
  EXPECT_EQ(tls.GetLocalStorage(), &own);
  EXPECT_EQ(own.values[3], 42u);
  // Must come before own goes out of scope, or the storage would keep a pointer to a dead local.
  tls.RemoveLocalStorage(own.key);
  // Back to a pool record, fresh.
  Quor::LocalStorage* again = tls.GetLocalStorage();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, &own);
  EXPECT_EQ(again->values[3], 0u);
}

// Takes a pool record and holds it until released.
class Holder : public Quor::Thread {
 public:
  explicit Holder(Quor::Tls& tls) : m_tls(tls) {}
  void Run() override {
    // Stored before holding is signalled, so the test may read it once its wait on holding
    // returns.
    record = m_tls.GetLocalStorage();
    holding.SetDone();
    release.WaitUntilDone();
  }

  Quor::Event holding{false, false};
  Quor::Event release{false, false};
  Quor::LocalStorage* record = nullptr;

 private:
  Quor::Tls& m_tls;
};

// The main thread must not ask for its own record before the loop: it would take one of the
// sixteen, and the last holder would get null.
TEST_F(TlsTest, SeventeenthLiveThreadIsRefusedUntilAThreadEnds) {
  std::vector<std::unique_ptr<Holder>> holders;
  for (int i = 0; i < 16; ++i) {
    holders.push_back(std::make_unique<Holder>(tls));
    ASSERT_TRUE(holders.back()->Start());
    holders.back()->holding.WaitUntilDone();
    ASSERT_NE(holders.back()->record, nullptr) << i;
  }
  for (int i = 1; i < 16; ++i) EXPECT_NE(holders[i]->record, holders[i - 1]->record);
  EXPECT_EQ(tls.GetLocalStorage(), nullptr);

  // An ended thread's record is stale and is taken back when the pool runs short.
  Quor::LocalStorage* freed = holders[5]->record;
  holders[5]->release.SetDone();
  // The record can be reclaimed only once its thread has really ended, so signalling release is
  // not enough.
  ASSERT_TRUE(holders[5]->BlockUntilStopped(Quor::Event::kInfinite));
  EXPECT_EQ(tls.GetLocalStorage(), freed);
  EXPECT_EQ(freed->key, Quor::System::GetTID());

  // Holder 5 goes through this a second time; waiting on an ended thread succeeds at once.
  for (auto& holder : holders) {
    holder->release.SetDone();
    ASSERT_TRUE(holder->BlockUntilStopped(Quor::Event::kInfinite));
  }
}

TEST(Tls, ARebuiltStorageNeverFollowsAPointerOfTheOldOne) {
  Quor::Tls first;
  first.Constructor();
  Quor::LocalStorage* old = first.GetLocalStorage();
  ASSERT_NE(old, nullptr);
  first.Destructor();
  first.Constructor();
  // The same memory, but its pool record is free again: it must be taken from the pool anew, once.
  Quor::LocalStorage* fresh = first.GetLocalStorage();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->key, Quor::System::GetTID());
  // Starts at 1 so that the 0 expected below must have been written by the call. Slot 0 was never
  // allocated here; reading it still succeeds because the thread has a record.
  uintptr_t out = 1;
  EXPECT_TRUE(first.GetValue(0, Quor::System::GetTID(), out));
  EXPECT_EQ(out, 0u);
  first.Destructor();
}

}  // namespace
