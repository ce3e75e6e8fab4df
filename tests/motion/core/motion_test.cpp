#include "motion/core/motion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "motion/core/motionSet.h"
#include "tests/motion/core/coreTestSupport.h"

namespace lm {
namespace {

using coretest::bytes;

// Motions and sets made in a test, freed at its end (before the library heap closes).
class MotionModelTest : public coretest::CoreTest {
 protected:
  void TearDown() override {
    for (VeVeza::persistent* p : made) VeVeza::heapDelete(p);
    VeVeza::consoleList<VeVeza::persistent*>().swap(made);
    motion::reSampler = nullptr;
    coretest::CoreTest::TearDown();
  }
  template <class T, class... Args>
  T* make(Args&&... args) {
    T* p = VeVeza::heapNew<T>(std::forward<Args>(args)...);
    made.push_back(p);
    return p;
  }
  template <class T>
  T* keep(VeVeza::persistent* p) {
    if (p != nullptr) made.push_back(p);
    return dynamic_cast<T*>(p);
  }
  static void fill(motion& m, int raw, int proc) {
    for (int i = 0; i < raw; ++i) m.graw.push_back(lmAccState{0.1f * i, -0.2f * i, 1.0f + i});
    for (int i = 0; i < proc; ++i) {
      m.gproc.push_back(lmAccState{0.5f * i, 0.25f, -1.0f});
      m.proc2RawMap.push_back(4 + 3 * i);
    }
  }
  static void expectSameData(const motion& a, const motion& b) {
    ASSERT_EQ(a.graw.size(), b.graw.size());
    for (size_t i = 0; i < a.graw.size(); ++i) {
      EXPECT_EQ(a.graw[i].x, b.graw[i].x);
      EXPECT_EQ(a.graw[i].y, b.graw[i].y);
      EXPECT_EQ(a.graw[i].z, b.graw[i].z);
    }
    ASSERT_EQ(a.gproc.size(), b.gproc.size());
    for (size_t i = 0; i < a.gproc.size(); ++i) EXPECT_EQ(a.gproc[i].x, b.gproc[i].x);
    EXPECT_EQ(std::vector<int32_t>(a.proc2RawMap.begin(), a.proc2RawMap.end()),
              std::vector<int32_t>(b.proc2RawMap.begin(), b.proc2RawMap.end()));
  }

