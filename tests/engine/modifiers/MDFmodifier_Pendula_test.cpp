/*
 * Tests the rope, a sine oscillator with an amplitude and an optional fade, and the pendulum
 * modifier that turns an object with one rope per axis. Start gives a rope its direction, fade and
 * quarter-turn time, and Apply advances the phase by a time step, or takes it from the game time
 * when the step is not positive. The pendulum uses its first Apply to record the object's rest and
 * swings from the second on. Reinit puts the rest back and makes the next Apply a first one again.
 */
#include "engine/modifiers/MDFmodifier_Pendula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/Rope2D.h"
#include "engine/objects/OBJstruct.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

constexpr float kPi = 3.14159265f;

// Every test starts with a frame step of 0.25 s and a game time of 0, and the previous clock is
// put back afterwards.
class Swing : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = modifier_test::StartClock(clock_, 0.25f);
    clock_.m_GameTimeUs = 0;
    clock_.m_PausedUs = 0;
  }
  void TearDown() override { CTimeManager::sm_pInstance = saved_; }
  // Adding 0.5 rounds to the nearest microsecond; a product just below a whole number would
  // otherwise lose one.
  void GameTime(double seconds) { clock_.m_GameTimeUs = static_cast<uint64_t>(seconds * 1e6 + 0.5); }
  CTimeManager clock_;
  CTimeManager* saved_ = nullptr;
};

CRope2D Rope(float amplitude) {
  CRope2D r;
  r.Init();
  r.f_Amplitude = amplitude;
  return r;
}

// The last argument of Start is the time of a quarter turn, so 0.5 s out of 1 s is a phase of pi /
// 4 and a value of 2 * 0.707 = 1.414. Direction -1 starts half a turn later, which flips the sign.
// Fading in over 1 s from 0 has reached half after 0.5 s. Starting at 1.5 still yields the plain
// full amplitude after the step.
TEST_F(Swing, ARopeSwingsAtFullAmplitudeFromTheStartOrFadesIn) {
  struct Case {
    float direction, ratioTime, ratioInit;
    float first;  // the value after one quarter-period step of 0.5 s with a period of 1 s
  } cases[] = {
      {1, 0, 0, 2.0f * std::sin(kPi / 4)},
      {-1, 0, 0, 2.0f * std::sin(kPi + kPi / 4)},
      {1, 1.0f, 0.0f, 2.0f * 0.5f * std::sin(kPi / 4)},
      {1, 1.0f, 1.5f, 2.0f * std::sin(kPi / 4)},  // a ratio outside [0, 1] is reported and used all the same
  };
  for (const Case& c : cases) {
    CRope2D r = Rope(2.0f);
    r.Start(c.direction, c.ratioTime, c.ratioInit, 1.0f);
    EXPECT_EQ(r.ul_Finished, 0u);
    r.Apply(0.5f);
    EXPECT_NEAR(r.f_Value, c.first, 1e-5f) << c.direction << " " << c.ratioTime << " " << c.ratioInit;
  }
}

TEST_F(Swing, TurnedIsSetOnTheStepAfterEachPeak) {
  CRope2D r = Rope(1.0f);
  r.Start(1, 0, 0, 1.0f);
  std::string turns;
  for (int i = 0; i < 16; ++i) {
    r.Apply(0.25f);  // phase steps of pi / 8: peaks at steps 4 and 12 (counting from 1)
    turns += r.ul_Turned != 0 ? 'T' : '.';
  }
  // The peak is only known once the value has moved back, so the flag comes at steps 5 and 13, one
  // after the peaks, and lasts a single step.
  EXPECT_EQ(turns, "....T.......T...");
}

TEST_F(Swing, TheDecayModeRunsTheValueDownToZeroAndStops) {
  CRope2D r = Rope(1.0f);
  // A negative ratio time selects the decay. The fields are set directly here, without Start, and
  // the value loses 0.25 per step until it rests at 0 and the rope reports itself finished.
  r.f_RatioTime = -1.0f;
  r.f_Ratio = 1.0f;
  r.ul_Finished = 0;
  r.f_Value = 1.0f;
  const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
  for (float e : expected) {
    r.Apply(0.25f);
    EXPECT_NEAR(r.f_Value, e, 1e-6f);
  }
  EXPECT_EQ(r.ul_Finished, 1u);
}

