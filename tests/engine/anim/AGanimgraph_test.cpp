/*
 * Builds animation graph banks and fight matrix files in memory, loads them through the engine and
 * checks the resulting records, limits and lifetimes. The bank loading tests start from RichBank,
 * encode it with the tool writer and compare the loaded fields with the values put in, so a
 * changed builder value needs matching expectations. Banks live in a shared manager and hold a
 * shared fight matrix database; the fixture clears both after a test. Later tests cover driver
 * evaluation, loading by archive key with a deferred fight matrix, and objects that share one
 * bank.
 */
#include "engine/anim/AGanimgraph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/AGIdriver.h"
#include "engine/anim/AGfightmatrix.h"
#include "engine/anim/ANI.h"
#include "engine/base/BAScrc.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/objects/OBJstruct.h"
#include "tests/engine/base/archive_module.h"
#include "tests/engine/base/framework_scope.h"
#include "tools/bigwriter.h"
#include "tools/graphwriter.h"

namespace {

using tools::GraphBank;
using tools::GraphClip;
using tools::GraphGroup;
using tools::GraphPose;
using tools::GraphTriggerBind;

class AnimGraph : public ::testing::Test {
 protected:
  // The manager and the database are reached through statics, so a leftover bank would be met by
  // the next test. This also runs after a failed ASSERT, which returns early from the test body.
  // GoogleTest calls it before the fixture's members are destroyed, so framework_ still exists
  // while banks are freed.
  void TearDown() override {
    // Destroying the last bank also removes the manager, after which Peek returns null and the
    // loop ends. Get would make a new manager instead, and the loop would not stop.
    while (AG_AnimGraphMgr* m = AG_AnimGraphMgr::Peek()) {
      AG_AnimGraph* b = m->m_Banks.front();
      // DestroyAnimGraph gives back one use and removes the bank when no other is left: a count of
      // 2 would drop to 1 and the bank would stay. Zeroing the count makes one call enough.
      b->ul_Users = 0;
      AG_AnimGraphMgr::DestroyAnimGraph(b);
    }
    if (AG_FightMatrixDB* db = AG_FightMatrixDB::sp_FightMatrixDB) {
      // Whatever count a test left, this turns the next release into the last one. A test that
      // reached the database through Get, without a bank, relies on this to have it freed.
      db->ul_RefCount = 1;
      db->DecRefCount();
    }
  }
  // With a null name no existing bank is looked up, so each call gives a separate bank, named
  // after its own address.
  static AG_AnimGraph* NewBank() { return AG_AnimGraphMgr::Get()->CreateAnimGraph(nullptr); }

