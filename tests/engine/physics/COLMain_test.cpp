// The collision step of a world on headless scenes: each scenario gives the reports the step writes and
// where the actors end, and the actor selection, sleeping, swept boxes and start matrices around it.
#include "engine/physics/COLMain.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/physics/col_scene.h"

namespace {

using namespace col_scene;

// Each test gets a new fixture and so an empty world, but COL_gst_GlobalVars is one global that
// all of them read after a step. Tests place an actor's start and end, enter it into the world,
// then run either the whole step with COL_MainCall or only its first part with COL_Compute.
class ColStep : public ::testing::Test {
 protected:
  void SetUp() override { COL_SetEngineHooks(nullptr); }
  World world;
};

TEST_F(ColStep, LandingOnAMeshFloorGivesOneGroundReportAndLiftsTheActorOut) {
  // The order of the two axes sets the side the face looks to: X then Y gives the normal +Z
  // expected below, Y then Z gives +X, and Z then X gives +Y.
  Mesh* floor = Quad(world.meshes, {0, 0, 0}, kX, kY, 5);
  Body& ground = world.Add().Map({&floor->cob});
  Body& actor = world.Add().Actor({{{0, 0, 0.5f}, 0.5f}}).Sees(ground);
  actor.StartAt({2, -1, 0.2f});
  // The zone's centre ends at height 0.5 - 0.1 = 0.4 with a radius of 0.5, so it is 0.1 deep in
  // the floor. At the start the centre was at 0.7, clear of it.
  actor.At({2, -1, -0.1f});
  world.Enter(actor);

  COL_MainCall(&world.w);

  ASSERT_EQ(world.Count(), 1u);
  const COL_tdst_Report_& r = world.R(0);
  EXPECT_EQ(r.pst_A, &actor.o);
  EXPECT_EQ(r.pst_B, &ground.o);
  EXPECT_EQ(r.ul_Flags, COL_C_Report_Face | COL_C_Report_Intersect | COL_C_Report_Ground);
  EXPECT_EQ(r.ul_Triangle, 0u);
  EXPECT_EQ(r.ul_Element, 0u);
  EXPECT_EQ(r.pst_AZone, &actor.zones[0]);
  ExpectVec(r.st_Point, {2, -1, 0});
  ExpectVec(r.st_Normal, kZ);
  ExpectVec(r.st_Correction, {0, 0, Corr(0.1f)});
  ExpectVec(actor.Pos(), {2, -1, -0.1f + Corr(0.1f)});
  EXPECT_EQ(actor.instance.uw_Flags, COL_C_Instance_GroundCorrected);
  EXPECT_EQ(COL_gst_GlobalVars.uc_NbRecompute, 0u);
  // Byte equality holds only if the matrix is copied after the correction, so the next step starts
  // from the lifted position.
  EXPECT_EQ(std::memcmp(&actor.start, &actor.m, sizeof actor.m), 0)
      << "the step ends with the start matrices";
}

TEST_F(ColStep, AWallSlideKeepsTheMoveAlongTheWallAndPushesOutAfterTheLastPass) {
  Mesh* wall = Quad(world.meshes, {0, 0, 5}, kY, kZ, 5);
  Body& w = world.Add().Map({&wall->cob});
  Body& actor = world.Add().Actor({{{0, 0, 1}, 0.5f}}).Sees(w);
  // This scene sets the field and expects the extra 0.005 at the end; the corner scene below does
  // not set it and expects none.
  actor.instance.ul_FromFile = 1;
  actor.StartAt({0.65f, 0.25f, 0});
  // The centre ends 0.3 from the wall with a radius of 0.5, so 0.2 deep, while the move also goes
  // 0.25 along Y. Only X may be corrected.
  actor.At({0.3f, 0.5f, 0});
  world.Enter(actor);

  COL_MainCall(&world.w);

  ASSERT_EQ(world.Count(), 1u) << "the recomputing pass finds the actor clear of the wall";
  EXPECT_EQ(world.R(0).ul_Flags, COL_C_Report_Face | COL_C_Report_Intersect | COL_C_Report_Wall);
  ExpectVec(world.R(0).st_Point, {0, 0.5f, 1});
  ExpectVec(world.R(0).st_Correction, {Corr(0.2f), 0, 0});
  // Out of the wall, then 0.005 along its normal once nothing is queued; the slide along Y is kept.
  ExpectVec(actor.Pos(), {0.3f + Corr(0.2f) + 0.005f, 0.5f, 0});
  EXPECT_EQ(actor.instance.uw_Flags, COL_C_Instance_Contact) << "reasons cleared by the pass";
}

TEST_F(ColStep, ATwoWallCornerIsLeftOneWallPerPass) {
  Mesh* wx = Quad(world.meshes, {0, 5, 5}, kY, kZ, 5);
  Mesh* wy = Quad(world.meshes, {5, 0, 5}, kZ, kX, 5);
  Body& walls = world.Add().Map({&wx->cob, &wy->cob});
  Body& actor = world.Add().Actor({{{0, 0, 1}, 0.5f}}).Sees(walls);
  actor.StartAt({0.6f, 0.6f, 0});
  // The actor is 0.2 deep in both walls at once. The first pass reports both but keeps one, and
  // pushes along X; the second still finds the Y wall 0.2 deep and pushes there. That makes 2 + 1
  // = 3 reports, and each axis is corrected exactly once.
  actor.At({0.3f, 0.3f, 0});
  world.Enter(actor);

  COL_MainCall(&world.w);

  ASSERT_EQ(world.Count(), 3u);
  struct Want {
    V normal;
    uint32_t flags;
  };
  // In the order written: the wall kept by the first pass, the wall it dropped, and that same wall
  // reported again by the next pass, this time without the dropped flag.
  const Want want[] = {
      {kX, COL_C_Report_Face | COL_C_Report_Intersect | COL_C_Report_Wall},
      {kY, COL_C_Report_Face | COL_C_Report_Intersect | COL_C_Report_Wall | COL_C_Report_Dropped},
      {kY, COL_C_Report_Face | COL_C_Report_Intersect | COL_C_Report_Wall}};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ExpectVec(world.R(i).st_Normal, want[i].normal);
    EXPECT_EQ(world.R(i).ul_Flags, want[i].flags);
  }
  ExpectVec(actor.Pos(), {0.3f + Corr(0.2f), 0.3f + Corr(0.2f), 0});
}

