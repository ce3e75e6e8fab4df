/*
 * Loads the animated scale, material, particle and object modifiers from payloads built in memory,
 * then steps them through Apply and Unapply and checks the owner's matrix, the shared draw state
 * and the modifiers' clocks. The fixture swaps in its own time manager and shell hooks for the
 * length of one test, with a fixed frame time, and puts the saved ones back afterwards. Game time
 * stands still unless a test moves it, so a modifier's own clock and the game time can be told
 * apart. Loading is also checked against truncated bytes, impossible counts and unknown kinds.
 */
#include "engine/modifiers/MDFmodifier_AnimatedGAO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/MATDraw.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

// A quarter of a second is exact in binary, so sums of it (0.25, 0.5, ... 1.75) carry no rounding
// error and the clocks can be compared exactly.
constexpr float kDT = 0.25f;

// The globals point into this fixture while a test runs: the clock, the hooks and the running flag
// are members. TearDown has to restore both pointers, or they would dangle once the fixture is
// destroyed.
class Animated : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClock_ = modifier_test::StartClock(clock_, kDT);
    clock_.m_GameTimeUs = clock_.m_PausedUs = 0;
    savedHooks_ = modifier_test::StartShell(hooks_, running_);
  }
  void TearDown() override {
    CTimeManager::sm_pInstance = savedClock_;
    MDF_SetShellHooks(savedHooks_);
  }
  // Adding 0.5 rounds to the nearest microsecond; a product that lands just under a whole number
  // would otherwise be cut down by one. The time must not be negative, because the result is
  // unsigned.
  void GameTime(double seconds) { clock_.m_GameTimeUs = static_cast<uint64_t>(seconds * 1e6 + 0.5); }

  CTimeManager clock_;
  CTimeManager* savedClock_ = nullptr;
  MDF_tdst_ShellHooks_ hooks_{};
  const MDF_tdst_ShellHooks_* savedHooks_ = nullptr;
  int32_t running_ = 1;
};

// An object with an extended part and its global matrix; optionally a father.
struct Object : modifier_test::ExtendedBasicObject {
  explicit Object(uint32_t identity = 0) : ExtendedBasicObject(identity) {}
  // Sets the flag and the link together, with the same father as current and initial one. The base
  // part points at this object's own link member, so the object must not be copied or moved
  // afterwards, and the father has to outlive it.
  void SetFather(Object* f) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy;
    link.pst_Father = link.pst_FatherInit = &f->o;
    base.pst_Hierarchy = &link;
  }
  OBJ_tdst_HierarchyLink_ link{};
};

// Returns what Load returns: the number of bytes read, or MDF_Cul_LoadFailed. The bytes are a
// local copy that is freed on return, so whatever a test looks at later must have been taken out
// of them by Load.
template <class T>
uint32_t LoadInto(T& modifier, const std::string& bytes) {
  std::string copy = bytes;
  return modifier.Load(copy.data(), copy.data() + copy.size());
}

// Every cut of a payload is refused, and the whole of it is read to its last byte.
template <class T>
void ExpectReadExactly(Object& owner, const std::string& bytes, const char* what) {
  T m(&owner.o, nullptr);
  EXPECT_EQ(LoadInto(m, bytes), bytes.size()) << what;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    T c(&owner.o, nullptr);
    EXPECT_EQ(LoadInto(c, bytes.substr(0, cut)), MDF_Cul_LoadFailed) << what << " cut at " << cut;
  }
}

