// Personalities: their file, sharing and the manager's life.
#include "engine/script/AIfunctions_personality.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/script/AIfunctions_decision.h"
#include "framework/initializer.h"

namespace {

// Builds a personality file in memory, low byte first: U16(0x0ABC) appends 0xBC, then 0x0A, and
// U32 writes its low half before its high half. Each call returns the builder so that fields can
// be chained.
struct File {
  std::vector<char> bytes;
  File& U16(uint16_t v) {
    bytes.push_back(static_cast<char>(v));
    bytes.push_back(static_cast<char>(v >> 8));
    return *this;
  }
  File& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
};

// Version, 7, two values, two moments (one pair, none), value -3, id 0xABC, a 3-byte block.
File Sample(uint16_t version = 0) {
  File f;
  // The header takes 16 bytes: four 16-bit fields, then two 32-bit ones. The two values follow at
  // offset 16 and the moments at 24.
  f.U16(version).U16(7).U16(2).U16(2).U32(static_cast<uint32_t>(-3)).U32(0xABC);
  f.U32(11).U32(22);
  // A moment is one word, its number of pairs, then two words per pair. The second moment has a
  // count of 0 and so no pair data.
  f.U32(5).U32(1).U32(100).U32(200);
  f.U32(6).U32(0);
  f.U32(3);
  f.bytes.insert(f.bytes.end(), {'x', 'y', 'z'});
  return f;
}

class Personality : public testing::Test {
 protected:
  static void SetUpTestSuite() { Quor::StartEngine(); }
  // Ends the manager after each test so that its list does not carry over. Where a test has
  // already made it go, the pointer is null and delete does nothing.
  void TearDown() override { delete AI_PersonalityMgr::ms_PersonalityMgr; }
};

TEST_F(Personality, FileLoadsWholeAndDamagedOrOtherVersionsStayUnloaded) {
  File f = Sample();
  AI_Personality p;
  ASSERT_TRUE(p.LoadBinary(f.bytes.data(), static_cast<uint32_t>(f.bytes.size())));
  EXPECT_EQ(p.uw_Value2, 7);
  EXPECT_EQ(p.l_Value, -3);
  EXPECT_EQ(p.ul_Id, 0xABCu);
  ASSERT_EQ(p.uw_NbValues, 2);
  EXPECT_EQ(p.pl_Values[1], 22);
  ASSERT_EQ(p.uw_NbMoments, 2);
  EXPECT_EQ(p.pst_Moments[0].ul_NbPairs, 1u);
  EXPECT_EQ(p.pst_Moments[0].pl_Pairs[1], 200);
  // A moment without pairs keeps a null pointer, so callers must look at the count first.
  EXPECT_EQ(p.pst_Moments[1].pl_Pairs, nullptr);
  ASSERT_EQ(p.ul_BlockSize, 3u);
  EXPECT_EQ(p.pc_Block[2], 'z');
  EXPECT_FALSE(p.LoadBinary(f.bytes.data(), static_cast<uint32_t>(f.bytes.size())));  // already loaded
  p.Unload();
  EXPECT_EQ(p.b_Loaded, 0u);
  EXPECT_EQ(p.uw_NbValues, 0);

  File other = Sample(1);
  // Each cut ends in another part: 0 and 4 in the header, 17 in the first value, 30 in the first
  // moment's pair count, and the last one a single byte short of the block's end.
  for (size_t cut : {size_t{0}, size_t{4}, size_t{17}, size_t{30}, f.bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    AI_Personality q;
    EXPECT_FALSE(q.LoadBinary(f.bytes.data(), static_cast<uint32_t>(cut)));
    EXPECT_EQ(q.b_Loaded, 0u);
    // A failed load must leave nothing behind, even when it broke off after the values.
    EXPECT_EQ(q.pl_Values, nullptr);
  }
  File huge;
  // A bare 16-byte header that announces 65535 values and 65535 moments. The counts have to be
  // checked against the bytes really given.
  huge.U16(0).U16(0).U16(0xFFFF).U16(0xFFFF).U32(0).U32(0);
  AI_Personality q;
  EXPECT_FALSE(q.LoadBinary(huge.bytes.data(), static_cast<uint32_t>(huge.bytes.size())));
  // Another version: listed through the manager, counted, unloaded.
  AI_Personality* listed = AI_PersonalityMgr::Get()->CreatePersonality(nullptr);
  EXPECT_FALSE(listed->LoadBinary(other.bytes.data(), static_cast<uint32_t>(other.bytes.size())));
  EXPECT_EQ(listed->b_Loaded, 0u);
  // A failed load does not take the personality off the manager's list.
  EXPECT_EQ(AI_PersonalityMgr::Get()->m_List.size(), 1u);
}

TEST_F(Personality, SharedPersonalitiesLiveWhileUsedAndTheManagerWithThem) {
  AI_PersonalityMgr* m = AI_PersonalityMgr::Get();
  AI_Personality* a = m->CreatePersonality("brave");
  // A personality is identified by the checksum of its name, which is why a second request for the
  // same name gives the same object.
  EXPECT_EQ(a->ul_Id, AI_crc32("brave"));
  EXPECT_EQ(m->CreatePersonality("brave"), a);
  EXPECT_EQ(m->GetPersonality("brave"), a);
  EXPECT_EQ(m->GetPersonality("shy"), nullptr);
  EXPECT_EQ(m->GetPersonality(nullptr), nullptr);
  AI_Personality* b = m->CreatePersonality("shy");
  // Two objects hold a, one holds b.
  AI_PersonalityPostLoadingCallback(reinterpret_cast<uintptr_t>(a));
  // Creating does not count as a use; this callback does. After the three calls a has two uses and
  // b has one.
  AI_PersonalityPostLoadingCallback(reinterpret_cast<uintptr_t>(a));
  AI_PersonalityPostLoadingCallback(reinterpret_cast<uintptr_t>(b));
  m->DestroyPersonality(a);
  // The first destroy only lowers the count from 2 to 1, so a stays listed and may still be read.
  EXPECT_EQ(a->l_NbUses, 1);
  ASSERT_EQ(m->m_List.size(), 2u);
  AI_Personality stranger;
  m->DestroyPersonality(&stranger);  // not listed: nothing
  m->DestroyPersonality(nullptr);
  // The last use of a is given up here: it leaves the list and the pointer must not be used again.
  // The manager stays because b is still listed.
  m->DestroyPersonality(a);
  EXPECT_EQ(m->m_List.size(), 1u);
  EXPECT_EQ(AI_PersonalityMgr::ms_PersonalityMgr, m);
  m->DestroyPersonality(b);  // the last one: the manager goes too
  EXPECT_EQ(AI_PersonalityMgr::ms_PersonalityMgr, nullptr);
  // The old manager pointer m is dead by now; Get builds a new manager with an empty list.
  AI_PersonalityMgr* fresh = AI_PersonalityMgr::Get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->m_List.empty());
}

}  // namespace