TEST_F(ColStep, StandingOnACreaseQueuesTheActorAndLiftsItOnce) {
  // A ridge along Y: two faces sloping down at 0.4 on either side of the edge x = 0.
  world.meshes.emplace_back(std::vector<V>{{0, -5, 0}, {0, 5, 0}, {5, -5, -2}, {-5, -5, -2}},
                            std::vector<std::array<uint16_t, 3>>{{0, 2, 1}, {0, 1, 3}});
  // Taken only after the mesh is in the container, since the body keeps the address of the
  // collision object inside it.
  Mesh* ridge = &world.meshes.back();
  Body& ground = world.Add().Map({&ridge->cob});
  // The actor stays at height 0, so the centre is 0.3 above the ridge and 0.2 deep. The
  // perpendicular from it to either slope lands beyond the ridge, outside the face, which leaves
  // the shared edge as the nearest part of both.
  Body& actor = world.Add().Actor({{{0, 0, 0.3f}, 0.5f}}).Sees(ground);
  actor.StartAt({0, 0, 0.1f});
  world.Enter(actor);

  // The step is run in two halves so that the raw reports and the recompute queue can be seen
  // before COL_ComputeReports drops reports and moves the actor.
  COL_Compute(&world.w);
  ASSERT_EQ(world.Count(), 2u);
  // Both faces meet the zone on the ridge edge (their edge 2-0 and 0-1): pushed straight up.
  EXPECT_EQ(world.R(0).ul_Flags, COL_C_Report_Edge20 | COL_C_Report_Intersect | COL_C_Report_Ground);
  EXPECT_EQ(world.R(1).ul_Flags, COL_C_Report_Edge01 | COL_C_Report_Intersect | COL_C_Report_Ground);
  for (uint32_t i = 0; i < 2; ++i) {
    ExpectVec(world.R(i).st_Normal, kZ);
    ExpectVec(world.R(i).st_Correction, {0, 0, Corr(0.2f)});
  }
  // Two reports on one actor still make a single queue entry.
  ASSERT_EQ(COL_gst_GlobalVars.uc_NbRecompute, 1u);
  EXPECT_EQ(COL_gst_GlobalVars.apst_Recompute[0], &actor.o);
  EXPECT_EQ(actor.instance.uw_Flags & 0x20u, 0x20u) << "the crease reason";

  COL_ComputeReports(&COL_gst_GlobalVars);
  EXPECT_NE(world.R(1).ul_Flags & COL_C_Report_Dropped, 0u) << "one ground per actor, the first of equals";
  // One lift of 0.2, not two: the dropped report adds nothing to the position.
  ExpectVec(actor.Pos(), {0, 0, Corr(0.2f)});
}

