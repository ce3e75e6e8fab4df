/*
 * Runs COL_ComputeSticking and the swept sphere tests beneath it on small hand-built scenes, and
 * checks where the object ends up and which reports are left. A Sticker supplies the falling
 * sphere and a Floor the mesh; Near puts the floor in the sticker's detection list, ColTable puts
 * the sticker in the world's table, and only then is the sticking call made. Results are read back
 * from the sticker's matrix and from the world's report table and count. The collision context
 * COL_gst_GlobalVars is shared by the whole process, so the ground limit is set again before it is
 * relied on. A last scene chains dynamics, sticking and response for 240 frames and compares two
 * runs byte by byte.
 */
#include "engine/physics/COLSticking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/MATHvector.h"
#include "engine/physics/COL.h"
#include "tests/engine/physics/dyn_fixture.h"

namespace {

using dyn_test::Body;
using dyn_test::World;

// A sticking body: one sphere zone of radius 0.5 whose bottom is at the object's position, a detection
// list, sticking down with the reach asked for.
struct Sticker : Body {
  // The constructor joins these members to one another by address, so a Sticker has to stay where
  // it was built: a copy would still point into the original.
  OBJ_tdst_ExtraParts_ x{};
  COL_tdst_Base_ col{};
  COL_tdst_Instance_ inst{};
  COL_tdst_ColSet_ set{};
  uint8_t slots[COL_Cul_NbSlots];
  INT_tdst_Sphere_ sphere{{0, 0, 0.5f}, 0.5f};
  COL_tdst_ZDx_ zone{0x01, COL_C_Zone_Sphere, 0, 0, &sphere};
  COL_tdst_ZDx_* zones[1] = {&zone};
  COL_tdst_DetectionList_ list{};
  std::vector<OBJ_tdst_GameObject_*> near;

  explicit Sticker(float reach) : Body(DYN_C_DefaultFlags | DYN_C_Sticking) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Extended | OBJ_IdFlag_ColInstance1;
    o.ul_StatusAndControlFlags |= OBJ_StFlag_DetectionList;
    o.pst_Extended = &x;
    x.pst_Col = &col;
    col.pst_Instance = &inst;
    col.pst_DetectionList = &list;
    // The slots array has no initializer, so its contents are indeterminate until this fill; slot
    // 0 is then the one entry that is not empty.
    std::memset(slots, COL_C_EmptySlot, sizeof slots);
    slots[0] = 0;
    set.auc_Slots = slots;
    inst.pst_ColSet = &set;
    inst.uc_NbZones = 1;
    inst.apst_Zones = zones;
    inst.uw_Activation = 0x1;
    // A nonzero start value, so that the first sticking test can tell that the call itself brought
    // these flags to 0.
    inst.uw_Flags = 0x55;
    // Direction and reach are kept apart: straight down with a reach of 0.2 lets a sphere whose
    // bottom is 0.05 above a floor get to it, while a reach of 0 does not.
    d->st_StickingVector = {0, 0, -1};
    d->f_StickingValue = reach;
  }
  // The list borrows the vector's storage, and push_back may move that storage, so pointer and
  // count are both written again after each addition. The neighbour is not owned and must outlive
  // the sticker's use.
  void Near(OBJ_tdst_GameObject_* other) {
    near.push_back(other);
    list.dpst_Objects = near.data();
    list.ul_NbObjects = static_cast<uint32_t>(near.size());
  }
};

// An object whose collision map holds one mesh of square floors (two triangles each), each at its height
// with its normal; the object's matrix places it.
struct Floor {
  // As with Sticker, the members point at each other after construction, so a Floor must not be
  // copied or moved. The mesh is empty until Square is called.
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  MATH_tdst_Matrix_ m{};
  COL_tdst_Base_ col{};
  COL_tdst_ColMap_ map{};
  COL_tdst_Cob_ cob{};
  COL_tdst_Cob_* cobs[1] = {&cob};
  COL_tdst_IndexedTriangles_ mesh{};
  COL_tdst_ElementIndexedTriangles_ element{};
  std::vector<MATH_tdst_Vector_> points, normals;
  std::vector<COL_tdst_IndexedTriangle_> triangles;

