// Memory block caches: first fit by key, the data cache's search order, counters and teardown.
#include "sound/engine/data/CMemoryManager.h"

#include <gtest/gtest.h>

namespace {

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CMemoryManager::InitializeBlockMemoryPool());
    ASSERT_TRUE(CDataMemoryManager::InitializeDataBlockMemoryPool());
  }
  void TearDown() override {
    CDataMemoryManager::TerminateDataBlockMemoryPool();
    CMemoryManager::TerminateBlockMemoryPool();
  }
};

TEST_F(CacheTest, AFreeBlockOfTheKeyFitsASmallerRequest) {
  CMemoryManager cache;
  CBlockMemory* big = cache.GetBlockMemory(4096, -1);
  ASSERT_NE(big, nullptr);
  big->SetIsUsed(0);
  EXPECT_EQ(cache.GetBlockMemory(1000, -1), big);
  CBlockMemory* bigger = cache.GetBlockMemory(5000, -1);
  EXPECT_NE(bigger, big);
  EXPECT_EQ(cache.GetBlockCount(), 2u);
  EXPECT_EQ(cache.GetTotal(), 9096u);
  // A block of another key owns no data area and is never handed out.
  EXPECT_EQ(cache.GetBlockMemory(16, 5), nullptr);
  EXPECT_EQ(cache.GetBlockCount(), 3u);
}

TEST_F(CacheTest, TheDataCacheSearchesOnFromItsLastFind) {
  CDataMemoryManager cache;
  CDataBlockMemory* blocks[4];
  for (auto& block : blocks) {
    block = static_cast<CDataBlockMemory*>(cache.GetBlockMemory(100, -1));
    ASSERT_NE(block, nullptr);
  }
  // Blocks 2 and 1 free; the last find at 2 is where the next search starts: 2, 3, 0, 1.
  cache.SetMemoryBlockFree(blocks[2]);
  EXPECT_EQ(cache.GetUnusedBlockMemory(100, -1), blocks[2]);
  EXPECT_EQ(cache.GetLastIndex(), 2);
  blocks[2]->SetIsUsed(1);
  cache.SetMemoryBlockFree(blocks[1]);
  cache.SetMemoryBlockFree(blocks[0]);
  EXPECT_EQ(cache.GetUnusedBlockMemory(100, -1), blocks[0]);
  blocks[0]->m_ulRead = 7;
  blocks[0]->m_ulFilled = 9;
  CDataBlockMemory* again = static_cast<CDataBlockMemory*>(cache.GetBlockMemory(50, -1));
  EXPECT_EQ(again, blocks[0]);
  EXPECT_EQ(again->m_ulRead, 0u);
  EXPECT_EQ(again->m_ulFilled, 0u);
  EXPECT_EQ(cache.GetBlockMemory(100, -1), blocks[1]);
}

}  // namespace
