// The sand generator and the smoke: emission into free slots by period, the sand's fixed 0.02 s steps,
// bounce and death, the smoke's whole 60 Hz ticks, its capacity and packing, and the squares both draw.
#include <cmath>

#include "graphics/display/COLOR.h"
#include "graphics/effects/GFXSand.h"
#include "graphics/effects/GFXSmoke.h"
#include "tests/graphics/effects/effect_family.h"

namespace {

// The fixture holds a single effect under id 1, so a test can tune it through the numbered setters
// on `list_` or read its record directly.
class SandTest : public fx_test::FamilyTest {
 protected:
  GFX_tdst_SandGenerator_* Sand(int32_t slots, float period, float lifetime,
                                OBJ_tdst_GameObject_* owner = nullptr) {
    GFX_tdst_List_* n = Add(22, 1, owner);
    if (n == nullptr) return nullptr;
    // The slot count goes first because setting it resets the ground height. A test that needs a
    // ground must set it after this helper returns.
    GFX_Seti(list_, 1, 22100, slots);
    GFX_Setf(list_, 1, 22003, period);
    GFX_Setf(list_, 1, 22005, lifetime);
    return static_cast<GFX_tdst_SandGenerator_*>(n->data);
  }
  // Counts slots by their own free mark, not by `l_Live`, so a test can check the two against each
  // other.
  static int32_t Busy(const GFX_tdst_SandGenerator_* s) {
    int32_t n = 0;
    for (int32_t i = 0; i < s->l_NbGrains; ++i) n += s->dst_Grains[i].uw_Free == 0;
    return n;
  }
};

TEST_F(SandTest, GrainsComeByPeriodIntoFreeSlotsAndAZeroPeriodFillsThemAll) {
  GFX_tdst_SandGenerator_* s = Sand(4, 0.05f, 10.0f);
  ASSERT_NE(s, nullptr);
  Frame(0.05f);  // the clock reaches 0.05: grains due at 0 and 0.05
  EXPECT_EQ(Busy(s), 2);
  EXPECT_EQ(s->l_Live, 2);
  Frame(0.05f);
  EXPECT_EQ(Busy(s), 3);
  // It never ends, even with nothing to emit into.
  for (int i = 0; i < 5; ++i) Frame(0.05f);
  // Five more frames bring the clock to 0.35, making grains due at 0.15, 0.20 and so on, but one
  // slot was left. The first of them takes it and the others find no room, so the count stays at
  // 4.
  EXPECT_EQ(Busy(s), 4);
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(list_->flags & GFX_Cuw_Flag_Dead, 0);

  GFX_Free(&list_, 0);
  // Freeing the list destroyed the first record, so `s` must be fetched again before it is read.
  s = Sand(5, 0.0f, 10.0f);
  ASSERT_NE(s, nullptr);
  Frame(0.01f);
  EXPECT_EQ(Busy(s), 5);
}

// A step moves the grain with the fall speed it had before that step, then adds gravity. With -10
// and a 0.05 frame, z goes 0, -0.004, -0.008 while the speed goes -0.2, -0.4, -0.5. That is why a
// single 0.02 step leaves z at 0 although the speed is already -0.2.
TEST_F(SandTest, TheSimulationRunsInStepsOfTwoHundredthsOnlyWhileTheEngineRuns) {
  struct Case {
    float dt;
    int32_t running;
    float z, fall, age;
  } const cases[] = {
      {0.05f, 1, -0.008f, -0.5f, 0.05f},  // steps 0.02, 0.02, 0.01
      {0.02f, 1, 0.0f, -0.2f, 0.02f},     // a single step
      {0.05f, 0, 0.0f, 0.0f, 0.0f},       // a stopped engine moves nothing
  };
  for (const Case& c : cases) {
    GFX_Free(&list_, 0);
    // With a period of 1 the sole grain is the one due at time 0, and the long lifetime keeps it
    // alive through the frame.
    GFX_tdst_SandGenerator_* s = Sand(1, 1.0f, 10.0f);
    ASSERT_NE(s, nullptr);
    GFX_Setf(list_, 1, 22002, -10.0f);
    fx_test::g_engineRunning = c.running;
    Frame(c.dt);
    const GFX_tdst_SandGrain_& g = s->dst_Grains[0];
    EXPECT_NEAR(g.st_Pos.z, c.z, 1e-6f) << c.dt;
    EXPECT_NEAR(g.f_FallSpeed, c.fall, 1e-6f) << c.dt;
    EXPECT_NEAR(g.f_Age, c.age, 1e-6f) << c.dt;
  }
}

TEST_F(SandTest, AGrainBouncesOnTheGroundAndDiesUnmovedItsSlotReused) {
  GFX_tdst_SandGenerator_* s = Sand(1, 0.0f, 0.045f);
  ASSERT_NE(s, nullptr);
  GFX_Setf(list_, 1, 22004, -0.001f);  // set after the count, so it holds
  GFX_Setf(list_, 1, 22002, -10.0f);
  Frame(0.05f);
  GFX_tdst_SandGrain_& g = s->dst_Grains[0];
  // Steps 0.02, 0.02, 0.01: the second crosses the ground and bounces with a tenth of the fall speed.
  EXPECT_EQ(g.uw_Free, 0);
  // The age may pass the 0.045 lifetime within a frame. The third step began at age 0.04, still
  // under the limit, so it ran in full, and death waits for the next step.
  EXPECT_FLOAT_EQ(g.f_Age, 0.05f);
  const MATH_tdst_Vector_ before = g.st_Pos;
  // A sideways speed makes the check meaningful: had the dying grain still moved, x would have
  // changed by 0.01.
  g.st_Speed = {1.0f, 0.0f, 0.0f};
  Frame(0.01f);  // past its lifetime: dies without moving
  // The slot is still free at the end of this frame even though the period is zero, because
  // emission comes before the simulation step. The refill therefore happens one frame later.
  EXPECT_EQ(g.uw_Free, 1);
  EXPECT_EQ(g.st_Pos.x, before.x);
  EXPECT_EQ(g.st_Pos.z, before.z);
  Frame(0.01f);  // the backlog reuses the slot at once
  EXPECT_EQ(g.uw_Free, 0);
  EXPECT_EQ(g.st_Pos.x, 0.0f);
}

TEST_F(SandTest, TheGroundStopsAFallingGrain) {
  GFX_tdst_SandGenerator_* s = Sand(1, 1.0f, 10.0f);
  ASSERT_NE(s, nullptr);
  GFX_Setf(list_, 1, 22004, -0.003f);
  GFX_Setf(list_, 1, 22002, -10.0f);
  Frame(0.04f);  // second step: m.z = -0.2 takes z to -0.004, below the ground
  const GFX_tdst_SandGrain_& g = s->dst_Grains[0];
  EXPECT_FLOAT_EQ(g.st_Pos.z, -0.003f);
  // The bounce reverses the speed after the second step's gravity, -0.4, not the -0.2 that carried
  // the grain down. Bouncing before gravity would leave 0.02 - 0.2 = -0.18.
  EXPECT_NEAR(g.f_FallSpeed, 0.04f, 1e-6f);  // -(-0.4) x 0.1
}

TEST_F(SandTest, AGroundSetBeforeTheCountIsLostAndANegativeCountIsRefused) {
  GFX_tdst_List_* n = Add(22);
  ASSERT_NE(n, nullptr);
  auto* s = static_cast<GFX_tdst_SandGenerator_*>(n->data);
  GFX_Setf(list_, 1, 22004, 3.0f);
  Frame(0.1f);  // no slots: nothing drawn, nothing ends
  EXPECT_TRUE(frames_.empty());
  GFX_Seti(list_, 1, 22100, 2);
  // Setting the count put the ground back to its far-down default, discarding the 3.0 set above.
  EXPECT_EQ(s->f_Ground, -1e11f);
  // The refusal counter is global, so the test compares it with its value beforehand instead of
  // expecting an absolute number.
  const uint32_t before = GFX_gul_RefusedParameters;
  GFX_Seti(list_, 1, 22100, -1);
  GFX_Setf(list_, 1, 22006, 1.0f);  // past the type's float numbers
  EXPECT_EQ(GFX_gul_RefusedParameters, before + 2);
  EXPECT_EQ(s->l_NbGrains, 2);
}

TEST_F(SandTest, GrainsAreCameraFacingSquaresPlacedFromTheOwner) {
  OBJ_tdst_GameObject_* owner = Owner();
  owner->pst_GlobalMatrix->T = {10.0f, 20.0f, 30.0f};
  GFX_tdst_SandGenerator_* s = Sand(1, 1.0f, 10.0f, owner);
  ASSERT_NE(s, nullptr);
  GFX_FlagSet(list_, 1, 8, 1);  // placed from the owner
  GFX_Setf(list_, 1, 22000, 2.0f);
  GFX_Setf(list_, 1, 22001, 2.0f);
  GFX_Seti(list_, 1, 22101, 3);
  owner->uc_InView = 0;
  Frame(0.1f);
  EXPECT_TRUE(frames_.empty());
  EXPECT_FLOAT_EQ(s->dst_Grains[0].f_Age, 0.1f);  // hidden, but it still moved
  owner->uc_InView = 1;
  // A zero step draws the grain without ageing or moving it further.
  Frame(0.0f);
  ASSERT_EQ(frames_.size(), 1u);
  const fx_test::Drawn& d = frames_[0];
  ASSERT_EQ(d.points.size(), 4u);
  // The two sizes act as half extents: 2 around the owner's (10, 20) gives x from 8 to 12 and y
  // from 18 to 22.
  const float x[4] = {12, 12, 8, 8}, y[4] = {22, 18, 18, 22};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(d.points[i].x, x[i]) << i;
    EXPECT_FLOAT_EQ(d.points[i].y, y[i]) << i;
    EXPECT_FLOAT_EQ(d.points[i].z, 30.0f) << i;
  }
  EXPECT_EQ(d.elements[0].material, 3);
  ASSERT_EQ(d.elements[0].triangles.size(), 2u);
  EXPECT_EQ(d.colours, std::vector<uint32_t>(4, GFX_Cul_SandColor));
  EXPECT_EQ(d.drawMask & 0x120, 0u);
}