TEST_F(Animated, TheFrameTimeFollowsTheAnimatedAncestorsTimeFactor) {
  Object character(OBJ_IdFlag_Anim), bone, plainFather, child, alone;
  character.x.f_TimeFactor = 0.5f;
  // The bone hangs below an object flagged as animated, whose factor 0.5 gives 0.25 * 0.5 = 0.125
  // s for both of them.
  bone.SetFather(&character);
  EXPECT_FLOAT_EQ(GAO_GetDT(&bone.o), kDT * 0.5f) << "a bone of a character at half speed";
  EXPECT_FLOAT_EQ(GAO_GetDT(&character.o), kDT * 0.5f);
  plainFather.x.f_TimeFactor = 3.0f;
  // The child's own factor of 2 must lose to its father's 3: the expected time is 0.75 s, not 0.5
  // s.
  child.x.f_TimeFactor = 2.0f;
  child.SetFather(&plainFather);
  EXPECT_FLOAT_EQ(GAO_GetDT(&child.o), kDT * 3.0f) << "no animated ancestor: the father's factor";
  alone.x.f_TimeFactor = 2.0f;
  EXPECT_FLOAT_EQ(GAO_GetDT(&alone.o), kDT * 2.0f);
  // Without an extended part there is no factor to read, and the plain frame time comes back.
  alone.o.pst_Extended = nullptr;
  EXPECT_FLOAT_EQ(GAO_GetDT(&alone.o), kDT);
  EXPECT_EQ(GAO_GetDT(nullptr), 0.0f);
  // The shell hooks were given the address of this flag; with it at 0 time stands still, whatever
  // the factors are.
  running_ = 0;
  EXPECT_EQ(GAO_GetDT(&bone.o), 0.0f);
}

TEST_F(Animated, AScaleBetweenEqualBoundsIsSetEveryFrameAndTheOldOneComesBack) {
  Object owner;
  MDF_AnimatedScale s(&owner.o, nullptr);
  ASSERT_EQ(LoadInto(s, tools::MdfAnimatedScalePayload({2, 3, 4}, {2, 3, 4}, {1, 1, 1})), 40u);
  EXPECT_NE(s.ul_Flags & MDF_C_Modifier_ObjectPass, 0u);
  // Equal bounds leave no room to vary, so the result has to be the same at unrelated game times.
  // Unapply runs before the next Apply, and the matrix must then be back at its unscaled state.
  for (double t : {0.0, 1.7, 5.2}) {
    GameTime(t);
    s.Apply(nullptr);
    MATH_tdst_Vector_ now;
    MATH_GetScale(&now, &owner.m);
    EXPECT_FLOAT_EQ(now.x, 2.0f);
    EXPECT_FLOAT_EQ(now.y, 3.0f);
    EXPECT_FLOAT_EQ(now.z, 4.0f);
    s.Unapply(nullptr);
    MATH_GetScale(&now, &owner.m);
    EXPECT_FLOAT_EQ(now.x, 1.0f) << "no scale before: (1, 1, 1) again";
  }
  // Between different bounds the scale stays inside them.
  MDF_AnimatedScale w(&owner.o, nullptr);
  LoadInto(w, tools::MdfAnimatedScalePayload({1, 1, 1}, {2, 2, 2}, {3, 5, 7}));
  // Twenty samples spread the game time from 0 to 7.03 s. The exact value is left open; just the y
  // component is held to its bounds 1 and 2.
  for (int i = 0; i < 20; ++i) {
    GameTime(0.37 * i);
    w.Apply(nullptr);
    EXPECT_GE(w.st_Current.y, 1.0f);
    EXPECT_LE(w.st_Current.y, 2.0f);
    w.Unapply(nullptr);
  }
  ExpectReadExactly<MDF_AnimatedScale>(owner, tools::MdfAnimatedScalePayload({1, 1, 1}, {2, 2, 2}, {0, 0, 0}),
                                       "scale");
}

