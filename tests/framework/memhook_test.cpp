#include "framework/memhook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "framework/MEMdyn.h"
#include "framework/memallocdl283.h"
#include "framework/mempagemarker.h"
#include "framework/memsecondarypagealloc.h"
#include "mem_fixture.h"
#include "platform/os/os_report_testing.h"

namespace {

// Records what passes through it, then forwards.
struct SpyHook : Quor::MemoryHook {
  void* Alloc(int32_t kind, uint32_t size, Quor::MemInterface* a, const void* o, const char* t1,
              const char* t2, int32_t line, const char* t3) override {
    calls.push_back({"Alloc", kind, a});
    return Quor::MemoryHook::Alloc(kind, size, a, o, t1, t2, line, t3);
  }
  void* Realloc(void* p, uint32_t size, Quor::MemInterface* a, int32_t line, const char* text) override {
    calls.push_back({"Realloc", 0, a});
    return Quor::MemoryHook::Realloc(p, size, a, line, text);
  }
  void Free(int32_t kind, void* p, Quor::MemInterface* a, int32_t line, const char* text) override {
    calls.push_back({"Free", kind, a});
    Quor::MemoryHook::Free(kind, p, a, line, text);
  }
  struct Call {
    std::string op;
    int32_t kind;
    Quor::MemInterface* allocator;
  };
  std::vector<Call> calls;
};

class MemHookTest : public memtest::FrameworkMemoryTest {
 protected:
  void SetUp() override {
    FrameworkMemoryTest::SetUp();
    m_Spy.calls.reserve(64);
  }
  void TearDown() override {
    m_Spy.Remove();
    FrameworkMemoryTest::TearDown();
  }
  Quor::MemoryHook** Root() { return Quor::MemHook::pRef->Root(); }
  Quor::MemInterface* Default() { return Quor::MemDefaultAllocator::pRef; }
  SpyHook m_Spy;
};

TEST_F(MemHookTest, PushedHookIsNewestAndRemovalRestoresTheOlder) {
  Quor::MemoryHook* bottom = Quor::MemHook::pRef->GetTopHook();
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(bottom->Older(), nullptr);
  SpyHook second;
  m_Spy.Push(Root());
  second.Push(Root());
  EXPECT_EQ(Quor::MemHook::pRef->GetTopHook(), &second);
  EXPECT_EQ(second.Older(), &m_Spy);
  EXPECT_EQ(m_Spy.Newer(), &second);
  second.Remove();
  EXPECT_EQ(Quor::MemHook::pRef->GetTopHook(), &m_Spy);
  EXPECT_EQ(m_Spy.Newer(), nullptr);
  second.Push(Root());
  m_Spy.Remove();  // from the middle
  EXPECT_EQ(second.Older(), bottom);
  EXPECT_EQ(bottom->Newer(), &second);
  second.Remove();
  EXPECT_EQ(Quor::MemHook::pRef->GetTopHook(), bottom);
}

TEST_F(MemHookTest, EngineFunctionsAndOperatorsReachTheNewestHook) {
  m_Spy.Push(Root());
  void* p = _MEM_p_Alloc(40, "tag");
  _MEM_Free(p);
  _MEM_Free(nullptr);
  // Called by name: a new-expression and its delete may be elided by the compiler.
  void* q = ::operator new(sizeof(int));
  ::operator delete(q);
  void* arr = ::operator new[](10 * sizeof(double));
  ::operator delete[](arr);
  m_Spy.Remove();
  ASSERT_EQ(m_Spy.calls.size(), 6u);
  const char* ops[] = {"Alloc", "Free", "Alloc", "Free", "Alloc", "Free"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(m_Spy.calls[i].op, ops[i]);
    EXPECT_EQ(m_Spy.calls[i].kind, i % 2 == 0 ? 1 : 4);
    EXPECT_EQ(m_Spy.calls[i].allocator, Default());
  }
}

TEST_F(MemHookTest, ContainersAllocateFromTheAllocatorTheirTypeNames) {
  struct Tag {};
  std::vector<int, Quor::MemStdAllocator<int, Tag, Quor::MemDefaultAllocator>> v;
  for (int i = 0; i < 1000; ++i) v.push_back(i);
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(v.data()), Default());
  EXPECT_EQ(v[999], 999);
}