class SmokeTest : public fx_test::FamilyTest {
 protected:
  GFX_tdst_Smoke_* Smoke(int32_t capacity) {
    GFX_tdst_List_* n = Add(6);
    if (n == nullptr) return nullptr;
    GFX_Seti(list_, 1, 6100, capacity);
    return static_cast<GFX_tdst_Smoke_*>(n->data);
  }
  // The write itself emits one puff immediately, without waiting for a frame, so the live count
  // can be checked straight afterwards.
  void Puff() { GFX_Seti(list_, 1, 6103, 0); }
};

TEST_F(SmokeTest, AFrameRunsWholeTicksAndKeepsTheRemainder) {
  GFX_tdst_Smoke_* s = Smoke(2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->f_Lifetime, 2.0f);
  // The emission speed has to be in place before the puff is made, since the puff starts with it.
  s->st_EmitSpeed = {60.0f, 0.0f, 0.0f};
  GFX_Setf(list_, 1, 6001, 0.5f);
  Puff();
  // 0.04 s is 2.4 ticks. Each tick moves the puff and then multiplies its speed by 0.5, so the
  // speed goes 60, 30, 15, and about 0.0067 s is carried over.
  Frame(0.04f);  // two ticks
  const GFX_tdst_SmokePuff_& p = s->dst_Puffs[0];
  EXPECT_FLOAT_EQ(p.f_Age, 2.0f / 60.0f);
  EXPECT_FLOAT_EQ(p.st_Pos.x, 1.5f);  // 60/60, then 30/60
  EXPECT_FLOAT_EQ(p.st_Speed.x, 15.0f);
  EXPECT_NEAR(s->f_TickRemainder, 0.04f - 2.0f / 60.0f, 1e-6f);
  // 0.0067 + 0.02 gives one tick and leaves 0.01. Adding 0.001 next still falls short of 1/60,
  // about 0.0167.
  Frame(0.02f);  // the remainder passes a whole tick
  EXPECT_FLOAT_EQ(p.f_Age, 3.0f / 60.0f);
  Frame(0.001f);  // less than a tick: nothing moves
  EXPECT_FLOAT_EQ(p.f_Age, 3.0f / 60.0f);
}