TEST_F(Animated, AMaterialRampWritesItsLayerValueAndUnapplyClearsTheState) {
  Object owner;
  tools::MdfAnimatedMaterialDesc d;
  d.kind = 2;
  d.layer = 3;
  d.floats = {100, 200, 50, 1, 2, 3, 4};  // values, times, period
  MDF_AnimatedMaterial m(&owner.o, nullptr);
  ASSERT_NE(LoadInto(m, tools::MdfAnimatedMaterialPayload(d)), MDF_Cul_LoadFailed);
  EXPECT_EQ(m.ul_Flags & MDF_C_Modifier_ObjectPass, 0u);
  // The draw state is global and outlives the test, so each Apply that writes to it is paired with
  // an Unapply that clears it again.
  MAT_tdst_AnimatedMaterial_& state = MAT_gst_DrawState.st_AnimatedMaterial;
  // The ramp starts at 0 and reaches 100 at time 1, 200 at 2 and 50 at 3, then holds until the
  // period ends at 4. At 0.5 it is halfway to 100, so 50; at 1.5 it is 150; at 2.5 it is 200 - 150
  // * 0.5 = 125; at 3.5 it is the held 50.
  struct Case {
    float clock;
    uint16_t value;
  } cases[] = {{0.5f, 50}, {1.5f, 150}, {2.5f, 125}, {3.5f, 50}};
  for (const Case& c : cases) {
    m.f_Clock = c.clock;
    m.Apply(nullptr);
    EXPECT_EQ(state.auw_Alpha[3], c.value) << c.clock;
    EXPECT_NE(state.ul_Flags & 0x2, 0u);
    // Apply takes the value first and advances the clock after that: at 0.5 the layer gets 50,
    // although the clock then reads 0.75.
    EXPECT_FLOAT_EQ(m.f_Clock, c.clock + kDT);
    m.Unapply(nullptr);
    // 0xFFFF marks a layer without an animated value; a plain 0 would be a value like any other.
    EXPECT_EQ(state.auw_Alpha[3], 0xFFFF);
    EXPECT_EQ(state.ul_Flags, 0u);
  }
  // 9 is two periods of 4 plus 1, so wrapping must take off more than one period. The ramp is then
  // read at 1 and the clock moves on to 1.25.
  m.f_Clock = 9.0f;  // past the period: wrapped
  m.Apply(nullptr);
  EXPECT_FLOAT_EQ(m.f_Clock, 1.0f + kDT);
  m.Unapply(nullptr);
  m.Reinit();
  EXPECT_EQ(m.f_Clock, 0.0f);

  // Layer 10 is past the ten layer values: nothing happens.
  d.layer = 10;
  MDF_AnimatedMaterial past(&owner.o, nullptr);
  LoadInto(past, tools::MdfAnimatedMaterialPayload(d));
  past.f_Clock = 0.5f;
  past.Apply(nullptr);
  EXPECT_EQ(state.ul_Flags, 0u);
  // The clock stands still as well, so a refused layer does not run on unseen.
  EXPECT_EQ(past.f_Clock, 0.5f);
  // Paused: nothing either.
  d.layer = 3;
  MDF_AnimatedMaterial paused(&owner.o, nullptr);
  LoadInto(paused, tools::MdfAnimatedMaterialPayload(d));
  paused.ul_Flags |= MDF_C_Modifier_Paused;
  paused.Apply(nullptr);
  EXPECT_EQ(state.ul_Flags, 0u);
}

TEST_F(Animated, MaterialPayloadSizesFollowKindAndVersion) {
  Object owner;
  // The header takes 16 bytes in versions 0 and 1, 20 in version 2 and 24 in versions 3 and 4.
  // Floats take 4 bytes each, and kind 1 has two bytes more from version 1 on: 6 floats give 24 +
  // 2 = 26, while version 0 has 3 floats and 12 bytes. Kind 9 is accepted as a bare header.
  struct Case {
    uint32_t version, kind;
    size_t floats;
    size_t size;
  } cases[] = {
      {1, 0, 7, 16 + 28}, {4, 0, 9, 24 + 36}, {0, 1, 3, 16 + 12}, {1, 1, 6, 16 + 26}, {4, 1, 8, 24 + 34},
      {2, 2, 7, 20 + 28}, {3, 3, 5, 24 + 20}, {3, 4, 4, 24 + 16}, {4, 4, 6, 24 + 24}, {4, 9, 0, 24},
  };
  for (const Case& c : cases) {
    tools::MdfAnimatedMaterialDesc d;
    d.version = c.version;
    d.kind = c.kind;
    d.floats.assign(c.floats, 1.0f);
    const std::string bytes = tools::MdfAnimatedMaterialPayload(d);
    ASSERT_EQ(bytes.size(), c.size) << c.version << " " << c.kind;
    ExpectReadExactly<MDF_AnimatedMaterial>(owner, bytes, "material");
  }
  // Kind 5: the records' durations add up; a count the bytes cannot hold is refused.
  tools::MdfAnimatedMaterialDesc d;
  d.kind = 5;
  d.records = {{1.5f, 0, 0, 0, 0}, {2.0f, 0, 0, 0, 0}};
  MDF_AnimatedMaterial five(&owner.o, nullptr);
  // The header of 24 bytes is followed by 12 bytes and two records of five 4-byte fields, 2 * 20 =
  // 40.
  ASSERT_EQ(LoadInto(five, tools::MdfAnimatedMaterialPayload(d)), 24u + 12u + 40u);
  EXPECT_EQ(five.ul_NbRecords, 2u);
  EXPECT_FLOAT_EQ(five.f_TotalDuration, 3.5f);
  MDF_AnimatedMaterial copy(&owner.o, &five);
  EXPECT_EQ(copy.ul_NbRecords, 2u);
  // The copy needs an array of its own, so that it does not depend on how long its source lives.
  EXPECT_NE(copy.df_Records, five.df_Records);
  // The claimed 0x10000000 records of 20 bytes would need 5 GiB, which does not even fit a 32-bit
  // size. Load has to refuse the count and leave no array behind.
  d.recordCount = 0x10000000;
  MDF_AnimatedMaterial huge(&owner.o, nullptr);
  EXPECT_EQ(LoadInto(huge, tools::MdfAnimatedMaterialPayload(d)), MDF_Cul_LoadFailed);
  EXPECT_EQ(huge.df_Records, nullptr);
}