TEST_F(MemHookTest, ExhaustedDefaultAllocatorReturnsNullWithoutTheSwitcher) {
  std::vector<void*> blocks;
  blocks.reserve(4096);
  void* p = nullptr;
  while ((p = _MEM_p_Alloc(0x80000, "fill")) != nullptr) blocks.push_back(p);
  EXPECT_GT(blocks.size(), 10u);
  EXPECT_EQ(_MEM_p_Realloc(blocks[0], 0x4000000), nullptr);
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(blocks[0]), Default());
  for (void* b : blocks) _MEM_Free(b);
  EXPECT_NE(p = _MEM_p_Alloc(0x80000, "again"), nullptr);
  _MEM_Free(p);
}

// Spends the default allocator's bank, down to its smallest blocks.
void FillTheBank() {
  for (uint32_t size = 0x80000; size >= 16; size /= 2) {
    while (_MEM_p_Alloc(size, "fill") != nullptr) {
    }
  }
}

struct ContainerTag {};
using FrameworkVector = std::vector<int, Quor::MemStdAllocator<int, ContainerTag, Quor::MemDefaultAllocator>>;

void StandardContainerInASpentBank() {
  FillTheBank();
  std::vector<int> v(1000);
  std::_Exit(v[999]);
}

void FrameworkContainerInASpentBank() {
  FillTheBank();
  FrameworkVector v(1000);
  std::_Exit(v[999]);
}

void NothrowNewInASpentBank() {
  FillTheBank();
  std::_Exit(new (std::nothrow) char[4000] == nullptr ? 3 : 4);
}

// A container cannot take a null: when the bank is spent, the standard library's containers (through the
// throwing forms of global new) and the framework's stop with the fatal stop and a line, never writing
// through null. The nothrow forms still give null.
using MemHookDeathTest = MemHookTest;
TEST_F(MemHookDeathTest, AContainerStopsTheProgramWhenTheBankIsSpent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StandardContainerInASpentBank(), ::testing::ExitedWithCode(85),
              "Out of memory: an object or a container of the standard library asked for 4000 bytes and the "
              "memory banks cannot give them; the game cannot go on");
  EXPECT_EXIT(FrameworkContainerInASpentBank(), ::testing::ExitedWithCode(85),
              "Out of memory: a container of the framework asked for 4000 bytes");
  EXPECT_EXIT(NothrowNewInASpentBank(), ::testing::ExitedWithCode(3), "");
}

// A block of another allocator reallocated through the engine's function stays with its owner.
TEST_F(MemHookTest, ReallocationOfAnotherAllocatorsBlockGoesToItsOwner) {
  Quor::MemAllocDl283 other(Quor::MemSecondaryPageAlloc::pRef);
  char* p = static_cast<char*>(other.Alloc(40));
  std::memcpy(p, "owned elsewhere", 16);
  char* q = static_cast<char*>(_MEM_p_Realloc(p, 4000));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(q), &other);
  EXPECT_STREQ(q, "owned elsewhere");
  EXPECT_TRUE(Quor::MemDefaultAllocator::pRef->CheckConsistency());
  _MEM_Free(q);
  EXPECT_TRUE(other.CheckConsistency());
}

TEST_F(MemHookTest, SecondBankRequestsFailWithAReportWithoutTheirAllocator) {
  ASSERT_EQ(GetMEM2Allocator(), nullptr);
  OSHostBeginReportCapture();
  EXPECT_EQ(_MEM_p_Alloc2(64, "Textures"), nullptr);
  EXPECT_EQ(OSHostEndReportCapture(), "_MEM_p_Alloc2(64, Textures) failed, QUOR_ALLOC returned NULL\n");
}

// Blocks from before the start belong to the host C library for their whole life; blocks of a stopped
// framework are left alone.
TEST(MemLifetime, BlocksOutliveStartAndStopSafely) {
  SUCCEED();
  ASSERT_FALSE(Quor::MemSystemIsUp());
  char* before = static_cast<char*>(_MEM_p_Alloc(100, "before"));
  std::string* text = new std::string(200, 'x');
  ASSERT_NE(before, nullptr);
  Quor::StartEngine();
  EXPECT_FALSE(Quor::MemIsInBanks(before));
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(before), nullptr);
  before = static_cast<char*>(_MEM_p_Realloc(before, 5000));  // stays with the host library
  const bool movedToHost = before != nullptr && !Quor::MemIsInBanks(before);
  void* during = _MEM_p_Alloc(100, "during");
  const bool duringInBank = Quor::MemIsInBanks(during);
  delete text;
  Quor::ShutDownEngine();
  _MEM_Free(during);  // its allocator is gone: ignored
  _MEM_Free(before);
  EXPECT_TRUE(movedToHost);
  EXPECT_TRUE(duringInBank);
}

