// The waypoint functions over the shell's networks, through the object hooks: the rules of the walk
// and the backward search on a network with a loop.
#include "engine/script/AIfunctions_waypoint.h"

#include <array>
#include <vector>

#include "engine/shell/WAY.h"
#include "script_fixture.h"

namespace {

using script_test::ScriptTest;

// A waypoint: an object with its extended part, matrix and link lists.
struct Point {
  OBJ_tdst_GameObject_ gao{};
  OBJ_tdst_ExtraParts_ extended{};
  MATH_tdst_Matrix_ matrix{};
  WAY_tdst_Struct_ links{};
  std::vector<WAY_tdst_LinkList_> lists;
  std::vector<std::vector<WAY_tdst_Link_>> arrays;
};

class WaypointTest : public ScriptTest {
 protected:
  // R -> A (mask 0x1, length 5), B (0x4, 3), C (0x4, 3); A -> B; B -> A, R (a loop); C -> D.
  // The walker O stands at the origin looking down -Y; the root looks down +X.
  void SetUp() override {
    ScriptTest::SetUp();
    Place(R, {0, 0, 0}, {1, 0, 0}, {-1, 0, 0});
    Place(A, {0, -10, 0});
    Place(B, {10, 0, 0});
    Place(C, {0, 10, 0});
    Place(D, {0, 20, 0});
    Place(O, {0, 0, 0});
    Place(X, {5, 5, 0});
    Place(E, {9, 9, 9});
    Place(NoArray, {1, 1, 1});
    net.pst_Root = &R.gao;
    other.pst_Root = &X.gao;
    Links(R, &net, {{0x1, 5.0f, &A}, {0x4, 3.0f, &B}, {0x4, 3.0f, &C}});
    Links(A, &net, {{0x1, 1.0f, &B}});
    Links(B, &net, {{0x1, 1.0f, &A}, {0x1, 1.0f, &R}});
    Links(C, &net, {{0x1, 1.0f, &D}});
    Links(D, &net, {});
    Links(X, &other, {{0x1, 1.0f, &R}});
    Links(NoArray, &net, {});
    NoArray.lists[0].pst_Links = nullptr;
  }

  struct L {
    uint16_t mask;
    float length;
    Point* to;
  };
  static void Place(Point& p, std::array<float, 3> t, std::array<float, 3> i = {1, 0, 0},
                    std::array<float, 3> j = {0, 1, 0}) {
    p.matrix.I = {i[0], i[1], i[2]};
    p.matrix.J = {j[0], j[1], j[2]};
    p.matrix.K = {0, 0, 1};
    p.matrix.T = {t[0], t[1], t[2]};
    p.gao.pst_GlobalMatrix = &p.matrix;
    p.gao.pst_Extended = &p.extended;
    p.gao.ul_IdentityFlags = OBJ_IdFlag_Extended | AI_Cul_IdWaypoint;
  }
  static void Links(Point& p, WAY_tdst_Network_* network, std::vector<L> links) {
    p.arrays.emplace_back();
    for (const L& l : links) p.arrays.back().push_back({l.mask, l.mask, l.length, &l.to->gao, 0, 0, 0});
    p.lists.push_back({network, p.arrays.back().data(), static_cast<uint32_t>(links.size())});
    p.links = {p.lists.data(), static_cast<uint32_t>(p.lists.size())};
    p.extended.pst_Links = &p.links;
  }

