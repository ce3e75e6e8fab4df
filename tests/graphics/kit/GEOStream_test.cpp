/*
 * Checks the instance stream's bookkeeping through its getters: the identity given for each usage,
 * and the block and sizes that an update leaves. The pending-write size holds the byte count from
 * BeginFastUpdate until EndUpdate puts 0xFFFFFFFF back. Every test builds its own streams, yet the
 * identity counter is shared by the whole run.
 */
#include "graphics/kit/GEOStream.h"

#include <gtest/gtest.h>

namespace {

TEST(InstanceStreamTest, IdentitiesByUsage) {
  GEO_cl_InstanceStream a(GEO_StreamUsage_Owned, GEO_InstanceType_Default);
  GEO_cl_InstanceStream b(GEO_StreamUsage_Owned, GEO_InstanceType_Default);
  GEO_cl_InstanceStream owned2(GEO_StreamUsage_Owned2, GEO_InstanceType_Default);
  GEO_cl_InstanceStream c(GEO_StreamUsage_Owned, GEO_InstanceType_Default);
  GEO_cl_InstanceStream external(GEO_StreamUsage_External, GEO_InstanceType_Default);
  // Usage 0 counts up from wherever the run's earlier streams left the counter; usage 2 takes no number.
  EXPECT_EQ(b.GetIdentity(), a.GetIdentity() + 1);
  // owned2 was built between b and c, so consecutive numbers here show that it left the counter
  // alone.
  EXPECT_EQ(c.GetIdentity(), b.GetIdentity() + 1);
  EXPECT_EQ(owned2.GetIdentity(), 0u);
  EXPECT_EQ(external.GetIdentity(), ~0ull);
  EXPECT_EQ(a.GetVersion(), 2);
  EXPECT_EQ(a.GetPendingWriteSize(), 0xFFFFFFFFu);
}

TEST(InstanceStreamTest, EachUpdateReplacesTheBlock) {
  GEO_cl_InstanceStream s(GEO_StreamUsage_Owned, GEO_InstanceType_Default);
  auto* records = static_cast<uint8_t*>(s.BeginFastUpdate(4, 56));
  ASSERT_NE(records, nullptr);
  records[4 * 56 - 1] = 1;  // the whole block is there
  EXPECT_EQ(s.GetDataSize(), 224u);
  EXPECT_EQ(s.GetPendingWriteSize(), 224u);
  s.EndUpdate();
  EXPECT_EQ(s.GetPendingWriteSize(), 0xFFFFFFFFu);
  EXPECT_EQ(s.GetData(), records);
  // An empty update frees the old block.
  EXPECT_EQ(s.BeginFastUpdate(0, 56), nullptr);
  EXPECT_EQ(s.GetDataSize(), 0u);
  EXPECT_EQ(s.GetPendingWriteSize(), 0u);
  EXPECT_EQ(s.GetUpdateCount(), 2u);
  // No EndUpdate follows, so Reset has to drop the block of an update that is still open.
  s.BeginFastUpdate(2, 8);
  EXPECT_EQ(s.Reset(), 0);
  EXPECT_EQ(s.GetData(), nullptr);
}

TEST(InstanceStreamTest, ExternalStreamsNeverAllocate) {
  GEO_cl_InstanceStream s(GEO_StreamUsage_External, GEO_InstanceType_Default);
  EXPECT_EQ(s.BeginFastUpdate(3, 16), nullptr);
  // 3 * 16 = 48: size and count are recorded although no block is given.
  EXPECT_EQ(s.GetDataSize(), 48u);
  s.EndUpdate();
  EXPECT_EQ(s.GetData(), nullptr);
  EXPECT_EQ(s.GetInstanceCount(), 3u);
}

}  // namespace
