// The view and collision families: focal changes and their event interpolation, world-screen projection
// round trips with the device camera, bounding-volume kinds, rays against the active objects and the
// dynamics switches.
#include "engine/script/AIfunctions_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "engine/script/AIfunctions_collision.h"
#include "engine/script/AIshell.h"
#include "engine/shell/ENGshellservices.h"
#include "engine/shell/WORinit.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "script_fixture.h"

namespace {

// Global because the update callback is a plain function pointer and cannot capture the fixture.
// SetUp resets it.
int g_updates = 0;

// Counts the projection changes and keeps the last field of vision, so a test can tell a skipped
// change from one that repeats the same value.
class CountingDevice : public GDInterface {
 public:
  void SetProjectionMatrix(CAM_tdst_Camera_* camera) override {
    ++projections;
    fov = camera->f_FieldOfVision;
  }
  int projections = 0;
  float fov = 0.0f;
};

class ViewFamilyTest : public script_test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    MATH_InitModule();
    ENG_FillShellServices();
    // The views have no initialiser of their own, so they are cleared before the loop gives them a
    // focal and a callback. The other way round would wipe both.
    std::memset(views_, 0, sizeof views_);
    for (WOR_tdst_View_& v : views_) {
      v.f_Focale = 0.9f;
      v.pfn_Update = [](WOR_tdst_View_*) { ++g_updates; };
    }
    world_.dst_View = views_;
    // The view functions check their index against this count, so 0 and 1 are valid and 2 is the
    // first one refused.
    world_.ul_NbViews = 2;
    WOR_gpst_CurrentWorld = &world_;
    device_.l_Width = 640;
    device_.l_Height = 448;
    // The order matters: the camera gets its defaults, is then fitted to the 640 by 448 screen and
    // is inverted last. The projection tests below rely on the result.
    CAM_Engine_Init(&device_.st_Camera);
    CAM_AssignCameraToDevice(&device_.st_ScreenFormat, &device_.st_Camera, 640, 448);
    CAM_Inverse(&device_.st_Camera);
    // The current device is global while device_ dies with the fixture, so the former one is kept
    // and put back in TearDown.
    saved_ = GDInterface::GetCurrent();
    GDInterface::SetCurrent(&device_);
    g_updates = 0;
  }
  void TearDown() override {
    GDInterface::SetCurrent(saved_);
    WOR_gpst_CurrentWorld = nullptr;
    // The event and its parameters are locals of a test, so these globals would dangle once it
    // returns.
    EVE_gpst_CurrentEvent = nullptr;
    EVE_gpst_CurrentParam = nullptr;
    AI_SetShellServices(nullptr);
    ScriptTest::TearDown();
  }
  WOR_tdst_View_ views_[2];
  CountingDevice device_;
  GDInterface* saved_ = nullptr;
};

TEST_F(ViewFamilyTest, FocalChangesReachTheViewAndTheDeviceOnlyWhenTheyChange) {
  AI_EvalFunc_VIEWFocaleSet_C(1, 0.0f);
  EXPECT_FLOAT_EQ(views_[1].f_Focale, 0.71f) << "0 stands for the default focal";
  EXPECT_EQ(g_updates, 1);
  EXPECT_EQ(device_.projections, 1);
  EXPECT_FLOAT_EQ(device_.fov, 0.71f);
  EXPECT_FLOAT_EQ(views_[0].f_Focale, 0.9f);

  AI_EvalFunc_VIEWFocaleSetKey_C(1, 0.71f);
  EXPECT_EQ(g_updates, 1) << "the same focal runs nothing";
  EXPECT_EQ(device_.projections, 1);
  EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWFocaleGet_C(1), 0.71f);

  // Without a world the setter does nothing, and the getter answers 0 instead of the 0.71 still
  // stored in the view.
  WOR_gpst_CurrentWorld = nullptr;
  AI_EvalFunc_VIEWFocaleSet_C(1, 1.2f);
  EXPECT_EQ(g_updates, 1);
  EXPECT_EQ(AI_EvalFunc_VIEWFocaleGet_C(1), 0.0f);
}