  framework_test::FrameworkScope framework_;
};

// A clip that carries one of each record: two trigger binds (the second repeats a key), a group of two
// properties, related clips, and two receive records.
GraphClip RichClip(uint32_t word) {
  GraphClip c;
  c.name = "clip";
  c.tag = "TAGNAME12";  // longer than the 8 kept
  c.receives = {{7, 70}, {8, 80}};
  c.clipWord = word;
  c.shortA = 3;
  // Wider than the field it ends up in: the loaded clip keeps the low byte, 0x34 here and 0xCD for
  // byteB's 0xABCD.
  c.byteA = 0x1234;
  c.floatA = 1.5f;
  c.floatB = 2.5f;
  c.floatC = 3.5f;
  c.byteB = 0xABCD;
  c.byteC = 9;
  c.shortD = 11;
  c.shortE = 12;
  c.shortF = 13;
  c.shortG = 14;
  c.floatD = 4.5f;
  c.wordB = 0x55;
  c.shortB = 21;
  c.shortC = 22;
  GraphTriggerBind b1;
  // The two halves end up in one packed word: 0xA1 shifted up 16 bits, or'ed with 0xB2, gives
  // 0x00A100B2. From a version 0 file the lower half reads as zero, giving 0x00A10000.
  b1.first = 0xA1;
  b1.second = 0xB2;
  for (uint32_t i = 0; i < 8; ++i) b1.triggers[i] = 100 + i;
  // Key 5 comes twice within this bind, first with value 1 and then with 3. The loaded map
  // therefore has two entries, not three, and key 5 holds 3.
  b1.analogs = {{5, 1, 0.5f}, {6, 2, 0.25f}, {5, 3, 0.75f}};
  c.binds = {b1, GraphTriggerBind{}};
  c.groupWord = 0x77;
  c.groups = {GraphGroup{4, 0x44, 0.125f, {{1, 1.0f}, {2, 2.0f}}}};
  c.related = true;
  c.relatedClips[0] = 17;
  // A negative entry at a high index shows that the sign survives and that the list is read that
  // far.
  c.relatedClips[31] = -2;
  c.relatedName = "related";
  // The loaded clip keeps the low 16 bits, 0x5678. Several tests check this value to show that the
  // reader was still in step after the variable-length records before it.
  c.finalValue = 0x12345678;
  return c;
}

GraphBank RichBank(int32_t version) {
  GraphBank b;
  b.version = version;
  b.name = "bank";
  b.fightMatrixKey = 0;
  b.param1 = 0.5f;
  b.param2 = 0.75f;
  // The third enumeration holds group names and the register of the same index holds that group's
  // property names, both stored as CRCs.
  b.enums = {{1, 2}, {3}, {crc32("Animators")}};
  b.clipTypes = {4, 5};
  b.clipRelations = {6};
  b.registers = {{7}, {crc32("BlendTime")}};
  // The pools are shared by the whole bank, so they must cover the sum over its clips and poses.
  // Two clips with two binds each need 4 triggers; groups need 2 for the clips and 1 for the pose;
  // properties need 2 + 2 + 1 = 5. The pool test lowers these sizes on purpose.
  b.triggerPool = 8;
  b.relatedPool = 4;
  b.groupPool = 4;
  b.propertyPool = 8;
  b.clips = {RichClip(1), RichClip(2)};
  GraphPose p;
  p.name = "pose";
  p.tagId = 42;
  p.a = 5;
  p.c = 6;
  p.poseByte = 3;
  p.poseWord = 9;
  p.hasGroup = true;
  p.group = GraphGroup{1, 2, 3.0f, {{9, 9.0f}}};
  b.poses = {p};
  b.firstIndex = {10, 11, 12};
  b.secondIndex = {13};
  b.indexTable = {20, 21};
  // Property i gets the value 100 + i, so a shifted or missing entry shows up in the comparison by
  // index.
  for (uint32_t i = 0; i < 16; ++i) b.recognized.push_back({i, 100 + i});
  return b;
}

bool Load(AG_AnimGraph* bank, const std::string& bytes) {
  return bank->LoadBinary(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST_F(AnimGraph, EveryVersionReadsBackWhatTheWriterWrote) {
  for (int32_t v = 0; v <= 8; ++v) {
    SCOPED_TRACE("version " + std::to_string(v));
    // A fresh bank for each version, because a loaded bank refuses a second load.
    AG_AnimGraph* bank = NewBank();
    ASSERT_TRUE(Load(bank, tools::EncodeGraphBank(RichBank(v))));
    EXPECT_EQ(bank->ul_Loaded, 1u);
    EXPECT_FLOAT_EQ(bank->f_Param2, 0.75f);
    EXPECT_EQ(bank->ast_Enums[2].aul_Crc[0], crc32("Animators"));
    EXPECT_EQ(bank->auw_ClipRelations[0], 6);
    EXPECT_EQ(bank->ast_Registers[1].aul_Crc[0], crc32("BlendTime"));
    ASSERT_EQ(bank->uw_NbClips, 2);
    // The second clip is checked because it is reached correctly only if the whole first clip was
    // read with the right length.
    const DfTagClip& c = bank->pst_Clips[1];
    EXPECT_EQ(c.pst_Bank, bank);
    EXPECT_EQ(c.ul_ClipWord, 2u);
    EXPECT_EQ(std::string(c.ac_Tag, 8), "TAGNAME1");  // eight of the tag kept
    EXPECT_EQ(c.uc_ByteA, 0x34);
    EXPECT_EQ(c.uc_ByteB, 0xCD);
    EXPECT_FLOAT_EQ(c.f_FloatC, 3.5f);
    EXPECT_EQ(c.st_ReceiveInfo.w_Value, 7);  // the first receive record
    EXPECT_EQ(c.st_ReceiveInfo.ul_Value, 70u);
    EXPECT_EQ(c.w_ShortG, 14);
    EXPECT_FLOAT_EQ(c.f_FloatD, 4.5f);
    // This word and the neighbouring shorts are expected from version 2 on; for older files they
    // must read as zero rather than keep stale data.
    EXPECT_EQ(c.ul_WordB, v >= 2 ? 0x55u : 0u);
    EXPECT_EQ(c.w_ShortC, v >= 2 ? 22 : 0);
    ASSERT_NE(c.pst_FirstTriggerBind, nullptr);
    const DfTriggerBind& b = *c.pst_FirstTriggerBind;
    EXPECT_EQ(b.ul_Packed, v > 0 ? 0x00A100B2u : 0x00A10000u);
    // The eight trigger words are read as four pairs, so pair 3, word 1 is flat index 3 * 2 + 1 =
    // 7, written as 100 + 7.
    EXPECT_EQ(b.ast_Triggers[3].aul_Words[1], 107u);
    ASSERT_EQ(b.m_Analogs.size(), 2u);
    EXPECT_EQ(b.m_Analogs.at(5).ul_Value, 3u);  // a repeated key keeps its last value
    ASSERT_NE(b.pst_Next, nullptr);
    EXPECT_EQ(b.pst_Next->pst_Next, nullptr);
    EXPECT_EQ(c.ul_GroupWord, 0x77u);
    ASSERT_NE(c.pst_Groups, nullptr);
    ASSERT_EQ(c.pst_Groups->size(), 1u);
    const AG_GroupProperties& g = *(*c.pst_Groups)[0];
    EXPECT_EQ(g.l_GroupId, 4);
    ASSERT_NE(g.pst_Properties, nullptr);
    ASSERT_EQ(g.pst_Properties->size(), 2u);
    EXPECT_FLOAT_EQ((*g.pst_Properties)[1]->f_Value, 2.0f);
    ASSERT_NE(c.pst_RelatedClips, nullptr);
    EXPECT_EQ(c.pst_RelatedClips->aw_Clips[31], -2);
    EXPECT_STREQ(c.pst_RelatedClips->asz_Name, "related");
    EXPECT_EQ(c.uw_FinalShort, 0x5678);
    ASSERT_EQ(bank->uw_NbPoses, 1);
    const DfTagPose& p = bank->pst_Poses[0];
    EXPECT_EQ(p.uw_TagId, 42);
    EXPECT_EQ(p.w_C, 6);
    EXPECT_EQ(p.ul_PoseWord, 9u);
    ASSERT_NE(p.pst_Group, nullptr);
    EXPECT_EQ(p.pst_Group->l_GroupId, 1);
    ASSERT_EQ(bank->ul_FirstIndexLength, 3u);
    EXPECT_EQ(bank->ul_FirstIndexLengthCopy, 3u);
    EXPECT_EQ(bank->puw_FirstIndexList[2], 12);
    EXPECT_EQ(bank->puw_SecondIndexList[0], 13);
    EXPECT_EQ(bank->auw_IndexTable[1], 21);
    // The file carries two entries, yet the far end of the table must read 0 after a load. An
    // unloaded bank holds 0xFFFF there instead.
    EXPECT_EQ(bank->auw_IndexTable[1999], 0);
    // Recognised properties: all 16 from version 7, the first 13 in versions 2 to 6, none before.
    const uint32_t filled = v >= 7 ? 16 : v >= 2 ? 13 : 0;
    // Entries the file does not supply must hold all ones, the mark for an unmapped property. In a
    // version 2 file, index 12 reads 112 and index 13 reads 0xFFFFFFFF.
    for (uint32_t i = 0; i < eRP_Count; ++i)
      EXPECT_EQ(bank->ast_Recognized[i].ul_Property, i < filled ? 100 + i : 0xFFFFFFFFu) << "property " << i;
  }
}

TEST_F(AnimGraph, BinaryDataLeavesTheNamesOut) {
  for (int32_t v : {3, 8}) {
    GraphBank b = RichBank(v);
    b.binary = true;
    // The reader learns from these two globals, not from the bytes, that names are absent. They
    // must agree with b.binary, or the reader would take other data for names and lose its place.
    LOA_gb_SpeedMode = 1;
    BIG_gi_ReadMode = 2;
    AG_AnimGraph* bank = NewBank();
    const bool loaded = Load(bank, tools::EncodeGraphBank(b));
    // Both globals are restored before the ASSERT, since a failing ASSERT returns at once and
    // would leave binary mode on for later tests.
    LOA_gb_SpeedMode = 0;
    BIG_gi_ReadMode = 0;
    ASSERT_TRUE(loaded) << "version " << v;
    EXPECT_EQ(bank->pst_Clips[1].uw_FinalShort, 0x5678) << "version " << v;
    EXPECT_EQ(bank->pst_Poses[0].ul_PoseWord, 9u) << "version " << v;
  }
}

TEST_F(AnimGraph, DamagedOrOversizedFilesAreRefusedAndLeaveTheBankEmpty) {
  struct Case {
    const char* what;
    // Each case starts from a valid version 8 bank and alters one thing, so a refusal can be
    // traced to that change. The lambdas capture nothing, which lets them convert to this plain
    // function pointer.
    void (*change)(GraphBank&);
  };
  const Case cases[] = {
      {"four enumerations", [](GraphBank& b) { b.enums.resize(4); }},
      {"27 clip types", [](GraphBank& b) { b.clipTypes.resize(27); }},
      {"10 clip relations", [](GraphBank& b) { b.clipRelations.resize(10); }},
      {"33 registers", [](GraphBank& b) { b.registers.resize(33); }},
      {"17 recognised properties", [](GraphBank& b) { b.recognized.resize(17); }},
      {"an enumeration of 65 names", [](GraphBank& b) { b.enums[0].resize(65); }},
      {"version 9", [](GraphBank& b) { b.version = 9; }},
  };
  for (const Case& c : cases) {
    GraphBank b = RichBank(8);
    c.change(b);
    AG_AnimGraph* bank = NewBank();
    EXPECT_FALSE(Load(bank, tools::EncodeGraphBank(b))) << c.what;
    EXPECT_EQ(bank->ul_Loaded, 0u) << c.what;
    EXPECT_EQ(bank->pst_Clips, nullptr) << c.what;
    // The pools are sized from the file, so a refused load must also leave them without storage.
    EXPECT_EQ(bank->o_TriggerBindPool.Capacity(), 0u) << c.what;
  }
  // Cut short anywhere.
  const std::string whole = tools::EncodeGraphBank(RichBank(8));
  // The cuts run from the first few bytes to one byte short of the whole, so even a missing last
  // byte must be refused.
  for (size_t cut : {size_t{3}, size_t{40}, size_t{2000}, whole.size() / 2, whole.size() - 1}) {
    AG_AnimGraph* bank = NewBank();
    EXPECT_FALSE(Load(bank, whole.substr(0, cut))) << "cut at " << cut;
    EXPECT_EQ(bank->uw_NbClips, 0) << "cut at " << cut;
  }
}

TEST_F(AnimGraph, LoadRefusalsLeaveTheBankAsItWas) {
  const std::string bytes = tools::EncodeGraphBank(RichBank(8));
  AG_AnimGraph* bank = NewBank();
  EXPECT_FALSE(bank->LoadBinary(nullptr, 10));
  EXPECT_FALSE(bank->LoadBinary(bytes.data(), 0));
  ASSERT_TRUE(Load(bank, bytes));
  // The refusal must come before anything is cleared: the two clips of the first load are still
  // there afterwards.
  EXPECT_FALSE(Load(bank, bytes));  // already loaded
  EXPECT_EQ(bank->uw_NbClips, 2);
  bank->UnLoadBank();
  EXPECT_EQ(bank->ul_Loaded, 0u);
  // Unloading puts back the unset markers: 0xFFFF in the index table, all ones in the recognised
  // properties and a zero enumeration count. The same bank can then take a new load.
  EXPECT_EQ(bank->auw_IndexTable[1], 0xFFFF);
  EXPECT_EQ(bank->ast_Recognized[0].ul_Group, 0xFFFFFFFFu);
  EXPECT_EQ(bank->ast_Enums[2].ul_Count, 0u);
  EXPECT_TRUE(Load(bank, bytes));  // a bank may be loaded again
}

TEST_F(AnimGraph, PoolsHoldAtLeastTwoRecordsAndRecordsPastThemAreReadOver) {
  for (int32_t size : {-5, 0, 1, 2}) {
    GraphBank b = RichBank(8);
    // Without clips and poses the load itself takes no properties, so the calls below see the
    // pool's full capacity.
    b.clips.clear();
    b.poses.clear();
    b.propertyPool = size;
    AG_AnimGraph* bank = NewBank();
    ASSERT_TRUE(Load(bank, tools::EncodeGraphBank(b)));
    EXPECT_NE(bank->CreateProperty(), nullptr) << size;
    EXPECT_NE(bank->CreateProperty(), nullptr) << size;
    // Sizes of -5, 0, 1 and 2 all give exactly two records; an exhausted pool answers with null.
    EXPECT_EQ(bank->CreateProperty(), nullptr) << size;
  }
  // Two clips of two trigger binds and two properties each over pools of two: the second clip's records
  // have no room, and its other fields are still read in step.
  GraphBank b = RichBank(8);
  // The first clip uses up both triggers and both properties. Each clip has one group, so the
  // second clip still gets its group, but with an empty property list, and nothing is left for the
  // pose's group.
  b.triggerPool = 2;
  b.propertyPool = 2;
  b.groupPool = 2;
  AG_AnimGraph* bank = NewBank();
  ASSERT_TRUE(Load(bank, tools::EncodeGraphBank(b)));
  const DfTagClip& second = bank->pst_Clips[1];
  EXPECT_EQ(second.pst_FirstTriggerBind, nullptr);
  ASSERT_NE(second.pst_Groups, nullptr);
  ASSERT_EQ(second.pst_Groups->size(), 1u);
  EXPECT_TRUE((*second.pst_Groups)[0]->pst_Properties->empty());
  EXPECT_EQ(second.uw_FinalShort, 0x5678);
  EXPECT_EQ(bank->pst_Poses[0].uw_TagId, 42);
  // Unloading gives every record back.
  bank->UnLoadBank();
  EXPECT_EQ(bank->o_PropertyPool.Used(), 0u);
}

TEST_F(AnimGraph, NamesAndTheManager) {
  AG_AnimGraphMgr* m = AG_AnimGraphMgr::Get();
  AG_AnimGraph* a = m->CreateAnimGraph(nullptr);
  char own[12];
  // The default name is the low 32 bits of the bank's address as eight hex digits.
  std::snprintf(own, sizeof(own), "%08x", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a)));
  EXPECT_STREQ(a->GetName(), own);
  a->SetName("ElevenChars");
  EXPECT_STREQ(a->GetName(), "ElevenChars");
  // A name holds at most 11 characters. Twelve are refused outright instead of being cut, and the
  // old name stays; a null name changes nothing either.
  a->SetName("TwelveCharsX");
  EXPECT_STREQ(a->GetName(), "ElevenChars");
  a->SetName(nullptr);
  EXPECT_STREQ(a->GetName(), "ElevenChars");
  // Names are matched without regard to case, and creating a name that exists returns the bank
  // already there.
  EXPECT_EQ(m->CreateAnimGraph("elevenCHARS"), a);
  EXPECT_EQ(m->GetAnimGraph("nothing"), nullptr);
  AG_AnimGraph* b = m->CreateAnimGraph("other");
  EXPECT_NE(b, a);
  EXPECT_STREQ(b->GetName(), "other");

  a->ul_Users = 2;
  AG_AnimGraphMgr::DestroyAnimGraph(a);
  EXPECT_EQ(a->ul_Users, 1u);
  EXPECT_EQ(m->GetAnimGraph("ElevenChars"), a);
  // This gives back the last use and frees the bank, so from here on a must not be dereferenced;
  // the lookup goes by name.
  AG_AnimGraphMgr::DestroyAnimGraph(a);
  EXPECT_EQ(m->GetAnimGraph("ElevenChars"), nullptr);
  EXPECT_EQ(AG_AnimGraphMgr::Peek(), m);
  AG_AnimGraphMgr::DestroyAnimGraph(b);
  EXPECT_EQ(AG_AnimGraphMgr::Peek(), nullptr);  // the last bank took the manager with it
  AG_AnimGraphMgr::DestroyAnimGraph(nullptr);
}

TEST_F(AnimGraph, EnumerationsRegistersAndRecognisedProperties) {
  AG_AnimGraph* bank = NewBank();
  // The last argument decides whether an unknown name is added. Without it the lookup gives -1;
  // with it the name takes the next free index, so Walk becomes 0 and Run 1.
  EXPECT_EQ(bank->GetDynamicEnumId(1, "Walk", false), -1);
  EXPECT_EQ(bank->GetDynamicEnumId(1, "Walk", true), 0);
  EXPECT_EQ(bank->GetDynamicEnumId(1, "Run", true), 1);
  EXPECT_EQ(bank->GetDynamicEnumId(1, "Walk", false), 0);
  EXPECT_EQ(bank->ast_Enums[1].aul_Crc[1], crc32("Run"));
  // There are three enumerations, 0 to 2, so index 3 gives -1 even when adding is requested.
  EXPECT_EQ(bank->GetDynamicEnumId(3, "Walk", true), -1);
  EXPECT_EQ(bank->GetDynamicEnumId(1, nullptr, true), -1);
  // Walk and Run are there already, so 62 more names fill the enumeration to its 64 places and the
  // next new name is refused.
  for (int i = 2; i < 64; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%d", i);
    bank->GetDynamicEnumId(1, name, true);
  }
  EXPECT_EQ(bank->GetDynamicEnumId(1, "full", true), -1);
  EXPECT_EQ(bank->GetPropertyId(32, "x", true), -1);
  EXPECT_EQ(bank->GetPropertyId(31, "x", true), 0);

  // Groups "Animators" and "Physic" exist; the properties of the others stay unmapped.
  bank->GetDynamicEnumId(2, "Physic", true);
  // Physic took index 0 just before, so this group gets 1. That index also selects the register
  // its property names go into.
  const int32_t animators = bank->GetDynamicEnumId(2, "Animators", true);
  bank->GetPropertyId(static_cast<uint32_t>(animators), "Other", true);
  // Other already holds place 0 in this register, so BlendTime gets 1, the property number
  // expected after mapping.
  bank->GetPropertyId(static_cast<uint32_t>(animators), "BlendTime", true);
  bank->MapRecognizedProperties();
  EXPECT_EQ(bank->ast_Recognized[eRP_BlendTime].ul_Group, static_cast<uint32_t>(animators));
  EXPECT_EQ(bank->ast_Recognized[eRP_BlendTime].ul_Property, 1u);
  EXPECT_EQ(bank->ast_Recognized[eRP_BlendFreeze].ul_Property, 0xFFFFFFFFu);  // not in its register
  // This one belongs to Physic, the group at index 0; its group is mapped though no property name
  // was registered for it.
  EXPECT_EQ(bank->ast_Recognized[eRP_NoGravity].ul_Group, 0u);
  EXPECT_EQ(bank->ast_Recognized[eRP_Unblockable].ul_Group, 0xFFFFFFFFu);
  EXPECT_STREQ(DfStringMapper_GetName(AG_gast_RecognizedPropertyNames, eRP_Count, 15), "HeadTracking");
  EXPECT_EQ(DfStringMapper_GetName(AG_gast_ZoneNames, 9, 9), nullptr);
  EXPECT_EQ(crc32(nullptr), 0u);
  EXPECT_EQ(crc32("abc"), BAS_g_CRC32.Get_CRC("abc", 3));
}

TEST_F(AnimGraph, TheFightMatrixFileByVersion) {
  struct Case {
    uint32_t version;
    std::vector<uint32_t> extras;
  };
  for (const Case& c : {Case{0, {}}, Case{2, {1}}, Case{3, {1, 2, 3, 4, 5}}}) {
    tools::FightMatrixFile f;
    f.version = c.version;
    f.defaultWord = 6;
    f.word = 7;
    f.extras = c.extras;
    tools::FightMatrixEntry e;
    e.name = "punch";
    for (uint32_t i = 0; i < 7; ++i) e.words[i] = 10 + i;
    e.value = 0.5f;
    e.bytes[1] = 0xEE;
    f.matrices = {e, e};
    const std::string bytes = tools::EncodeFightMatrix(f);
    AG_FightMatrixDB* db = AG_FightMatrixDB::Get();
    // Get returns the same database on each pass, and a loaded database answers true without
    // reading. Without this Unload the later versions would be checked against the first file's
    // data.
    db->Unload();
    ASSERT_TRUE(db->LoadBin(bytes.data(), static_cast<uint32_t>(bytes.size()))) << c.version;
    ASSERT_EQ(db->ul_Count, 2u);
    const AG_FightMatrix& m = db->pst_Matrices[1];
    EXPECT_STREQ(std::string(m.ac_Name, 5).c_str(), "punch");
    EXPECT_FLOAT_EQ(m.f_Value, c.version != 0 ? 0.5f : 0.0f);
    // Word 5 is expected from version 3 on, as 10 + 5 = 15. Word 6 must still be 16 in older
    // files, so the missing word may not shift the one after it.
    EXPECT_EQ(m.ul_Word5, c.version > 2 ? 15u : 0u);
    EXPECT_EQ(m.ul_Word6, 16u);
    EXPECT_EQ(m.uc_Byte1, 0xEE);
    EXPECT_EQ(db->ul_DefaultWord, 6u);
    EXPECT_EQ(db->ul_Word, c.version > 2 ? 7u : 0xFFFFFFFFu);
    EXPECT_EQ(db->aul_Extra[2], c.extras.size() >= 3 ? 3u : 0u);  // the first three extra words are kept
    // A loaded database takes nothing more.
    EXPECT_TRUE(db->LoadBin("x", 1));
    EXPECT_EQ(db->ul_Count, 2u);
  }
  // Damaged files: more matrices than the bytes hold, cut short.
  tools::FightMatrixFile f;
  f.matrices.resize(1);
  // The file claims 1000 matrices but carries one, so the count has to be checked against the
  // bytes at hand.
  f.count = 1000;
  AG_FightMatrixDB* db = AG_FightMatrixDB::Get();
  db->Unload();
  std::string bytes = tools::EncodeFightMatrix(f);
  EXPECT_FALSE(db->LoadBin(bytes.data(), static_cast<uint32_t>(bytes.size())));
  f.count = -1;
  bytes = tools::EncodeFightMatrix(f);
  EXPECT_FALSE(db->LoadBin(bytes.data(), static_cast<uint32_t>(bytes.size() - 1)));
  EXPECT_FALSE(db->b_Loaded);
}

TEST_F(AnimGraph, EachBankHoldsTheFightMatrixDatabaseAndThePosesTakeItsDefault) {
  AG_AnimGraph* a = NewBank();
  AG_AnimGraph* b = NewBank();
  AG_FightMatrixDB* db = AG_FightMatrixDB::sp_FightMatrixDB;
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->ul_RefCount, 2u);
  // Set by hand to a value unlike the pose's own byte of 3, so that the byte seen after UnLoad can
  // only come from the database.
  db->ul_DefaultWord = 0x33;
  ASSERT_TRUE(Load(a, tools::EncodeGraphBank(RichBank(8))));
  a->pst_Poses[0].UnLoad();
  EXPECT_EQ(a->pst_Poses[0].uc_PoseByte, 0x33);
  EXPECT_EQ(a->pst_Poses[0].ul_PoseWord, 2u);
  EXPECT_EQ(a->pst_Poses[0].pst_Group, nullptr);
  // Each bank holds one reference: the database outlives the first bank and is freed with the
  // second.
  AG_AnimGraphMgr::DestroyAnimGraph(a);
  EXPECT_EQ(AG_FightMatrixDB::sp_FightMatrixDB, db);
  AG_AnimGraphMgr::DestroyAnimGraph(b);
  EXPECT_EQ(AG_FightMatrixDB::sp_FightMatrixDB, nullptr);
}

