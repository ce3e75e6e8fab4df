// The snake chain: its payload in every version (rank words, old flags and axes, a chain longer than 25
// links clamped), its binding to the group, and how the links follow the head: at rest length without
// rates, straightened by the bend rate, drooping by gravity, and kept above the collision plane inside
// its box only.
#include "engine/modifiers/MDFmodifier_SNAKE.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/MATHvector.h"
#include "tests/engine/modifiers/bone_fixture.h"
#include "tools/mdfwriter.h"

namespace {

using bone_test::ExpectVector;
using bone_test::Group;
using bone_test::Object;

float Distance(Object& a, Object& b) {
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, &a.T(), &b.T());
  return MATH_f_NormVector(&d);
}

class Snake : public bone_test::BoneModifierTest {
 protected:
  // The owner's group holds `count` links along y, one unit apart, then a plane object at the origin.
  void Chain(uint32_t count) {
    std::vector<OBJ_tdst_GameObject_*> members;
    for (uint32_t i = 0; i < count; ++i) {
      links_.push_back(std::make_unique<Object>());
      links_.back()->Place(0, float(i), 0);
      members.push_back(&links_.back()->o);
    }
    members.push_back(&plane_.o);
    group_ = std::make_unique<Group>(members);
    owner_.x.pst_Group = &group_->group;
  }
  std::unique_ptr<MDF_Snake> Make(tools::MdfSnakeDesc d) {
    auto m = std::make_unique<MDF_Snake>(&owner_.o, nullptr);
    const std::string bytes = tools::MdfSnakePayload(d);
    EXPECT_EQ(LoadInto(*m, bytes), bytes.size());
    m->Reinit();
    return m;
  }
  static tools::MdfSnakeDesc Ranks(uint32_t count, tools::MdfSnakeDesc d = {}) {
    d.count = count;
    for (uint32_t i = 0; i < count; ++i) d.ranks.push_back(i);
    return d;
  }
  Object& Link(uint32_t i) { return *links_[i]; }

  Object owner_;
  Object plane_;
  std::vector<std::unique_ptr<Object>> links_;
  std::unique_ptr<Group> group_;
};

TEST_F(Snake, PayloadsOfEveryVersionAreReadExactly) {
  for (uint32_t version = 1; version <= 5; ++version) {
    tools::MdfSnakeDesc d = Ranks(3);
    d.version = version;
    ExpectReadExactly<MDF_Snake>(&owner_.o, tools::MdfSnakePayload(d), "version " + std::to_string(version));
  }
  struct Case {
    uint32_t version, flags;
    uint32_t keptFlags;
    uint8_t segment, second;
  } const cases[] = {
      {1, 0x3, 0x0, 1, 2},  // the old axis flag and, before version 2, the plane are dropped
      {3, 0x3, 0x2, 1, 2},  {4, 0x2, 0x2, 2, 4}, {5, 0x3, 0x3, 0, 5},
  };
  for (const Case& k : cases) {
    tools::MdfSnakeDesc d = Ranks(2);
    d.version = k.version;
    d.flags = k.flags;
    d.bend = 3.0f;
    d.axisFollow = 7.0f;
    d.segmentAxis = 0;
    d.secondAxis = 5;
    MDF_Snake m(&owner_.o, nullptr);
    ASSERT_NE(LoadInto(m, tools::MdfSnakePayload(d)), MDF_Cul_LoadFailed);
    EXPECT_EQ(m.ul_SnakeFlags, k.keptFlags) << k.version;
    EXPECT_EQ(m.uc_SegmentAxis, k.segment) << k.version;
    EXPECT_EQ(m.uc_SecondAxis, k.second) << k.version;
    EXPECT_EQ(m.f_AxisFollowRate, k.version >= 5 ? 7.0f : 3.0f) << k.version;
  }
}

TEST_F(Snake, OldPayloadsCarryTwentyRankWordsAndLongChainsAreClamped) {
  // Version 1 (a count of 3) still holds 20 rank words: the flags come after all of them.
  tools::MdfSnakeDesc d = Ranks(3);
  d.version = 1;
  d.ranks.resize(20, 9);
  d.flags = 0x1;
  MDF_Snake old(&owner_.o, nullptr);
  const std::string bytes = tools::MdfSnakePayload(d);
  EXPECT_EQ(LoadInto(old, bytes), bytes.size());
  EXPECT_EQ(old.ul_Count, 3u);
  EXPECT_EQ(old.aul_Rank[19], 9u);
  EXPECT_EQ(old.uc_SegmentAxis, 1);
  // Thirty links: 25 are kept, the words of the other five read and dropped.
  d = Ranks(30);
  d.version = 4;
  d.flags = 0x2;
  MDF_Snake longer(&owner_.o, nullptr);
  const std::string more = tools::MdfSnakePayload(d);
  EXPECT_EQ(LoadInto(longer, more), more.size());
  EXPECT_EQ(longer.ul_Count, MDF_Cul_Snake_MaxChain);
  EXPECT_EQ(longer.aul_Rank[24], 24u);
  EXPECT_EQ(longer.ul_SnakeFlags, 0x2u);
  // A count whose rank words the payload cannot hold is refused.
  MDF_Snake huge(&owner_.o, nullptr);
  EXPECT_EQ(LoadInto(huge, tools::MdfSnakePayload({.version = 4, .count = 0x40000000u, .rankWords = 2})),
            MDF_Cul_LoadFailed);
}