  Floor() {
    MATH_SetIdentityMatrix(&m);
    o.ul_IdentityFlags = OBJ_IdFlag_Extended | OBJ_IdFlag_ColMap;
    o.ul_StatusAndControlFlags = OBJ_StFlag_Active;
    // The object reads its place through this pointer, so a test moves the floor just by writing
    // m.T, with no further call.
    o.pst_GlobalMatrix = &m;
    o.pst_Extended = &x;
    x.pst_Col = &col;
    col.pst_ColMap = &map;
    map.uc_NbCob = 1;
    map.uc_Activation = 0x1;
    map.dpst_Cob = cobs;
    cob.uc_Type = COL_C_Zone_Triangles;
    cob.p_Data = &mesh;
    mesh.ul_NbElements = 1;
    mesh.dst_Element = &element;
  }
  // A square of side 4 about the origin, tilted so that its normal is n, lifted to height z.
  void Square(float z, MATH_tdst_Vector_ n) {
    MATH_NormalizeEqualVector(&n);
    // Two directions across the normal.
    MATH_tdst_Vector_ u = std::fabs(n.x) < 0.9f ? MATH_tdst_Vector_{1, 0, 0} : MATH_tdst_Vector_{0, 1, 0}, v;
    // The helper axis u is x unless n lies close to x, because the cross product of near-parallel
    // vectors is close to zero and could not be normalized. v comes out perpendicular to n but
    // possibly short, hence the next line; crossing v with n then gives a unit u. For n = (0, 0,
    // 1) this yields v = (0, 1, 0) and u = (1, 0, 0).
    MATH_CrossProduct(&v, &n, &u);
    MATH_NormalizeEqualVector(&v);
    MATH_CrossProduct(&u, &v, &n);
    // Taken before the corners are added, so a second square on the same floor would use points 4
    // to 7 and leave the first one's indexes valid.
    const uint16_t first = static_cast<uint16_t>(points.size());
    for (const auto& [a, b] : {std::pair{-2.0f, -2.0f}, {2.0f, -2.0f}, {2.0f, 2.0f}, {-2.0f, 2.0f}})
      points.push_back({a * u.x + b * v.x, a * u.y + b * v.y, z + a * u.z + b * v.z});
    // Counter-clockwise about n.
    triangles.push_back({{first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)}, {-1, -1, -1}});
    triangles.push_back({{first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)}, {-1, -1, -1}});
    // Normals are held per face, and the square is two triangles, so its normal goes in twice.
    normals.push_back(n);
    normals.push_back(n);
    // The mesh points into the vectors, which may have moved while growing; pointers and counts
    // are refreshed together once everything has been added.
    mesh.dst_Point = points.data();
    mesh.ul_NbPoints = static_cast<uint32_t>(points.size());
    mesh.dst_FaceNormal = normals.data();
    mesh.ul_NbFaces = static_cast<uint32_t>(normals.size());
    element.dst_Triangle = triangles.data();
    element.uw_NbTriangles = static_cast<uint16_t>(triangles.size());
  }
};

class Sticking : public ::testing::Test {
 protected:
  // The limit is a cosine: a level floor has a normal z of 1 and counts as ground, while the slope
  // used below has about 0.436, under 0.5, and counts as a wall.
  void SetUp() override { COL_gst_GlobalVars.f_GroundCos = 0.5f; }
  uint32_t Reports() const { return world_.w->st_Collision.ul_NbReports; }
  World world_;
};