  WAY_tdst_Network_ net{};
  WAY_tdst_Network_ other{};
  Point R, A, B, C, D, O, X, E, NoArray;
};

TEST_F(WaypointTest, NextWaypointByRule) {
  struct Case {
    const char* name;
    void* network;
    Point* current;
    int32_t rule;
    int32_t value;
    Point* expected;
  };
  const Case cases[] = {
      {"no network", nullptr, &R, 0, 0, nullptr},
      {"no current waypoint: the root", &net, nullptr, 0, 0, &R},
      {"not linked into the network", &net, &X, 0, 0, nullptr},
      {"an entry without a link array", &net, &NoArray, 0, 0, nullptr},
      {"first link", &net, &R, AI_Ci_WayFirst, 0, &A},
      {"first link of an empty entry", &net, &D, AI_Ci_WayFirst, 0, nullptr},
      {"shortest: the first of equal lengths", &net, &R, AI_Ci_WayShortest, 0, &B},
      {"best aligned with the sight", &net, &R, AI_Ci_WayObjectSight, 0, &A},
      {"only links sharing the mask", &net, &R, AI_Ci_WayObjectSight, 0x4, &B},
      {"a mask no link has", &net, &R, AI_Ci_WayObjectSight, 0x10000, nullptr},
      {"aligned with the root's sight", &net, &R, AI_Ci_WayRootSight, 0, &B},
      {"no velocity without dynamics", &net, &R, AI_Ci_WaySpeed, 0, nullptr},
      {"numbered", &net, &R, AI_Ci_WayNumbered, 2, &C},
      {"numbered at the count", &net, &R, AI_Ci_WayNumbered, 3, nullptr},
      {"numbered below zero", &net, &R, AI_Ci_WayNumbered, -1, nullptr},
      {"an unknown rule", &net, &R, 7, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OBJ_tdst_GameObject_* current = c.current != nullptr ? &c.current->gao : nullptr;
    EXPECT_EQ(AI_EvalFunc_WAYNetNextWP_C(&O.gao, c.network, current, c.rule, c.value),
              c.expected != nullptr ? &c.expected->gao : nullptr);
  }
  // A random draw is one of the links, and all of them come up.
  bool seen[3] = {};
  for (int i = 0; i < 200; ++i) {
    OBJ_tdst_GameObject_* p = AI_EvalFunc_WAYNetNextWP_C(&O.gao, &net, &R.gao, AI_Ci_WayRandom, 0);
    ASSERT_TRUE(p == &A.gao || p == &B.gao || p == &C.gao);
    seen[p == &A.gao ? 0 : p == &B.gao ? 1 : 2] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(WaypointTest, PreviousWaypointEndsOnLoops) {
  EXPECT_EQ(AI_EvalFunc_WAYNetPrevWP_C(nullptr, &net, &A.gao), &R.gao);
  // The search passes the loop A -> B -> A -> ... before it reaches C's link to D.
  EXPECT_EQ(AI_EvalFunc_WAYNetPrevWP_C(nullptr, &net, &D.gao), &C.gao);
  EXPECT_EQ(AI_EvalFunc_WAYNetPrevWP_C(nullptr, &net, &R.gao), &B.gao);
  EXPECT_EQ(AI_EvalFunc_WAYNetPrevWP_C(nullptr, &net, &E.gao), nullptr);  // not reachable
  E.gao.ul_IdentityFlags = OBJ_IdFlag_Extended;
  EXPECT_EQ(AI_EvalFunc_WAYNetPrevWP_C(nullptr, &net, &C.gao), &R.gao);
  EXPECT_EQ(AI_EvalFunc_WAYNetPrevWP_C(nullptr, &net, &E.gao), nullptr);  // no waypoint flag
  EXPECT_EQ(AI_EvalFunc_WAYNetPrevWP_C(nullptr, &net, nullptr), nullptr);
}

TEST_F(WaypointTest, RootAndNetworkOfAnObject) {
  EXPECT_EQ(AI_EvalFunc_WAYRootGet_C(&net), &R.gao);
  EXPECT_EQ(AI_EvalFunc_WAYRootGet_C(nullptr), nullptr);
  EXPECT_EQ(AI_EvalFunc_WAYNetOfObj_C(&X.gao), &other);
  EXPECT_EQ(AI_EvalFunc_WAYNetOfObj_C(&B.gao), &net);
  O.extended.pst_Links = nullptr;
  EXPECT_EQ(AI_EvalFunc_WAYNetOfObj_C(&O.gao), nullptr);
  O.gao.pst_Extended = nullptr;
  EXPECT_EQ(AI_EvalFunc_WAYNetOfObj_C(&O.gao), nullptr);
}

}  // namespace
