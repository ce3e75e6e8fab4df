// Collision reports and their post-processing: how contacts become records (kinds, rejections, the
// 1,000-report table), the recomputation queue, the queries and removal, and the per-actor rules of a pass.
#include <gtest/gtest.h>

#include "engine/physics/COLMain.h"
#include "tests/engine/physics/col_scene.h"

namespace {

using namespace col_scene;

// Flags of a face contact found where the actor now stands. A contact found along the move carries
// COL_C_Report_Swept in place of the Face and Intersect bits.
constexpr uint32_t kFloorNow = COL_C_Report_Face | COL_C_Report_Intersect | COL_C_Report_Ground;
constexpr uint32_t kWallNow = COL_C_Report_Face | COL_C_Report_Intersect | COL_C_Report_Wall;

// A sphere collision object.
struct SphereCob {
  // The object points into itself: cob.p_Data to math, and math to s. A copy would still refer to
  // the first object's sphere, so a SphereCob has to stay where it was built and outlive the world
  // that lists its cob.
  INT_tdst_Sphere_ s;
  COL_tdst_Mathematical_ math{&s, 0};
  COL_tdst_Cob_ cob{};
  SphereCob(V c, float r) : s{c, r} {
    cob.uc_Type = COL_C_Zone_Sphere;
    cob.p_Data = &math;
  }
};

// The tests of contact building call Pair on two bodies and read the records as they were made.
// The later tests list what an actor sees, let COL_Compute fill the table, then let
// COL_ComputeReports drop, replace or add records and move the actor.
class ColReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT that fails ends a test before it resets its own hooks, so each test starts by
    // clearing them.
    COL_SetEngineHooks(nullptr);
    ResetStep(world);
  }
  // An actor with one zone of radius 0.5 at local (0, 0, 0.5), at `at`, started at `from`.
  Body& ActorAt(V at, V from, std::initializer_list<Body*> sees) {
    // With the centre 0.5 up and a radius of 0.5, the lowest point of the zone is the actor's
    // position itself. An actor at z = -0.1 is therefore 0.1 deep in a floor at z = 0.
    Body& a = world.Add().Actor({{{0, 0, 0.5f}, 0.5f}});
    for (Body* b : sees) a.Sees(*b);
    a.At(at);
    a.StartAt(from);
    world.Enter(a);
    return a;
  }
  World world;
};

