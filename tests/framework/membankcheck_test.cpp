// The bank allocators' marks in a sanitised build: what the sanitizer sees of blocks in use, of their
// headers, of freed blocks, and the reports a one-byte overflow, a use after free and a double free give.
#include "framework/membankcheck.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/MEMdyn.h"
#include "framework/memallocdl283.h"
#include "framework/memallocfixed.h"
#include "framework/memallocstack.h"
#include "framework/membankcheck_testing.h"
#include "framework/memsecondarypagealloc.h"
#include "mem_fixture.h"

namespace {

class BankCheckTest : public memtest::FrameworkMemoryTest {
 protected:
  void SetUp() override {
    if (!Quor::BankCheck::kEnabled) GTEST_SKIP() << "only a sanitised build marks the banks";
    FrameworkMemoryTest::SetUp();
    m_pAlloc = new Quor::MemAllocDl283(Quor::MemSecondaryPageAlloc::pRef);
  }
  void TearDown() override {
    if (!Quor::BankCheck::kEnabled) return;
    delete m_pAlloc;
    FrameworkMemoryTest::TearDown();
  }
  static bool Poisoned(const void* p, size_t offset) {
    return Quor::BankCheck::IsPoisoned(static_cast<const char*>(p) + offset);
  }
  Quor::BankCheck::QuarantineScopeForTesting m_Quarantine{true};
  Quor::MemAllocDl283* m_pAlloc = nullptr;
};

// Every request is addressable for exactly its size; the bytes after it up to the next block's header,
// and that header, are not.
TEST_F(BankCheckTest, ABlockIsAddressableForExactlyItsSize) {
  for (uint32_t size : {0u, 1u, 7u, 8u, 33u, 40u, 488u, 489u, 5000u, 0x40000u}) {
    char* p = static_cast<char*>(m_pAlloc->Alloc(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Quor::BankCheck::AddressableBytes(p, size + 64), size) << size;
    EXPECT_TRUE(Poisoned(p, size)) << size;
    EXPECT_TRUE(Poisoned(p - 8, 0)) << size;  // its own header
    for (uint32_t alignment : {64u, 4096u}) {
      char* q = static_cast<char*>(m_pAlloc->AllocAligned(size, alignment));
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(Quor::BankCheck::AddressableBytes(q, size + 64), size) << size << " " << alignment;
      m_pAlloc->Free(q);
    }
    m_pAlloc->Free(p);
    // A block with pages of its own gives them back to the page reserve, which keeps its records there.
    if (size < 0x40000) {
      EXPECT_TRUE(Poisoned(p, 0)) << size;
    }
  }
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
}

// A reallocation keeps the contents the caller may read and marks the new size, in place or moved.
TEST_F(BankCheckTest, AReallocationMarksTheNewSize) {
  char* p = static_cast<char*>(m_pAlloc->Alloc(300));
  for (int i = 0; i < 300; ++i) p[i] = static_cast<char>(i);
  char* q = static_cast<char*>(m_pAlloc->Realloc(p, 100));  // shrinks in place
  ASSERT_EQ(q, p);
  EXPECT_EQ(Quor::BankCheck::AddressableBytes(q, 400), 100u);
  void* after = m_pAlloc->Alloc(16);
  char* r = static_cast<char*>(m_pAlloc->Realloc(q, 3000));  // moves
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Quor::BankCheck::AddressableBytes(r, 3100), 3000u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(r[i], static_cast<char>(i));
  EXPECT_TRUE(Poisoned(q, 0));
  m_pAlloc->Free(r);
  m_pAlloc->Free(after);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
}

// A freed block is not handed out again at once; the quarantine gives it back once it is full, and
// before the allocator would take more memory.
TEST_F(BankCheckTest, FreedBlocksWaitInTheQuarantine) {
  void* block = m_pAlloc->Alloc(40);
  void* guard = m_pAlloc->Alloc(40);
  m_pAlloc->Free(block);
  EXPECT_EQ(m_pAlloc->GetUsableSize(block), 0u);  // free for every query
  std::vector<void*> more;
  bool reused = false;
  for (int i = 0; i < 400 && !reused; ++i) {
    void* p = m_pAlloc->Alloc(40);
    reused = p == block;
    more.push_back(p);
    m_pAlloc->Free(m_pAlloc->Alloc(40));  // keeps the quarantine moving
  }
  EXPECT_TRUE(reused);
  EXPECT_GT(more.size(), 100u);
  for (void* p : more) m_pAlloc->Free(p);
  m_pAlloc->Free(guard);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
  const size_t footprint = m_pAlloc->GetFootprint();
  m_pAlloc->TrimUnusedPages();  // merges what waits, then gives the top back
  EXPECT_LE(m_pAlloc->GetFootprint(), footprint);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
}

TEST_F(BankCheckTest, PoolElementsAndStackBlocksAreMarked) {
  Quor::MemAllocFixed pool(24, 8, Quor::MemSecondaryPageAlloc::pRef);
  void* e = pool.Alloc();
  void* f = pool.Alloc();
  EXPECT_EQ(Quor::BankCheck::AddressableBytes(e, 24), 24u);
  EXPECT_TRUE(Poisoned(f, 24));  // the rest of the run
  pool.Free(e);
  EXPECT_TRUE(Poisoned(e, 0));
  EXPECT_NE(pool.Alloc(), e);  // waits in the quarantine
  pool.Free(f);

  Quor::MemAllocStack stack(Quor::MemSecondaryPageAlloc::pRef, 0x10000, 8);
  const uintptr_t marker = stack.GetMarker();
  char* s = static_cast<char*>(stack.InternalAlloc(13));
  EXPECT_EQ(Quor::BankCheck::AddressableBytes(s, 32), 13u);
  stack.FreeMarker(marker);
  EXPECT_TRUE(Poisoned(s, 0));
}

// The sanitizer's reports. Each runs in a child process that the report stops.
using BankCheckDeathTest = BankCheckTest;

void WriteByte(void* p, size_t offset) { static_cast<volatile char*>(p)[offset] = 1; }
char ReadByte(const void* p, size_t offset) { return static_cast<const volatile char*>(p)[offset]; }

TEST_F(BankCheckDeathTest, AnOverflowByOneByteIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A request that fills its chunk (the next header follows it) and one that leaves slack.
  for (uint32_t size : {40u, 33u}) {
    void* p = m_pAlloc->Alloc(size);
    EXPECT_DEATH(WriteByte(p, size), "AddressSanitizer: use-after-poison");
  }
  // Through the engine's function, in the first bank.
  void* e = _MEM_p_Alloc(100, "test");
  EXPECT_DEATH(WriteByte(e, 100), "AddressSanitizer: use-after-poison");
  _MEM_Free(e);
  Quor::MemAllocStack stack(Quor::MemSecondaryPageAlloc::pRef, 0x10000, 8);
  void* s = stack.InternalAlloc(13);
  EXPECT_DEATH(WriteByte(s, 13), "AddressSanitizer: use-after-poison");
}

TEST_F(BankCheckDeathTest, AUseAfterFreeIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  void* p = m_pAlloc->Alloc(40);
  void* large = m_pAlloc->Alloc(5000);
  m_pAlloc->Free(p);
  m_pAlloc->Free(large);
  EXPECT_DEATH(ReadByte(p, 0), "AddressSanitizer: use-after-poison");
  EXPECT_DEATH(WriteByte(large, 4000), "AddressSanitizer: use-after-poison");
  Quor::MemAllocFixed pool(24, 8, Quor::MemSecondaryPageAlloc::pRef);
  void* e = pool.Alloc();
  pool.Free(e);
  EXPECT_DEATH(WriteByte(e, 8), "AddressSanitizer: use-after-poison");
}

TEST_F(BankCheckDeathTest, ADoubleFreeIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  void* p = m_pAlloc->Alloc(40);
  m_pAlloc->Free(p);
  EXPECT_DEATH(m_pAlloc->Free(p), "Quor DL Malloc .*: double free of");
  void* inside = static_cast<char*>(m_pAlloc->Alloc(64)) + 16;
  EXPECT_DEATH(m_pAlloc->Free(inside), "free of an address inside a block");
  Quor::MemAllocFixed pool(24, 8, Quor::MemSecondaryPageAlloc::pRef);
  void* e = pool.Alloc();
  pool.Free(e);
  EXPECT_DEATH(pool.Free(e), "Quor Fixed-Size Allocator .*: double free of");
}

}  // namespace
