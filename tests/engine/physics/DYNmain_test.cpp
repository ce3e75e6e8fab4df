/*
 * Checks the step that moves an object: forces and friction change the momentum, limits cap the
 * speed, and the position, orientation and path constraint follow from it. Most tests set a Clock
 * and a Body and call DYN_OneCall, while those on pass order and the first frame go through
 * DYN_MainCall with a table of objects. Tests that need the shell's side install hooks that write
 * to globals, which the test reads afterwards. Expected values are worked out by hand from the
 * time step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/MATHvector.h"
#include "tests/engine/physics/dyn_fixture.h"

namespace {

using dyn_test::Body;
using dyn_test::Clock;

TEST(DynamicsIntegration, FrictionTendsToForceOverFrictionWithoutOvershoot) {
  // dp/dt = F - k v: the momentum rises to F / k = 2 and never passes it, whatever the step.
  for (const float dt : {0.01f, 0.1f, 1.0f, 10.0f}) {
    Clock clock(dt);
    Body b;
    // Adding force times step would overshoot at once: with dt = 10 the first step alone would
    // give 40. The result must follow the exponential solution to stay under 2.
    b.Forces({0, 0, 0}, {4, 0, 0}, 2.0f);
    float previous = 0.0f;
    // The gap to 2 shrinks as exp(-2 t), so even at dt = 0.01 the 2000 steps, 20 seconds in all,
    // leave nothing measurable.
    for (int i = 0; i < 2000; ++i) {
      DYN_OneCall(&b.o);
      EXPECT_LE(b.d->st_P.x, 2.0f) << dt;
      EXPECT_GE(b.d->st_P.x, previous) << dt;
      previous = b.d->st_P.x;
    }
    EXPECT_NEAR(b.d->st_P.x, 2.0f, 1e-5f) << dt;
    EXPECT_EQ(b.d->st_P.y, 0.0f);
  }
}

TEST(DynamicsIntegration, OneStepUnderGravityMovesByTheMeanSpeed) {
  struct Case {
    uint32_t extra;
    float expected;
  } cases[] = {
      {0, -10.0f * 0.1f * 0.1f / 2.0f},     // mean of the start and end speeds
      {DYN_C_EndSpeed, -10.0f * 0.1f * 0.1f},  // the end speed
  };
  for (const Case& c : cases) {
    Clock clock(0.1f);
    Body b;
    b.Forces({0, 0, -10});
    // Flags replaces the whole set, so the present flags are kept to hold on to the forces part.
    b.Flags(b.d->ul_DynFlags | c.extra);
    DYN_OneCall(&b.o);
    // The speed goes from 0 to -1 in 0.1 s. The mean of -0.5 moves the body by -0.05, and the end
    // speed by -0.1.
    EXPECT_FLOAT_EQ(b.m.T.z, c.expected) << c.extra;
    EXPECT_FLOAT_EQ(b.Speed().z, -1.0f);
    EXPECT_FLOAT_EQ(b.d->st_F.z, -10.0f);  // gravity times the mass, stored as the frame's force
  }
}

TEST(DynamicsIntegration, RealTimeObjectsIgnoreTheTimeScaleAndTheStepIsRestored) {
  Clock clock(0.05f, 0.5f);
  Body b(DYN_C_DefaultFlags | DYN_C_RealTime);
  b.Speed({1, 0, 0});
  DYN_OneCall(&b.o);
  // The step of 0.05 already includes the scale of 0.5, so a real-time object moves for 0.05 / 0.5
  // = 0.1 s. The shared step must then be put back, or the objects after it would run too fast.
  EXPECT_FLOAT_EQ(b.m.T.x, 0.1f);
  EXPECT_FLOAT_EQ(clock.dt(), 0.05f);
}

TEST(DynamicsIntegration, SpeedLimits) {
  struct Case {
    float h, v;
    MATH_tdst_Vector_ gravity, speed, expected;
  } cases[] = {
      // Equal limits clamp the length whatever the gravity.
      {10, 10, {0, 0, -9.8f}, {30, 0, 40}, {6, 0, 8}},
      {10, 10, {0, -1, 0}, {3, 0, 4}, {3, 0, 4}},
      // Different limits clamp the parts across and along gravity apart.
      {10, 20, {0, 0, -9.8f}, {30, 0, -40}, {10, 0, -20}},
      {10, 20, {0, 0, -9.8f}, {0, 6, 8}, {0, 6, 8}},
      // Without gravity the horizontal limit takes the whole speed.
      {10, 20, {0, 0, 0}, {0, 30, 40}, {0, 6, 8}},
  };
  for (const Case& c : cases) {
    // With a mass of 2 the momentum is twice the speed, so a limit compared with the momentum
    // directly would give other results.
    Body b(DYN_C_DefaultFlags, 2.0f);
    b.Forces(c.gravity);
    b.d->f_HorizontalLimit = c.h;
    b.d->f_VerticalLimit = c.v;
    b.Speed(c.speed);
    DYN_ApplySpeedLimit(b.d);
    const MATH_tdst_Vector_ v = b.Speed();
    EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
  }
}

// Hooks that hand the test's flash matrix out and record the sight the object is given.
MATH_tdst_Matrix_ g_flash;
// The hooks are plain function pointers and cannot capture, so what they record goes into globals
// that outlast each test.
MATH_tdst_Vector_ g_sight;
std::vector<OBJ_tdst_GameObject_*> g_globals;
int g_bankings;
MATH_tdst_Vector_ g_up;
bool g_bankSight;
DYN_tdst_ShellHooks_ TestHooks() {
  DYN_tdst_ShellHooks_ h{};
  h.pfnp_GetFlashMatrix = [](OBJ_tdst_GameObject_*) { return &g_flash; };
  h.pfn_SightGet = [](OBJ_tdst_GameObject_* o, MATH_tdst_Vector_* out) {
    // The sight is the reverse of the J row, so an unturned object looks along (0, -1, 0).
    MATH_NegVector(out, &o->pst_GlobalMatrix->J);
  };
  h.pfn_SightSet = [](OBJ_tdst_GameObject_*, const MATH_tdst_Vector_* s) { g_sight = *s; };
  h.pfn_ComputeGlobalWhenHie = [](OBJ_tdst_GameObject_* o) { g_globals.push_back(o); };
  h.pfn_BankingGeneralSet = [](OBJ_tdst_GameObject_*, const MATH_tdst_Vector_* sight, const MATH_tdst_Vector_* up) {
    ++g_bankings;
    g_up = *up;
    g_bankSight = sight != nullptr;
  };
  return h;
}

class HookedIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flash matrix and the list of objects are shared by the tests and start afresh here. The
    // banking count is reset by the test that reads it.
    MATH_SetIdentityMatrix(&g_flash);
    g_globals.clear();
    DYN_SetShellHooks(&hooks_);
  }
  void TearDown() override { DYN_SetShellHooks(nullptr); }
  const DYN_tdst_ShellHooks_ hooks_ = TestHooks();
};

TEST_F(HookedIntegration, AMoveThatCrossesTheTargetEndsOnItAndHandsOnTargetMinusStart) {
  Body b(DYN_C_DefaultFlags | DYN_C_StopAtTarget);
  int anim = 0;
  // The move is handed to the flash matrix of an animated object, so the test sets both flags and
  // gives the object a visual.
  b.o.ul_IdentityFlags |= OBJ_IdFlag_Anim | OBJ_IdFlag_FlashMatrix;
  b.base.pst_Visu = &anim;
  b.m.T = {1, 0, 0};
  b.d->st_Target = {2.5f, 0, 0};
  // From x = 1 a full second at speed 3 would end at 4, beyond the target at 2.5. The object stops
  // on the target and the flash matrix receives 2.5 - 1 = 1.5.
  b.Speed({3, 0, 0});
  DYN_ApplySpeed(&b.o, b.d, 1.0f, b.d->ul_DynFlags, nullptr);
  EXPECT_EQ(b.m.T.x, 2.5f);
  EXPECT_EQ(g_flash.T.x, 1.5f);
  // A move that stays short of the target is handed on whole.
  b.Speed({-1, 0, 0});
  b.d->st_Target = {0, 0, 0};
  DYN_ApplySpeed(&b.o, b.d, 0.5f, b.d->ul_DynFlags, nullptr);
  EXPECT_EQ(b.m.T.x, 2.0f);
  // Moves add up in the flash matrix: the 1.5 from before plus the new -0.5.
  EXPECT_EQ(g_flash.T.x, 1.0f);
}

TEST_F(HookedIntegration, OrientationWithInertiaKeepsAnExponentialShareOfTheOldSight) {
  Clock clock(0.1f);
  // The inertia rates are globals set by this call. The low one is -10, so a step of 0.1 keeps
  // exp(-10 * 0.1) = 0.37 of the old sight and takes 0.63 of the travel direction.
  DYN_InitModule();
  Body b(DYN_C_DefaultFlags | DYN_C_OrientAlongSpeed | DYN_C_OrientLowInertia);
  b.Speed({1, 0, 0});  // the sight is -J = (0, -1, 0) and the travel (1, 0, 0)
  DYN_OneCall(&b.o);
  const float keep = std::exp(-1.0f);
  EXPECT_NEAR(g_sight.x, 1.0f - keep, 1e-6f);
  EXPECT_NEAR(g_sight.y, -keep, 1e-6f);
  // Without inertia the sight is the momentum itself.
  b.Flags(DYN_C_DefaultFlags | DYN_C_OrientAlongSpeed);
  b.Speed({0, 2, 0});
  DYN_OneCall(&b.o);
  // The momentum is passed on without being normalised: length 2 stays 2.
  EXPECT_EQ(g_sight.y, 2.0f);
}

TEST_F(HookedIntegration, BankingKeepsUpAgainstGravityAndNeedsAGravity) {
  Clock clock(0.1f);
  struct Case {
    MATH_tdst_Vector_ gravity, speed;
    int bankings;
    bool sight;
  } cases[] = {
      {{0, 0, -10}, {1, 0, 0}, 1, true},
      {{0, 0, -10}, {0, 0, -3}, 1, false},  // travelling along the vertical: the matrix keeps its sight
      {{0, 0, 0}, {1, 0, 0}, 0, false},     // no gravity, no up
  };
  for (const Case& c : cases) {
    g_bankings = 0;
    Body b(DYN_C_DefaultFlags | DYN_C_OrientAlongSpeed | DYN_C_Bank);
    b.Forces(c.gravity);
    // Gravity still says which way is up but no longer changes the speed, so the direction of
    // travel stays as each case gives it.
    b.Flags(b.d->ul_DynFlags | DYN_C_IgnoreGravity);
    b.Speed(c.speed);
    DYN_OneCall(&b.o);
    EXPECT_EQ(g_bankings, c.bankings);
    // Without a call, g_up and g_bankSight still hold the values of the case before.
    if (c.bankings == 0) continue;
    EXPECT_EQ(g_up.z, 1.0f);
    EXPECT_EQ(g_bankSight, c.sight);
  }
}

TEST_F(HookedIntegration, FathersAreIntegratedFirstAndEveryObjectOncePerPass) {
  Clock clock(0.1f);
  Body father, child, frozen, off;
  father.FatherIs(nullptr);
  child.FatherIs(&father);
  child.Speed({1, 0, 0});
  frozen.Flags(DYN_C_DefaultFlags | DYN_C_Frozen);
  frozen.Speed({1, 0, 0});
  off.Flags(DYN_C_DefaultBit);
  off.Speed({1, 0, 0});
  dyn_test::World world;
  // The child comes before its father in the table, yet the father must be done first because the
  // child's global matrix builds on his. When the loop then reaches the father, he must not be
  // moved a second time.
  world.DynaTable({&child.o, &frozen.o, &father.o, &off.o});
  // Several passes show that the mark for an object already done belongs to one pass only: the
  // child moves 0.1 in each and ends at 0.3.
  for (uint32_t pass = 0; pass < 3; ++pass) {
    g_globals.clear();
    DYN_MainCall(world.w.get());
    ASSERT_EQ(g_globals.size(), 2u) << pass;
    EXPECT_EQ(g_globals[0], &father.o);
    EXPECT_EQ(g_globals[1], &child.o);
    EXPECT_EQ(world.w->ul_DynPass, pass + 1);
  }
  EXPECT_FLOAT_EQ(child.m.T.x, 0.3f);
  EXPECT_EQ(frozen.m.T.x, 0.0f);
  EXPECT_EQ(off.m.T.x, 0.0f);
}

TEST(DynamicsIntegration, ASegmentConstraintKeepsPositionAndSpeedOnThePath) {
  Clock clock(1.0f);
  Body b(DYN_C_DefaultFlags | DYN_C_ConstraintPart);
  DYN_tdst_Constraint_* c = b.d->pst_Constraint;
  c->c_Type = 1;
  c->st_A = {0, 0, 0};
  c->st_B = {4, 0, 0};
  // The first step leads to (1, 1, 0), off the segment. The projection brings it back to (1, 0, 0)
  // and keeps only the part of the speed along X.
  b.Speed({1, 1, 0});
  DYN_OneCall(&b.o);
  // The first move has no tangent yet; the projection puts the object back and sets it.
  EXPECT_FLOAT_EQ(b.m.T.x, 1.0f);
  EXPECT_EQ(b.m.T.y, 0.0f);
  EXPECT_EQ(b.Speed().y, 0.0f);
  EXPECT_FLOAT_EQ(b.Speed().x, 1.0f);
  EXPECT_EQ(c->st_Tangent.x, 1.0f);
  // Five more steps at speed 1 would reach x = 6, so the end of the segment at 4 has to hold the
  // body.
  for (int i = 0; i < 5; ++i) DYN_OneCall(&b.o);
  EXPECT_FLOAT_EQ(b.m.T.x, 4.0f);  // clamped to the end of the segment
}

TEST(DynamicsIntegration, HorizontalSpeedIsReplacedAndTheVerticalKept) {
  Body b;
  // Gravity defines the vertical, so the Z speed of -3 is what remains and X and Y are replaced.
  b.Forces({0, 0, -2});
  b.Speed({5, 5, -3});
  const MATH_tdst_Vector_ h = {1, 2, 0};
  DYN_SetHorizontalSpeedComponent(b.d, &h);
  const MATH_tdst_Vector_ v = b.Speed();
  EXPECT_FLOAT_EQ(v.x, 1.0f);
  EXPECT_FLOAT_EQ(v.y, 2.0f);
  EXPECT_FLOAT_EQ(v.z, -3.0f);
  EXPECT_FLOAT_EQ(DYN_f_GetNormSpeed(b.d), std::sqrt(14.0f));
}

// Each case puts a zero where the step would divide: by the mass, by the time scale, or by the
// length of the segment.
TEST(DynamicsIntegration, DegenerateMassPathOrScaleNeverGivesANaNPosition) {
  struct Case {
    const char* what;
    float mass;
    uint32_t flags;
    float scale;
    bool pointSegment;
  } cases[] = {
      {"mass 0", 0.0f, DYN_C_DefaultFlags, 1.0f, false},
      {"real time with a time scale of 0", 1.0f, DYN_C_DefaultFlags | DYN_C_RealTime, 0.0f, false},
      {"a segment of no length", 1.0f, DYN_C_DefaultFlags | DYN_C_ConstraintPart, 1.0f, true},
  };
  for (const Case& c : cases) {
    Clock clock(0.1f, c.scale);
    Body b(c.flags, c.mass);
    b.Forces({0, 0, -10}, {1, 0, 0}, 0.5f);
    if (c.pointSegment) {
      b.d->pst_Constraint->c_Type = 1;
      b.d->pst_Constraint->st_A = b.d->pst_Constraint->st_B = {1, 1, 1};
    }
    // More than one step is needed, because the tangent set by the first projection is used only
    // from the next step on.
    for (int i = 0; i < 3; ++i) DYN_OneCall(&b.o);
    EXPECT_TRUE(std::isfinite(b.m.T.x) && std::isfinite(b.m.T.y) && std::isfinite(b.m.T.z)) << c.what;
  }
}

}  // namespace

namespace {

TEST(DynamicsIntegration, TheFirstFrameCopiesTheGlobalMatrixIntoTheCollisionStartMatrix) {
  int32_t firstFrame = 1;
  DYN_tdst_ShellHooks_ hooks{};
  // The hook holds a pointer, so changing the local variable later is enough to end the first
  // frame.
  hooks.pb_FirstFrame = &firstFrame;
  DYN_SetShellHooks(&hooks);
  Clock clock(0.1f);
  Body b;
  OBJ_tdst_ExtraParts_ x{};
  COL_tdst_Base_ col{};
  COL_tdst_Instance_ inst{};
  MATH_tdst_Matrix_ start{};
  MATH_SetIdentityMatrix(&start);
  inst.pst_StartMatrix = &start;
  col.pst_Instance = &inst;
  x.pst_Col = &col;
  b.o.pst_Extended = &x;
  // The collision instance is reached through the extended part, so the flags must announce both.
  b.o.ul_IdentityFlags |= OBJ_IdFlag_Extended | OBJ_IdFlag_ColInstance1;
  b.m.T = {4, 5, 6};
  dyn_test::World world;
  world.DynaTable({&b.o});
  DYN_MainCall(world.w.get());
  EXPECT_EQ(start.T.y, 5.0f);
  // Later frames leave it to the collision step, unless the father's capability flags ask for it.
  firstFrame = 0;
  b.m.T = {7, 8, 9};
  DYN_MainCall(world.w.get());
  // The body now stands at y = 8, so a start matrix still at 5 shows that nothing was copied.
  EXPECT_EQ(start.T.y, 5.0f);
  Body father;
  OBJ_tdst_ExtraParts_ fx{};
  father.o.ul_IdentityFlags |= OBJ_IdFlag_Extended;
  father.o.pst_Extended = &fx;
  b.FatherIs(&father);
  DYN_MainCall(world.w.get());
  // Having a father is not enough: his flags are still 0 and the start matrix stays as it was.
  EXPECT_EQ(start.T.y, 5.0f);
  fx.uw_FlagsA = 0x2000;
  DYN_MainCall(world.w.get());
  EXPECT_EQ(start.T.y, 8.0f);
  // The hooks and the frame flag are locals of this test, so they are taken out before it ends.
  DYN_SetShellHooks(nullptr);
}

}  // namespace