  VeVeza::consoleList<VeVeza::persistent*> made;
};

TEST_F(MotionModelTest, ElementReadsAsASampleThroughItsFirstBase) {
  motionData* d = make<motionData>();
  d->push_back(lmAccState{1.0f, 2.0f, 3.0f});
  d->push_back(lmAccState{4.0f, 5.0f, 6.0f});
  const lmAccState* s = &(*d)[1].sample();
  EXPECT_EQ(s->x, 4.0f);
  EXPECT_EQ(s->z, 6.0f);
  const lmAccState* viaCast = static_cast<const lmAccState*>(&(*d)[0]);
  EXPECT_EQ(viaCast->y, 2.0f);
  motionElement& e = (*d)[0];
  e = e;
  EXPECT_EQ(e.x, 1.0f);
  *d = *d;
  EXPECT_EQ(d->size(), 2u);
}

TEST_F(MotionModelTest, NamesAndMetadata) {
  motion* unnamed = make<motion>(nullptr, int16_t{3});
  motion* empty = make<motion>("", int16_t{3});
  motion* named = make<motion>("jab", int16_t{3});
  EXPECT_EQ(unnamed->getMetadata(), nullptr);
  EXPECT_STREQ(unnamed->getName(), "<unknown>");
  ASSERT_NE(empty->getMetadata(), nullptr);
  EXPECT_STREQ(empty->getName(), "<unknown>");
  EXPECT_STREQ(named->getName(), "jab");
  EXPECT_EQ(named->classLabel, 3);
  EXPECT_EQ(named->controllerType, -1);

  named->getMetadata()->pm.intProperties.map[VeVeza::string("tempo")] = 120;
  metadata* copy = make<metadata>(*named->getMetadata());
  EXPECT_EQ(copy->getName(), "jab");
  EXPECT_TRUE(copy->pm.intProperties.map.empty()) << "a copy starts with an empty property map";
}

TEST_F(MotionModelTest, CopiesAndIDs) {
  motion* m = make<motion>("kick", int16_t{2});
  fill(*m, 6, 2);
  m->controllerType = 1;
  m->getGroupIDs().emplace_back(nullptr, 4);

  motion* kept = make<motion>(*m, true);
  motion* fresh = make<motion>(*m, false);
  EXPECT_EQ(kept->motionID, m->motionID);
  EXPECT_NE(fresh->motionID, m->motionID);
  for (motion* c : {kept, fresh}) {
    expectSameData(*c, *m);
    EXPECT_EQ(c->classLabel, 2);
    EXPECT_STREQ(c->getName(), "kick");
    EXPECT_NE(c->getMetadata(), m->getMetadata()) << "its own copy of the name";
    EXPECT_EQ(c->controllerType, -1);
    EXPECT_TRUE(c->getGroupIDs().empty());
  }

  motion* a = make<motion>(int16_t{0});
  a->controllerType = 3;
  a->getGroupIDs().emplace_back(nullptr, 1);
  const uint32_t before = a->motionID;
  *a = *m;
  EXPECT_NE(a->motionID, before);
  EXPECT_NE(a->motionID, m->motionID);
  expectSameData(*a, *m);
  EXPECT_EQ(a->controllerType, 3) << "assignment leaves controller type and group IDs";
  EXPECT_EQ(a->getGroupIDs().size(), 1u);
  const uint32_t id = a->motionID;
  *a = *a;
  EXPECT_EQ(a->motionID, id) << "self-assignment changes nothing";

  embeddedMotion* e = make<embeddedMotion>("", lmUndeterminedClass);
  e->setRawMotionStart(1);
  e->setRawMotionEnd(4);
  e->backgroundMotions.emplace_back(2u, 3u);
  embeddedMotion* ec = make<embeddedMotion>(*e, true);
  EXPECT_NE(ec->motionID, e->motionID) << "an embedded copy never keeps the ID";
  EXPECT_EQ(ec->getRawMotionStart(), 1u);
  EXPECT_EQ(ec->getRawMotionEnd(), 4u);
  ASSERT_EQ(ec->backgroundMotions.size(), 1u);
  EXPECT_EQ(ec->backgroundMotions[0].stopIndex, 3u);
}

TEST_F(MotionModelTest, MotionIDsWrapWithASilentWarning) {
  motion::counter = 0xFFFFFFFFu;
  EXPECT_EQ(motion::allocateMotionID(), 0xFFFFFFFFu);
  EXPECT_TRUE(warned("Motion ID overflow.\n"));
  EXPECT_EQ(motion::allocateMotionID(), 0u);
  EXPECT_TRUE(motiontest::printed.empty());
}

TEST_F(MotionModelTest, StandardMotionsAndBackgroundContext) {
  EXPECT_TRUE(embeddedMotion::isStandard(make<motion>(int16_t{0})));
  EXPECT_TRUE(embeddedMotion::isStandard(make<embeddedMotion>()));
  struct Case {
    uint32_t start, end;
    bool standard;
  };
  const Case cases[] = {
      {0, 19, true}, {1, 19, false}, {0, 18, false}, {embeddedMotion::kUnsetIndex, 19, false}};
  for (const Case& c : cases) {
    embeddedMotion* e = make<embeddedMotion>();
    fill(*e, 20, 0);
    e->setRawMotionStart(c.start);
    e->setRawMotionEnd(c.end);
    EXPECT_EQ(embeddedMotion::isStandard(e), c.standard) << c.start << "-" << c.end;
  }
  embeddedMotion* e = make<embeddedMotion>();
  EXPECT_FALSE(e->rawMotionStartIsSet());
  EXPECT_FALSE(e->indexInBackgroundMotionContext(0));
  e->backgroundMotions.emplace_back(10u, 20u);
  const std::pair<uint32_t, bool> indices[] = {{9, false}, {10, true}, {15, true}, {20, true}, {21, false}};
  for (auto [i, inside] : indices) EXPECT_EQ(e->indexInBackgroundMotionContext(i), inside) << i;
}

TEST_F(MotionModelTest, MotionRoundTrip) {
  motion* m = make<motion>("spin", int16_t{4});
  fill(*m, 7, 3);
  m->controllerType = 2;
  m->getMetadata()->pm.stringProperties.map[VeVeza::string("who")] = VeVeza::string("me");
  const bytes data = coretest::serialize(m, "lmMotion");
  ASSERT_FALSE(data.empty());
  motion* back = keep<motion>(coretest::unserialize(data, "lmMotion"));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->getTypeName(), "motion");
  expectSameData(*back, *m);
  EXPECT_STREQ(back->getName(), "spin");
  EXPECT_EQ(back->getMetadata()->pm.stringProperties.map.size(), 1u);
  EXPECT_NE(back->motionID, m->motionID);
  EXPECT_EQ(back->classLabel, lmUndeterminedClass) << "labels and controller types are not stored";
  EXPECT_EQ(back->controllerType, -1);