TEST_F(ViewFamilyTest, TransitionsFollowTheCurrentEvent) {
  EVE_tdst_Event_ event{60, 0, 0};  // one second
  // Half of the one-second event has passed, so the focal is 0.5 + 0.5 * (1.0 - 0.5) = 0.75.
  EVE_tdst_Params_ reached{0.5f, 0, 0};
  EVE_gpst_CurrentEvent = &event;
  EVE_gpst_CurrentParam = &reached;
  AI_EvalFunc_VIEWFocaleTransitionSet_C(0, 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(views_[0].f_Focale, 0.75f);
  event.uw_NumFrames = 0;
  AI_EvalFunc_VIEWFocaleTransitionSet_C(0, 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(views_[0].f_Focale, 1.0f) << "an event without duration gives the end focal";
  EXPECT_EQ(g_updates, 2);
  // An end focal of 0 is stored as it is, unlike in VIEWFocaleSet, where 0 turns into 0.71.
  AI_EvalFunc_VIEWFocaleTransitionSet_C(0, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(views_[0].f_Focale, 0.0f) << "no default focal stands in for a transition";
}

TEST_F(ViewFamilyTest, ViewObjectsSwapAndAnswerNullWithoutAWorld) {
  OBJ_tdst_GameObject_ a{}, b{};
  views_[1].pst_Father = &a;
  // The answer is the object the view had before, so a caller can put it back later.
  EXPECT_EQ(AI_EvalFunc_VIEWAssignObject_C(&b, 1), &a);
  EXPECT_EQ(AI_EvalFunc_VIEWGetObject_C(1), &b);
  EXPECT_EQ(AI_EvalFunc_VIEWAssignObject_C(&a, 2), nullptr) << "past the world's views";
  EXPECT_EQ(AI_EvalFunc_VIEWGetObject_C(-1), nullptr);
  AI_EvalFunc_VIEWFocaleSet_C(2, 1.0f);
  EXPECT_EQ(g_updates, 0);
  WOR_gpst_CurrentWorld = nullptr;
  EXPECT_EQ(AI_EvalFunc_VIEWAssignObject_C(&a, 1), nullptr);
  EXPECT_EQ(views_[1].pst_Father, &b);
}

TEST_F(ViewFamilyTest, ScreenPointsProjectBackOntoTheWorldPointsTheyCameFrom) {
  // The points lie at different depths in front of the camera: from y = -20, the second one at y =
  // 10 is 30 deep and the others 20. The way back needs the plain depth, so the projected 1/30 is
  // inverted to 30 before the second call.
  const MATH_tdst_Vector_ cases[] = {{0.0f, 0.0f, 2.0f}, {3.0f, 10.0f, 5.0f}, {-4.0f, 0.0f, -1.0f}};
  for (const MATH_tdst_Vector_& world : cases) {
    MATH_tdst_Vector_ screen{}, back{};
    AI_EvalFunc_VIEW3dWorldTo2d_C(0, &world, &screen);
    screen.z = 1.0f / screen.z;  // the projection answers the reciprocal depth
    AI_InternalEvalFunc_VIEW2dTo3d_C(0, &screen, &back, nullptr);
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
  }
  // The camera looks along +Y from (0, -20, 2): its axis meets the screen centre at depth 20.
  const MATH_tdst_Vector_ ahead{0.0f, 0.0f, 2.0f};
  MATH_tdst_Vector_ screen{};
  AI_EvalFunc_VIEW3dWorldTo2d_C(0, &ahead, &screen);
  EXPECT_NEAR(screen.x, 0.5f, 1e-4f);
  EXPECT_NEAR(screen.y, 0.5f, 1e-4f);
  EXPECT_NEAR(screen.z, 1.0f / 20.0f, 1e-5f);
}

TEST_F(ViewFamilyTest, AnObjectStandsInForTheCameraWithItsSightAndUp) {
  MATH_tdst_Matrix_ m{};
  MATH_SetIdentityMatrix(&m);
  // With no rotation the sight is -Y, so 4 ahead of (1, 2, 3) is (1, 2 - 4, 3) = (1, -2, 3).
  m.T = {1.0f, 2.0f, 3.0f};
  OBJ_tdst_GameObject_ o{};
  o.pst_GlobalMatrix = &m;
  // The screen centre at depth 4 lies 4 along the object's sight (-Y).
  const MATH_tdst_Vector_ centre{0.5f, 0.5f, 4.0f};
  MATH_tdst_Vector_ out{};
  AI_EvalFunc_VIEW2dTo3dOnObject_C(0, &centre, &o, &out);
  EXPECT_NEAR(out.x, 1.0f, 1e-4f);
  EXPECT_NEAR(out.y, -2.0f, 1e-4f);
  EXPECT_NEAR(out.z, 3.0f, 1e-4f);
  // Above the centre is towards the object's +Z.
  const MATH_tdst_Vector_ up{0.5f, 0.25f, 4.0f};
  AI_EvalFunc_VIEW2dTo3dOnObject_C(0, &up, &o, &out);
  EXPECT_GT(out.z, 3.0f);
}

// ---- Collision, bounding volumes and dynamics ---------------------------------------------------------

struct Body {
  // The object points at the volume and the matrix beside it in the same Body. A copied Body would
  // still point into the first one, so these are built in place and handled by address.
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BoundingVolume_ bv{};
  MATH_tdst_Matrix_ m{};
  explicit Body(MATH_tdst_Vector_ at) {
    MATH_SetIdentityMatrix(&m);
    m.T = at;
    o.pst_GlobalMatrix = &m;
    o.pst_BV = &bv;
    // The rays below pass over an object without the process flag, and the pivot test needs the
    // active one. A test clears the bit it wants to examine.
    o.ul_StatusAndControlFlags = OBJ_StFlag_Active | OBJ_CtlFlag_Process;
  }
  // A sphere keeps its radius in st_GMax.x and its kind as a bit pattern in st_GMax.z. The pattern
  // must be copied bytewise: a plain assignment would convert the integer to a float near 4.29e9
  // and lose the mark.
  void Sphere(float r) {
    bv.st_GMax.x = r;
    const uint32_t mark = 0xFFFFFFFFu;
    std::memcpy(&bv.st_GMax.z, &mark, sizeof mark);
  }
  // A box has no mark, as its st_GMax.z is a real coordinate. The current and the initial corners
  // start out equal.
  void Box(MATH_tdst_Vector_ lo, MATH_tdst_Vector_ hi) {
    bv.st_GMin = bv.st_GMinInit = lo;
    bv.st_GMax = bv.st_GMaxInit = hi;
  }
};

TEST_F(ViewFamilyTest, BoundingVolumeKindsAnswerAndOnlyBoxesResize) {
  Body sphere({0, 0, 0}), box({0, 0, 0});
  sphere.Sphere(2.0f);
  box.Box({-1, -2, -3}, {1, 2, 3});
  MATH_tdst_Vector_ v{};
  AI_EvalFunc_BVMinGet_C(&sphere.o, &v);
  // The sphere stores no minimum corner; the answer is minus the radius on each axis.
  EXPECT_EQ(v.x, -2.0f);
  EXPECT_EQ(v.z, -2.0f);
  AI_EvalFunc_BVMaxGet_C(&sphere.o, &v);
  EXPECT_EQ(v.y, 2.0f);
  const MATH_tdst_Vector_ big{5, 5, 5};
  AI_EvalFunc_BVMaxSet_C(&sphere.o, &big);
  EXPECT_EQ(AI_EvalFunc_BVTypeGet_C(&sphere.o), 2) << "a sphere keeps its kind";
  EXPECT_EQ(sphere.bv.st_GMax.x, 2.0f);
  AI_EvalFunc_BVMaxSet_C(&box.o, &big);
  AI_EvalFunc_BVMaxGet_C(&box.o, &v);
  EXPECT_EQ(v.y, 5.0f);
  EXPECT_EQ(box.bv.st_GMax.y, 5.0f);
  EXPECT_EQ(AI_EvalFunc_BVTypeGet_C(&box.o), 1);
  // This mark makes the same volume a cylinder, kind 3. It overwrites the box's upper z, so the
  // kind is read from that field alone.
  const uint32_t cylinder = 0xFFFFFFFEu;
  std::memcpy(&box.bv.st_GMax.z, &cylinder, sizeof cylinder);
  EXPECT_EQ(AI_EvalFunc_BVTypeGet_C(&box.o), 3);
  EXPECT_EQ(AI_EvalFunc_BVTypeGet_C(nullptr), 0);
}

TEST_F(ViewFamilyTest, RaysMeetTheNearestCollidingObjectWithinTheirLength) {
  // Along -Z the surfaces begin at 4 for the box, 7 for lower, 1.5 for skipped, 0.5 for idle and
  // 19 for far. The ray is 10 long, so far is out of reach, and the two nearest must be passed
  // over because of their flags.
  Body low({0, 0, -5}), lower({0, 0, -8}), skipped({0, 0, -2}), idle({0, 0, -1}), far({0, 0, -20});
  low.Box({-1, -1, -1}, {1, 1, 1});
  lower.Sphere(1.0f);
  skipped.Sphere(0.5f);
  skipped.o.ul_StatusAndControlFlags |= 0x1000000u;
  idle.Sphere(0.5f);
  idle.o.ul_StatusAndControlFlags &= ~OBJ_CtlFlag_Process;
  far.Sphere(1.0f);
  TAB_PFtable_Init(&world_.st_ActivObjects, 8, 0.0f);
  // The nearest valid object goes in last and the farthest first, so taking the first hit in the
  // table would give lower and fail the test.
  for (Body* b : {&far, &lower, &idle, &skipped, &low})
    TAB_PFtable_AddElemWithDataAndResize(&world_.st_ActivObjects, &b->o, 0);
  const MATH_tdst_Vector_ origin{0, 0, 0}, down{0, 0, -10};
  EXPECT_EQ(AI_EvalFunc_COLRayBVVector_C(nullptr, &origin, &down, 0xFFFFFFFFu, 0, 1), &low.o);
  // With the box out of play the next surface counts, that of the sphere at 8 - 1 = 7.
  low.o.ul_StatusAndControlFlags &= ~OBJ_CtlFlag_Process;
  EXPECT_EQ(AI_EvalFunc_COLRayBVVector_C(nullptr, &origin, &down, 0xFFFFFFFFu, 0, 1), &lower.o);
  const MATH_tdst_Vector_ shortRay{0, 0, -6.5f};
  EXPECT_EQ(AI_EvalFunc_COLRayBVVector_C(nullptr, &origin, &shortRay, 0xFFFFFFFFu, 0, 1), nullptr)
      << "the sphere begins at 7";
  const MATH_tdst_Vector_ side{1, 0, 0};
  // The volumes all lie below z = 0, so a ray along X misses them however long it is.
  EXPECT_EQ(AI_EvalFunc_COLRayBVDist_C(nullptr, &origin, &side, 100.0f, 0xFFFFFFFFu, 0, 1), nullptr);
  TAB_PFtable_Close(&world_.st_ActivObjects);
}

TEST_F(ViewFamilyTest, PivotTestsNeedBothObjectsActive) {
  // Only the position of b is tested against the volume of a, so b needs no shape. The sphere
  // covers x from 9 to 11: 10.5 is inside and 12 is not.
  Body a({10, 0, 0}), b({10.5f, 0, 0});
  a.Sphere(1.0f);
  EXPECT_EQ(AI_EvalFunc_COLBVPivotCollide_C(&a.o, &b.o), 1);
  b.m.T.x = 12.0f;
  EXPECT_EQ(AI_EvalFunc_COLBVPivotCollide_C(&a.o, &b.o), 0);
  // Back at the very centre of a, so only the missing active flag can explain the 0 that follows.
  b.m.T.x = 10.0f;
  b.o.ul_StatusAndControlFlags &= ~OBJ_StFlag_Active;
  EXPECT_EQ(AI_EvalFunc_COLBVPivotCollide_C(&a.o, &b.o), 0);
}

TEST_F(ViewFamilyTest, ActivationAndStartMatrixReachTheCollisionInstance) {
  MATH_tdst_Matrix_ start{};
  COL_tdst_Instance_ instance{0x00F0, &start};
  COL_tdst_Base_ base{};
  base.pst_Instance = &instance;
  OBJ_tdst_ExtraParts_ extended{};
  extended.pst_Col = &base;
  OBJ_tdst_GameObject_ o{};
  AI_EvalFunc_COLSetActivationSet_C(&o, 0x1, 0x30);  // no extended part: nothing
  o.pst_Extended = &extended;
  // 0x00F0 without 0x30 is 0x00C0, and with 0x1 added 0x00C1. Bit 0x10000 does not fit the 16-bit
  // field and drops out.
  AI_EvalFunc_COLSetActivationSet_C(&o, 0x10001, 0x30);
  EXPECT_EQ(instance.uw_Activation, 0x00C1) << "set wins over clear and stays 16 bits";
  const MATH_tdst_Vector_ t{1, 2, 3};
  AI_EvalFunc_COLStartMatrixSet_C(&o, &t);
  EXPECT_EQ(start.T.y, 2.0f);
}

TEST_F(ViewFamilyTest, DynamicsSwitchesAndFlags) {
  DYN_tdst_Dyna_ dyna{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_GameObject_ plain{}, moving{};
  moving.pst_Base = &base;
  // Without a base part there is nothing to switch on, which gives 0, while switching off answers
  // 1 because the dynamics are off already.
  EXPECT_EQ(AI_EvalFunc_DYNOn_C(&plain), 0);
  EXPECT_EQ(AI_EvalFunc_DYNOff_C(&plain), 1);
  // The two failures differ: a null object gives all bits set, an object without dynamics gives 0,
  // which looks like an empty set of flags.
  EXPECT_EQ(AI_EvalFunc_DYNFlagsSet_C(nullptr, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(AI_EvalFunc_DYNFlagsSet_C(&moving, 1, 0), 0u) << "a base part without dynamics";
  base.pst_Dyna = &dyna;
  EXPECT_EQ(AI_EvalFunc_DYNOn_C(&moving), 1);
  EXPECT_EQ(dyna.ul_DynFlags, 0x80000000u);
  // The flags go through the dynamics flag change: the forces part comes and goes with bit 0x4.
  EXPECT_EQ(AI_EvalFunc_DYNFlagsSet_C(&moving, 0x6, 0), 0x80000006u);
  EXPECT_NE(dyna.pst_Forces, nullptr);
  // The call answered 0x80000006, the flags as combined, but bit 0x2 is not among those stored.
  // The return value is therefore no substitute for reading the field.
  EXPECT_EQ(dyna.ul_DynFlags, 0x80000004u);
  // Clearing 0x80000004 and setting 0x1 leaves 0x1. With bit 0x4 gone the forces part goes too,
  // and the pointer is null again.
  EXPECT_EQ(AI_EvalFunc_DYNFlagsSet_C(&moving, 0x1, 0x80000004u), 0x1u);
  EXPECT_EQ(dyna.pst_Forces, nullptr);
  EXPECT_EQ(dyna.ul_DynFlags, 0x1u);
  AI_EvalFunc_DYNOn_C(&moving);
  // Switching off takes away only the top bit that DYNOn set; the 0x1 from before survives.
  EXPECT_EQ(AI_EvalFunc_DYNOff_C(&moving), 1);
  EXPECT_EQ(dyna.ul_DynFlags, 0x1u);
}

}  // namespace