TEST_F(ColReport, ContactKindsAndRejections) {
  // The record's first field, 0x1, is what the last case's material mask matches. Each report must
  // point back to this very record.
  COL_tdst_GameMatRecord_ record{0x1, 0, 0, 0, 0, 0};
  uint32_t id = 0;
  COL_tdst_GameMat_ material{1, &id, &record, 1};
  struct Case {
    const char* what;
    float height;       // of the actor's position above the floor (zone centre 0.5 higher)
    uint8_t zoneFlags;  // besides ZDM
    uint16_t materialMask;
    uint32_t flags;
    bool corrected;
  };
  // Heights are penetrations with the sign turned: -0.1 gives a correction, while -0.0005 is under
  // the 0.001 limit, so the contact is still reported as ground but moves nothing. The two
  // rejected cases are as deep as the first, so only the zone flag or the mask can account for
  // their missing correction.
  const Case cases[] = {
      {"ground", -0.1f, 0, 0, kFloorNow, true},
      {"correction below 0.001", -0.0005f, 0, 0, kFloorNow | COL_C_Report_NoCorrection, false},
      {"zone that never stands", -0.1f, 0x08, 0, kFloorNow | COL_C_Report_Rejected | COL_C_Report_Dropped,
       false},
      {"material in the mask", -0.1f, 0, 0x1,
       kFloorNow | COL_C_Report_Rejected | COL_C_Report_Dropped | COL_C_Report_MaterialMatch, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    ResetStep(w);
    Mesh* floor = Quad(w.meshes, {0, 0, 0}, kX, kY, 5);
    floor->cob.pst_GMat = &material;
    Body& ground = w.Add().Map({&floor->cob});
    Body& a = w.Add().Actor({{{0, 0, 0.5f}, 0.5f}});
    a.zones[0].uc_Flags |= c.zoneFlags;
    a.instance.uw_MaterialMask = c.materialMask;
    // (2, -1) lies 3 / sqrt(2) = 2.12 from the diagonal shared by the floor's two triangles, well
    // beyond the radius of 0.5. Nearer the diagonal the second triangle could add a report of its
    // own and the count of 1 would fail.
    a.At({2, -1, c.height});
    // Start and present matrices are equal, so the actor has no move and the contact comes from
    // the overlap alone.
    a.start = a.m;
    Pair(a, ground, w);
    ASSERT_EQ(w.Count(), 1u);
    EXPECT_EQ(w.R(0).ul_Flags, c.flags);
    EXPECT_EQ(w.R(0).pst_GameMat, &record);
    EXPECT_EQ(w.R(0).st_Correction.z != 0.0f, c.corrected);
    // Queries pass over rejected, dropped and material-marked reports unless they name those bits.
    const bool live = (c.flags & 0x80063800u) == 0;
    EXPECT_EQ(COL_Report_CollideType(&a.o, &w.w, COL_C_Report_Ground), live);
    // Naming the report's own bits makes it visible again. For a live report the OR adds nothing
    // and the query is the same as the one above.
    EXPECT_TRUE(COL_Report_CollideType(&a.o, &w.w, COL_C_Report_Ground | (c.flags & 0x80063800u)));
  }
}

TEST_F(ColReport, ZoneFiltersAgainstCollisionObjectFlags) {
  struct Case {
    uint8_t zone, cob;
    bool reports;
  };
  // Zone bit 0x80 refuses an object that has 0x10, zone bit 0x20 requires 0x20 on the object, and
  // zone bit 0x02 refuses an object that has 0x20. Each bit is tried with both outcomes.
  const Case cases[] = {{0, 0, true},       {0x80, 0x10, false}, {0x80, 0, true}, {0x20, 0, false},
                        {0x20, 0x20, true}, {0x02, 0x20, false}, {0x02, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.zone) << " " << int(c.cob));
    World w;
    ResetStep(w);
    SphereCob ball({0, 0, 0}, 0.5f);
    ball.cob.uc_Flags = c.cob;
    Body& b = w.Add().Map({&ball.cob});
    Body& a = w.Add().Actor({{{0, 0, 0}, 0.5f}});
    a.zones[0].uc_Flags |= c.zone;
    // The centres are 0.8 apart and the radii add up to 1.0, so the spheres overlap in every case
    // and only the flags decide whether a report appears.
    a.At({0.8f, 0, 0});
    a.start = a.m;
    Pair(a, b, w);
    EXPECT_EQ(w.Count() != 0, c.reports);
  }
}

TEST_F(ColReport, SphereOnAScaledMapIsScaledInPlaceAndSize) {
  SphereCob ball({1, 0, 0}, 0.5f);
  Body& b = world.Add().Map({&ball.cob});
  const V two = {2, 2, 2};
  MATH_SetScale(&b.m, &two);
  struct Case {
    float x;
    bool reports;
  };
  // Scale 2 puts the ball's centre at x = 2 with radius 1, so its surface is at x = 3. A zone of
  // radius 0.6 reaches it up to x = 3.6: 3.55 touches and 3.65 does not. If only the place or only
  // the size were scaled, 3.55 would miss as well.
  for (const Case& c : {Case{3.55f, true}, Case{3.65f, false}}) {
    SCOPED_TRACE(c.x);
    ResetStep(world);
    Body& a = world.Add().Actor({{{0, 0, 0}, 0.6f}});
    a.At({c.x, 0, 0});
    a.start = a.m;
    Pair(a, b, world);
    ASSERT_EQ(world.Count() != 0, c.reports);
    if (!c.reports) continue;
    EXPECT_EQ(world.R(0).ul_Flags, COL_C_Report_Sphere | COL_C_Report_Intersect | COL_C_Report_Wall);
    ExpectVec(world.R(0).st_Point, {3, 0, 0});
    ExpectVec(world.R(0).st_Normal, kX);
    // A sphere has no triangles, so the index holds all ones.
    EXPECT_EQ(world.R(0).ul_Triangle, 0xFFFFFFFFu);
  }
}