TEST_F(Sticking, AnObjectJustAboveTheFloorEndsOnItWithOneGroundReport) {
  Sticker s(0.2f);
  Floor f;
  f.Square(0.0f, {0, 0, 1});
  s.m.T = {0.3f, -0.2f, 0.05f};
  s.Near(&f.o);
  world_.ColTable({&s.o});
  COL_ComputeSticking(world_.w.get());
  EXPECT_NEAR(s.m.T.z, 0.0f, 1e-6f);
  // Compared exactly, unlike z: the sweep runs straight down, so x must come through without even
  // a rounding change.
  EXPECT_EQ(s.m.T.x, 0.3f);
  ASSERT_EQ(Reports(), 1u);
  const COL_tdst_Report_& r = world_.reports[0];
  EXPECT_EQ(r.ul_Flags, COL_C_Report_Sticking | COL_C_Report_Swept | COL_C_Report_Face | COL_C_Report_Ground);
  // The hit has to fall strictly inside the sweep, neither at its start nor at its end.
  EXPECT_GT(r.f_Time, 0.0f);
  EXPECT_LT(r.f_Time, 1.0f);
  EXPECT_EQ(r.pst_A, &s.o);
  EXPECT_EQ(r.pst_B, &f.o);
  EXPECT_EQ(r.st_Normal.z, 1.0f);
  EXPECT_EQ(r.pst_AZone, &s.zone);
  EXPECT_EQ(s.inst.uw_Flags, 0u);
}

// Sticking works in the collision step's one context: its reports follow the step's in the world's table
// and in the context's count, and carry the element's game material, whose match with the instance's
// material mask keeps the contact from being a support.
TEST_F(Sticking, ReportsFollowTheStepsInTheSharedContextWithTheirGameMaterial) {
  // The record below begins with 0x6. Mask 0x4 shares a bit with it and gives a match; mask 0
  // shares none.
  for (const uint16_t mask : {0x0, 0x4}) {
    SCOPED_TRACE(mask);
    World world;
    Sticker s(0.2f);
    s.inst.uw_MaterialMask = mask;
    Floor f;
    f.Square(0.0f, {0, 0, 1});
    uint32_t id = 7;
    COL_tdst_GameMatRecord_ record{0x6, 0.5f, 0.25f, 0, 0, 0};
    COL_tdst_GameMat_ gmat{1, &id, &record, 1};
    // The material is reached in three steps: the flag says the object has a material table, the
    // element names id 7, and the table's only id is 7.
    f.cob.pst_GMat = &gmat;
    f.cob.uc_Flags = COL_C_Cob_GameMat;
    f.element.ul_MaterialId = 7;
    s.m.T = {0.3f, -0.2f, 0.05f};
    s.Near(&f.o);
    world.ColTable({&s.o});
    // Two reports of the collision step are already in the table.
    world.w->st_Collision.ul_NbReports = 2;
    // The context's count is set to differ from the world's 2, so the equality checked afterwards
    // holds only if the call brings the two into line.
    COL_gst_GlobalVars.ul_NbReports = 0;
    COL_ComputeSticking(world.w.get());
    EXPECT_EQ(COL_gst_GlobalVars.pst_World, world.w.get());
    const uint32_t count = world.w->st_Collision.ul_NbReports;
    EXPECT_EQ(COL_gst_GlobalVars.ul_NbReports, count);
    ASSERT_GE(count, 3u);
    // The chosen support is the only one left; without a support every contact stays.
    if (mask == 0) {
      EXPECT_EQ(count, 3u);
    }
    // Starts at 2 because the first two slots stand for the collision step's own reports, which
    // were counted but never filled in.
    for (uint32_t i = 2; i < count; ++i) {
      const COL_tdst_Report_& r = world.reports[i];
      EXPECT_EQ(r.pst_A, &s.o);
      EXPECT_EQ(r.pst_GameMat, &record);
      EXPECT_EQ(r.ul_Flags & COL_C_Report_MaterialMatch, mask == 0 ? 0u : COL_C_Report_MaterialMatch);
    }
    // No field of the record was given the value 7, so the id must have been written while the
    // material was looked up.
    EXPECT_EQ(record.uw_Id, 7);
    if (mask == 0) {
      EXPECT_NEAR(s.m.T.z, 0.0f, 1e-6f);
    } else {
      EXPECT_EQ(s.m.T.z, 0.05f) << "a matched material is no support";
    }
  }
}

