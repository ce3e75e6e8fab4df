// The grass patch cache under a fake clock: building once, rebuilding on a new patch version, reuse of
// stale entries, ageing across every cache, invalidation, and the deferred destruction of streams.
#include "graphics/effects/GrassCache.h"

#include <gtest/gtest.h>

#include "engine/base/Timer.h"
#include "graphics/effects/GRA.h"
#include "graphics/kit/GEOStream.h"
#include "tests/graphics/effects/grass_fixture.h"

namespace {

using grass_test::Drop;
using grass_test::Field;
using grass_test::Read;
using grass_test::SlotObject;

// Each test gets a freshly read field and a clock it moves by hand. Entry ages are differences
// between At() times, so they are exact and need no waiting.
class GrassCache : public ::testing::Test {
 protected:
  void SetUp() override {
    CTimeManager::sm_pInstance = &time_;
    At(100.0);
    field_ = Read(Field(5, 3));
    ASSERT_NE(field_, nullptr);
    field_->ast_Slots[0].pst_Object = &slot_.object;
    GRA_GrassField_UpdateNormalizedProb(field_);
    // Streams queued by earlier tests are gone before these start counting.
    GRA_PatchCache::PurgeDeleteStreams();
    GRA_PatchCache::PurgeDeleteStreams();
  }
  void TearDown() override {
    // The field goes before the purges, so that any stream its cache queues on the way out is
    // destroyed here and not counted by a later test. The clock pointer is cleared last, because
    // time_ dies with the fixture.
    Drop(field_);
    GRA_PatchCache::PurgeDeleteStreams();
    GRA_PatchCache::PurgeDeleteStreams();
    CTimeManager::sm_pInstance = nullptr;
  }
  // The clock counts microseconds: 100.0 becomes 100,000,000.
  void At(double seconds) { time_.m_RealTimeUs = static_cast<uint64_t>(seconds * 1e6); }
  GRA_GrassPatch* Patch(int i) { return &field_->pst_Tree->patches[i]; }
  GRA_PatchCache* Cache() { return field_->pst_Cache; }
  // Counts across all the deletion lists and skips null places in them.
  static size_t Queued() {
    size_t n = 0;
    for (const auto& list : GRA_PatchCache::sm_StreamsToDelete)
      for (const GEO_cl_InstanceStream* s : list) n += s != nullptr ? 1 : 0;
    return n;
  }

  CTimeManager time_;
  SlotObject slot_;
  GRA_tdst_GrassField* field_ = nullptr;
};

// An entry stays valid while the patch's version is the one it was built from. A lookup at 101
// returns the same stream and just refreshes the last use; raising the version builds a new stream
// and queues the old one.
TEST_F(GrassCache, ALookupBuildsOnceAndAgainOnANewVersion) {
  GRA_PatchCacheEntry* e = Cache()->GetPatchCacheEntry(Patch(1));
  ASSERT_EQ(Cache()->m_Entries.size(), 1u);
  EXPECT_EQ(Patch(1)->ul_CacheIndex, 0u);
  GEO_cl_InstanceStream* built = e->st_Streams.apst_Streams[0];
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetInstanceCount(), 120u);
  EXPECT_EQ(e->f_LastUse, 100.0f);
  At(101.0);
  EXPECT_EQ(Cache()->GetPatchCacheEntry(Patch(1))->st_Streams.apst_Streams[0], built)
      << "same frame, no rebuild";
  EXPECT_EQ(Cache()->m_Entries[0].f_LastUse, 101.0f);
  EXPECT_EQ(Queued(), 0u);

  ++Patch(1)->ul_Version;
  GEO_cl_InstanceStream* rebuilt = Cache()->GetPatchStreams(Patch(1))->apst_Streams[0];
  EXPECT_NE(rebuilt, nullptr);
  EXPECT_EQ(Queued(), 1u) << "the old stream waits for a purge";
  GRA_PatchCache::PurgeDeleteStreams();
  EXPECT_EQ(Queued(), 0u);
}

// The index stored in a patch is a hint, checked against the patch the entry names. Index 0 leads
// to patch 0's entry, so the scan finds entry 1 and repairs the hint. Index 77 lies past the two
// entries and must not be used to read the array; patch 2 has no entry yet and gets a new one at
// 2.
TEST_F(GrassCache, AStaleIndexIsFoundByScanning) {
  Cache()->GetPatchCacheEntry(Patch(0));
  Cache()->GetPatchCacheEntry(Patch(1));
  Patch(1)->ul_CacheIndex = 0;  // names patch 0's entry
  GRA_PatchCacheEntry* e = Cache()->GetPatchCacheEntry(Patch(1));
  EXPECT_EQ(e->pst_Patch, Patch(1));
  EXPECT_EQ(Patch(1)->ul_CacheIndex, 1u);
  Patch(2)->ul_CacheIndex = 77;
  Cache()->GetPatchCacheEntry(Patch(2));
  EXPECT_EQ(Patch(2)->ul_CacheIndex, 2u);
}