TEST_F(ColReport, AFastActorIsTestedAlongItsMove) {
  Mesh* floor = Quad(world.meshes, {0, 0, 0}, kX, kY, 5);
  Body& ground = world.Add().Map({&floor->cob});
  // Through the floor in one frame: the zone (radius 0.5 about the position) no longer touches it.
  Body& a = world.Add().Actor({{{0, 0, 0}, 0.5f}});
  a.StartAt({2, -1, 2});
  // The centre ends 0.6 below the floor, so an overlap test at the end position alone would miss
  // it. Setting the zone back on top takes 0.6 + 0.5 = 1.1, and the expected correction adds a
  // margin of 1e-5.
  a.At({2, -1, -0.6f});
  Pair(a, ground, world);
  ASSERT_EQ(world.Count(), 1u);
  EXPECT_EQ(world.R(0).ul_Flags, COL_C_Report_Swept | COL_C_Report_Ground);
  ExpectVec(world.R(0).st_Point, {2, -1, 0});
  // From behind: back over the floor.
  ExpectVec(world.R(0).st_Correction, {0, 0, 1.1f + 1e-5f});
}

TEST_F(ColReport, MotionCullingOfDynamicActors) {
  Mesh* floor = Quad(world.meshes, {0, 0, 0}, kX, kY, 5);
  // A wall leaning back (normal (0.9, 0, 0.436)) on an upright map.
  V n = {0.9f, 0, 0.436f};
  MATH_NormalizeEqualVector(&n);
  // The quad's normal is the cross product of its two axes, first by second. Here kY by (-n.z, 0,
  // n.x) gives (n.x, 0, n.z), which is n.
  Mesh* lean = Quad(world.meshes, {0, 0, 5}, kY, {-n.z, 0, n.x}, 5);
  struct Case {
    const char* what;
    bool wall;
    V move;
    bool reports;
  };
  // In the third case the move times the normal is -0.09 + 0.13 = +0.04, which is away from the
  // wall, yet its horizontal part alone is -0.09, which is into it. The contact must be kept, so a
  // cull on the whole move would be wrong here.
  const Case cases[] = {
      {"falling onto the floor", false, {0, 0, -0.1f}, true},
      {"rising from the floor", false, {0, 0, 0.1f}, false},
      {"into the wall horizontally, away from it overall", true, {-0.1f, 0, 0.3f}, true},
      {"away from the wall", true, {0.1f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    ResetStep(w);
    Body& b = w.Add().Map({c.wall ? &lean->cob : &floor->cob});
    Body& a = w.Add().Actor({{{0, 0, 0}, 0.5f}}).Dynamic();
    // Both positions put the centre 0.4 from the surface along its normal, inside the radius of
    // 0.5. The overlap is there in each case, and only the direction of the move can remove the
    // report.
    const V at = c.wall ? V{0.4f * n.x, 0, 5 + 0.4f * n.z} : V{2, -1, 0.4f};
    a.At(at);
    a.StartAt({at.x - c.move.x, at.y - c.move.y, at.z - c.move.z});
    Pair(a, b, w);
    EXPECT_EQ(w.Count() != 0, c.reports);
  }
}

TEST_F(ColReport, EdgesOfCoplanarFacesReportOnlyOnGround) {
  // The zone's foot lies in one triangle, 0.2 from the shared diagonal: the neighbour meets it on that edge.
  struct Case {
    bool ground;
    uint32_t reports;
  };
  for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(c.ground);
    World w;
    ResetStep(w);
    // The ground and the wall are the same quad on other axes, so the diagonal and the distances
    // match and only the orientation differs.
    Mesh* m = c.ground ? Quad(w.meshes, {0, 0, 0}, kX, kY, 5) : Quad(w.meshes, {0, 0, 0}, kY, kZ, 5);
    Body& b = w.Add().Map({&m->cob});
    Body& a = w.Add().Actor({{{0, 0, 0}, 0.5f}});
    // A point (off, -off) is 2 * off / sqrt(2) = 0.2 from the diagonal. With a height of 0.3 the
    // edge is sqrt(0.09 + 0.04) = 0.36 away, within the radius of 0.5, so the neighbour does have
    // a contact to report or to leave out.
    const float off = 0.2f * std::sqrt(0.5f);
    a.At(c.ground ? V{off, -off, 0.3f} : V{0.3f, off, -off});
    a.start = a.m;
    Pair(a, b, w);
    EXPECT_EQ(w.Count(), c.reports);
  }
}

TEST_F(ColReport, TheMainActorsNarrowZoneMeetsEdgesWithAHorizontalNormal) {
  // The hook is a plain function pointer, so its lambda can capture nothing. A static local can be
  // read without a capture.
  static OBJ_tdst_GameObject_* main = nullptr;
  COL_tdst_EngineHooks_ hooks{};
  hooks.pfnp_MainActor = [] { return main; };
  COL_SetEngineHooks(&hooks);
  // One triangle that slopes down towards +X from an edge along the Y axis.
  world.meshes.emplace_back(std::vector<V>{{0, -5, 0}, {0, 5, 0}, {5, -5, -2}},
                            std::vector<std::array<uint16_t, 3>>{{0, 2, 1}});
  Body& ridge = world.Add().Map({&world.meshes.back().cob});
  for (const bool isMain : {true, false}) {
    SCOPED_TRACE(isMain);
    ResetStep(world);
    Body& a = world.Add().Actor({{{0, 0, 0}, 0.35f}});
    // The centre is just past the edge, on the side without a face, so the nearest point is (0, 0,
    // 0) at a distance of 0.255, within the radius of 0.35. The direction from that point is
    // (-0.2, 0, 0.98), steep enough for ground, whereas the main actor gets the horizontal normal
    // kX and a wall.
    a.At({-0.05f, 0, 0.25f});
    a.start = a.m;
    main = isMain ? &a.o : nullptr;
    Pair(a, ridge, world);
    ASSERT_EQ(world.Count(), 1u);
    if (isMain) {
      ExpectVec(world.R(0).st_Normal, kX);
      EXPECT_EQ(world.R(0).ul_Flags, COL_C_Report_Edge20 | COL_C_Report_Intersect | COL_C_Report_Wall);
    } else {
      EXPECT_EQ(world.R(0).ul_Flags & COL_C_Report_Ground, COL_C_Report_Ground)
          << "pushed away from the edge point";
    }
  }
  COL_SetEngineHooks(nullptr);
}

TEST_F(ColReport, AMeshWithSavedPointsIgnoresItsPartition) {
  Mesh* floor = Quad(world.meshes, {0, 0, 0}, kX, kY, 5);
  // This box spans the whole floor but lists no triangles. A test that goes through the partition
  // finds nothing, although the zone is 0.1 deep in the floor.
  COL_tdst_OK3_Box_ empty{{-5, -5, -1}, {5, 5, 1}, 0, nullptr};
  COL_tdst_OK3_ ok3{1, &empty, 1, nullptr, 0, nullptr, nullptr, nullptr};
  floor->data.pst_OK3 = &ok3;
  Body& ground = world.Add().Map({&floor->cob});
  Body& a = world.Add().Actor({{{0, 0, 0.5f}, 0.5f}});
  a.At({2, -1, -0.1f});
  a.start = a.m;
  Pair(a, ground, world);
  EXPECT_EQ(world.Count(), 0u) << "the partition lists no triangle";
  // Once saved points are set the triangles are tested directly. The count was still 0, so the
  // second Pair needs no reset to show one report.
  floor->data.dst_SavedPoint = floor->points.data();
  Pair(a, ground, world);
  EXPECT_EQ(world.Count(), 1u);
}

TEST_F(ColReport, ACylinderContactIsNeverGround) {
  Body& other = world.Add().Map({});
  Body& a = world.Add().Actor({{{0, 0, 0}, 0.5f}});
  // COL_ComputeReport works from the global variables, so the test sets the zone, its centre and
  // radius, and B's inverse matrix by hand instead of running a whole pair.
  COL_InitGlobalVars(&a.o, &other.o);
  COL_tdst_GlobalVars_& c = COL_gst_GlobalVars;
  c.pst_AZone = &a.zones[0];
  c.pst_AInstance = &a.instance;
  c.st_ZoneCenter = {0, 0, 1.3f};
  c.f_ZoneRadius = 0.5f;
  MATH_SetIdentityMatrix(&c.st_BInvMatrix);
  const V point = {0, 0, 1}, up = kZ;
  // Both rounds use the same contact, 0.2 deep with a normal straight up, which a sphere reports
  // as ground. Only the kind changes, so the wall comes from the cylinder bit and not from the
  // geometry.
  for (const uint32_t kind : {COL_C_Report_Sphere | COL_C_Report_Intersect, INT_Cul_CylinderHit}) {
    // The call rewrites the flags it is given, hence a fresh copy in each round.
    uint32_t flags = kind;
    V p, n, corr;
    ASSERT_EQ(COL_ComputeReport(&point, &up, &p, &n, &corr, &flags, &c, nullptr), 1);
    EXPECT_EQ(flags & (COL_C_Report_Ground | COL_C_Report_Wall),
              kind == INT_Cul_CylinderHit ? COL_C_Report_Wall : COL_C_Report_Ground);
  }
}

TEST_F(ColReport, NearDuplicateWallsKeepTheLargerCorrection) {
  Mesh* near = Quad(world.meshes, {0, 0, 0}, kY, kZ, 5);
  Mesh* far = Quad(world.meshes, {0.05f, 0, 0}, kY, kZ, 5);
  Body& walls = world.Add().Map({&near->cob, &far->cob});
  Body& a = world.Add().Actor({{{0, 0, 0}, 0.5f}});
  // The walls at x = 0 and x = 0.05 are entered by 0.2 and 0.25. The second contact is deeper, so
  // the first record is marked as dropped but keeps its place in the table. This happens while
  // contacts are recorded, before any post-processing.
  a.At({0.3f, 1, -1});
  a.start = a.m;
  Pair(a, walls, world);
  ASSERT_EQ(world.Count(), 2u);
  EXPECT_EQ(world.R(0).ul_Flags, kWallNow | COL_C_Report_Dropped) << "the older, smaller one";
  EXPECT_EQ(world.R(1).ul_Flags, kWallNow);
}

TEST_F(ColReport, TheTableKeepsTheFirstThousandAndCountsTheRest) {
  // Each copy of the triangle gives its own contact, five more than the table can hold. The
  // overflow must be counted without writing past the end.
  std::vector<std::array<uint16_t, 3>> tris(COL_Cul_MaxReports + 5, {0, 1, 2});
  world.meshes.emplace_back(std::vector<V>{{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}}, tris);
  Body& ground = world.Add().Map({&world.meshes.back().cob});
  Body& a = ActorAt({0, 0, -0.1f}, {0, 0, 0.1f}, {&ground});
  COL_Compute(&world.w);
  EXPECT_EQ(world.Count(), COL_Cul_MaxReports);
  EXPECT_EQ(COL_gst_GlobalVars.ul_NbReports, COL_Cul_MaxReports);
  EXPECT_EQ(COL_gst_GlobalVars.ul_NbLostReports, 5u);
  // Reports follow the order of the triangles, so the last record holds the last triangle that
  // fitted and the lost ones are those at the end.
  EXPECT_EQ(world.R(COL_Cul_MaxReports - 1).ul_Triangle, COL_Cul_MaxReports - 1);
  // The post-processing keeps one ground of the actor and lifts it once.
  COL_ComputeReports(&COL_gst_GlobalVars);
  ExpectVec(a.Pos(), {0, 0, -0.1f + Corr(0.1f)});
}

TEST_F(ColReport, TheRecomputationQueueHoldsFiftyActors) {
  COL_tdst_GlobalVars_& c = COL_gst_GlobalVars;
  std::deque<Body> bodies(COL_Cul_MaxRecompute + 1);
  for (Body& b : bodies) b.Actor({});
  // Both calls name the same actor: it takes one slot, and its reasons are joined as 0x40 | 0x80 =
  // 0xC0.
  COL_NeedRecomputation(&c, &bodies[0].o, 0x40);
  COL_NeedRecomputation(&c, &bodies[0].o, 0x80);
  EXPECT_EQ(c.uc_NbRecompute, 1u);
  EXPECT_EQ(bodies[0].instance.uw_Flags, 0xC0u) << "already queued: only the reason is added";
  // Body 0 already holds a slot, so bodies 1 to 49 fill the queue and body 50 is refused.
  for (uint32_t i = 1; i <= COL_Cul_MaxRecompute; ++i) COL_NeedRecomputation(&c, &bodies[i].o, 0x10);
  EXPECT_EQ(c.uc_NbRecompute, COL_Cul_MaxRecompute);
  EXPECT_EQ(bodies[COL_Cul_MaxRecompute].instance.uw_Flags, 0u) << "the 51st is neither queued nor marked";
  COL_NeedRecomputation(&c, &bodies[0].o, 0x100);
  EXPECT_EQ(bodies[0].instance.uw_Flags, 0xC0u) << "a full queue takes nothing, even for a queued actor";
}

TEST_F(ColReport, RemovingAnObjectFillsEachHoleWithTheLastReport) {
  Body& a = world.Add().Actor({});
  Body& b = world.Add().Map({});
  Body& other = world.Add().Actor({});
  // The object to remove appears both as A and as B, and twice in the last two places. If the hole
  // at index 1 is filled from the end, it receives another report of the same object, so a moved
  // report has to be tested too.
  OBJ_tdst_GameObject_* const pairs[][2] = {
      {&other.o, &b.o}, {&a.o, &b.o}, {&other.o, &b.o}, {&b.o, &a.o}, {&a.o, &b.o}};
  for (auto& p : pairs) {
    COL_tdst_Report_& r = world.reports[world.w.st_Collision.ul_NbReports++];
    r = {};
    r.pst_A = p[0];
    r.pst_B = p[1];
  }
  COL_Report_RemoveGAOFromReport(&a.o, &world.w);
  ASSERT_EQ(world.Count(), 2u);
  EXPECT_EQ(world.R(0).pst_A, &other.o);
  EXPECT_EQ(world.R(1).pst_A, &other.o);
  // A null object matches nothing and the table stays as it is.
  COL_Report_RemoveGAOFromReport(nullptr, &world.w);
  EXPECT_EQ(world.Count(), 2u);
}

// ---- Post-processing ----

TEST_F(ColReport, JumpingOffAStaticFloorRejectsItsReport) {
  Mesh* floor = Quad(world.meshes, {0, 0, 0}, kX, kY, 5);
  Body& ground = world.Add().Map({&floor->cob});
  // The foot rises from -0.2 to -0.1 and is still under the floor, so COL_Compute records a
  // contact. The rejection comes later, in COL_ComputeReports, which also clears the correction so
  // that the upward move is not added to.
  Body& a = ActorAt({2, -1, -0.1f}, {2, -1, -0.2f}, {&ground});
  COL_Compute(&world.w);
  ASSERT_EQ(world.Count(), 1u);
  COL_ComputeReports(&COL_gst_GlobalVars);
  EXPECT_EQ(world.R(0).ul_Flags, kFloorNow | COL_C_Report_Rejected | COL_C_Report_Dropped);
  ExpectVec(world.R(0).st_Correction, {0, 0, 0}, 0.0f);
  ExpectVec(a.Pos(), {2, -1, -0.1f}, 0.0f);
}

TEST_F(ColReport, TwoGroundsKeepTheHigherInThePlaceOfTheFirst) {
  Mesh* low = Quad(world.meshes, {0, 0, 0}, kX, kY, 5);
  Mesh* high = Quad(world.meshes, {0, 0, 0.1f}, kX, kY, 5);
  Body& g0 = world.Add().Map({&low->cob});
  Body& g1 = world.Add().Map({&high->cob});
  Body& a = ActorAt({2, -1, -0.1f}, {2, -1, 0}, {&g0, &g1});
  COL_Compute(&world.w);
  ASSERT_EQ(world.Count(), 2u);
  COL_ComputeReports(&COL_gst_GlobalVars);
  // The higher floor is entered by 0.2 and the lower by 0.1. The winner is written into record 0,
  // so its B changes from the first floor to the second, and record 1 is the one dropped.
  EXPECT_EQ(world.R(0).pst_B, &g1.o);
  ExpectVec(world.R(0).st_Correction, {0, 0, Corr(0.2f)});
  EXPECT_EQ(world.R(1).ul_Flags & COL_C_Report_Dropped, COL_C_Report_Dropped);
  ExpectVec(a.Pos(), {2, -1, -0.1f + Corr(0.2f)});
}

TEST_F(ColReport, WallsYieldToGroundAndTheActorIsRecomputed) {
  Mesh* floor = Quad(world.meshes, {0, 0, 0}, kX, kY, 5);
  Mesh* wall = Quad(world.meshes, {0, 0, 5}, kY, kZ, 5);
  Body& room = world.Add().Map({&floor->cob, &wall->cob});
  // The move goes down and towards the wall, and the end position is 0.1 deep in the floor and 0.2
  // deep in the wall. The deeper wall still gives way, so x stays at 0.3 and the queue entry with
  // reason 0x10 leaves the wall to a later computation.
  Body& a = ActorAt({0.3f, 1, -0.1f}, {0.35f, 1, 0}, {&room});
  COL_Compute(&world.w);
  ASSERT_EQ(world.Count(), 2u);
  COL_ComputeReports(&COL_gst_GlobalVars);
  EXPECT_EQ(world.R(0).ul_Flags, kFloorNow);
  EXPECT_EQ(world.R(1).ul_Flags, kWallNow | COL_C_Report_Dropped);
  ASSERT_EQ(COL_gst_GlobalVars.uc_NbRecompute, 1u);
  EXPECT_EQ(a.instance.uw_Flags & 0x10u, 0x10u);
  // The wall moved nothing.
  ExpectVec(a.Pos(), {0.3f, 1, -0.1f + Corr(0.1f)});
}

TEST_F(ColReport, CaughtBetweenFacingWallsTheActorIsPushedBackAlongItsMoveAndSlowed) {
  // The left wall faces +X and the right one, with its axes swapped, faces -X. At x = 0.4 the zone
  // is 0.1 deep in both, so the two corrections oppose each other and neither can free the actor.
  Mesh* left = Quad(world.meshes, {0, 0, 5}, kY, kZ, 5);
  Mesh* right = Quad(world.meshes, {0.8f, 0, 5}, kZ, kY, 5);
  Body& corridor = world.Add().Map({&left->cob, &right->cob});
  Body& a = world.Add().Actor({{{0, 0, 1}, 0.5f}}).Sees(corridor).Dynamic({0, 2, 0}, 2.0f);
  a.StartAt({0.4f, -0.3f, 0});
  a.At({0.4f, 0, 0});
  world.Enter(a);
  COL_Compute(&world.w);
  ASSERT_EQ(world.Count(), 2u);
  COL_ComputeReports(&COL_gst_GlobalVars);
  ASSERT_EQ(world.Count(), 3u);
  EXPECT_NE(world.R(0).ul_Flags & COL_C_Report_Dropped, 0u);
  EXPECT_NE(world.R(1).ul_Flags & COL_C_Report_Dropped, 0u);
  // The pass adds this report itself: its normal is the reverse of the +Y move. The correction of
  // 0.5 is longer than the move of 0.3, so the actor ends behind its start, at y = -0.5.
  const COL_tdst_Report_& r = world.R(2);
  EXPECT_EQ(r.ul_Flags, kWallNow);
  ExpectVec(r.st_Normal, {0, -1, 0});
  ExpectVec(r.st_Correction, {0, -0.5f, 0});
  ExpectVec(a.Pos(), {0.4f, -0.5f, 0});
  // 75% of the speed.
  ExpectVec(a.dyna.st_P, {0, 1.5f * 2.0f, 0});
  EXPECT_EQ(a.instance.uw_Flags & 0x40u, 0x40u);
}

TEST_F(ColReport, ASlowActorHitByAFasterObjectPushesItBack) {
  SphereCob ball({0, 0, 0}, 0.5f);
  Body& fast = world.Add().Map({&ball.cob}).Dynamic({5, 0, 0});
  fast.Actor({});  // its instance gives its priority
  // The centres are 0.8 apart with radii of 0.5 each, an overlap of 0.2 that becomes the
  // correction below.
  fast.At({0.8f, 0, 0});
  fast.StartAt({0.8f, 0, 0});
  Body& slow = world.Add().Actor({{{0, 0, 0}, 0.5f}}).Sees(fast).Dynamic({0.1f, 0, 0});
  world.Enter(slow);
  COL_Compute(&world.w);
  ASSERT_EQ(world.Count(), 1u);
  COL_ComputeReports(&COL_gst_GlobalVars);
  ASSERT_EQ(world.Count(), 2u);
  EXPECT_EQ(world.R(0).ul_Flags,
            COL_C_Report_Sphere | COL_C_Report_Intersect | COL_C_Report_Wall | COL_C_Report_Dropped);
  // The inverted report is appended during the pass with A and B exchanged, so the correction
  // moves the fast object along +X and the slow one stays. The pass must not turn this new record
  // round again, or the two would keep trading places.
  const COL_tdst_Report_& inv = world.R(1);
  EXPECT_EQ(inv.pst_A, &fast.o);
  EXPECT_EQ(inv.pst_B, &slow.o);
  EXPECT_EQ(inv.ul_Flags, COL_C_Report_Sphere | COL_C_Report_Intersect | COL_C_Report_Wall)
      << "not inverted back";
  ExpectVec(inv.st_Correction, {Corr(0.2f), 0, 0});
  ExpectVec(fast.Pos(), {0.8f + Corr(0.2f), 0, 0});
  ExpectVec(slow.Pos(), {0, 0, 0}, 0.0f);
  EXPECT_EQ(fast.instance.uw_Flags & 0x100u, 0x100u);
}

}  // namespace