// The phase is the arcsine of value over amplitude: 1 / 2 gives pi / 6. If the value has grown
// since the previous one the result is pi minus that, otherwise the arcsine itself, with a
// negative one moved up by a full turn. The ratio is limited first, since 5 / 2 has no arcsine.
TEST_F(Swing, ReinitWorksThePhaseBackFromTheValues) {
  struct Case {
    float value, previous;
    float phase;
  } cases[] = {
      {0, 0, 0},
      {1.0f, 0.5f, kPi - kPi / 6},
      {-1.0f, 0.0f, 2 * kPi - kPi / 6},
      {1.0f, 1.5f, kPi / 6},
      {5.0f, 0.0f, kPi - kPi / 2},  // beyond the amplitude: clamped
  };
  for (const Case& c : cases) {
    CRope2D r = Rope(2.0f);
    // A stale phase and a set flag go in, to show that both are overwritten.
    r.f_Phase = 9.0f;
    r.ul_Turned = 1;
    r.f_Value = c.value;
    r.f_PrevValue = c.previous;
    r.ReInit();
    EXPECT_NEAR(r.f_Phase, c.phase, 1e-5f) << c.value << " " << c.previous;
    EXPECT_EQ(r.ul_Turned, 0u);
  }
}

TEST_F(Swing, ANonPositiveStepTakesThePhaseFromTheGameTime) {
  CRope2D a = Rope(1.0f), b = Rope(1.0f);
  a.Start(1, 0, 0, 2.0f);
  b.Start(1, 0, 0, 2.0f);
  b.Apply(0.7f);  // b has swung on its own before
  GameTime(3.0);
  a.Apply(-1.0f);
  b.Apply(-1.0f);
  // The phase comes to pi. It depends on the clock and not on the rope's own past, so the 0.7 s
  // that b swung before leaves no trace and the values match exactly.
  EXPECT_NEAR(a.f_Phase, kPi / 2 * 4.0f / 2.0f, 1e-5f);
  EXPECT_EQ(a.f_Value, b.f_Value);
}

// An object with its global matrix, at (1, 2, 3).
struct Owner {
  // The object points at members of this same struct, so an Owner must stay where it was built and
  // not be copied.
  Owner() {
    o.ul_IdentityFlags = OBJ_IdFlag_Extended;
    o.pst_Extended = &x;
    MATH_SetIdentityMatrix(&m);
    m.T = {1, 2, 3};
    m.lType |= MATH_Ci_Translation;
    o.pst_GlobalMatrix = &m;
  }
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  MATH_tdst_Matrix_ m{};
};

// The modifier is given the owner's address, so the owner has to outlive it.
MDF_Pendula Loaded(Owner& owner, const tools::MdfPendulaDesc& d) {
  MDF_Pendula p(&owner.o, nullptr);
  std::string bytes = tools::MdfPendulaPayload(d);
  EXPECT_EQ(p.Load(bytes.data(), bytes.data() + bytes.size()), bytes.size());
  return p;
}

// Only axes whose flag is set are in the payload. The two middle numbers, 7 and 8, are read past
// and both ratios stay 0, so a loaded pendulum swings at full amplitude from the start.
TEST_F(Swing, ThePayloadKeepsAmplitudeAndFrequencyPerAxisAndIsCheckedAgainstItsBytes) {
  Owner owner;
  tools::MdfPendulaDesc d;
  d.axes = MDF_Cul_Pendula_X | MDF_Cul_Pendula_Z | MDF_Cul_Pendula_GameTime;
  d.axis[0] = {0.5f, 7, 8, 2.0f};
  d.axis[1] = {9, 9, 9, 9};  // not written: its flag is clear
  d.axis[2] = {0.25f, 7, 8, 1.0f};
  MDF_Pendula p = Loaded(owner, d);
  EXPECT_EQ(p.ul_AxisFlags, d.axes);
  EXPECT_EQ(p.ast_Rope[0].f_Amplitude, 0.5f);
  EXPECT_EQ(p.ast_Axis[0].f_Frequency, 2.0f);
  EXPECT_EQ(p.ast_Axis[0].f_RatioTime, 0.0f);
  EXPECT_EQ(p.ast_Axis[0].f_RatioInit, 0.0f);
  EXPECT_EQ(p.ast_Rope[1].f_Amplitude, 0.0f);
  EXPECT_EQ(p.ast_Axis[2].f_Frequency, 1.0f);
  EXPECT_NE(p.ul_Flags & MDF_C_Modifier_ObjectPass, 0u);

  // Payload sizes: version 0 is the word alone; every cut of a payload is refused.
  struct Case {
    uint32_t version, axes;
    size_t size;
  } sizes[] = {{0, 0, 4}, {1, 0, 8}, {1, 1, 24}, {2, 7, 56}};
  for (const Case& c : sizes) {
    tools::MdfPendulaDesc s;
    s.version = c.version;
    s.axes = c.axes;
    std::string bytes = tools::MdfPendulaPayload(s);
    ASSERT_EQ(bytes.size(), c.size);
    MDF_Pendula q(&owner.o, nullptr);
    EXPECT_EQ(q.Load(bytes.data(), bytes.data() + bytes.size()), c.size);
    for (size_t cut = 0; cut < c.size; ++cut)
      EXPECT_EQ(q.Load(bytes.data(), bytes.data() + cut), MDF_Cul_LoadFailed) << c.size << " cut at " << cut;
  }
}