TEST_F(Snake, BindingNeedsTwoLinksAllInTheGroup) {
  Chain(3);
  struct Case {
    std::vector<uint32_t> ranks;
    bool head;
  } const cases[] = {{{0}, false}, {{0, 1, 7}, false}, {{0, 1, 2}, true}, {{2, 0}, true}};
  for (const Case& k : cases) {
    tools::MdfSnakeDesc d;
    d.count = static_cast<uint32_t>(k.ranks.size());
    d.ranks = k.ranks;
    d.bend = 60.0f;
    auto m = Make(d);
    EXPECT_EQ(m->pst_Head != nullptr, k.head) << k.ranks.size();
    if (!k.head) {
      Link(0).Place(5, 5, 5);
      const MATH_tdst_Vector_ before = Link(1).T();
      m->Apply(nullptr);
      ExpectVector(Link(1).T(), before.x, before.y, before.z, "nothing moves");
      Link(0).Place(0, 0, 0);
    }
  }
  auto m = Make(Ranks(3));
  EXPECT_FLOAT_EQ(m->af_RestLength[1], 1.0f);
  EXPECT_FLOAT_EQ(m->af_RestLength[2], 1.0f);
}

TEST_F(Snake, WithoutRatesTheLinksKeepTheirRestLengthsBehindAMovingHead) {
  Chain(3);
  auto m = Make(Ranks(3));
  Link(0).Place(1, 0, 0);
  m->Apply(nullptr);
  EXPECT_NEAR(Distance(Link(0), Link(1)), 1.0f, 1e-5f);
  EXPECT_NEAR(Distance(Link(1), Link(2)), 1.0f, 1e-5f);
  ExpectVector(Link(1).T(), 1.0f - 0.70710678f, 0.70710678f, 0, "pulled towards the head");
  // A frame of no time moves nothing.
  clock_.SetDT(0.0f);
  Link(0).Place(9, 0, 0);
  const MATH_tdst_Vector_ before = Link(1).T();
  m->Apply(nullptr);
  ExpectVector(Link(1).T(), before.x, before.y, before.z, "no time");
}

TEST_F(Snake, AFullBendStraightensAndFullGravityHangsTheChain) {
  struct Case {
    float bend, gravity;
    MATH_tdst_Vector_ second;  // link 2 after one frame
  } const cases[] = {
      {60.0f, 0.0f, {2, 0, 0}},   // along the head's segment axis (+y turned to +x), then straight on
      {0.0f, 60.0f, {0, 0, -2}},  // straight down from the head
  };
  for (const Case& k : cases) {
    links_.clear();
    Chain(3);
    // The head turned a quarter about z: its y axis now points along +x.
    Link(0).m[0].I = {0, -1, 0};
    Link(0).m[0].J = {1, 0, 0};
    Link(1).Place(0, 1, 0);
    Link(2).Place(-1, 1, 0);
    tools::MdfSnakeDesc d = Ranks(3);
    d.bend = k.bend;
    d.gravity = k.gravity;
    auto m = Make(d);
    Link(0).m[0].I = {0, -1, 0};
    Link(0).m[0].J = {1, 0, 0};
    m->Apply(nullptr);
    ExpectVector(Link(2).T(), k.second.x, k.second.y, k.second.z, "bend " + std::to_string(k.bend), 1e-3f);
    // The link is turned so that its segment axis (y) runs along the segment.
    MATH_tdst_Vector_ d1;
    MATH_SubVector(&d1, &Link(2).T(), &Link(1).T());
    ExpectVector(Link(2).m[0].J, d1.x, d1.y, d1.z, "segment axis", 1e-3f);
  }
}

TEST_F(Snake, TheCollisionPlaneHoldsTheChainOnlyInsideItsBox) {
  struct Case {
    float boxMaxX;
    bool corrected;
  } const cases[] = {{10.0f, true}, {-5.0f, false}};
  for (const Case& k : cases) {
    links_.clear();
    Chain(2);
    Link(1).Place(0, 1, -1);  // slants below the head, under the plane z = 0
    tools::MdfSnakeDesc d = Ranks(2);
    d.flags = MDF_Cul_Snake_Collide;
    d.planeRank = 2;  // the plane object after the two links
    d.normal = {0, 0, 1};
    d.distance = 0.0f;
    d.boxMin = {-10, -10, -10};
    d.boxMax = {k.boxMaxX, 10, 10};
    auto m = Make(d);
    ASSERT_EQ(m->st_Plane.pst_Object, &plane_.o);
    m->Apply(nullptr);
    if (k.corrected) {
      EXPECT_GE(Link(1).T().z, -1e-4f) << "pushed onto the plane";
      EXPECT_NEAR(Distance(Link(0), Link(1)), std::sqrt(2.0f), 1e-4f) << "its length kept";
      ExpectVector(Link(1).m[0].K, 0, 0, 1, "its second axis turned toward the normal", 0.3f);
    } else {
      ExpectVector(Link(1).T(), 0, 1, -1, "outside the box");
    }
  }
}

TEST_F(Snake, TheBonePassRebuildsTheLinksLocalMatrices) {
  Chain(3);
  Object father;
  father.Place(10, 0, 0);
  for (uint32_t i = 1; i < 3; ++i) Link(i).SetFather(&father);
  auto m = Make(Ranks(3));
  m->ul_Type = MDF_Cul_Type_Snake;
  owner_.x.pst_Modifiers = m.get();
  Link(2).Place(3, 4, 5);
  Link(2).link.st_LocalMatrix.T = {};
  MDF_Snake_ComputeChainLocals(&owner_.o);
  ExpectVector(Link(2).link.st_LocalMatrix.T, -7, 4, 5, "from the global matrix");
  owner_.x.pst_Modifiers = nullptr;
}

}  // namespace