namespace {

using namespace col_scene;

bool Finite(const V& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Zero lengths, masses and scales are passed over: every report and position stays a number.
TEST(ColDegenerate, ZeroLengthsMassesAndScalesMakeNoNaN) {
  struct Case {
    const char* what;
    void (*build)(World& w);
  };
  const Case cases[] = {
      {"a zone centred on a sphere object",
       [](World& w) {
         // Static because build returns before COL_MainCall runs, and the world keeps pointers
         // into the ball. The meshes of the other cases belong to the world and need no such care.
         static SphereCob ball({0, 0, 0}, 0.5f);
         Body& b = w.Add().Map({&ball.cob});
         Body& a = w.Add().Actor({{{0, 0, 0}, 0.5f}}).Sees(b);
         // The actor stays at the origin, on the ball's centre, so the vector between the centres
         // is zero and gives no direction for a normal.
         a.StartAt({0, 0, 0.1f});
         w.Enter(a);
       }},
      {"a map of zero scale",
       [](World& w) {
         Mesh* floor = Quad(w.meshes, {0, 0, 0}, kX, kY, 5);
         Body& b = w.Add().Map({&floor->cob});
         const V zero = {0, 0, 0};
         // A matrix of zero scale has no inverse, so bringing the zone into the map's space must
         // avoid dividing by it.
         MATH_SetScale(&b.m, &zero);
         Body& a = w.Add().Actor({{{0, 0, 0.5f}, 0.5f}}).Sees(b);
         a.At({2, -1, -0.1f});
         a.StartAt({2, -1, 0.2f});
         w.Enter(a);
       }},
      {"an actor of infinite mass caught between walls",
       [](World& w) {
         Mesh* left = Quad(w.meshes, {0, 0, 5}, kY, kZ, 5);
         Mesh* right = Quad(w.meshes, {0.8f, 0, 5}, kZ, kY, 5);
         Body& b = w.Add().Map({&left->cob, &right->cob});
         Body& a = w.Add().Actor({{{0, 0, 1}, 0.5f}}).Sees(b).Dynamic({0, 2, 0});
         // An inverse mass of 0 stands for an infinite mass. The slowing between facing walls
         // works on the momentum, and getting a mass back from 0 would be a division by zero.
         a.dyna.f_InvMass = 0.0f;
         a.dyna.st_F = {0, 0, -1};
         a.StartAt({0.4f, -0.3f, 0});
         a.At({0.4f, 0, 0});
         w.Enter(a);
       }},
      {"a zone of radius 0 on a floor",
       [](World& w) {
         Mesh* floor = Quad(w.meshes, {0, 0, 0}, kX, kY, 5);
         Body& b = w.Add().Map({&floor->cob});
         // The centre lies exactly on the floor and the radius is 0, so both the distance and the
         // penetration are zero.
         Body& a = w.Add().Actor({{{0, 0, 0}, 0.0f}}).Sees(b);
         a.At({2, -1, 0});
         a.StartAt({2, -1, 0.2f});
         w.Enter(a);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    c.build(w);
    // Runs the whole pass, so the records it adds or changes are checked along with the first
    // contacts.
    COL_MainCall(&w.w);
    for (uint32_t i = 0; i < w.Count(); ++i) {
      EXPECT_TRUE(Finite(w.R(i).st_Correction)) << i;
      EXPECT_TRUE(Finite(w.R(i).st_Normal)) << i;
    }
    for (const Body& b : w.bodies) {
      EXPECT_TRUE(Finite(b.Pos()));
      EXPECT_TRUE(Finite(b.dyna.st_P));
    }
  }
}

}  // namespace