// The report count separates a contact that was seen but not used from one that was not seen: the
// touching case leaves one report, the back face none, and in both the height must stay exactly as
// set.
TEST_F(Sticking, WhatTheSweepDoesNotReachOrAlreadyTouchesDoesNotMoveTheObject) {
  struct Case {
    const char* what;
    float reach, height;
    MATH_tdst_Vector_ normal;
    uint32_t reports;
  } cases[] = {
      {"no reach: the floor 0.05 below is never met", 0.0f, 0.05f, {0, 0, 1}, 0},
      {"touching at the start of the sweep", 0.2f, -0.075f, {0, 0, 1}, 1},
      {"a back face is no support", 0.2f, 0.05f, {0, 0, -1}, 0},
  };
  for (const Case& c : cases) {
    World world;
    Sticker s(c.reach);
    Floor f;
    f.Square(0.0f, c.normal);
    s.m.T = {1.0f, -1.0f, c.height};  // away from the edges of both triangles
    s.Near(&f.o);
    world.ColTable({&s.o});
    COL_ComputeSticking(world.w.get());
    EXPECT_EQ(s.m.T.z, c.height) << c.what;
    EXPECT_EQ(world.w->st_Collision.ul_NbReports, c.reports) << c.what;
  }
}

// The sphere's bottom is 0.1 above the upper floor and 0.3 above the lower, both within the reach
// of 0.5. The lower floor is listed first, so taking the first neighbour instead of the first
// contact would fail here.
TEST_F(Sticking, OfTwoFloorsTheFirstMetIsChosenAndTheOtherReportRemoved) {
  Sticker s(0.5f);
  Floor upper, lower;
  upper.Square(0.0f, {0, 0, 1});
  lower.Square(-0.2f, {0, 0, 1});
  s.m.T = {0, 0, 0.1f};
  s.Near(&lower.o);
  s.Near(&upper.o);
  world_.ColTable({&s.o});
  COL_ComputeSticking(world_.w.get());
  EXPECT_NEAR(s.m.T.z, 0.0f, 1e-6f);
  ASSERT_EQ(Reports(), 1u);
  EXPECT_EQ(world_.reports[0].pst_B, &upper.o);
}

TEST_F(Sticking, AZoneMarkedForAnyKindAcceptsAWallWhileStickingDown) {
  for (const bool anyKind : {false, true}) {
    World world;
    Sticker s(0.5f);
    if (anyKind) s.zone.uc_Flags |= 0x80;
    Floor slope;
    // The sphere's centre starts at z 0.6, about 0.57 from the slope's plane. With a radius of 0.5
    // it touches after dropping roughly 0.15, well within the reach, so distance is not what
    // decides between the two turns.
    slope.Square(-0.7f, {0.9f, 0, 0.436f});  // too steep for ground: a wall
    s.m.T = {0, 0, 0.1f};
    s.Near(&slope.o);
    world.ColTable({&s.o});
    COL_ComputeSticking(world.w.get());
    ASSERT_GE(world.w->st_Collision.ul_NbReports, 1u);
    EXPECT_NE(world.reports[0].ul_Flags & COL_C_Report_Wall, 0u);
    // The wall is reported in both turns; the 0x80 flag decides only whether the object moves down
    // to it.
    EXPECT_EQ(s.m.T.z < 0.1f, anyKind) << anyKind;
  }
}

TEST_F(Sticking, ObjectsWithoutTheFlagAZoneOrANeighbourStayPut) {
  struct Case {
    const char* what;
    void (*spoil)(Sticker& s);
  } cases[] = {
      {"sticking off", [](Sticker& s) { s.d->ul_DynFlags &= ~DYN_C_Sticking; }},
      {"zone inactive", [](Sticker& s) { s.inst.uw_Activation = 0; }},
      {"zone not for maps", [](Sticker& s) { s.zone.uc_Flags = 0; }},
      {"not a sphere", [](Sticker& s) { s.zone.uc_Type = COL_C_Zone_Box; }},
      {"empty detection list", [](Sticker& s) { s.list.ul_NbObjects = 0; }},
      {"inactive object", [](Sticker& s) { s.o.ul_StatusAndControlFlags |= OBJ_CtlFlag_Inactive; }},
  };
  for (const Case& c : cases) {
    World world;
    Sticker s(0.2f);
    Floor f;
    f.Square(0.0f, {0, 0, 1});
    s.m.T = {0, 0, 0.05f};
    s.Near(&f.o);
    // Applied to a setup that would otherwise stick, so each row differs from a working one in a
    // single respect. It has to come after Near, which would write the emptied list's count again.
    c.spoil(s);
    world.ColTable({&s.o});
    COL_ComputeSticking(world.w.get());
    EXPECT_EQ(s.m.T.z, 0.05f) << c.what;
    EXPECT_EQ(world.w->st_Collision.ul_NbReports, 0u) << c.what;
  }
}