TEST_F(ColStep, SixPassesThatStillQueueTheActorPutItBackAtItsStart) {
  // A sloping ceiling whose element corrects only vertically: each pass leaves 70% of the penetration.
  V n = {0.835f, 0, -0.55f};
  MATH_NormalizeEqualVector(&n);
  // At right angles to the normal in the XZ plane, so that the Y axis crossed with it gives back
  // the normal, facing down and sideways.
  const V v = {-n.z, 0, n.x};
  Mesh* ceiling = Quad(world.meshes, {0, 0, 2}, kY, v, 5, 0x40);
  Body& roof = world.Add().Map({&ceiling->cob});
  Body& actor = world.Add().Actor({{{0, 0, 0}, 0.5f}}).Sees(roof);
  // Placed 0.3 from the plane along its normal, so 0.2 deep. A vertical push of depth times n.z
  // gains only n.z squared, about 0.30, of that depth along the normal. After six pushes roughly
  // 0.2 x 0.7^6 = 0.02 remains, so the actor is never clear.
  const V at = {0.3f * n.x, 2, 2 + 0.3f * n.z};
  actor.At(at);
  // Starting 0.4 lower adds 0.4 x 0.55 = 0.22 to the distance, 0.52 in all, so the start itself is
  // clear of the ceiling.
  actor.StartAt({at.x, at.y, at.z - 0.4f});
  world.Enter(actor);

  COL_MainCall(&world.w);

  ASSERT_EQ(world.Count(), 7u) << "the first pass and six recomputing passes";
  for (uint32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(world.R(i).ul_Flags, COL_C_Report_Face | COL_C_Report_Intersect | COL_C_Report_Ceiling);
    EXPECT_EQ(world.R(i).st_Correction.x, 0.0f);
    EXPECT_LT(world.R(i).st_Correction.z, 0.0f);
  }
  // No tolerance: the position has to be the start itself, not the sum of the corrections.
  ExpectVec(actor.Pos(), {at.x, at.y, at.z - 0.4f}, 0.0f);
  EXPECT_NE(actor.instance.uw_Flags & COL_C_Instance_PutBack, 0u);
  EXPECT_TRUE(COL_Report_CollideType(&actor.o, &world.w, 0x10000));
}

TEST_F(ColStep, AgainstAWallWithoutGroundThePutBackIsHorizontal) {
  // The ceiling of the scene above keeps the actor queued; a wall it also touches survives the first pass.
  V n = {0.835f, 0, -0.55f};
  MATH_NormalizeEqualVector(&n);
  Mesh* ceiling = Quad(world.meshes, {0, -3, 2}, kY, {-n.z, 0, n.x}, 5, 0x40);
  Mesh* wall = Quad(world.meshes, {3, 0, 2}, kZ, kX, 5);
  Body& room = world.Add().Map({&ceiling->cob, &wall->cob});
  Body& actor = world.Add().Actor({{{0, 0, 0}, 0.5f}}).Sees(room);
  // At y = 0.45 the zone is only 0.05 deep in the wall, against 0.2 in the ceiling, which makes
  // the wall's correction the smaller one.
  const V at = {0.3f * n.x, 0.45f, 2 + 0.3f * n.z};
  actor.At(at);
  actor.StartAt({at.x, at.y, at.z - 0.4f});
  world.Enter(actor);

  COL_MainCall(&world.w);

  // Two reports from the first pass, wall and ceiling, then one for the ceiling from each of the
  // six recomputing passes.
  ASSERT_EQ(world.Count(), 8u);
  // One wall per actor: the smaller correction survives, taking the first place.
  EXPECT_EQ(world.R(0).ul_Flags, COL_C_Report_Face | COL_C_Report_Intersect | COL_C_Report_Wall);
  EXPECT_EQ(world.R(1).ul_Flags,
            COL_C_Report_Face | COL_C_Report_Intersect | COL_C_Report_Ceiling | COL_C_Report_Dropped);
  EXPECT_NE(actor.instance.uw_Flags & COL_C_Instance_PutBack, 0u);
  EXPECT_EQ(actor.Pos().x, at.x);
  // The wall had pushed the actor off this value, so an exact match shows that the push was
  // undone.
  EXPECT_EQ(actor.Pos().y, at.y) << "back to the start horizontally";
  // The six pushes start at 0.2 x 0.55 = 0.11 and shrink by about 30% each, roughly 0.32 in all.
  // That stays short of the 0.4 down to the start, so a full put-back would fail here.
  EXPECT_GT(actor.Pos().z, at.z - 0.4f) << "the height the passes gave is kept";
  EXPECT_LT(actor.Pos().z, at.z);
}

