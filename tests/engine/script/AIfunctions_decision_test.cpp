// The decision system: files of every version from the test writer, the limits, and the queries.
#include "engine/script/AIfunctions_decision.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/initializer.h"
#include "tools/aidecision.h"

namespace {

using tools::AIDecisionWriter;
using Value = AIDecisionWriter::Value;

uint32_t FloatBits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

class Decision : public testing::Test {
 protected:
  static void SetUpTestSuite() { Quor::StartEngine(); }
  void TearDown() override { AI_System::Destroy(); }
  AI_System* Load(std::vector<uint8_t> file) {
    data_ = std::move(file);
    AI_System* s = AI_System::Get();
    loaded_ = s->LoadBinary(reinterpret_cast<char*>(data_.data()), static_cast<uint32_t>(data_.size()));
    return s;
  }
  // A file with one of every class: attributes 0-2, a predicate, a set, a mind, a calibrator.
  static std::vector<uint8_t> Every(uint32_t version) {
    AIDecisionWriter w(version);
    const uint32_t a0 = w.Attribute("level", 1, AI_eAttribute_Calibrated);
    const uint32_t a1 = w.Attribute("speed", FloatBits(2.5f), AI_eAttribute_Real);
    const uint32_t a2 = w.AttributeRef("twice", FloatBits(2.0f), AI_eAttribute_Real, 0, 1, 0);
    const uint32_t p = w.Predicate("near", 0x47, 0);
    const uint32_t b = w.BehaviourInline("dance", {{p}, 0}, 3, "spin()");
    const uint32_t wb = w.Weighted(8, "w", b, {5}, {1000}, {0, AI_eAttribute_Real});
    w.BehaviourSet("set", {}, {wb}, 5);
    const uint32_t r = w.Rule("rule", {}, {});
    w.Weighted(4, "wr", r, {1}, {1000}, {});
    w.RuleSet("rules", {r}, {1, 2, 3, 4});
    w.ChunkSet("chunks", {}, {r}, 1);
    w.PredicateSet("ps", {{p}, 1});
    w.PredicateSetRef("psr", 0, 1, p);
    const uint32_t m = w.Mind("mind", {a0, a1, a2}, 2, {{1, 2}, {3, 4}});
    const uint32_t c = w.Calibrator("cal", 2, {"r0", "r1"}, {{1.0f, 2.0f}, {10.0f, 20.0f}});
    return w.Finish({m}, 4, 8, c, m);
  }
  std::vector<uint8_t> data_;
  bool loaded_ = false;
};

TEST_F(Decision, EveryVersionLoadsEveryClass) {
  size_t size3 = 0;
  for (uint32_t v = 0; v <= 4; ++v) {
    SCOPED_TRACE(v);
    std::vector<uint8_t> file = Every(v);
    if (v == 3) size3 = file.size();
    if (v == 4) {
      EXPECT_EQ(file.size(), size3 + 4 * 15);  // one dropped word per chunk header
    }
    AI_System* s = Load(file);
    ASSERT_TRUE(loaded_);
    EXPECT_EQ(s->b_Loaded, 1u);
    EXPECT_EQ(s->ul_NbChunks, 15u);
    EXPECT_EQ(s->ul_NbRoots, 1u);
    EXPECT_EQ(s->ul_MemorySize1, v >= 2 ? 8u : 0u);
    ASSERT_NE(s->pst_DefaultMind, nullptr);
    ASSERT_NE(s->pst_Calibrator, nullptr);
    AIChunk* mindChunk = s->GetChunk(13);
    EXPECT_EQ(mindChunk->ul_NameCrc, AIDecisionWriter::Crc("mind"));
    EXPECT_EQ(mindChunk->ul_NameCrc, AI_crc32("mind"));
    if (v == 0) {
      EXPECT_EQ(mindChunk->l_DebugName, -1);
    }
    EXPECT_EQ(mindChunk->GetDebugName(), nullptr);  // the debug pool is emptied after loading
    AIMind* mind = s->pst_DefaultMind;
    EXPECT_EQ(mind->pst_Rows[1].aul_Words[1], 4u);
    EXPECT_EQ(mind->st_Memory.ast_Tables[1].ul_Count, v >= 2 ? 8u : 0u);
    auto* inl = dynamic_cast<AIBehaviourInline*>(s->GetChunk(4));
    ASSERT_NE(inl, nullptr);
    EXPECT_STREQ(inl->GetCode(), "spin()");
    EXPECT_EQ(inl->uw_MemorySlot, v >= 2 ? 3 : 0);
    auto* ref = dynamic_cast<AIMindAttributeRef*>(s->GetChunk(2));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->uw_Source2, v >= 3 ? 0 : AI_Cuw_NoAttribute);
    EXPECT_EQ(dynamic_cast<AI_RuleSet*>(s->GetChunk(9))->aul_Slots[3], 4u);
    // Attribute values: calibrated row 1 at the mind's level, real, and a reference: 2.5 x 2.
    mind->ul_Level = 1;
    EXPECT_FLOAT_EQ(mind->GetAttributeValue(0), 20.0f);
    EXPECT_FLOAT_EQ(mind->GetAttributeValue(1), 2.5f);
    EXPECT_FLOAT_EQ(mind->GetAttributeValue(2), 5.0f);
    EXPECT_EQ(mind->GetAttributeValue(3), 0.0f);
    AI_System::Destroy();
  }
}