  motion* empty = make<motion>(int16_t{0});
  motion* emptyBack = keep<motion>(coretest::unserialize(coretest::serialize(empty, "lmMotion"), "lmMotion"));
  ASSERT_NE(emptyBack, nullptr);
  EXPECT_TRUE(emptyBack->graw.empty());
  EXPECT_EQ(emptyBack->getMetadata(), nullptr);
}

TEST_F(MotionModelTest, EmbeddedMotionRoundTripAndBackgroundGate) {
  embeddedMotion* e = make<embeddedMotion>(nullptr, lmUndeterminedClass);
  fill(*e, 30, 4);
  e->setRawMotionStart(3);
  e->setRawMotionEnd(25);
  e->backgroundMotions.emplace_back(5u, 8u);
  e->backgroundMotions.emplace_back(20u, 22u);
  bytes data = coretest::serialize(e, "lmMotion");
  struct Case {
    uint32_t revision;
    size_t stretches;
  };
  // The background list is the last field of the buffer, so an older revision simply leaves it unread.
  const Case cases[] = {{45639, 2}, {38309, 2}, {38308, 0}};
  for (const Case& c : cases) {
    coretest::patchRevision(data, c.revision);
    embeddedMotion* back = keep<embeddedMotion>(coretest::unserialize(data, "lmMotion"));
    ASSERT_NE(back, nullptr) << c.revision;
    expectSameData(*back, *e);
    EXPECT_EQ(back->getRawMotionStart(), 3u);
    EXPECT_EQ(back->getRawMotionEnd(), 25u);
    ASSERT_EQ(back->backgroundMotions.size(), c.stretches) << c.revision;
    if (c.stretches == 2) {
      EXPECT_EQ(back->backgroundMotions[1].startIndex, 20u);
    }
  }
}

TEST_F(MotionModelTest, PropertyMapGateAndOldDataConversion) {
  static int resampled;
  resampled = 0;
  motion::reSampler = [](motion& m) {
    ++resampled;
    m.gproc.clear();
  };
  motion* m = make<motion>("hop", int16_t{0});
  fill(*m, 5, 2);
  m->getMetadata()->pm.intProperties.map[VeVeza::string("beats")] = 8;
  bytes data = coretest::serialize(m, "lmMotion");
  struct Case {
    uint32_t revision;
    size_t properties;
    bool converted;
  };
  const Case cases[] = {{39085, 1, false}, {39084, 0, false}, {38001, 0, false}, {38000, 0, true}};
  for (const Case& c : cases) {
    coretest::patchRevision(data, c.revision);
    motiontest::printed.clear();
    resampled = 0;
    motion* back = keep<motion>(coretest::unserialize(data, "lmMotion"));
    ASSERT_NE(back, nullptr) << c.revision;
    EXPECT_EQ(back->getMetadata()->pm.intProperties.map.size(), c.properties) << c.revision;
    EXPECT_EQ(resampled, c.converted ? 1 : 0) << c.revision;
    EXPECT_EQ(back->gproc.empty(), c.converted);
    EXPECT_EQ(
        motiontest::printed.find(
            "Warning: Converting motion with name 'hop' to VuriVode Pro data format.\n") != std::string::npos,
        c.converted)
        << motiontest::printed;
  }
}

TEST_F(MotionModelTest, MotionWithoutMetadataIsNeverConverted) {
  static int resampled;
  resampled = 0;
  motion::reSampler = [](motion&) { ++resampled; };
  motion* m = make<motion>(int16_t{0});
  fill(*m, 5, 2);
  bytes data = coretest::serialize(m, "lmMotion");
  coretest::patchRevision(data, 37000);
  ASSERT_NE(keep<motion>(coretest::unserialize(data, "lmMotion")), nullptr);
  EXPECT_EQ(resampled, 0);
}

TEST_F(MotionModelTest, SetMembersAndControllerTypes) {
  motionSet* set = make<motionSet>(VeVeza::string("warmup"));
  EXPECT_STREQ(set->getName(), "warmup");
  EXPECT_TRUE(set->empty());
  EXPECT_EQ(set->controllerType, -1);
  EXPECT_EQ(set->gsProcSummary.parentSet, set);
  motion* a = make<motion>(int16_t{0});
  motion* b = make<embeddedMotion>();
  motion* c = make<motion>(int16_t{1});
  set->push_back(a);
  set->push_back(b);
  set->push_back(c);
  set->setControllerType(2);
  for (motion* m : {a, b, c}) EXPECT_EQ(m->controllerType, 2);

  motion* stranger = make<motion>(int16_t{0});
  EXPECT_FALSE(set->isMember(stranger));
  set->push_back(a);
  set->erase(set->begin());
  EXPECT_TRUE(set->isMember(a)) << "added twice, erased once";
  EXPECT_EQ((*set)[0], b);
}

TEST_F(MotionModelTest, SetRoundTripWithSummariesAndTheControllerTypeGate) {
  motionSet* set = make<motionSet>(VeVeza::string("moves"));
  embeddedMotion* rec = make<embeddedMotion>("rec", lmUndeterminedClass);
  fill(*rec, 12, 2);
  rec->setRawMotionStart(0);
  rec->setRawMotionEnd(11);
  motion* plain = make<motion>("plain", int16_t{0});
  fill(*plain, 4, 1);
  set->push_back(rec);
  set->push_back(plain);
  set->setControllerType(1);
  summarize& s = set->gsProcSummary;
  s.className = "moves";
  s.classGestIndices.assign({0, 1});
  groupSummary g;
  g.maxGMag = 1.5f;
  g.initOrient = 6;
  g.numMembers = 2;
  s.lgs.push_back(g);
  s.non0Orient.push_back(2);
  s.non0Motions.push_back(1);
  s.groupMembership.gl.resize(1);
  s.groupMembership.gl[0].assign({0, 1});

  bytes data = coretest::serialize(set, "lmMotionSet");
  motionSet* back = keep<motionSet>(coretest::unserialize(data, "lmMotionSet"));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->size(), 2u);
  auto* rb = dynamic_cast<embeddedMotion*>((*back)[0]);
  ASSERT_NE(rb, nullptr) << "members keep their own type";
  EXPECT_STREQ((*back)[1]->getTypeName(), "motion");
  EXPECT_EQ(back->controllerType, 1);
  EXPECT_EQ(rb->controllerType, 1);
  EXPECT_EQ((*back)[1]->controllerType, 1);
  EXPECT_STREQ(back->getName(), "moves");
  EXPECT_STREQ(rb->getName(), "rec");
  EXPECT_EQ(rb->getRawMotionEnd(), 11u);
  expectSameData(*rb, *rec);
  const summarize& sb = back->gsProcSummary;
  EXPECT_EQ(sb.className, "moves");
  EXPECT_EQ(sb.parentSet, back);
  EXPECT_FALSE(sb.upToDate);
  ASSERT_EQ(sb.lgs.size(), 1u);
  EXPECT_EQ(sb.lgs[0].maxGMag, 1.5f);
  EXPECT_EQ(sb.lgs[0].initOrient, 6);
  EXPECT_EQ(sb.lgs[0].numMembers, 2);
  ASSERT_EQ(sb.groupMembership.gl.size(), 1u);
  EXPECT_EQ(sb.groupMembership.gl[0].size(), 2u);
  EXPECT_EQ(sb.non0Orient.size(), 1u);
  EXPECT_EQ(back->gsRawSummary.parentSet, back);
}

