// Emission and the update in fixed 1/60 s steps: how many particles a call makes, their phases, shapes
// and speeds, the packed rotation word, the remainder carried between passes, floor and ceiling, strips
// with their joints and breaks, spawns and attractors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/display/GDInterface.h"
#include "graphics/effects/PAGDispersion.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "tests/graphics/effects/particle_fixture.h"

namespace {

using particles_test::ParticleObject;
using particles_test::ParticleTest;
using particles_test::Plain;

constexpr float kPi = 3.14159265f;

class Emission : public ParticleTest {};

// At 2 particles per second, 0.25 s is worth half a particle. The first call makes one all the
// same, and the accumulator keeps its 0.25, which is seconds and not particles. The second call
// brings it to 0.5 s, worth exactly one particle, and leaves 0.
TEST_F(Emission, TheFrequencyDecidesAndTheFirstCallMakesOne) {
  ParticleObject o;
  o.Make(Plain());
  o.b->f_CurrentFrequency = 2;
  o.Emit(0.25f);  // 0.5 rounds down to 0, but the generator never emitted
  EXPECT_EQ(o.Slot().uw_Alive, 1);
  EXPECT_FLOAT_EQ(o.Slot().f_EmitAccumulator, 0.25f);
  EXPECT_NE(o.Slot().ul_RunFlags & PAG_Run_FirstEmission, 0u);
  o.Emit(0.25f);
  EXPECT_EQ(o.Slot().uw_Alive, 2);
  EXPECT_FLOAT_EQ(o.Slot().f_EmitAccumulator, 0.0f);
  // A current frequency of 0 makes nothing unless a count is forced.
  o.b->f_CurrentFrequency = 0;
  // Ten seconds would be worth 20 particles at the earlier frequency. The count stays at 2, and by
  // now the first-emission exception is used up.
  o.Emit(10.0f);
  EXPECT_EQ(o.Slot().uw_Alive, 2);
}

TEST_F(Emission, AForcedCountStopsAtTheCapacityAndTheBudgetLimits) {
  ParticleObject o;
  o.Make(Plain(16));
  o.Emit(0.0f, 13);
  // 13 + 5 = 18 would overrun the 16 places, so this call makes 3 of its 5.
  o.Emit(0.0f, 5);
  EXPECT_EQ(o.Slot().uw_Alive, 16);
  // Under generator flag 0x10000 the frequency's particles come out of the budget.
  ParticleObject p;
  p.Make(Plain(16));
  p.Slot().ul_Flags |= PAG_Flag_Budget;
  // A budget of 3 is well under the capacity of 16, so a stop at 3 can be laid to the budget and
  // not to a full slot.
  p.Slot().l_Budget = 3;
  p.Emit(1.0f);
  EXPECT_EQ(p.Slot().uw_Alive, 3);
  EXPECT_EQ(p.Slot().l_Budget, 0);
}

// The first phase whose range is not zero is the one a particle starts in. Neither bit set means
// life: row one starts in birth, row two skips a zero birth and starts in life, row three skips
// both and starts in death.
TEST_F(Emission, PhasesStartByTheRangesThatAreNotZero) {
  struct Case {
    float birthMax, life, deathMax;
    uint32_t flags;
  } cases[] = {
      {0.5f, 1, 1, PAG_P_Birth},
      {0, 1, 1, 0},
      {0, 0, 1, PAG_P_Death},
  };
  for (const Case& c : cases) {
    tools::ParticleRecordDesc d = Plain();
    // Equal minimum and maximum take the chance out of the drawn duration, so each row has one
    // possible outcome.
    d.birth[0] = d.birth[1] = c.birthMax;
    d.life[0] = d.life[1] = c.life;
    d.death[0] = d.death[1] = c.deathMax;
    ParticleObject o;
    o.Make(d);
    o.Emit(0.0f, 1);
    const PAG_tdst_P_& p = o.Slot().pst_P[0];
    EXPECT_EQ(p.ul_Flags & (PAG_P_Birth | PAG_P_Death), c.flags) << c.birthMax << " " << c.life;
    EXPECT_GT(p.f_PhaseLeft, 0.0f);
    // At emission the time left is still the whole phase, so the stored reciprocal can be compared
    // with it: a birth of 0.5 s gives 2.
    EXPECT_FLOAT_EQ(p.f_InvPhase, 1.0f / p.f_PhaseLeft);
  }
}

// The magnitude is halved and truncated, and bit 7 carries the sign: 3 gives 1, and -5 gives 2
// with 0x80, so 0x82. A step of 1 would halve to 0 and stop the animation, yet it is expected to
// stay 1; a true 0 remains 0.
TEST_F(Emission, AnimationStepsAreHalvedWithBackwardStepsInBitSeven) {
  struct Case {
    int8_t min, max;
    uint8_t step;
  } cases[] = {{3, 3, 1}, {-5, -5, 0x82}, {1, 1, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    ParticleObject o;
    o.Make(Plain());
    o.s->c_AnimStepMin = c.min;
    o.s->c_AnimStepMax = c.max;
    o.Emit(0.0f, 1);
    EXPECT_EQ(o.Slot().pst_P[0].uc_AnimStep, c.step) << int{c.min};
  }
}

// The arguments are the angle's minimum and maximum, then the speed's. The angle's magnitude
// starts at bit 22 in units of 512 to a turn, with its sign in bit 31. The speed fills the low
// half in units of 65536 to a turn, with its sign in bit 15.
TEST_F(Emission, RotationWordsPackAngleAndSpeed) {
  // 7 rad wraps to 7 - 2 pi = 0.717: magnitude 58; speed -1 rad/s: sign bit and 10430.
  EXPECT_EQ(PAG_SetupRotation(7, 7, 0, 0), 58u << 22);
  // 65536 / (2 pi) = 10430.4, truncated to 10430 = 0x28BE; adding the sign bit 0x8000 gives
  // 0xA8BE.
  EXPECT_EQ(PAG_SetupRotation(0, 0, -1, -1), 0xA8BEu);
  // A quarter turn is 512 / 4 = 128 units. The negative angle is kept as sign and magnitude and is
  // not wrapped to three quarters of a turn.
  EXPECT_EQ(PAG_SetupRotation(-kPi / 2, -kPi / 2, 0, 0), 0x80000000u | (128u << 22));
}

TEST_F(Emission, ShapesPlaceParticlesOnTheirFigure) {
  struct Case {
    int8_t shape;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    bool (*on)(const MATH_tdst_Vector_& p);  // relative to the emitter, sizes 2, 3, 4
    const char* name;
  } cases[] = {
      {0, [](const MATH_tdst_Vector_& p) { return p.x == 0 && p.y == 0 && p.z == 0; }, "point"},
      {1, [](const MATH_tdst_Vector_& p) { return std::fabs(p.x) <= 2 && p.y == 0 && std::fabs(p.z) <= 3; }, "rectangle"},
      {2, [](const MATH_tdst_Vector_& p) { return p.x * p.x + p.z * p.z <= 4.01f && p.y == 0; }, "disk"},
      {5, [](const MATH_tdst_Vector_& p) { return std::fabs(p.x) <= 2 && p.y <= 0 && p.y >= -4 && std::fabs(p.z) <= 3; }, "box"},
      {8, [](const MATH_tdst_Vector_& p) { return std::fabs(p.x * p.x + p.z * p.z - 4) < 0.01f; }, "circle"},
      {10, [](const MATH_tdst_Vector_& p) { return p.z >= 0 && p.x * p.x + p.y * p.y + p.z * p.z <= 4.01f; }, "half ball"},
      {11, [](const MATH_tdst_Vector_& p) {
         // A point is on the outline when it lies on one of the two sides at x = ±2 within the z
         // extent, or on one of the two at z = ±3 within the x extent. The small slack absorbs the
         // rounding from adding and subtracting the emitter's position.
         return (std::fabs(std::fabs(p.x) - 2) < 1e-4f && std::fabs(p.z) <= 3.0001f) ||
                (std::fabs(std::fabs(p.z) - 3) < 1e-4f && std::fabs(p.x) <= 2.0001f);
       }, "rectangle outline"},
  };
  for (const Case& c : cases) {
    tools::ParticleRecordDesc d = Plain(64);
    d.shape = c.shape;
    // The sizes differ so that swapped axes show. For the flat and box shapes the first is the
    // half extent in x, the second the half extent in z, and the third the depth of the box below
    // the emitter. The round shapes use the first as their radius, hence the limit 2 x 2 = 4 in
    // their checks.
    d.shapeSize[0] = 2, d.shapeSize[1] = 3, d.shapeSize[2] = 4;
    ParticleObject o;
    // Three different offsets away from the origin expose a shape that ignores the emitter's
    // matrix or mixes up its axes.
    o.matrix.T = {10, 20, 30};
    o.Make(d);
    o.Emit(0.0f, 64);
    // Stopping here keeps the loop below from reading places that hold no live particle.
    ASSERT_EQ(o.Slot().uw_Alive, 64);
    for (int i = 0; i < 64; ++i) {
      MATH_tdst_Vector_ p = o.Slot().pst_P[i].st_Pos;
      p = {p.x - 10, p.y - 20, p.z - 30};
      EXPECT_TRUE(c.on(p)) << c.name << " " << p.x << " " << p.y << " " << p.z;
    }
  }
}

// The calls share the vector v and run in a fixed order: the last check relies on the value the
// call before it left there.
TEST_F(Emission, SpeedModesFollowTheEmissionMatrix) {
  tools::ParticleRecordDesc d = Plain();
  d.speed[0] = d.speed[1] = 3;
  ParticleObject o;
  o.Make(d);
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  m.T = {1, 1, 1};
  // Nines cannot come out of a speed of 3, so a component the function fails to write is noticed.
  MATH_tdst_Vector_ v = {9, 9, 9};
  const MATH_tdst_Vector_ atEmitter = {1, 1, 1}, aside = {1, 1, 5};
  o.s->c_SpeedMode = 0;
  PAG_ComputeSpeed(&v, &atEmitter, o.s, &m, nullptr);
  EXPECT_EQ(v.y, -3.0f);
  o.s->c_SpeedMode = 3;
  // Mode 3 sends a particle away from the emitter. One sitting exactly on it has no direction, and
  // the result must be zero and not the outcome of a division by zero.
  PAG_ComputeSpeed(&v, &atEmitter, o.s, &m, nullptr);
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.z, 0.0f);
  // The offset from the emitter is (0, 0, 4); scaled to length 1 and multiplied by 3 it gives (0,
  // 0, 3).
  PAG_ComputeSpeed(&v, &aside, o.s, &m, nullptr);
  EXPECT_FLOAT_EQ(v.z, 3.0f);
  o.s->c_SpeedMode = 4;  // no vertices: left as it was
  PAG_ComputeSpeed(&v, &aside, o.s, &m, nullptr);
  EXPECT_FLOAT_EQ(v.z, 3.0f);
}

// The strip has room for one more particle but wants four: 19 + 4 = 23 is over 20. The capacity
// has to rise in the set and in the slot alike, or the two would disagree about the arrays' size.
TEST_F(Emission, AGrowingStripRaisesItsCapacity) {
  tools::ParticleRecordDesc d = Plain(20);
  d.renderMode = PAG_Render_Strips;
  d.stripGrowth = 1;
  ParticleObject o;
  o.Make(d);
  o.Emit(0.0f, 19);
  ASSERT_EQ(o.Slot().uw_Alive, 19);
  o.b->f_CurrentFrequency = 240;  // 4 in this frame
  o.Emit(1.0f / 60);
  EXPECT_EQ(o.b->l_Capacity, 24);
  EXPECT_EQ(o.Slot().l_SlotCapacity, 24);
  EXPECT_EQ(o.Slot().uw_Alive, 23);
  // The links survived the move: the walk from the head meets every particle once.
  int n = 0;
  // The limit of 30 ends the walk if damaged links form a loop; the count would then differ from
  // 23 and fail the test instead of hanging it.
  for (int16_t i = o.Slot().w_StripHead; i != PAG_Cw_NoStrip && n < 30; i = o.Slot().pw_StripNext[i]) ++n;
  EXPECT_EQ(n, 23);
}

// ---- The update ----

class Update : public ParticleTest {};

// One step is 1/60 s, about 0.0167 s. The first 0.01 s is too short and is merely stored; with the
// second the sum of 0.02 holds one step, which moves the particle by -6/60 = -0.1 and leaves about
// 0.0033 s.
TEST_F(Update, StepsAreWholeSixtiethsAndTheRestIsCarried) {
  tools::ParticleRecordDesc d = Plain();
  d.speed[0] = d.speed[1] = 6;  // -6 along Y
  ParticleObject o;
  o.Make(d);
  o.Emit(0.0f, 1);
  PAG_tdst_P_& p = o.Slot().pst_P[0];
  const float life = p.f_PhaseLeft;
  o.Update(0.01f);
  EXPECT_EQ(p.st_Pos.y, 0.0f);
  EXPECT_EQ(p.f_PhaseLeft, life);
  EXPECT_FLOAT_EQ(o.Slot().f_StepRemainder, 0.01f);
  o.Update(0.01f);
  EXPECT_FLOAT_EQ(p.st_Pos.y, -0.1f);
  EXPECT_FLOAT_EQ(p.f_PhaseLeft, life - 1.0f / 60);
  EXPECT_NEAR(o.Slot().f_StepRemainder, 0.02f - 1.0f / 60, 1e-6f);
  // The remainder of about 0.0033 s must not be taken for a step when no time is added.
  o.Update(0.0f);  // no time: nothing
  EXPECT_FLOAT_EQ(p.st_Pos.y, -0.1f);
}

// Birth and death add up to 0.15 s, which falls between the two updates' totals of 0.1 and 0.2 s:
// the first leaves the particles in their death phase, the second removes them.
TEST_F(Update, PhasesRunBirthLifeDeathThenTheParticleGoes) {
  tools::ParticleRecordDesc d = Plain();
  d.birth[0] = d.birth[1] = 0.05f;
  d.life[0] = d.life[1] = 0;  // a phase of 0 s ends in the pass it starts
  d.death[0] = d.death[1] = 0.1f;
  ParticleObject o;
  o.Make(d);
  o.Emit(0.0f, 2);
  o.Update(0.1f);
  ASSERT_EQ(o.Slot().uw_Alive, 2);
  EXPECT_EQ(o.Slot().pst_P[0].ul_Flags & 3u, PAG_P_Death);
  o.Update(0.1f);
  EXPECT_EQ(o.Slot().uw_Alive, 0);
  // Nothing alive, nothing more to come under the budget flag: finished.
  EXPECT_EQ(o.object.uc_MiscFlags & 0x8, 0);
  o.b->ul_Flags |= PAG_Flag_Budget;
  // With one particle still to come the set is not finished, even though it is empty, so bit 0x8
  // of the object must stay clear.
  o.Slot().l_Budget = 1;
  o.Update(0.1f);
  EXPECT_EQ(o.object.uc_MiscFlags & 0x8, 0);  // budget left: still running
}

// One step moves a particle by 3/60 = 0.05. From 0.01 it would reach -0.04, so it is put back at 0
// and its speed becomes -3 x -0.5 = 1.5. At the ceiling 9.99 becomes 10.04, which is put back to
// 10. The killing floor corrects the position but leaves the speed alone.
TEST_F(Update, FloorAndCeilingStopBounceOrKill) {
  struct Case {
    uint32_t flags;
    float z, vz;        // start
    float endZ, endVz;  // after one step
    uint32_t pflags;
  } cases[] = {
      {PAG_Flag_Floor, 0.01f, -3, 0, 1.5f, 0},
      {PAG_Flag_Floor | PAG_Flag_FloorKills, 0.01f, -3, 0, -3, PAG_P_Death},
      {PAG_Flag_Ceiling, 9.99f, 3, 10, -1.5f, 0},
      // With both, only the floor is tested.
      {PAG_Flag_Floor | PAG_Flag_Ceiling, 9.99f, 3, 10.04f, 3, 0},
  };
  for (const Case& c : cases) {
    ParticleObject o;
    o.Make(Plain());
    o.s->ul_Flags = c.flags;
    o.s->f_FloorBounce = o.s->f_CeilingBounce = 0.5f;
    o.s->f_CeilingHeight = 10;
    // The flags were changed on the definition after the set had been made, so the set is
    // refreshed before anything is emitted.
    o.Refresh();
    o.Emit(0.0f, 1);
    PAG_tdst_P_& p = o.Slot().pst_P[0];
    // The extra bit is there to be lost: the killing row compares the whole flag word with the
    // death bit alone.
    p.ul_Flags |= PAG_P_MirrorU;
    p.st_Pos.z = c.z;
    p.st_Speed = {0, 0, c.vz};
    o.Update(1.0f / 60);
    EXPECT_NEAR(p.st_Pos.z, c.endZ, 1e-5f) << std::hex << c.flags;
    EXPECT_FLOAT_EQ(p.st_Speed.z, c.endVz) << std::hex << c.flags;
    if (c.pflags != 0) {
      EXPECT_EQ(p.ul_Flags, c.pflags) << "mirror and frame bits go with the kill";
    }
  }
}

TEST_F(Update, GravityFrictionAndTheFadeFactorScaleTheSteps) {
  tools::ParticleRecordDesc d = Plain();
  // -60 over a step of 1/60 s changes the speed by -1, which keeps the arithmetic below easy to
  // follow.
  d.acceleration[2] = -60;
  d.flags = PAG_Flag_Friction;
  ParticleObject o;
  o.Make(d);
  o.s->f_Friction = 0.5f;
  o.Emit(0.0f, 1);
  PAG_tdst_P_& p = o.Slot().pst_P[0];
  o.Update(2.0f / 60);
  // Step 1: v = (0 - 1) x 0.5; step 2: z -= 0.5/60, v = (-0.5 - 1) x 0.5.
  EXPECT_FLOAT_EQ(p.st_Speed.z, -0.75f);
  // The position moves by the speed the step began with. Step one therefore moves nothing, and
  // step two moves by the -0.5 that step one left; adding the acceleration first would give
  // another result.
  EXPECT_FLOAT_EQ(p.st_Pos.z, -0.5f / 60);
  // The object half faded: the acceleration's share halves (option 0x800 with a floor of 0.2).
  o.object.uc_InView = 127;
  o.s->f_LODFloor = 0.2f;
  p.st_Speed = {0, 0, 0};
  o.Update(1.0f / 60);
  EXPECT_NEAR(p.st_Speed.z, -0.5f * 127 / 255, 1e-5f);
}

// Once the attractor option is on, ordinary movement is off as well: a speed of 5 would otherwise
// carry the particle 2.5 units in this half second.
TEST_F(Update, AnAttractorWithoutAKnownModeHoldsItsParticles) {
  tools::ParticleRecordDesc d = Plain();
  d.speed[0] = d.speed[1] = 5;
  d.options = PAG_Option_Attractor;
  ParticleObject o;
  o.Make(d);
  o.Emit(0.0f, 1);
  o.Update(0.5f);
  EXPECT_EQ(o.Slot().pst_P[0].st_Pos.y, 0.0f);
}

// A quarter turn about the Z axis through the attractor takes (2, 0, 1) to (0, 2, 1). The radius
// of 2 and the height are kept.
TEST_F(Update, AnOrbitTurnsByItsAnglePerPass) {
  tools::ParticleRecordDesc d = Plain();
  d.options = PAG_Option_Attractor;
  d.attractorMode = 5;
  d.attractor[0] = kPi / 2;
  ParticleObject centre;  // the attractor, at the origin
  ParticleObject o;
  o.Make(d);
  o.s->pst_AttractorObject = &centre.object;
  o.Emit(0.0f, 1);
  PAG_tdst_P_& p = o.Slot().pst_P[0];
  p.st_Pos = {2, 0, 1};
  o.Update(1.0f / 60);
  EXPECT_NEAR(p.st_Pos.x, 0.0f, 0.02f);
  EXPECT_NEAR(p.st_Pos.y, 2.0f, 0.02f);
  EXPECT_FLOAT_EQ(p.st_Pos.z, 1.0f);
}

TEST_F(Update, ASplineParticleDiesWhenItsProgressPassesTwo) {
  tools::ParticleRecordDesc d = Plain();
  d.options = PAG_Option_Attractor;
  d.attractorMode = 4;
  d.attractor[4] = 2;  // travel time
  d.attractorScale = 1;
  ParticleObject o;
  o.Make(d);
  o.Emit(0.0f, 1);
  ASSERT_NE(o.Slot().pst_Extra, nullptr);
  int pass = 0;
  // The limit of 200 passes ends the loop if the particle never enters its death phase.
  while (pass < 200 && (o.Slot().pst_P[0].ul_Flags & PAG_P_Death) == 0) {
    o.Update(1.0f / 60);
    ++pass;
  }
  // The exact count pins how fast the progress grows; a changed rate fails here even if the
  // particle still dies in the end.
  EXPECT_EQ(pass, 81);
}

TEST_F(Update, APointAttractorBringsItsParticlesInWithinTheTravelTime) {
  tools::ParticleRecordDesc d = Plain();
  d.options = PAG_Option_Attractor;
  d.attractorMode = 2;
  // What an attractor value means depends on the mode: entry 0 is the travel time here, but the
  // angle per pass for the orbit.
  d.attractor[0] = 0.5f;
  ParticleObject target;
  target.matrix.T = {4, 0, 0};
  ParticleObject o;
  o.Make(d);
  o.s->pst_AttractorObject = &target.object;
  o.Emit(0.0f, 1);
  ASSERT_NE(o.Slot().pf_AttractorTimers, nullptr);
  int pass = 0;
  // A timer of zero or more means the particle is still under way; arrival sets it to -1, which
  // ends the loop.
  while (pass < 60 && o.Slot().pf_AttractorTimers[0] >= 0.0f) {
    o.Update(1.0f / 60);
    ++pass;
  }
  // Arrived (within 0.05) by the travel time: 30 passes of 1/60 s.
  EXPECT_LE(pass, 30);
  EXPECT_NEAR(o.Slot().pst_P[0].st_Pos.x, 4.0f, 0.05f);
  EXPECT_EQ(o.Slot().pf_AttractorTimers[0], -1.0f);
}

TEST_F(Update, AOneSlotSetThatEmptiesUnderOption40StopsEmitting) {
  tools::ParticleRecordDesc d = Plain();
  d.life[0] = d.life[1] = 0.01f;
  d.options = PAG_Option_StopWhenEmpty;
  ParticleObject o;
  o.Make(d);
  o.Emit(0.0f, 1);
  o.Update(0.1f);
  EXPECT_EQ(o.b->ul_RunFlags & PAG_Run_Emitting, 0u);
  EXPECT_EQ(o.b->ul_Options & PAG_Option_StopWhenEmpty, 0u);
  EXPECT_EQ(o.Slot().l_Id, 0);
  EXPECT_EQ(o.Slot().l_Budget, 16);
  // This is the case that does raise bit 0x8: the set is empty, has stopped emitting and has given
  // up its slot, whose id is back to 0.
  EXPECT_NE(o.object.uc_MiscFlags & 0x8, 0);
}

TEST_F(Update, RemovalMovesTheLastParticleIntoTheHole) {
  tools::ParticleRecordDesc d = Plain();
  d.options = PAG_Option_Disturbed;  // extra information follows the particle
  ParticleObject o;
  o.Make(d);
  o.Emit(0.0f, 3);
  PAG_tdst_Generator_& g = o.Slot();
  for (int i = 0; i < 3; ++i) {
    g.pst_P[i].st_Pos.x = static_cast<float>(i);
    // Position and colour both encode the original index, so the checks can tell which particle
    // ended up where and whether its extra data came along.
    g.pst_Extra[i].ul_Color = 100u + i;
  }
  // A particle in its death phase with no time left is removed by the next pass. The last one,
  // index 2, fills place 0, while index 1 does not move.
  g.pst_P[0].ul_Flags = PAG_P_Death;
  g.pst_P[0].f_PhaseLeft = 0;
  o.Update(1.0f / 60);
  ASSERT_EQ(g.uw_Alive, 2);
  EXPECT_EQ(g.pst_P[0].st_Pos.x, 2.0f);
  EXPECT_EQ(g.pst_Extra[0].ul_Color, 102u);
  EXPECT_EQ(g.pst_P[1].st_Pos.x, 1.0f);
}

TEST_F(Update, DeathSpawnsAddBudgetedGeneratorsWhereParticlesGo) {
  ParticleObject spawn;
  spawn.Make(Plain());
  tools::ParticleRecordDesc d = Plain();
  d.life[0] = d.life[1] = 0;
  ParticleObject o;
  o.matrix.T = {1, 2, 3};
  o.Make(d);
  o.s->pst_DeathSpawnA = &spawn.object;
  o.s->uw_DeathSpawnLimitA = 2;  // no more once the spawn set has two generators in use
  o.Emit(0.0f, 3);
  o.Update(1.0f / 60);
  EXPECT_EQ(o.Slot().uw_Alive, 0);
  // The spawn set starts with one generator of its own. The first of the three deaths adds a
  // second, which reaches the limit, so the other two deaths add none.
  ASSERT_EQ(spawn.b->l_NbInUse, 2);
  const PAG_tdst_Generator_& g = spawn.b->pst_Generators[1];
  EXPECT_EQ(g.l_Id, 2);
  EXPECT_NE(g.ul_Flags & PAG_Flag_Budget, 0u);
  EXPECT_EQ(g.st_WorldMatrix.T.z, 3.0f);
  EXPECT_EQ(g.st_WorldMatrix.lType, 6u);
}

// ---- Strips ----

class Strips : public ParticleTest {
 protected:
  void Make(ParticleObject& o) {
    tools::ParticleRecordDesc d = Plain(8);
    d.renderMode = PAG_Render_Strips;
    o.Make(d);
  }
};

TEST_F(Strips, AnEndedPeriodClosesTheSectionWithABreakAndThePauseRestartsIt) {
  ParticleObject o;
  Make(o);
  PAG_tdst_Generator_& g = o.Slot();
  o.b->f_EmitTimeLeft = 0.05f;
  // Fixed durations and a fixed 60 per second make the counts exact: the 2/60 s emitted after the
  // pause is worth two particles, from 4 to 6.
  o.s->f_PauseMin = o.s->f_PauseMax = 0.2f;
  o.s->f_EmitTimeMin = o.s->f_EmitTimeMax = 1;
  o.s->f_FrequencyMin = o.s->f_FrequencyMax = 60;
  // Strip state 2 at the start: the first particle is a joint, the next ones count their distance.
  o.Emit(0.0f, 3);
  ASSERT_EQ(g.uw_Alive, 3);
  EXPECT_NE(g.pst_P[0].ul_Flags & PAG_P_StripJoint, 0u);
  EXPECT_EQ(g.puw_StripDistance[2], 2);
  EXPECT_EQ(g.w_StripHead, 2);
  o.Update(0.1f);  // the period ends: one more particle at once, a joint carrying the break
  ASSERT_EQ(g.uw_Alive, 4);
  EXPECT_EQ(g.pst_P[3].ul_Flags & (PAG_P_StripJoint | PAG_P_StripBreak | PAG_P_Death),
            PAG_P_StripJoint | PAG_P_StripBreak | PAG_P_Death);
  EXPECT_EQ(g.l_StripState, 2);
  EXPECT_EQ(o.b->f_Frequency, 0.0f);
  // Emission reads the current frequency and not the drawn one, so the test copies it over after
  // each update. During the pause the copied value is 0.
  o.b->f_CurrentFrequency = o.b->f_Frequency;
  o.Emit(0.05f);  // paused: nothing follows
  EXPECT_EQ(g.uw_Alive, 4);
  o.Update(0.1f);  // the pause ends
  o.b->f_CurrentFrequency = o.b->f_Frequency;
  o.Emit(2.0f / 60);
  ASSERT_EQ(g.uw_Alive, 6);
  EXPECT_NE(g.pst_P[4].ul_Flags & PAG_P_StripJoint, 0u);
  // The distance starts again at 0 on the new section's joint and does not run on from the section
  // before the pause.
  EXPECT_EQ(g.puw_StripDistance[4], 0);
  EXPECT_EQ(g.puw_StripDistance[5], 1);
}

TEST_F(Strips, AParticleThatDiesBetweenLivingNeighboursStaysAsAJoint) {
  ParticleObject o;
  Make(o);
  PAG_tdst_Generator_& g = o.Slot();
  o.Emit(0.0f, 3);  // 0 oldest, 2 newest (the head)
  ASSERT_EQ(g.w_StripHead, 2);
  // The section's first particle is a joint; here it lives like the others.
  g.pst_P[0].ul_Flags = 0;
  g.pst_P[0].f_PhaseLeft = 10;
  // Puts a particle at the very end of its death phase, so that the next pass has to decide
  // between removing it and keeping it as a joint.
  auto dying = [&](int i) {
    g.pst_P[i].ul_Flags = PAG_P_Death;
    g.pst_P[i].f_PhaseLeft = 0;
  };
  // Particle 1 lies between the living 0 and 2. Removing it would tear the strip, so it stays as a
  // joint and the count remains 3.
  dying(1);
  o.Update(1.0f / 60);
  ASSERT_EQ(g.uw_Alive, 3);
  EXPECT_NE(g.pst_P[1].ul_Flags & PAG_P_StripJoint, 0u);
  dying(0);  // its neighbours: a joint and none
  o.Update(1.0f / 60);
  ASSERT_EQ(g.uw_Alive, 2);
  // The head moved into the hole and the links follow it.
  EXPECT_EQ(g.w_StripHead, 0);
  // The former head, index 2, now sits in place 0 and still links to the joint at 1. The joint's
  // older neighbour is gone, so the chain ends there.
  EXPECT_EQ(g.pw_StripNext[0], 1);
  EXPECT_EQ(g.pw_StripNext[1], PAG_Cw_NoStrip);
  o.Update(1.0f / 60);
  EXPECT_EQ(g.uw_Alive, 2) << "the joint stays while its newer neighbour lives";
}

// Triangle-attached particles sit at their weights of the triangle's corners, placed by the mesh object's
// matrix; an update asked to use the display's vertices takes the corners from the display's software
// vertices instead of the mesh's own.
class TriangleAttachment : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    geo_ = GEO_pst_Create(0, 0, 1, 0, 0, 0, 0);
    ASSERT_NE(geo_, nullptr);
    geo_->l_NbPoints = 3;
    // The points and the triangle are members of the fixture, merely lent to the object; TearDown
    // takes them back before the object is freed.
    geo_->dst_Point = points_;
    triangle_.auw_Index[0] = 0;
    triangle_.auw_Index[1] = 1;
    triangle_.auw_Index[2] = 2;
    geo_->dst_Element[0].l_NbTriangles = 1;
    geo_->dst_Element[0].dst_Triangle = &triangle_;
    mesh_.visual.pst_Object = &geo_->st_Id;
    mesh_.matrix.T = {0, 0, 10};
    mesh_.matrix.lType |= MATH_Ci_Translation;
    GDInterface::SetCurrent(&display_);
  }
  void TearDown() override {
    // The display is a member of the fixture and dies with it, so it must not remain the current
    // one.
    GDInterface::SetCurrent(nullptr);
    display_.pst_ScratchVertexBuffer = nullptr;
    mesh_.visual.pst_Object = nullptr;
    geo_->dst_Point = nullptr;
    geo_->l_NbPoints = 0;
    geo_->dst_Element[0].dst_Triangle = nullptr;
    geo_->dst_Element[0].l_NbTriangles = 0;
    GEO_FreeObject(geo_);
    ParticleTest::TearDown();
  }
  // The display's software vertices: `count` of the given positions.
  void DisplayVertices(uint32_t count) {
    // The same buffer serves several rows of the table, so the vertices of the row before are
    // dropped first.
    vertices_.Clear();
    vertices_.Create(GEO_VertexBuffer::Usage_Default, count, 0, 0, 0, 0);
    vertices_.Lock();
    for (uint32_t i = 0; i < count; ++i) vertices_.SetPosition(i, display_points_[i]);
    vertices_.Unlock();
    display_.pst_ScratchVertexBuffer = &vertices_;
  }
  // One particle of o bound to the mesh's triangle with the corners' weights.
  void Bind(ParticleObject& o, uint8_t w1, uint8_t w2, uint8_t w3) {
    o.Make(Plain());
    o.s->pst_MeshObject = &mesh_.object;
    o.s->ul_Flags |= PAG_Flag_MeshAttach;
    o.Refresh();
    o.Emit(1.0f / 60, 1);
    ASSERT_EQ(o.Slot().uw_Alive, 1);
    PAG_tdst_P_& p = o.Slot().pst_P[0];
    p.ul_Flags |= PAG_P_Attached;
    // None of the expected placements is (7, 7, 7), so finding it afterwards shows that the update
    // left the particle alone.
    p.st_Pos = {7, 7, 7};
    const uint8_t packed[8] = {0, 0, 0, w1, w2, w3, 0, 0};  // triangle 0 of element 0
    // An attached particle reuses its speed for the attachment: these eight bytes cover the y and
    // z floats, with the three corner weights at bytes 3 to 5. A weight of 255 is the whole
    // corner.
    std::memcpy(&p.st_Speed.y, packed, sizeof packed);
  }
  MATH_tdst_Vector_ points_[3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
  MATH_tdst_Vector_ display_points_[3] = {{5, 0, 0}, {0, 6, 0}, {0, 0, 8}};
  GEO_tdst_IndexedTriangle_ triangle_{};
  ParticleObject mesh_;
  GDInterface display_;
  GEO_VertexBuffer vertices_;
  GEO_tdst_Object_* geo_ = nullptr;
};