class CountingDriver : public AGI_Driver {
 public:
  void Evaluate() override { ++evaluations; }
  int evaluations = 0;
};
class Logic : public AGI_LogicDriver {
 public:
  void OnAttach(uint32_t, AGI_Driver* driver) override { attachedTo = driver; }
  AGI_Driver* attachedTo = nullptr;
};

TEST_F(AnimGraph, TheInputLayerEvaluatesOnlyTheDriversOfAManager) {
  AGI_DriverMgr::Evaluate();  // no manager: nothing
  AGI_PadLogicDriverMgr::Evaluate();
  AGI_DriverMgr manager;
  CountingDriver driver;
  // One slot in the middle is filled, so evaluation has to pass over the empty ones before and
  // after it.
  manager.apo_Drivers[3] = &driver;
  AGI_DriverMgr::s_DriverMgr = &manager;
  AGI_DriverMgr::Evaluate();
  // The manager is a local object, so the static pointer must be cleared before the test ends.
  AGI_DriverMgr::s_DriverMgr = nullptr;
  EXPECT_EQ(driver.evaluations, 1);
  Logic logic;
  // Attaching links both ways: the logic driver is told which driver it got, and the driver
  // returns it on request.
  driver.SetLogicDriver(&logic);
  EXPECT_EQ(logic.attachedTo, &driver);
  EXPECT_EQ(driver.GetLogicDriver(), &logic);
  EXPECT_EQ(ANI_p_GetAGIDriver(nullptr), nullptr);
}