TEST_F(MotionModelTest, SetControllerTypeGate) {
  // Members without metadata and a set without a name hold no field of a later revision but the
  // controller type, the last field of the buffer.
  motionSet* set = make<motionSet>();
  motion* a = make<motion>(int16_t{0});
  motion* b = make<motion>(int16_t{0});
  fill(*a, 3, 1);
  set->push_back(a);
  set->push_back(b);
  set->setControllerType(1);
  bytes data = coretest::serialize(set, "lmMotionSet");
  struct Case {
    uint32_t revision;
    int32_t controllerType;
  };
  const Case cases[] = {{45639, 1}, {35398, 1}, {35397, -1}};
  for (const Case& c : cases) {
    coretest::patchRevision(data, c.revision);
    motionSet* back = keep<motionSet>(coretest::unserialize(data, "lmMotionSet"));
    ASSERT_NE(back, nullptr) << c.revision;
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ(back->controllerType, c.controllerType) << c.revision;
    EXPECT_EQ((*back)[0]->controllerType, c.controllerType);
    EXPECT_EQ((*back)[1]->controllerType, c.controllerType);
  }
}

TEST_F(MotionModelTest, MotionListedTwiceComesBackShared) {
  motionSet* set = make<motionSet>(VeVeza::string("twice"));
  motion* m = make<motion>("again", int16_t{0});
  fill(*m, 3, 1);
  set->push_back(m);
  set->push_back(m);
  motionSet* back =
      keep<motionSet>(coretest::unserialize(coretest::serialize(set, "lmMotionSet"), "lmMotionSet"));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0], (*back)[1]);
  EXPECT_EQ(back->getOwnedMotions().size(), 1u) << "the set frees it once";
}

