#include "framework/switcherhook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/MEMdyn.h"
#include "framework/memallocdl283.h"
#include "framework/mempagemarker.h"
#include "framework/memsecondarypagealloc.h"
#include "framework/memsyspage.h"
#include "mem_fixture.h"
#include "platform/os/os_memory.h"

namespace {

// Records the allocator each request names on its way below the switcher.
struct BelowHook : Quor::MemoryHook {
  void* Realloc(void* p, uint32_t size, Quor::MemInterface* a, int32_t line, const char* text) override {
    seen.push_back(a);
    return Quor::MemoryHook::Realloc(p, size, a, line, text);
  }
  void Free(int32_t kind, void* p, Quor::MemInterface* a, int32_t line, const char* text) override {
    seen.push_back(a);
    Quor::MemoryHook::Free(kind, p, a, line, text);
  }
  std::vector<Quor::MemInterface*> seen;
};

// The engine's set-up with a first bank of 2 MB for the framework, so that it fills quickly.
class SwitcherHookTest : public memtest::FrameworkMemoryTest {
 protected:
  void Configure(Quor::RunTimeConfig& config) override {
    AllocMEM2AllocatorInMEM2();
    RegisterMemoryHook();
    config.m_SysPageReserve = 2 << 20;
  }
  void SetUp() override {
    FrameworkMemoryTest::SetUp();
    m_Fill.reserve(1024);
    m_Below.seen.reserve(64);
  }
  void TearDown() override {
    for (void* p : m_Fill) _MEM_Free(p);
    FrameworkMemoryTest::TearDown();
  }
  // Allocates 64 KB blocks until one comes from the second bank; returns it.
  void* FillFirstBank() {
    for (int i = 0; i < 1000; ++i) {
      void* p = _MEM_p_Alloc(0x10000, "fill");
      if (p == nullptr) return nullptr;
      if (OSHostIsInMEM2(p)) return p;
      m_Fill.push_back(p);
    }
    return nullptr;
  }
  void InsertBelowSwitcher() {
    SwitcherHook::Instance()->Remove();
    m_Below.Push(Quor::MemHook::pRef->Root());
    SwitcherHook::Instance()->Push(Quor::MemHook::pRef->Root());
  }
  Quor::MemInterface* Default() { return Quor::MemDefaultAllocator::pRef; }
  Quor::MemInterface* Mem2() { return GetMEM2Allocator(); }

  std::vector<void*> m_Fill;
  BelowHook m_Below;
};

TEST_F(SwitcherHookTest, InstalledByTheUserHookWithTheSecondBankAllocator) {
  ASSERT_NE(SwitcherHook::Instance(), nullptr);
  EXPECT_EQ(Quor::MemHook::pRef->GetTopHook(), SwitcherHook::Instance());
  ASSERT_NE(Mem2(), nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(Mem2()), MEM2_Allocator::instanceBuffer);
  void* p = _MEM_p_Alloc2(100, "mem2");
  EXPECT_TRUE(OSHostIsInMEM2(p));
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(p), Mem2());
  _MEM_Free(p);
}

// With not one page left in the first bank, the second bank still gets the page-map table of its region.
TEST_F(SwitcherHookTest, SecondBankServesWhenTheFirstHasNoPageLeft) {
  std::vector<void*> pages;
  pages.reserve(1024);
  while (void* page =
             Quor::MemSysPage::pRef->AllocPage(nullptr, 4096, Quor::kPageReserve | Quor::kPageCommit)) {
    pages.push_back(page);
  }
  void* p = _MEM_p_Alloc(0x10000, "spill");
  for (void* page : pages) Quor::MemSysPage::pRef->FreePage(page, 4096, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(OSHostIsInMEM2(p));
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(p), Mem2());
  _MEM_Free(p);
}

TEST_F(SwitcherHookTest, SmallReallocationThatFitsStaysInTheFirstBank) {
  void* p = _MEM_p_Alloc(16, "a");
  void* q = _MEM_p_Realloc(p, 32);
  EXPECT_TRUE(OSHostIsInMEM1(q));
  _MEM_Free(q);
}

TEST_F(SwitcherHookTest, FullFirstBankServesFromTheSecondAndFreesRouteBack) {
  void* p = FillFirstBank();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(p), Mem2());
  std::memset(p, 0x77, 0x10000);
  // A free naming the default allocator reaches the second-bank allocator.
  InsertBelowSwitcher();
  {
    Quor::MemAutoLock lock;
    Quor::MemHook::pRef->GetTopHook()->Free(Quor::kMemFreePlain, p, Default(), 0, nullptr);
  }
  ASSERT_EQ(m_Below.seen.size(), 1u);
  EXPECT_EQ(m_Below.seen[0], Mem2());
  EXPECT_EQ(GetMEM2Allocator()->GetAllocatedSize(p, nullptr), 0u);  // no longer in use
}

TEST_F(SwitcherHookTest, ReallocationMovesToTheSecondBankWhenTheFirstIsFull) {
  char* small = static_cast<char*>(_MEM_p_Alloc(100, "small"));
  for (int i = 0; i < 100; ++i) small[i] = static_cast<char>(i * 3);
  void* last = FillFirstBank();
  ASSERT_NE(last, nullptr);
  m_Fill.push_back(last);
  char* moved = static_cast<char*>(_MEM_p_Realloc(small, 0x30000));
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(OSHostIsInMEM2(moved));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(moved[i], static_cast<char>(i * 3));
  EXPECT_EQ(Quor::MemDefaultAllocator::pRef->GetAllocatedSize(small, nullptr),
            0u);  // the old block went back
  // A null block that the first bank cannot serve comes from the second.
  void* fresh = _MEM_p_Realloc(nullptr, 0x30000);
  EXPECT_TRUE(OSHostIsInMEM2(fresh));
  // Second-bank blocks reallocate within the second bank.
  char* again = static_cast<char*>(_MEM_p_Realloc(moved, 0x38000));
  EXPECT_TRUE(OSHostIsInMEM2(again));
  EXPECT_EQ(again[99], static_cast<char>(99 * 3));
  _MEM_Free(again);
  _MEM_Free(fresh);
}

TEST_F(SwitcherHookTest, SecondBankReallocationNamingAnotherAllocatorPassesItOn) {
  Quor::MemAllocDl283 other(Quor::MemSecondaryPageAlloc::pRef);
  void* p = other.Alloc(64);
  ASSERT_TRUE(OSHostIsInMEM2(p));
  InsertBelowSwitcher();
  void* q = nullptr;
  {
    Quor::MemAutoLock lock;
    q = Quor::MemHook::pRef->GetTopHook()->Realloc(p, 128, &other, 0, nullptr);
  }
  ASSERT_EQ(m_Below.seen.size(), 1u);
  EXPECT_EQ(m_Below.seen[0], &other);
  other.Free(q);
  m_Below.Remove();
}

TEST_F(SwitcherHookTest, RemovalWhenNeverInstalledDoesNothing) {
  OlvoMemoryHooker(false);  // removes the installed hook
  EXPECT_EQ(SwitcherHook::Instance(), nullptr);
  OlvoMemoryHooker(false);  // nothing installed: nothing happens
  EXPECT_EQ(SwitcherHook::Instance(), nullptr);
  EXPECT_NE(Quor::MemHook::pRef->GetTopHook(), nullptr);
}

}  // namespace