TEST_F(Sticking, AnObjectStuckToAMovingPlatformFollowsIt) {
  Sticker s(0.2f);
  Floor platform;
  platform.Square(0.0f, {0, 0, 1});
  s.Near(&platform.o);
  world_.ColTable({&s.o});
  // A frame changes the height by at most 0.5 * 0.1 = 0.05. That matters when rising: the table
  // above shows that a sphere 0.075 into the floor is no longer moved, so a larger step could lose
  // the platform.
  for (int frame = 0; frame < 60; ++frame) {
    // Up and down by up to 0.05 a frame, and across.
    platform.m.T = {0.01f * static_cast<float>(frame), 0.0f, 0.5f * std::sin(0.1f * static_cast<float>(frame))};
    world_.w->st_Collision.ul_NbReports = 0;
    COL_ComputeSticking(world_.w.get());
    ASSERT_NEAR(s.m.T.z, platform.m.T.z, 1e-5f) << frame;
  }
}

// The sphere has radius 1, so it touches the face when its centre is at z 1, halfway from 2 to 0.
// On the way from x 4 to 1.5 it touches corner p1 at x 2, after 2 / 2.5 = 0.8. From x 3 to 1 that
// corner would be met at 0.5, yet the edge contact at 1.0 is the one expected.
TEST(SweptSphere, FaceEdgeAndCornerContacts) {
  const MATH_tdst_Vector_ p0 = {0, 0, 0}, p1 = {1, 0, 0}, p2 = {0, 1, 0}, n = {0, 0, 1};
  struct Case {
    const char* what;
    MATH_tdst_Vector_ a, b;
    uint32_t flags;
    float time;
  } cases[] = {
      {"face", {0.2f, 0.2f, 2}, {0.2f, 0.2f, 0}, 0x1, 0.5f},
      {"edge p0 p1 from below its side", {0.5f, -2, 0}, {0.5f, 0, 0}, 0xE, 0.5f},
      {"corner p1 along the edge's line", {4, 0, 0}, {1.5f, 0, 0}, 0xE, 0.8f},
      {"an edge met at the end beats a corner met earlier", {3, 0, 0}, {1, 0, 0}, 0xE, 1.0f},
      {"miss", {5, 5, 2}, {5, 5, 0}, 0, 0},
      {"no move", {0.2f, 0.2f, 1}, {0.2f, 0.2f, 1}, 0, 0},
  };
  for (const Case& c : cases) {
    float time = -1;
    MATH_tdst_Vector_ point, normal;
    uint32_t flags = 0;
    const bool hit = INT_DynamicSphere_Triangle(&c.a, &c.b, 1.0f, &p0, &p1, &p2, &n, &time, &point, &normal, &flags);
    // Expected flags of 0 double as "no hit"; time, point and normal are not looked at then, and
    // point and normal would be uninitialized.
    EXPECT_EQ(hit, c.flags != 0) << c.what;
    EXPECT_EQ(flags, c.flags) << c.what;
    if (hit) {
      EXPECT_NEAR(time, c.time, 1e-5f) << c.what;
    }
  }
}