TEST_F(SmokeTest, EmissionStopsAtCapacityAndTheCapacityCutsTheLivePuffs) {
  GFX_tdst_Smoke_* s = Smoke(2);
  ASSERT_NE(s, nullptr);
  Puff();
  Puff();
  Puff();  // full: ignored
  EXPECT_EQ(s->ul_Live, 2u);
  // Marks the second puff so that it can be recognised after the array is resized. The array is
  // read through `s` each time because a resize may move it.
  s->dst_Puffs[1].st_Pos.x = 7.0f;
  GFX_Seti(list_, 1, 6100, 5);
  EXPECT_EQ(s->ul_Live, 2u);
  EXPECT_EQ(s->dst_Puffs[1].st_Pos.x, 7.0f);  // kept through the reallocation
  GFX_Seti(list_, 1, 6100, 1);
  EXPECT_EQ(s->ul_Capacity, 1u);
  EXPECT_EQ(s->ul_Live, 1u);
  GFX_Seti(list_, 1, 6100, 0);
  EXPECT_EQ(s->ul_Capacity, 0u);
  EXPECT_EQ(s->dst_Puffs, nullptr);
  Puff();  // no slots: ignored
  EXPECT_EQ(s->ul_Live, 0u);
  Frame(0.1f);
  EXPECT_TRUE(frames_.empty());
}

