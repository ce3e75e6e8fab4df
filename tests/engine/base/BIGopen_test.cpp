// The archive manager: archives by name, default and current archive, presence tests and the key maps.
#include "engine/base/BIGopen.h"

#include "archive_fixture.h"

namespace {

class BIGopenTest : public ArchiveTest {
 protected:
  std::string Archive(uint32_t key) {
    tools::BigWriter w;
    w.AddFile(key, "k");
    return w.Build();
  }
};

TEST_F(BIGopenTest, OpeningTheSameNameInAnyCaseReturnsTheFirstArchive) {
  BFArchive* a = Open("Game.bf", Archive(1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(manager_->OpenArchive("GAME.BF", 1), a);
  EXPECT_EQ(manager_->GetArchiveCount(), 1u);
  EXPECT_EQ(manager_->FindArchive("game.bf"), a);
  EXPECT_EQ(manager_->OpenArchive(nullptr, 1), nullptr);
  EXPECT_EQ(manager_->OpenArchive("missing.bf", 1), nullptr);
  EXPECT_EQ(manager_->GetDefaultArchive(), a);
}

TEST_F(BIGopenTest, DefaultCurrentAndSelection) {
  BFArchive* a = Open("a.bf", Archive(1));
  BFArchive* b = Open("b.bf", Archive(2));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(manager_->GetDefaultBF(), a);
  manager_->SelectBinaryArchive(2);
  EXPECT_EQ(manager_->GetDefaultBF(), b);
  manager_->SelectBinaryArchive(99);  // nobody holds it: the current one stays
  EXPECT_EQ(manager_->GetDefaultBF(), b);
  manager_->EndSpeedMode();
  EXPECT_EQ(manager_->GetCurrentArchive(), a);
  manager_->CloseArchive(a);
  EXPECT_EQ(manager_->GetDefaultArchive(), nullptr);
  EXPECT_EQ(manager_->GetDefaultBF(), nullptr);
  manager_->SelectBinaryArchive(2);
  EXPECT_EQ(manager_->GetDefaultBF(), b);
}

TEST_F(BIGopenTest, PresenceAndValidityConsiderOnlyEnabledArchives) {
  Mount("off.bf", Archive(5));
  ASSERT_NE(manager_->OpenArchive("off.bf", 0), nullptr);
  EXPECT_FALSE(manager_->IsFilePresent(5));
  EXPECT_FALSE(manager_->IsFileValid(5));
  ASSERT_NE(Open("on.bf", Archive(6)), nullptr);
  EXPECT_TRUE(manager_->IsFilePresent(6));
  EXPECT_FALSE(manager_->IsFilePresent(5));
  EXPECT_TRUE(manager_->IsFileValid(12345));  // no lookup
  EXPECT_FALSE(manager_->IsFileValid(0xFFFFFFFFu));
}

TEST_F(BIGopenTest, KeyMapsShareBucketsAndDeleteBothWays) {
  EXPECT_EQ(BFManager::KeyBucket(0x000001FF), 0u);
  EXPECT_EQ(BFManager::KeyBucket(0x00000000), 0u);
  EXPECT_EQ(BFManager::KeyBucket(0x12340102), 3u);
  manager_->AddAddressWithKey(0x1FF, 0x1000);
  manager_->AddAddressWithKey(0x0, 0x2000);
  EXPECT_EQ(manager_->SearchAddressWithKey(0x1FF), 0x1000u);
  EXPECT_EQ(manager_->SearchAddressWithKey(0x0), 0x2000u);
  manager_->DeleteAddress(0x3000);  // never registered: nothing changes
  EXPECT_EQ(manager_->SearchKeyFromAddress(0x1000), 0x1FFu);
  manager_->DeleteAddress(0x1000);
  EXPECT_EQ(manager_->SearchAddressWithKey(0x1FF), 0xFFFFFFFFu);
  EXPECT_EQ(manager_->SearchKeyFromAddress(0x1000), 0xFFFFFFFFu);
  EXPECT_EQ(manager_->SearchAddressWithKey(0x0), 0x2000u);
}

// The reverse map takes its pairs late: what it answers must be what registering them one by one gives,
// across growth of its pending list, re-registrations and deletions between lookups.
TEST_F(BIGopenTest, ReverseLookupsSeeEveryRegistrationInOrder) {
  constexpr uint32_t kCount = 5000;
  for (uint32_t k = 1; k <= kCount; ++k) manager_->AddAddressWithKey(k, 0x100000u + k * 16u);
  EXPECT_EQ(manager_->SearchKeyFromAddress(0x100000u + 7u * 16u), 7u);
  // Key 7 moves to a new object; the old object still names it, as a registration leaves it.
  manager_->AddAddressWithKey(7, 0x900000u);
  // Another key re-registers an object already known: the later key wins.
  manager_->AddAddressWithKey(kCount + 1, 0x100000u + 9u * 16u);
  for (uint32_t k = kCount + 2; k <= 2 * kCount; ++k) manager_->AddAddressWithKey(k, 0x100000u + k * 16u);
  EXPECT_EQ(manager_->SearchKeyFromAddress(0x900000u), 7u);
  EXPECT_EQ(manager_->SearchKeyFromAddress(0x100000u + 7u * 16u), 7u);
  EXPECT_EQ(manager_->SearchKeyFromAddress(0x100000u + 9u * 16u), kCount + 1);
  EXPECT_EQ(manager_->SearchKeyFromAddress(0x100000u + 2 * kCount * 16u), 2 * kCount);
  manager_->DeleteAddress(0x100000u + 4000u * 16u);
  EXPECT_EQ(manager_->SearchAddressWithKey(4000), 0xFFFFFFFFu);
  manager_->AddAddressWithKey(4000, 0xA00000u);
  manager_->DeleteAddress(0xA00000u);
  EXPECT_EQ(manager_->SearchAddressWithKey(4000), 0xFFFFFFFFu);
  EXPECT_EQ(manager_->SearchAddressWithKey(4001), 0x100000u + 4001u * 16u);
  for (uint32_t k : {1u, 2u, 1000u, 1025u, 2048u, 9999u})
    EXPECT_EQ(manager_->SearchKeyFromAddress(0x100000u + k * 16u), k) << k;
}

TEST_F(BIGopenTest, SharedBufferRequests) {
  EXPECT_EQ(BIG_p_RequestBuffer(16), BIG_gp_GlobalBuffer);
  EXPECT_EQ(BIG_p_RequestBuffer(static_cast<uint32_t>(BIG_gi_GlobalBufferSize)), BIG_gp_GlobalBuffer);
  EXPECT_EQ(BIG_p_RequestBuffer(static_cast<uint32_t>(BIG_gi_GlobalBufferSize) + 1), nullptr);
}

}  // namespace