TEST_F(ColStep, ActorsAreChosenByFlagsZonesAndDetectionList) {
  Mesh* floor = Quad(world.meshes, {0, 0, 0}, kX, kY, 5);
  Body& ground = world.Add().Map({&floor->cob});
  struct Case {
    const char* what;
    void (*change)(Body& actor, Body& ground);
    bool reports;
  };
  // The first row is the control that must report; each later row changes that same scene in one
  // respect and must silence it. The activation value 0xFFFE clears bit 0 alone.
  const Case cases[] = {
      {"as built", [](Body&, Body&) {}, true},
      {"not in the engine this frame",
       [](Body& a, Body&) { a.o.ul_StatusAndControlFlags &= ~OBJ_CtlFlag_Process; }, false},
      {"inactive", [](Body& a, Body&) { a.o.ul_StatusAndControlFlags |= OBJ_CtlFlag_Inactive; }, false},
      {"no detection list flag",
       [](Body& a, Body&) { a.o.ul_StatusAndControlFlags &= ~OBJ_StFlag_DetectionList; }, false},
      {"zone deactivated through its slot", [](Body& a, Body&) { a.instance.uw_Activation = 0xFFFE; }, false},
      {"zone not ZDM", [](Body& a, Body&) { a.zones[0].uc_Flags = 0; }, false},
      {"empty detection list", [](Body& a, Body&) { a.list.ul_NbObjects = 0; }, false},
      {"other inactive", [](Body&, Body& g) { g.o.ul_StatusAndControlFlags = 0; }, false},
      {"map deactivated", [](Body&, Body& g) { g.map.uc_Activation = 0; }, false},
      {"other a son of the actor",
       [](Body& a, Body& g) {
         // Static because the step reads the link through the body after this function has
         // returned.
         static OBJ_tdst_HierarchyLink_ link{};
         link.pst_Father = &a.o;
         g.o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy;
         g.parts.pst_Hierarchy = &link;
       },
       false},
      {"frozen dynamics",
       [](Body& a, Body&) { a.Dynamic().dyna.ul_DynFlags |= DYN_C_Frozen | DYN_C_HadWallOrForced; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each row keeps one row's change out of the next; only the floor mesh, owned
    // by the fixture, is shared.
    World w;
    Body& g = w.Add().Map({&floor->cob});
    Body& actor = w.Add().Actor({{{0, 0, 0.5f}, 0.5f}}).Sees(g);
    actor.StartAt({2, -1, 0.2f});
    actor.At({2, -1, -0.1f});
    w.Enter(actor);
    // Changed after entering, so that it is the step's own selection that has to notice.
    c.change(actor, g);
    COL_Compute(&w.w);
    EXPECT_EQ(w.Count() != 0, c.reports);
  }
  (void)ground;
}

TEST_F(ColStep, RestingAndForceFreeDynamicActorsSleepAtTheirStartPosition) {
  Mesh* floor = Quad(world.meshes, {0, 0, 0}, kX, kY, 5);
  Body& ground = world.Add().Map({&floor->cob});
  // No force and no move: held exactly, momentum dropped, no report even though it overlaps the floor.
  Body& still = world.Add().Actor({{{0, 0, 0.4f}, 0.5f}}).Sees(ground).Dynamic({0, 0, -3});
  // The end is 5e-6 from the start, small enough to count as no move, yet not zero: the exact
  // comparison below shows that the actor is put back and not just left where it was.
  still.StartAt({1, 1, 0});
  still.At({1, 1, 5e-6f});
  // Ground in the previous step and no horizontal speed: held even with a large vertical speed and force.
  Body& standing = world.Add().Actor({{{0, 0, 0.4f}, 0.5f}}).Sees(ground).Dynamic({0, 0, -9});
  standing.dyna.ul_DynFlags |= DYN_C_HadGround;
  standing.dyna.st_F = {0, 0, -9.8f};
  // The end is 0.2 below the start and deep in the floor, so without the sleep this actor would
  // add a report and the count of one would fail.
  standing.StartAt({-2, 1, 0});
  standing.At({-2, 1, -0.2f});
  // A force and a move: computed.
  Body& falling = world.Add().Actor({{{0, 0, 0.4f}, 0.5f}}).Sees(ground).Dynamic({0, 0, -1});
  falling.dyna.st_F = {0, 0, -9.8f};
  falling.StartAt({2, -3, 0.1f});
  // Height 0.4 with a radius of 0.5: 0.1 deep, the one overlap that may be reported.
  falling.At({2, -3, 0});
  world.Enter(still);
  world.Enter(standing);
  world.Enter(falling);

  COL_Compute(&world.w);

  ExpectVec(still.Pos(), {1, 1, 0}, 0.0f);
  ExpectVec(still.dyna.st_P, {0, 0, 0}, 0.0f);
  ExpectVec(standing.Pos(), {-2, 1, 0}, 0.0f);
  ExpectVec(standing.dyna.st_P, {0, 0, 0}, 0.0f);
  ASSERT_EQ(world.Count(), 1u);
  EXPECT_EQ(world.R(0).pst_A, &falling.o);
  // COL_Compute by itself leaves these flags clear, although it has just reported the floor.
  EXPECT_EQ(falling.dyna.ul_DynFlags & (DYN_C_HadGround | DYN_C_HadWallOrForced), 0u);
}

TEST_F(ColStep, SweptBoxesExtendOnlyBackwardsAlongTheMove) {
  Body& b = world.Add().Actor({{{0, 0, 0}, 0.5f}});
  OBJ_tdst_BoundingVolume_ bv{};
  bv.st_GMinInit = {-1, -1, -1};
  bv.st_GMaxInit = {1, 1, 1};
  b.o.pst_BV = &bv;
  b.StartAt({0, 0, 0});
  // The box is relative to the end position, so the start lies at (-2, 0.5, 0) from it. The
  // minimum goes to -1 - 2 = -3 in X and the maximum to 1 + 0.5 = 1.5 in Y; the sides facing the
  // move stay as they were.
  b.At({2, -0.5f, 0});
  world.Enter(b);
  COL_UpdateBV(&world.w.st_EOT.st_ColInstance1);
  ExpectVec(bv.st_GMin, {-3, -1, -1}, 0.0f);
  ExpectVec(bv.st_GMax, {1, 1.5f, 1}, 0.0f);

  // A sphere volume is left alone.
  const uint32_t sphere = 0xFFFFFFFFu;
  // A box would get -3 again here, so a minimum still at zero shows that the volume was skipped.
  // The marker is a bit pattern in a float field, hence the memcpy: an assignment would convert
  // the number.
  bv.st_GMin = {0, 0, 0};
  std::memcpy(&bv.st_GMax.z, &sphere, sizeof sphere);
  COL_UpdateBV(&world.w.st_EOT.st_ColInstance1);
  ExpectVec(bv.st_GMin, {0, 0, 0}, 0.0f);
}

TEST_F(ColStep, StartMatricesFollowExceptWhereTheInstanceKeepsItsOwn) {
  Body& a = world.Add().Actor({{{0, 0, 0}, 0.5f}});
  Body& kept = world.Add().Actor({{{0, 0, 0}, 0.5f}});
  // Both actors make the same move, and this flag is the only difference between them.
  kept.instance.uw_Flags = COL_C_Instance_KeepStartMatrix;
  a.At({1, 2, 3});
  kept.At({1, 2, 3});
  world.Enter(a);
  world.Enter(kept);
  COL_UpdateOldMatrix(&world.w);
  ExpectVec(a.start.T, {1, 2, 3}, 0.0f);
  ExpectVec(kept.start.T, {0, 0, 0}, 0.0f);
}

TEST_F(ColStep, ZonePlacementInTheOtherSpace) {
  Body& other = world.Add().Map({});
  other.At({10, 0, 0});
  Body& actor = world.Add().Actor({{{1, 0, 0}, 0.5f}});
  // Scaled by (2, 1, 1): the zone radius is doubled, its centre moved by the scale.
  MATH_tdst_Vector_ scale = {2, 1, 1};
  MATH_SetScale(&actor.m, &scale);
  // With start and end equal the zone does not move, which gives the zero move and direction
  // expected below.
  actor.start = actor.m;
  COL_InitGlobalVars(&actor.o, &other.o);
  // The zone and the inverse of the other object's matrix are inputs of COL_A_BCS_ComputeZDxInfo,
  // so both are filled in before the call.
  COL_gst_GlobalVars.pst_AZone = &actor.zones[0];
  MATH_InvertMatrix(&COL_gst_GlobalVars.st_BInvMatrix, &other.m);
  COL_A_BCS_ComputeZDxInfo(&COL_gst_GlobalVars);
  const COL_tdst_GlobalVars_& c = COL_gst_GlobalVars;
  EXPECT_FLOAT_EQ(c.f_ZoneRadius, 1.0f);
  // The scale takes the local centre from 1 to 2, and in the space of an object at x = 10 that is
  // 2 - 10 = -8.
  ExpectVec(c.st_ZoneCenter, {-8, 0, 0});
  ExpectVec(c.st_Move, {0, 0, 0}, 0.0f);
  ExpectVec(c.st_MoveDir, {0, 0, 0}, 0.0f);
  EXPECT_FLOAT_EQ(c.f_SweptRadius, 1.0f) << "an unmoved zone: its own radius";

  EXPECT_EQ(COL_uc_GetCobType(&other.o, 0), COL_C_Zone_None) << "index equal to the count";
  EXPECT_EQ(COL_uc_GetCobType(nullptr, 0), COL_C_Zone_None);
}

}  // namespace

namespace {

using namespace col_scene;

// A body with a bounding volume at a position: a box (min, max), or a sphere or cylinder about a centre.
struct Volume {
  Body body;
  OBJ_tdst_BoundingVolume_ bv{};
  Volume(V at, V min, V max) {
    // The body points at the volume beside it, so a Volume has to stay where it was built; a plain
    // copy would still point at the source's bounds.
    body.o.pst_BV = &bv;
    body.At(at);
    bv.st_GMin = min;
    bv.st_GMax = max;
  }
  Volume(V at, V centre, float radius, float half, bool cylinder) {
    body.o.pst_BV = &bv;
    body.At(at);
    // For round kinds the minimum holds the centre and the maximum holds the radius, the half
    // height and, in z, a word that tells the kind. Spheres pass 0 as half height.
    bv.st_GMin = centre;
    bv.st_GMax = {radius, half, 0};
    const uint32_t word = cylinder ? 0xFFFFFFFEu : 0xFFFFFFFFu;
    std::memcpy(&bv.st_GMax.z, &word, sizeof word);
  }
};

TEST(ColVolumes, OverlapByKindPairAtTheObjectsPositions) {
  Volume box({10, 0, 0}, {-1, -1, -1}, {1, 1, 1});
  struct Case {
    const char* what;
    Volume other;
    int32_t overlap;
  };
  // The fixed box spans 9 to 11 in X. Touching at 11 counts as overlap and a gap of 0.01 does not.
  // The corner sphere is 0.8 off on two axes, about 1.13 away in a straight line, yet overlaps
  // with radius 0.9 because each axis is tested separately.
  Case cases[] = {
      {"boxes touching on a face", Volume({11, 0, 0}, {0, -1, -1}, {1, 1, 1}), 1},
      {"boxes apart", Volume({11.01f, 0, 0}, {0, -1, -1}, {1, 1, 1}), 0},
      // The per-axis sphere test: a sphere off the box's corner by less than its radius on every axis.
      {"sphere by the corner", Volume({11.8f, 1.8f, 0}, {0, 0, 0}, 0.9f, 0, false), 1},
      {"sphere apart", Volume({12.0f, 0, 0}, {0, 0, 0}, 0.9f, 0, false), 0},
      {"cylinder above", Volume({10, 0, 2.5f}, {0, 0, 0}, 0.5f, 1.0f, true), 0},
      {"cylinder reaching down", Volume({10, 0, 1.9f}, {0, 0, 0}, 0.5f, 1.0f, true), 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(COL_b_SingleBVOverlap(&box.body.o, &c.other.body.o), c.overlap);
    // Swapped arguments must agree, so each mixed pair is tried with either kind first.
    EXPECT_EQ(COL_b_SingleBVOverlap(&c.other.body.o, &box.body.o), c.overlap);
  }
  // The centres are at 1 and 2.9, so 1.9 apart with radii adding up to 2. From the positions alone
  // the distance would be 2.9 and there would be no overlap.
  Volume s1({0, 0, 0}, {1, 0, 0}, 1.0f, 0, false), s2({2.9f, 0, 0}, {0, 0, 0}, 1.0f, 0, false);
  EXPECT_EQ(COL_b_SingleBVOverlap(&s1.body.o, &s2.body.o), 1) << "the stored centre moves with the position";
}

TEST(ColVolumes, PointsInsideVolumesAndPivots) {
  Volume box({10, 0, 0}, {-1, -1, -1}, {1, 1, 1});
  Volume flat({10, 0, 0}, {-1, -1, 0}, {1, 1, 0});
  Volume sphere({0, 0, 0}, {0, 0, 1}, 1.0f, 0, false);
  Volume cylinder({0, 0, 0}, {0, 0, 0}, 1.0f, 2.0f, true);
  struct Case {
    const char* what;
    Volume* v;
    V point;
    int32_t inside;
  };
  // Unlike the overlap test, a point on a box face is outside, so a box without thickness holds no
  // point. The sphere's surface is outside too. The cylinder counts its rim at exactly the radius
  // as inside, but not its top.
  const Case cases[] = {
      {"box inside", &box, {10.5f, 0, 0}, 1},    {"box face", &box, {11, 0, 0}, 0},
      {"flat box", &flat, {10, 0, 0}, 0},        {"sphere inside", &sphere, {0, 0, 1.9f}, 1},
      {"sphere surface", &sphere, {0, 0, 2}, 0}, {"cylinder rim", &cylinder, {1, 0, 1.9f}, 1},
      {"cylinder top", &cylinder, {0, 0, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(COL_BV_PointCollide(&c.v->body.o, &c.point), c.inside);
  }
  // A turned oriented box is tested in the object's space.
  Volume turned({0, 0, 0}, {-5, -5, -5}, {5, 5, 5});
  turned.body.o.ul_IdentityFlags |= OBJ_IdFlag_OrientedBox;
  turned.bv.st_OMin = {-2, -0.5f, -0.5f};
  turned.bv.st_OMax = {2, 0.5f, 0.5f};
  // A quarter turn about Z lays the box's long X side along world Y. The point at y = 1.5 is then
  // within the half length of 2, while x = 1.5 falls outside the half width of 0.5. The upright
  // bounds of 5 contain both, so they cannot decide the result.
  turned.body.m.I = {0, 1, 0};
  turned.body.m.J = {-1, 0, 0};
  turned.body.m.lType |= MATH_Ci_Rotation;
  const V alongY = {0, 1.5f, 0}, alongX = {1.5f, 0, 0};
  EXPECT_EQ(COL_BV_PointCollide(&turned.body.o, &alongY), 1);
  EXPECT_EQ(COL_BV_PointCollide(&turned.body.o, &alongX), 0);

  Body pivot;
  pivot.At({10.5f, 0, 0});
  box.body.o.ul_StatusAndControlFlags = OBJ_StFlag_Active;
  EXPECT_EQ(COL_BV_PivotCollide(&box.body.o, &pivot.o, 0), 1);
  // The pivot still lies inside the box, so only its cleared status can turn the result to 0.
  pivot.o.ul_StatusAndControlFlags = 0;
  EXPECT_EQ(COL_BV_PivotCollide(&box.body.o, &pivot.o, 0), 0) << "both must be active";
}

}  // namespace