TEST_F(TriangleAttachment, TheUpdateReadsTheMeshOrTheDisplaysSoftwareVertices) {
  struct Case {
    const char* what;
    bool useDisplayVertices;
    uint32_t displayVertices;  // 0: the display has no vertex buffer
    uint8_t w1, w2, w3;
    MATH_tdst_Vector_ expected;
  };
  // The mesh's matrix adds 10 to z, so the third corner ends at 3 + 10 = 13 from the mesh and 8 +
  // 10 = 18 from the display. In the last row the display holds two vertices, index 2 is out of
  // range, and the position stays as it was.
  const Case cases[] = {
      {"the mesh's corner", false, 3, 255, 0, 0, {1, 0, 10}},
      {"the display's corner", true, 3, 255, 0, 0, {5, 0, 10}},
      {"the display's third corner", true, 3, 0, 0, 255, {0, 0, 18}},
      {"the mesh's vertices when the display has none", true, 0, 0, 255, 0, {0, 2, 10}},
      {"the display's vertices are ignored when not asked", false, 3, 0, 0, 255, {0, 0, 13}},
      {"a corner the display does not hold leaves the particle", true, 2, 0, 0, 255, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    display_.pst_ScratchVertexBuffer = nullptr;
    if (c.displayVertices != 0) DisplayVertices(c.displayVertices);
    ParticleObject o;
    Bind(o, c.w1, c.w2, c.w3);
    // Called directly to pass the argument that chooses between the display's vertices and the
    // mesh's.
    PAG_Update(&o.object, o.s, o.b, 1.0f / 60, c.useDisplayVertices);
    const MATH_tdst_Vector_& at = o.Slot().pst_P[0].st_Pos;
    EXPECT_FLOAT_EQ(at.x, c.expected.x) << c.what;
    EXPECT_FLOAT_EQ(at.y, c.expected.y) << c.what;
    EXPECT_FLOAT_EQ(at.z, c.expected.z) << c.what;
  }
}

}  // namespace