// Objects made while the framework runs and kept past its stop (the test runner's records, the platform
// stand-ins' singletons) keep their memory through a restart.
TEST(MemLifetime, BlocksKeptPastAStopSurviveARestart) {
  Quor::StartEngine();
  std::string* kept = new std::string(3000, 'k');
  std::vector<int>* numbers = new std::vector<int>(5000, 42);
  void* big = _MEM_p_Alloc(0x60000, "kept direct");
  std::memset(big, 0x3C, 0x60000);
  const bool inBank = Quor::MemIsInBanks(kept->data()) && Quor::MemIsInBanks(big);
  Quor::ShutDownEngine();
  Quor::StartEngine();
  // The new run's blocks must not land on the kept ones.
  std::vector<void*> fill;
  fill.reserve(4096);
  while (void* p = _MEM_p_Alloc(0x4000, "fill")) {
    std::memset(p, 0xEE, 0x4000);
    fill.push_back(p);
    if (fill.size() == 4096) break;
  }
  for (void* p : fill) _MEM_Free(p);
  Quor::ShutDownEngine();
  EXPECT_TRUE(inBank);
  EXPECT_EQ(*kept, std::string(3000, 'k'));
  EXPECT_EQ(*numbers, std::vector<int>(5000, 42));
  EXPECT_EQ(static_cast<unsigned char*>(big)[0x5FFFF], 0x3C);
  delete kept;  // their allocator is gone: the frees are ignored
  delete numbers;
  _MEM_Free(big);
}

// The memory lock is biased to the thread that took it first; that thread and any other still exclude
// each other, each entering again while it holds the lock, by either form (Lock and Unlock, or the
// scope guard's Enter and Leave) inside the other.
TEST(MemLockTest, EveryTwoThreadsExcludeEachOther) {
  Quor::MemLock& lock = Quor::SingleAccessMemoryLocker::Global();
  uint64_t counter = 0;
  // One locked increment, read and written apart so that two threads inside lose one.
  auto increment = [&] {
    const uint64_t seen = counter;
    for (int k = 0; k < 64; ++k) asm volatile("" ::: "memory");
    counter = seen + 1;
  };
  auto once = [&](uint64_t round) {
    if (round % 2 == 0) {
      lock.Lock();
      {
        Quor::MemAutoLock inner;
        increment();
      }
      lock.Unlock();
    } else {
      Quor::MemAutoLock outer;
      lock.Lock();
      increment();
      lock.Unlock();
    }
  };
  constexpr uint64_t kRounds = 5000;
  std::atomic<int> running{2};
  auto other = [&] {
    for (uint64_t i = 0; i < kRounds; ++i) once(i);
    running.fetch_sub(1);
  };
  std::thread first(other);
  std::thread second(other);
  uint64_t mine = 0;
  for (; running.load() != 0 || mine < kRounds; ++mine) once(mine);  // for as long as the others run
  first.join();
  second.join();
  EXPECT_EQ(counter, 2 * kRounds + mine);
}

// A host thread whose free waits for the memory lock while the framework stops and starts again (a
// library's detached thread ending, say) must not hand its block of the old heap to the new run, whose
// default allocator the restart builds at the same address over partly the same pages.
TEST(MemLifetime, AFreeWaitingForTheLockAcrossARestartLeavesTheNewRunAlone) {
  Quor::StartEngine();
  void* before = _MEM_p_Alloc(200, "before");
  void* block = _MEM_p_Alloc(200, "block");
  void* after = _MEM_p_Alloc(200, "after");
  void* guard = _MEM_p_Alloc(200, "guard");
  _MEM_Free(before);  // free neighbours whose links point into the old heap's bins
  _MEM_Free(after);
  std::thread freer;
  SpyHook spy;
  {
    Quor::MemAutoLock lock;
    freer = std::thread([block] { _MEM_Free(block); });
    while (Quor::SingleAccessMemoryLocker::Global().Waiters() == 0) std::this_thread::yield();
    Quor::ShutDownEngine();
    Quor::StartEngine();
    spy.calls.reserve(16);  // its records must not allocate through the chain they watch
    spy.Push(Quor::MemHook::pRef->Root());
  }
  freer.join();
  spy.Remove();
  EXPECT_TRUE(spy.calls.empty()) << spy.calls.size() << " requests of the old run reached the new chain";
  EXPECT_TRUE(Quor::MemDefaultAllocator::pRef->CheckConsistency());
  Quor::ShutDownEngine();
  (void)guard;  // kept past the stop: its allocator is gone
}

}  // namespace