TEST_F(Decision, DamagedFilesAndFilesOverTheLimitsLeaveTheSystemUnloaded) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  auto over = [](bool slots) {
    AIDecisionWriter w(3);
    if (slots)
      w.RuleSet("r", {}, {1, 2, 3, 4, 5});
    else
      w.Mind("m", {}, 65, {std::vector<uint32_t>(65, 1)});
    return w.Finish({}, 0, 0, 0, 0);
  };
  std::vector<uint8_t> truncated = Every(3);
  truncated.resize(truncated.size() / 2);
  std::vector<uint8_t> newer = Every(3);
  newer[0] = 5;
  std::vector<uint8_t> unknown;
  {
    AIDecisionWriter w(3);
    w.Raw(99);  // a chunk of class 99
    unknown = w.Finish({}, 0, 0, 0, 0);
    // The writer counted no chunk: claim one.
    unknown[4 + 12 + 8] = 1;
  }
  AIDecisionWriter hugeMemory(2);
  hugeMemory.Attribute("a", 0, 0);
  // Chunks whose links (children, predicates, references, weighed chunks) make a cycle, or a chain that
  // is deeper than the walks may go: the walks over them would never end.
  auto linked = [](int kind) {
    AIDecisionWriter w(4);
    if (kind == 0) w.ChunkSet("own child", {}, {0}, 1);
    if (kind == 1) w.ChunkSet("a", {}, {1}, 1), w.Rule("b", {}, {0});
    if (kind == 2) w.PredicateSetRef("ref", 0, 0, 1), w.PredicateSet("set", {{0}, 0});
    if (kind == 3) w.BehaviourSet("r1", {}, {}, 0, 1), w.BehaviourSet("r2", {}, {}, 0, 0);
    if (kind == 4) w.BehaviourSet("set", {}, {1}, 1), w.Weighted(8, "w", 2, {1}, {1}, {}),
                   w.BehaviourInline("b", {{3}, 0}, 0, "x"), w.PredicateSetRef("back", 0, 0, 0);
    if (kind == 5 || kind == 6) {
      const uint32_t n = kind == 5 ? 65 : 64;  // chunks in one chain
      for (uint32_t i = 0; i < n; ++i) w.ChunkSet("c", {}, i + 1 < n ? std::vector<uint32_t>{i + 1} : std::vector<uint32_t>{}, 1);
    }
    return w.Finish({0}, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu);
  };
  // A chain of 64 is within the bound, and a link shared by two chunks is no cycle.
  {
    AI_System* deep = Load(linked(6));
    EXPECT_TRUE(loaded_);
    EXPECT_EQ(deep->ul_NbChunks, 64u);
    AI_System::Destroy();
    AIDecisionWriter w(4);
    w.ChunkSet("a", {}, {2, 2}, 1), w.ChunkSet("b", {}, {2}, 1), w.Rule("shared", {}, {});
    Load(w.Finish({0, 1}, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_TRUE(loaded_);
    AI_System::Destroy();
  }
  const Case cases[] = {
      {"more than 4 rule-set slots", over(true)},
      {"more than 64 words per row", over(false)},
      {"truncated", truncated},
      {"newer version", newer},
      {"unknown class", unknown},
      {"memory past any slot", hugeMemory.Finish({}, 0x10001, 0, 0, 0)},
      {"a set that is its own child", linked(0)},
      {"a set and a rule that are each other's child", linked(1)},
      {"a predicate reference to a set that tests it", linked(2)},
      {"two behaviour-set references to each other", linked(3)},
      {"a behaviour whose predicate refers back to its set", linked(4)},
      {"a chain of 65", linked(5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AI_System* s = Load(c.file);
    EXPECT_FALSE(loaded_);
    EXPECT_EQ(s->b_Loaded, 0u);
    EXPECT_EQ(s->ul_NbChunks, 0u);
    EXPECT_EQ(s->GetChunk(0), nullptr);
    AI_System::Destroy();
  }
  AI_System* s = AI_System::Get();
  EXPECT_FALSE(s->LoadBinary(nullptr, 4));
  char one = 0;
  EXPECT_FALSE(s->LoadBinary(&one, 0));
  std::vector<uint8_t> good = Every(4);
  ASSERT_TRUE(s->LoadBinary(reinterpret_cast<char*>(good.data()), static_cast<uint32_t>(good.size())));
  EXPECT_FALSE(s->LoadBinary(reinterpret_cast<char*>(good.data()), static_cast<uint32_t>(good.size())));
  EXPECT_EQ(s->ul_NbChunks, 15u);  // the second load changed nothing
}

// A set of three behaviours with cooldown 5.0, maximum plays as given; predicate 0x47 on the second.
class Queries : public Decision {
 protected:
  void SetUp() override {
    AIDecisionWriter w(4);
    const uint32_t p = w.Predicate("p47", 0x47, 0);
    const uint32_t pf = w.Predicate("never", 0x01, 0);
    const uint32_t b0 = w.BehaviourInline("b0", {}, 0, "a");
    const uint32_t b1 = w.BehaviourInline("b1", {{p}, 0}, 1, "b");
    const uint32_t b2 = w.BehaviourInline("b2", {}, 2, "c");
    const Value cooldown{FloatBits(5.0f), AI_eAttribute_Real};
    const uint32_t w0 = w.Weighted(8, "w0", b0, {1}, {1000}, cooldown);
    const uint32_t w1 = w.Weighted(8, "w1", b1, {2}, {1000}, cooldown);
    const uint32_t w2 = w.Weighted(8, "w2", b2, {3}, {1000}, cooldown);
    set_ = w.BehaviourSet("set", {}, {w0, w1, w2}, 6);
    ref_ = w.BehaviourSet("ref", {}, {}, 0, set_);
    const uint32_t ps = w.PredicateSet("anyOf", {{pf, pf}, 1});
    psr_ = w.PredicateSetRef("notAny", 0, 1, ps);
    const uint32_t div = w.Attribute("tiny", FloatBits(0.000005f), AI_eAttribute_Real);
    const uint32_t ten = w.Attribute("ten", 10, AI_eAttribute_Integer);
    const uint32_t r = w.AttributeRef("ratio", FloatBits(0.000005f), AI_eAttribute_Real, 2, 1, 0xFFFF);
    const uint32_t m = w.Mind("mind", {div, ten, r}, 1, {{0}, {0}});
    s_ = Load(w.Finish({}, 0, 3, 0xFFFFFFFFu, m));
    ASSERT_TRUE(loaded_);
    mind_ = s_->pst_DefaultMind;
  }
  int Filter(float now, int capacity = 8) {
    auto* set = dynamic_cast<AIBehaviourSet*>(s_->GetChunk(set_));
    return set->FilterAt(mind_, out_, capacity, 0, now);
  }
  AI_System* s_ = nullptr;
  AIMind* mind_ = nullptr;
  uint32_t set_ = 0, ref_ = 0, psr_ = 0;
  WeightedChunk<AIBehaviour>* out_[8] = {};
};

TEST_F(Queries, PredicatesReadTheirRowBit) {
  auto* p = dynamic_cast<AIPredicate*>(s_->GetChunk(0));
  EXPECT_FALSE(p->IsTrue(mind_));
  mind_->pst_Rows[1].aul_Predicates[0] = 1u << 7;  // id 0x47: row 1, bit 7
  EXPECT_TRUE(p->IsTrue(mind_));
  EXPECT_TRUE(mind_->GetPredicateValue(0x47));
  EXPECT_FALSE(mind_->GetPredicateValue(0x87));  // row 2 does not exist
  EXPECT_FALSE(p->IsTrue(nullptr));
  // An inverse reference over a one-of set whose predicates are all false holds.
  EXPECT_TRUE(dynamic_cast<AIPredicate*>(s_->GetChunk(psr_))->IsTrue(mind_));
}

TEST_F(Queries, FilterHonoursCooldownPlaysPredicatesAndCapacity) {
  mind_->pst_Rows[1].aul_Predicates[0] = 1u << 7;
  EXPECT_EQ(Filter(1.0f), 0);  // never drawn counts as drawn at 0: all cool down until 5.0
  EXPECT_EQ(Filter(5.0f), 3);
  // Behaviour 0 drawn at 10.0 with a cooldown of 5.0: out at 14.9, back at 15.0.
  mind_->st_Memory.ast_Tables[1].pf_LastDrawn[0] = 10.0f;
  EXPECT_EQ(Filter(14.9f), 2);
  EXPECT_EQ(out_[0]->ul_Index, 3u);  // the behaviour chunks are 2, 3 and 4
  EXPECT_EQ(Filter(15.0f), 3);
  // Played 1,000 times in a row: rejected; the others count no plays.
  mind_->st_Memory.ast_Tables[1].pst_LastPlayed = s_->GetChunk(3);
  mind_->st_Memory.ast_Tables[1].ul_Plays = 1000;
  EXPECT_EQ(Filter(15.0f), 2);
  mind_->st_Memory.ast_Tables[1].ul_Plays = 999;
  EXPECT_EQ(Filter(15.0f), 3);
  // The predicate of behaviour 1 fails.
  mind_->pst_Rows[1].aul_Predicates[0] = 0;
  EXPECT_EQ(Filter(15.0f), 2);
  mind_->pst_Rows[1].aul_Predicates[0] = 1u << 7;
  EXPECT_EQ(Filter(15.0f, 2), 2);  // the third is dropped
  // The reference forwards; its sizes are the set's.
  auto* ref = dynamic_cast<AIBehaviourSetRef*>(s_->GetChunk(ref_));
  EXPECT_EQ(ref->FilterAt(mind_, out_, 8, 1, 15.0f), 4);
  EXPECT_EQ(ref->Size(), 3u);
  EXPECT_EQ(ref->GetWeightSum(), 6u);
}

TEST_F(Queries, AttributeOperationsAndContexts) {
  auto* ratio = dynamic_cast<AIMindAttributeRef*>(mind_->GetAttribute(2));
  ASSERT_NE(ratio, nullptr);
  EXPECT_FLOAT_EQ(mind_->GetAttributeValue(2), 10.0f);  // 10 / 0.000005 is not computed
  struct Case {
    uint32_t op;
    float b, result;
  };
  for (const Case& c : {Case{0, 2.0f, 20.0f}, Case{1, 2.0f, 12.0f}, Case{2, 4.0f, 2.5f}, Case{3, 20.0f, 2.0f},
                        Case{4, 3.0f, 7.0f}, Case{4, 30.0f, 0.0f}, Case{5, 30.0f, 20.0f}, Case{7, 3.0f, 10.0f}}) {
    ratio->ul_Operation = c.op;
    ratio->ul_Value = FloatBits(c.b);
    EXPECT_FLOAT_EQ(ratio->GetComputedValue(0), c.result) << "operation " << c.op;
  }
  EXPECT_EQ(ratio->GetValueInteger(0, 0), 10u);
  EXPECT_FLOAT_EQ(ratio->GetValueReal(0, 1), 3.0f);  // plain: its own value
  AIMindAttribute* copy = ratio->AllocCopy(mind_);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsRef());
  EXPECT_EQ(copy->ul_Header, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(copy->GetValueReal(0, 0), 10.0f);
  delete copy;
  // A context not in a slot changes no count; one in a slot releases a user.
  s_->ul_RefCount = 2;
  AI_SystemContext stray;
  s_->DestroySystemContext(&stray);
  EXPECT_EQ(s_->ul_RefCount, 2u);
  s_->apst_Contexts[1] = new AI_SystemContext;
  s_->DestroySystemContext(s_->apst_Contexts[1]);
  EXPECT_EQ(s_->ul_RefCount, 1u);
  EXPECT_EQ(s_->apst_Contexts[1], nullptr);
  s_->DecRefCount();
  EXPECT_EQ(AI_System::msp_AI_System, nullptr);
}

}  // namespace