TEST_F(Animated, ParticlesAreFiredOncePerPeriodAfterTheDelay) {
  Object owner, emitter(OBJ_IdFlag_Visual);
  PAG_tdst_Struct_ pag{};
  pag.st_Id.i_Type = GRO_ParticleGenerator;
  GRO_tdst_Visu_ visual{};
  visual.pst_Object = &pag.st_Id;
  emitter.base.pst_Visu = &visual;

  tools::MdfAnimatedPAGDesc d;
  // Minimum and maximum are equal, so the drawn delay and period are known and the firing pattern
  // can be written down.
  d.delayMin = d.delayMax = 0.5f;
  d.periodMin = d.periodMax = 2.0f;
  MDF_AnimatedPAG m(&owner.o, nullptr);
  ASSERT_EQ(LoadInto(m, tools::MdfAnimatedPAGPayload(d)), 36u);
  m.pst_ParticleObject = &emitter.o;  // the reference, as the loader resolves it
  m.Reinit();
  EXPECT_EQ(m.f_Period, 2.0f);
  // A marker value: the -1 expected at the end must then have been written by the modifier.
  m.l_LastGenerator = 99;
  m.Apply(nullptr);
  EXPECT_EQ(m.ul_Fired, 0u) << "the generator's flag 0x10000 is clear";
  pag.ul_Flags |= 0x10000u;
  // 4.25 is two periods of 2 plus 0.25, which is below the delay of 0.5, so nothing fires yet.
  GameTime(4.25);  // the period starts: its clock is the game time within it (0.25)
  m.Apply(nullptr);
  EXPECT_FLOAT_EQ(m.f_Clock, 0.25f);
  EXPECT_EQ(m.ul_Fired, 0u);
  std::string fired;
  // Game time stays at 4.25 while the modifier's clock goes up by 0.25 a frame. At 0.5 the delay
  // is reached but not passed; from 0.75 to 2.0 the fired mark stays set, six frames in all. The
  // next frame passes the period and is back at 0.25, giving two zeros, then 0.75 fires again.
  for (int frame = 0; frame < 10; ++frame) {
    m.Unapply(nullptr);
    m.Apply(nullptr);
    fired += m.ul_Fired != 0 ? '1' : '0';
  }
  EXPECT_EQ(fired, "0111111001") << "past the delay once, and again after the period's end";
  EXPECT_EQ(m.l_LastGenerator, -1) << "the emitter has no run-time set: the add answers -1";
  ExpectReadExactly<MDF_AnimatedPAG>(owner, tools::MdfAnimatedPAGPayload(d), "particles");
}