TEST_F(SmokeTest, ADeadPuffIsReplacedByTheLast) {
  GFX_tdst_Smoke_* s = Smoke(3);
  ASSERT_NE(s, nullptr);
  GFX_Setf(list_, 1, 6000, 0.1f);
  Puff();
  Frame(0.05f);  // the first puff is 3/60 old
  Puff();
  s->dst_Puffs[1].st_Pos.x = 9.0f;
  Frame(0.05f);  // the first dies (6/60 >= 0.1); the second takes its slot
  ASSERT_EQ(s->ul_Live, 1u);
  EXPECT_EQ(s->dst_Puffs[0].st_Pos.x, 9.0f);
  // An age of exactly three ticks shows that the puff moved into the freed slot was still advanced
  // in that same tick. Skipping it would leave 2/60, and advancing it twice would give 4/60.
  EXPECT_FLOAT_EQ(s->dst_Puffs[0].f_Age, 3.0f / 60.0f);
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(list_->flags & GFX_Cuw_Flag_Dead, 0);
}

TEST_F(SmokeTest, APuffGrowsAndBlendsOverItsLife) {
  GFX_tdst_Smoke_* s = Smoke(1);
  ASSERT_NE(s, nullptr);
  GFX_Setf(list_, 1, 6000, 1.0f);
  GFX_Setf(list_, 1, 6002, 2.0f);
  GFX_Setf(list_, 1, 6003, 6.0f);
  GFX_Seti(list_, 1, 6101, static_cast<int32_t>(0xFF0000FFu));
  GFX_Seti(list_, 1, 6102, static_cast<int32_t>(0xFFFF0000u));
  Puff();
  Frame(0.5f);  // t = 0.5: size 4, halfway colour
  ASSERT_EQ(frames_.size(), 1u);
  const fx_test::Drawn& d = frames_[0];
  ASSERT_EQ(d.points.size(), 4u);
  // Here the size is the full width, unlike the sand's half extents: 2 + (6 - 2) x 0.5 = 4 puts
  // the corners at 2 either side of the centre. The corners also start at the top left, where the
  // sand starts at the top right.
  const float x[4] = {-2, 2, 2, -2}, y[4] = {2, 2, -2, -2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(d.points[i].x, x[i]) << i;
    EXPECT_FLOAT_EQ(d.points[i].y, y[i]) << i;
  }
  EXPECT_EQ(d.colours, std::vector<uint32_t>(4, COLOR_ul_Blend(0xFF0000FFu, 0xFFFF0000u, 0.5f)));
  EXPECT_EQ(d.elements[0].triangles[1].auw_Index[0], 2);
  EXPECT_EQ(d.drawMask & 0x120, 0u);
}

TEST_F(SmokeTest, AnOwnerOutOfViewHidesThePuffsButTheyStillAge) {
  OBJ_tdst_GameObject_* owner = Owner();
  owner->uc_InView = 0;
  GFX_tdst_List_* n = Add(6, 1, owner);
  ASSERT_NE(n, nullptr);
  auto* s = static_cast<GFX_tdst_Smoke_*>(n->data);
  GFX_Seti(list_, 1, 6100, 1);
  Puff();
  Frame(0.5f);
  EXPECT_TRUE(frames_.empty());
  // Half a second is 30 ticks, well inside the default lifetime of 2, so the puff is still there
  // to be read.
  EXPECT_FLOAT_EQ(s->dst_Puffs[0].f_Age, 0.5f);
}

TEST_F(SmokeTest, AnAbsurdFrameStepIsBounded) {
  GFX_tdst_Smoke_* s = Smoke(1);
  ASSERT_NE(s, nullptr);
  // The huge lifetime keeps the puff alive through the capped run of ticks, so its age reveals how
  // many ran.
  GFX_Setf(list_, 1, 6000, 1e30f);
  Puff();
  Frame(1e20f);
  EXPECT_FLOAT_EQ(s->dst_Puffs[0].f_Age, static_cast<float>(GFX_Cul_SmokeMaxTicks) / 60.0f);
  // Time beyond the cap is dropped, not carried over; otherwise later frames would keep working
  // through it.
  EXPECT_EQ(s->f_TickRemainder, 0.0f);
  // A NaN kept in the remainder would make every later sum NaN as well, so the remainder must come
  // back as zero.
  Frame(std::nanf(""));
  EXPECT_EQ(s->f_TickRemainder, 0.0f);
}

}  // namespace