TEST_F(AnimGraph, TheLoadCallbackReadsTheBankAndDefersItsFightMatrix) {
  archive_test::ArchiveModule archives;
  BFManager* manager = archives.Start(1 << 17);
  if (!manager->MapsExist()) manager->BeforeLoading();
  GraphBank b = RichBank(8);
  // The bank names its fight matrix by archive key. The callback only notes the request; the file
  // itself is read in LOA_Resolve.
  b.fightMatrixKey = 0x200;
  tools::FightMatrixFile f;
  f.matrices.resize(3);
  tools::BigWriter w;
  w.AddFile(0x100, tools::EncodeGraphBank(b));
  // An empty file and one cut to 100 bytes must both make the callback return 0.
  w.AddFile(0x101, "");
  w.AddFile(0x102, tools::EncodeGraphBank(b).substr(0, 100));
  w.AddFile(0x200, tools::EncodeFightMatrix(f));
  archives.Mount("graph.bf", w.Build());
  ASSERT_NE(manager->OpenArchive("graph.bf", 1), nullptr);

  EXPECT_EQ(AG_ul_AnimGraphLoadingCallback(0x101), 0u);
  EXPECT_EQ(AG_ul_AnimGraphLoadingCallback(0x102), 0u);
  EXPECT_EQ(AG_AnimGraphMgr::Peek(), nullptr);  // the damaged bank went again
  // The callback returns the bank's address as an integer, with 0 for failure, hence the cast
  // back.
  auto* bank = reinterpret_cast<AG_AnimGraph*>(AG_ul_AnimGraphLoadingCallback(0x100));
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->uw_NbClips, 2);
  EXPECT_EQ(AG_AnimGraphMgr::Get()->m_Banks.size(), 1u);
  LOA_Resolve();
  ASSERT_NE(AG_FightMatrixDB::sp_FightMatrixDB, nullptr);
  EXPECT_TRUE(AG_FightMatrixDB::sp_FightMatrixDB->b_Loaded);
  EXPECT_EQ(AG_FightMatrixDB::sp_FightMatrixDB->ul_Count, 3u);
  bank->ul_Users = 0;
  AG_AnimGraphMgr::DestroyAnimGraph(bank);
  archives.Stop();
}

}  // namespace