TEST_F(Swing, APendulumStartsAtItsRestThenSwingsAboutItsOwnAxes) {
  Owner owner;
  tools::MdfPendulaDesc d;
  d.axes = MDF_Cul_Pendula_X | MDF_Cul_Pendula_Y;
  d.axis[0] = {0.5f, 0, 0, 1.0f};
  d.axis[1] = {0.5f, 0, 0, 0.0f};  // frequency 0: never moves
  MDF_Pendula p = Loaded(owner, d);
  p.Apply(nullptr);  // the first call takes the rest and swings nothing
  EXPECT_EQ(p.ul_Started, 1u);
  EXPECT_EQ(owner.m.J.y, 1.0f);
  p.Apply(nullptr);
  const float a = 0.5f * std::sin(kPi / 8);  // a quarter turn takes 1 / frequency seconds; dt is 0.25
  EXPECT_NEAR(p.ast_Rope[0].f_Value, a, 1e-6f);
  EXPECT_NEAR(owner.m.I.x, 1.0f, 1e-6f) << "turned about x only";
  EXPECT_NEAR(owner.m.J.y, std::cos(a), 1e-4f);
  EXPECT_NEAR(std::fabs(owner.m.J.z), std::sin(a), 1e-4f);
  EXPECT_NEAR(owner.m.T.x, 1.0f, 1e-6f);
  EXPECT_NEAR(owner.m.T.z, 3.0f, 1e-6f);
  EXPECT_EQ(p.ast_Rope[1].f_Value, 0.0f);

  // Back at rest; the next call restarts without swinging.
  p.Reinit();
  EXPECT_EQ(p.ul_Started, 0u);
  EXPECT_NEAR(owner.m.J.y, 1.0f, 1e-6f);
  EXPECT_NEAR(owner.m.J.z, 0.0f, 1e-6f);
  p.Apply(nullptr);
  EXPECT_NEAR(owner.m.J.z, 0.0f, 1e-6f);
  EXPECT_EQ(p.ul_Started, 1u);

  // A killed owner is left alone.
  owner.o.ul_StatusAndControlFlags |= 0x4000000u;
  p.Apply(nullptr);
  EXPECT_NEAR(owner.m.J.z, 0.0f, 1e-6f);
}

// One pendulum takes its rest at 0 s and the other at 1.3 s, yet at 2.1 s both must show the same
// value and the same matrix.
TEST_F(Swing, PendulaOnTheGameTimeSwingInPhaseWhenEverTheyStarted) {
  Owner one, two;
  tools::MdfPendulaDesc d;
  d.axes = MDF_Cul_Pendula_Z | MDF_Cul_Pendula_GameTime;
  d.axis[2] = {0.4f, 0, 0, 0.5f};
  MDF_Pendula a = Loaded(one, d), b = Loaded(two, d);
  a.Apply(nullptr);
  GameTime(1.3);
  a.Apply(nullptr);
  b.Apply(nullptr);
  GameTime(2.1);
  a.Apply(nullptr);
  b.Apply(nullptr);
  EXPECT_EQ(a.ast_Rope[2].f_Value, b.ast_Rope[2].f_Value);
  // Two pendula that never moved would also be equal, so the value must differ from 0.
  EXPECT_NE(a.ast_Rope[2].f_Value, 0.0f);
  EXPECT_EQ(one.m.I.y, two.m.I.y);
}

}  // namespace