TEST_F(MotionModelTest, DamagedSetBufferFailsWithoutLeaks) {
  motionSet* set = make<motionSet>(VeVeza::string("moves"));
  for (int i = 0; i < 3; ++i) {
    motion* m = make<embeddedMotion>("m", lmUndeterminedClass);
    fill(*m, 8, 2);
    set->push_back(m);
  }
  const bytes data = coretest::serialize(set, "lmMotionSet");
  // Cut the buffer short at many places (the stored size then exceeds the length: refused), and cut the
  // content inside a stored size that is patched to match.
  for (size_t cut = 8; cut < data.size(); cut += 37) {
    bytes shortened(data.begin(), data.begin() + static_cast<long>(cut));
    EXPECT_EQ(coretest::unserialize(shortened, "lmMotionSet"), nullptr) << cut;
  }
  for (size_t cut = 40; cut < 200; cut += 13) {
    bytes damaged = data;
    std::fill(damaged.begin() + static_cast<long>(cut), damaged.end(), 0xFF);
    coretest::fixChecksum(damaged);
    keep<motionSet>(coretest::unserialize(damaged, "lmMotionSet"));
  }
}

// A set built by adding motions leaves them to their owner; one read from a buffer frees what it read
// (the fixture counts the blocks).
TEST_F(MotionModelTest, FreeingABuiltSetLeavesItsMotions) {
  motion* m = make<motion>(int16_t{0});
  motionSet* set = VeVeza::heapNew<motionSet>(VeVeza::string("s"));
  set->push_back(m);
  VeVeza::heapDelete(set);
  fill(*m, 2, 0);
  EXPECT_EQ(m->graw.size(), 2u);
}

}  // namespace
}  // namespace lm