// Describes an object modifier with a single channel. Indices 0 to 2 are rotations, 3 to 5
// translations, and from 6 on scales, in x, y, z order. The mask carries both the group's bit and
// the channel's own. Kind 0 is a ramp, 1 a random ramp, 2 noise and 3 a pendulum.
tools::MdfAnimatedGAODesc Channel(uint32_t index, uint32_t kind, std::vector<float> floats,
                                  uint32_t word = 0) {
  tools::MdfAnimatedGAODesc d;
  const uint32_t group = index < 3   ? MDF_Cul_AnimatedGAO_Rotation
                         : index < 6 ? MDF_Cul_AnimatedGAO_Translation
                                     : MDF_Cul_AnimatedGAO_Scale;
  d.mask = group | MDF_ul_AnimatedGAO_ChannelBit(index);
  d.channels[index] = {kind, std::move(floats), word};
  return d;
}

TEST_F(Animated, ARampChannelMovesTheObjectAlongItsBaseAxes) {
  Object owner;
  owner.m.T = {1, 2, 3};
  // The base is turned a quarter about z, so a move along its own x shows up in the world's y. A
  // modifier using world axes would change T.x, which has to stay 1.
  owner.m.I = {0, 1, 0};
  owner.m.J = {-1, 0, 0};
  owner.m.lType = MATH_Ci_Rotation | MATH_Ci_Translation;
  // Translation along x from 0 to 4 over two seconds, with t1 0: value = B clock / t2.
  MDF_AnimatedGAO m(&owner.o, nullptr);
  ASSERT_NE(LoadInto(m, tools::MdfAnimatedGAOPayload(Channel(3, 0, {0, 4, 0, 2, 2, 1}))), MDF_Cul_LoadFailed);
  EXPECT_EQ(m.st_Base.T.y, 2.0f) << "without an initial matrix the base is the owner's matrix";
  std::vector<float> x;
  for (int frame = 0; frame < 4; ++frame) {
    m.Apply(nullptr);
    x.push_back(owner.m.T.y - 2.0f);  // the base's I is the world's y
    m.Unapply(nullptr);
  }
  // The first clock is 0 and wraps to 0; each Unapply adds dt.
  EXPECT_EQ(x, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f}));
  EXPECT_FLOAT_EQ(owner.m.T.x, 1.0f);
  // Destruction puts the base back.
  const float baseY = owner.m.T.y;
  {
    MDF_AnimatedGAO gone(&owner.o, nullptr);
    LoadInto(gone, tools::MdfAnimatedGAOPayload(Channel(3, 0, {0, 4, 0, 2, 2, 1})));
    gone.Apply(nullptr);
    gone.Apply(nullptr);
  }
  EXPECT_FLOAT_EQ(owner.m.T.y, baseY);
}

TEST_F(Animated, ARandomRampRedrawsItsBoundsOnlyAtCycleStarts) {
  Object owner;
  MDF_AnimatedGAO m(&owner.o, nullptr);
  // A in [0, 1], B in [10, 20], t1 in [0, 0.5], t2 2, period 2.
  LoadInto(m, tools::MdfAnimatedGAOPayload(Channel(6, 1, {0, 1, 10, 20, 0, 0.5f, 2, 2, 1, 1})));
  // A reference into the channel's record, so a redraw shows through it, while the bounds saved
  // below are copies from the first cycle.
  MDF_tdst_ChannelRandomRamp_& r = m.apst_Channel[6]->st_RandomRamp;
  GameTime(3.3);
  // The value is asked for directly, without Apply. At clock 0 a cycle starts, which draws the
  // bounds; Unapply is what moves the clock on.
  GAO_ModifierAnimatedGAO_GetValue(&m, m.apst_Channel[6], 6);
  const float a = r.st_Ramp.f_A, b = r.st_Ramp.f_B, t1 = r.st_Ramp.f_T1;
  EXPECT_GE(b, 10.0f);
  EXPECT_LE(b, 20.0f);
  EXPECT_LE(t1, 0.5f);
  for (int frame = 1; frame < 8; ++frame) {  // clock 0.25 .. 1.75: inside the cycle
    m.Unapply(nullptr);
    // Game time jumps by uneven steps to show that the bounds hang on the channel's cycle and not
    // on the time of the call.
    GameTime(3.3 + 0.77 * frame);
    GAO_ModifierAnimatedGAO_GetValue(&m, m.apst_Channel[6], 6);
    EXPECT_EQ(r.st_Ramp.f_A, a);
    EXPECT_EQ(r.st_Ramp.f_B, b);
    EXPECT_EQ(r.st_Ramp.f_T1, t1);
  }
  m.Unapply(nullptr);
  m.Unapply(nullptr);  // clock 2.25: past the period, a new cycle
  GAO_ModifierAnimatedGAO_GetValue(&m, m.apst_Channel[6], 6);
  EXPECT_NE(r.st_Ramp.f_B, b);
}