namespace {

// Objects with an animation part: those with an action kit count themselves users of their bank after
// world load and give the use back with their part; the bank goes with its last counted user.
TEST_F(AnimGraph, ObjectsWithAnActionKitShareTheirBankUntilTheLastGoes) {
  struct Animated {
    OBJ_tdst_GameObject_ o{};
    OBJ_tdst_BasicParts_ base{};
    ANI_st_GameObjectAnim_ part{};
    // The object points to its own base and part, so an Animated must not be copied: the copy
    // would still point into the original. No action kit is built; the part's own address just
    // makes the pointer non-null.
    explicit Animated(AG_AnimGraph* bank, bool kit) {
      o.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Anim;
      o.pst_Base = &base;
      base.pst_Visu = &part;
      part.pst_AnimGraph = bank;
      part.pst_ActionKit = kit ? reinterpret_cast<ACT_st_ActionKit_*>(&part) : nullptr;
    }
  };
  AG_AnimGraph* bank = NewBank();
  bank->SetName("shared");
  Animated a(bank, true), b(bank, true), noKit(bank, false);
  for (Animated* x : {&a, &b, &noKit}) AG_LinkPossibleAGtoGAO(&x->o);
  EXPECT_EQ(bank->ul_Users, 2u);
  EXPECT_EQ(ANI_p_GetAnimGraph(&a.o), bank);
  // The part without a kit was never counted, so its release must leave the count at 2. If it took
  // a use, the next release would already destroy the bank and the checks below would fail.
  AG_ReleaseAnimGraphOfPart(&noKit.part);
  AG_ReleaseAnimGraphOfPart(&a.part);
  EXPECT_EQ(a.part.pst_AnimGraph, nullptr);
  ASSERT_NE(AG_AnimGraphMgr::Peek(), nullptr);
  EXPECT_EQ(AG_AnimGraphMgr::Peek()->GetAnimGraph("shared"), bank);
  EXPECT_EQ(bank->ul_Users, 1u);
  AG_ReleaseAnimGraphOfPart(&b.part);
  EXPECT_EQ(AG_AnimGraphMgr::Peek(), nullptr);
  // Without a bank the initial one cannot be taken back.
  AG_UseInitialAnimGraph(&a.o);
  EXPECT_EQ(a.part.pst_AnimGraph, nullptr);
}

}  // namespace