// Patch 1 takes over entry 0, whose last use was 6 seconds ago. Patch 0 still holds index 0, which
// now names patch 1's entry, so its next lookup must not accept that entry and builds anew.
TEST_F(GrassCache, StaleEntriesAreReusedBeforeTheArrayGrows) {
  Cache()->GetPatchCacheEntry(Patch(0));
  At(106.0);  // 6 seconds unused
  Cache()->GetPatchCacheEntry(Patch(1));
  ASSERT_EQ(Cache()->m_Entries.size(), 1u);
  EXPECT_EQ(Cache()->m_Entries[0].pst_Patch, Patch(1));
  EXPECT_EQ(Queued(), 1u) << "the taken entry's stream is queued";
  // Patch 0 comes back: a new entry, since the only one is fresh.
  Cache()->GetPatchCacheEntry(Patch(0));
  EXPECT_EQ(Cache()->m_Entries.size(), 2u);
}

TEST_F(GrassCache, AgeingFreesOldEntriesInEveryCache) {
  GRA_tdst_GrassField* other = Read(Field(5, 1));
  ASSERT_NE(other, nullptr);
  other->ast_Slots[0].pst_Object = &slot_.object;
  GRA_GrassField_UpdateNormalizedProb(other);
  Cache()->GetPatchCacheEntry(Patch(0));
  other->pst_Cache->GetPatchCacheEntry(&other->pst_Tree->patches[0]);
  // Patch 0's entry is now exactly 5 seconds old, which is not yet stale enough to be reused:
  // patch 1 gets entry 1.
  At(105.0);
  Cache()->GetPatchCacheEntry(Patch(1));
  At(111.0);
  // The call goes through the global list of caches, so the other field's entry is freed as well.
  // That makes two queued streams, one from each cache.
  GRA_PatchCache::DeleteOldEntriesFromAllCaches(10.0f);
  EXPECT_EQ(Cache()->m_Entries[0].pst_Patch, nullptr) << "11 seconds";
  EXPECT_EQ(Cache()->m_Entries[1].pst_Patch, Patch(1)) << "6 seconds";
  EXPECT_EQ(other->pst_Cache->m_Entries[0].pst_Patch, nullptr);
  EXPECT_EQ(Queued(), 2u);
  // A freed entry is taken first.
  Cache()->GetPatchCacheEntry(Patch(2));
  EXPECT_EQ(Patch(2)->ul_CacheIndex, 0u);
  Drop(other);
}

// An invalidation must check who owns the entry. Without one it does nothing, and with a forged
// index of 0 patch 1 must not free patch 0's entry. The owner's own call clears the entry's patch,
// resets the index and queues the stream, but leaves the entry in the array for reuse.
TEST_F(GrassCache, InvalidationFreesOnlyThePatchsOwnEntry) {
  Cache()->InvalidatePatchCacheEntry(Patch(0));
  EXPECT_TRUE(Cache()->m_Entries.empty());
  Cache()->GetPatchCacheEntry(Patch(0));
  Patch(1)->ul_CacheIndex = 0;
  Cache()->InvalidatePatchCacheEntry(Patch(1));
  EXPECT_EQ(Cache()->m_Entries[0].pst_Patch, Patch(0));
  Cache()->InvalidatePatchCacheEntry(Patch(0));
  EXPECT_EQ(Cache()->m_Entries[0].pst_Patch, nullptr);
  EXPECT_EQ(Patch(0)->ul_CacheIndex, GRA_Cul_NoCacheEntry);
  EXPECT_EQ(Queued(), 1u);
}

// The entry is 20 seconds old when the frame is prepared. Because the purge runs before the
// ageing, the stream queued now survives this preparation and goes at the next one; in the
// opposite order it would be destroyed at once.
TEST_F(GrassCache, QueuedStreamsOutliveTheirFrameByOnePurge) {
  Cache()->GetPatchCacheEntry(Patch(0));
  At(120.0);
  // The frame's preparation: purge, then ageing queues the entry's stream.
  GRA_GrassField_BeforeDraw();
  EXPECT_EQ(Queued(), 1u);
  GRA_GrassField_BeforeDraw();  // the next frame destroys it
  EXPECT_EQ(Queued(), 0u);
}

// A new cache is put at the head of the list and links to the one before it. Dropping its field
// must unlink it, or a walk over all caches would reach freed memory.
TEST_F(GrassCache, CachesJoinAndLeaveTheGlobalList) {
  GRA_tdst_GrassField* other = Read(Field(5, 1));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GRA_PatchCache::sm_pFirstCache, other->pst_Cache);
  EXPECT_EQ(other->pst_Cache->m_pNext, Cache());
  Drop(other);
  EXPECT_EQ(GRA_PatchCache::sm_pFirstCache, Cache());
}

}  // namespace