TEST_F(Animated, APendulumChannelSwingsBetweenMinusAndPlusItsAmplitude) {
  Object owner;
  MDF_AnimatedGAO m(&owner.o, nullptr);
  // Rotation about x: amplitude 0.6 rad, a cycle of 2 s, no phase offset, half cycles.
  LoadInto(m, tools::MdfAnimatedGAOPayload(Channel(0, 3, {0.6f, 2.0f, 0.0f})));
  m.Reinit();
  float low = 0, high = 0;
  // Forty frames of 0.25 s make 10 s, five cycles of 2 s with eight samples in each. Both extremes
  // are sampled, so the tight tolerance on them holds.
  for (int frame = 0; frame < 40; ++frame) {
    m.Apply(nullptr);
    const float v = m.apst_Channel[0]->st_Pendulum.st_Rope.f_Value;
    low = std::min(low, v);
    high = std::max(high, v);
    // A turn by v about x takes the J axis to (0, cos v, sin v), so J.y shows the size of the
    // swing but not its side; the sides are covered by low and high.
    EXPECT_NEAR(owner.m.J.y, std::cos(v), 1e-4f);
    m.Unapply(nullptr);
  }
  EXPECT_NEAR(high, 0.6f, 1e-4f);
  EXPECT_NEAR(low, -0.6f, 1e-4f);
}

TEST_F(Animated, ObjectPayloadSizesFollowTheVersionAndTheEnabledChannels) {
  Object owner;
  // After the 8 bytes common to the versions, version 2 adds 16 and version 3 another 4. The
  // channel follows with 4 bytes for its kind, its floats and, except for noise, one more word:
  // the ramp has 6 * 4 + 4 = 28, noise just 4 * 4 = 16.
  struct Case {
    uint32_t version;
    tools::MdfAnimatedGAODesc desc;
    size_t size;
  } cases[] = {
      {1, Channel(0, 3, {1, 2, 3}), 8 + 4 + 12 + 4},
      {2, Channel(4, 2, {0, 1, 1, 1}), 8 + 16 + 4 + 16},
      {3, Channel(8, 0, {0, 1, 0, 1, 1, 1}), 8 + 16 + 4 + 4 + 28},
      {3, Channel(7, 1, std::vector<float>(10, 1.0f)), 8 + 16 + 4 + 4 + 44},
  };
  for (Case& c : cases) {
    c.desc.version = c.version;
    const std::string bytes = tools::MdfAnimatedGAOPayload(c.desc);
    ASSERT_EQ(bytes.size(), c.size) << c.version;
    ExpectReadExactly<MDF_AnimatedGAO>(owner, bytes, "object");
  }
  // A channel kind past the four is refused: its record's length is unknown.
  tools::MdfAnimatedGAODesc bad = Channel(1, 4, {});
  MDF_AnimatedGAO m(&owner.o, nullptr);
  // The 64 zero bytes behind the payload make sure that the refusal comes from the kind and not
  // from running out of bytes.
  EXPECT_EQ(LoadInto(m, tools::MdfAnimatedGAOPayload(bad) + std::string(64, '\0')), MDF_Cul_LoadFailed);
  // A copy takes the channels' contents in records of its own.
  MDF_AnimatedGAO source(&owner.o, nullptr);
  LoadInto(source, tools::MdfAnimatedGAOPayload(Channel(2, 2, {0, 1, 1, 3})));
  MDF_AnimatedGAO copy(&owner.o, &source);
  ASSERT_NE(copy.apst_Channel[2], nullptr);
  EXPECT_NE(copy.apst_Channel[2], source.apst_Channel[2]);
  EXPECT_EQ(copy.apst_Channel[2]->st_Noise.f_Speed, 3.0f);
  EXPECT_EQ(copy.ul_Mask, source.ul_Mask);
}

}  // namespace