TEST(SweptSphere, TheFrontFaceTestSolvesInEveryProjection) {
  const MATH_tdst_Vector_ normals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const MATH_tdst_Vector_& n : normals) {
    // A right triangle in the plane across n, and a segment along -n through its point (0.25, 0.25).
    MATH_tdst_Vector_ e1 = {n.y, n.z, n.x}, e2;
    MATH_CrossProduct(&e2, &n, &e1);
    const MATH_tdst_Vector_ p0 = {0, 0, 0};
    const MATH_tdst_Vector_ o = {0.25f * (e1.x + e2.x) + n.x, 0.25f * (e1.y + e2.y) + n.y,
                                 0.25f * (e1.z + e2.z) + n.z};
    const MATH_tdst_Vector_ d = {-2 * n.x, -2 * n.y, -2 * n.z}, back = {2 * n.x, 2 * n.y, 2 * n.z};
    float t = 0, u = 0, v = 0;
    ASSERT_TRUE(IntersectLineWithFrontFaceTriangle(&o, &d, &p0, &e1, &e2, &n, &t, &u, &v));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_FALSE(IntersectLineWithFrontFaceTriangle(&o, &back, &p0, &e1, &e2, &n, &t, &u, &v));
  }
}

}  // namespace

namespace {

// The frame's dynamics, sticking and response over a small scene: a body sticking to a platform that
// moves, a ball under gravity that the scene answers with a ground report when it reaches the floor, and
// a spinning solid. Every frame's matrices and momenta are recorded.
std::vector<uint8_t> RunScene(int frames) {
  // Set here because the trace test does not use the Sticking fixture and so cannot count on its
  // SetUp having run.
  COL_gst_GlobalVars.f_GroundCos = 0.5f;
  dyn_test::Clock clock(1.0f / 60.0f);
  World world;
  Sticker rider(0.2f);
  rider.Flags(rider.d->ul_DynFlags | DYN_C_ForcesPart);
  Floor platform;
  platform.Square(0.0f, {0, 0, 1});
  rider.Near(&platform.o);
  Body ball(DYN_C_DefaultFlags | DYN_C_ColPart, 2.0f);
  ball.Forces({0, 0, -9.8f});
  ball.d->pst_Col->f_Rebound = 0.5f;
  ball.m.T = {3, 0, 1};
  Body spinner(DYN_C_DefaultFlags | DYN_C_SolidPart);
  // The type is written after the identity call so that it overrides whatever type that call
  // leaves.
  MATH_SetIdentityMatrix(&spinner.d->pst_Solid->st_InvI);
  spinner.d->pst_Solid->st_InvI.lType = MATH_Ci_Rotation;
  spinner.d->pst_Solid->st_T = {0.3f, 0.2f, 6.0f};
  world.DynaTable({&rider.o, &ball.o, &spinner.o});
  // The ball is not in this table, so sticking adds no reports for it; its floor contact is added
  // by hand in the loop.
  world.ColTable({&rider.o});

  std::vector<uint8_t> trace;
  // Raw bytes are kept, so a difference in the last bit of a float shows up where a tolerance
  // would hide it.
  auto record = [&trace](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    trace.insert(trace.end(), b, b + n);
  };
  for (int frame = 0; frame < frames; ++frame) {
    platform.m.T = {0.0f, 0.005f * static_cast<float>(frame), 0.3f * std::sin(0.05f * static_cast<float>(frame))};
    // The order is part of the scene: the count is cleared, dynamics moves the bodies, the ball's
    // and then the rider's reports are gathered at the new positions, and the response works on
    // that frame's reports alone.
    world.w->st_Collision.ul_NbReports = 0;
    DYN_MainCall(world.w.get());
    if (ball.m.T.z <= 0.0f) {
      ball.m.T.z = 0.0f;
      world.Add(dyn_test::Report(&ball.o, &platform.o, COL_C_Report_Ground, {0, 0, 1}, ball.m.T));
    }
    COL_ComputeSticking(world.w.get());
    REC_MainCall(world.w.get(), 0);
    const Body* bodies[] = {&rider, &ball, &spinner};
    for (const Body* b : bodies) {
      record(&b->m, sizeof b->m);
      record(&b->d->st_P, sizeof b->d->st_P);
    }
  }
  EXPECT_NEAR(rider.m.T.z, platform.m.T.z, 1e-5f);
  EXPECT_LT(ball.m.T.z, 0.5f);  // it has bounced and is settling
  return trace;
}

// Both runs share one process and build fresh objects, so state carried over in globals from the
// first run into the second would show as a difference.
TEST(FrameTrace, TwoRunsGiveTheSameFrames) {
  const std::vector<uint8_t> first = RunScene(240), second = RunScene(240);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
}

}  // namespace
