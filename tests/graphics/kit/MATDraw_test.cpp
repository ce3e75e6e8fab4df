/*
 * Checks how a level's packed words, flags and the frame time become a texture matrix. The tests
 * build a level, set the time step and the frame counter, then call MAT_VUDecompress through
 * Decode. Running state such as offset, strip frame and angle is kept in the level itself, so
 * decoding modifies it and the order of calls matters. Speed and strip animation move on when the
 * frame counter changes, while the grid case steps at each decode.
 */
#include "graphics/kit/MATDraw.h"

#include <bit>
#include <cmath>

#include "engine/base/Timer.h"
#include "graphics/kit/MATstruct.h"
#include "kit_fixture.h"

using kit_test::KitTest;

namespace {

class MatAnimTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    time_ = new CTimeManager;
    CTimeManager::sm_pInstance = time_;
    // A new level carries stamp 0, so starting at 1 makes its first decode count as a new frame.
    MAT_gst_DrawState.ul_FrameCounter = 1;
    MAT_gst_DrawState.b_ObjectMayAdvance = 1;
    MAT_gst_DrawState.l_CurrentLevel = 0;
    MAT_gst_DrawState.st_AnimatedMaterial.ul_Flags = 0;
  }
  void TearDown() override {
    // Cleared before the delete, so the global does not point at a destroyed clock.
    CTimeManager::sm_pInstance = nullptr;
    delete time_;
    MAT_gst_DrawState.ul_FrameCounter = 0;
    KitTest::TearDown();
  }
  // Returns the matrix by value but advances the level passed in; decoding twice is not a
  // repeatable read unless the frame stamp holds it back.
  MAT_tdst_Decompressed_UVMatrix_ Decode(MAT_tdst_MTLevel_* l) {
    MAT_tdst_Decompressed_UVMatrix_ m = {};
    MAT_VUDecompress(l, &m, 1);
    return m;
  }
  CTimeManager* time_ = nullptr;
};

MAT_tdst_MTLevel_ Level(uint32_t u, uint32_t v, uint32_t flags = 0) {
  MAT_tdst_MTLevel_ l = {};
  l.ul_UVAnimU = u;
  l.ul_UVAnimV = v;
  l.ul_Flags = flags;
  return l;
}

TEST(MatWords, SettersKeepTheOtherFields) {
  uint32_t w = 0x3F800000u;  // scale 1.0 only
  MAT_SetPos(&w, 0.5f);
  EXPECT_EQ(MAT_GetScale(w), 1.0f);
  EXPECT_EQ(MAT_GetPos(w), 0.5f);
  MAT_SetScale(&w, 2.0f);
  EXPECT_EQ(MAT_GetScale(w), 2.0f);
  EXPECT_EQ(MAT_GetPos(w), 0.5f);
  // Speed and position share one field: writing the speed -0.25 replaces the position 0.5, and
  // MAT_GetPos reads it back.
  MAT_SetSpeed(&w, -0.25f);
  EXPECT_EQ(MAT_GetPos(w), -0.25f);
  EXPECT_EQ(MAT_GetScale(0), 1.0f);
  EXPECT_EQ(MAT_GetScale(0x08001000u), 1.0f);
  EXPECT_EQ(MAT_GetPos(0x08001000u), 0.0f);
  // The code counts sixteenths of a turn, cut to a whole number: 0.12 * 16 = 1.92 gives 1. A full
  // turn is 16, which comes back as 0.
  struct Case {
    float turns;
    uint32_t code;
  } cases[] = {{0.25f, 4}, {0.12f, 1}, {0.1f, 1}, {0.5f, 8}, {0.0625f, 1}, {0.9375f, 15}, {1.0f, 0}};
  for (Case c : cases) {
    // Both words start with a bit set below the scale, so a setter that merely ORed its code in
    // could leave a stale one.
    uint32_t u = 0x3F800001u, v = 0x3F810000u;
    MAT_SetRotation(&u, &v, c.turns);
    EXPECT_EQ(MAT_GetRotationCode(u, v), c.code) << c.turns;
    EXPECT_EQ(u & 0xFFFE0000u, 0x3F800000u);  // the scale stays
  }
}

// A level needs no transform when both scales are 1, or when the U word is 0 whatever V holds; the
// grid flag forces one all the same.
TEST_F(MatAnimTest, PlainScaleAndPositionWithoutAnimation) {
  MAT_tdst_MTLevel_ plain = Level(0x3F800000u, 0x3F800000u);
  EXPECT_FALSE(MAT_b_LevelNeedsTransform(&plain));
  MAT_tdst_MTLevel_ zero = Level(0, 0x40000000u);
  EXPECT_FALSE(MAT_b_LevelNeedsTransform(&zero));
  zero.ul_Flags = MAT_Cul_LF_Grid;
  EXPECT_TRUE(MAT_b_LevelNeedsTransform(&zero));
  uint32_t u = 0x40000000u, v = 0x3F800000u;  // scale 2 and 1
  MAT_SetPos(&u, 0.25f);
  MAT_tdst_MTLevel_ l = Level(u, v);
  const MAT_tdst_Decompressed_UVMatrix_ m = Decode(&l);
  EXPECT_EQ(m.f_M00, 2.0f);
  EXPECT_EQ(m.f_M11, 1.0f);
  EXPECT_EQ(m.f_M01, 0.0f);
  // The position is multiplied by the scale: 0.25 * 2 = 0.5.
  EXPECT_EQ(m.f_TranslateU, 0.5f);
  EXPECT_EQ(m.f_TranslateV, 0.0f);
  EXPECT_EQ((l.ul_ExtendedFlags >> 16) & 0xF, 1u);  // stamped with the frame
}

// A speed of 1 for 0.02 s moves the offset by 0.02. The second decode finds the level already
// stamped with this frame and leaves it, so objects sharing a material do not speed it up.
TEST_F(MatAnimTest, SpeedAdvancesOncePerDisplayFrameForEveryUser) {
  uint32_t u = 0x3F800000u;
  MAT_SetSpeed(&u, 1.0f);
  MAT_tdst_MTLevel_ l = Level(u, 0x3F800000u, MAT_Cul_LF_SpeedU);
  time_->SetDT(0.02f);
  EXPECT_FLOAT_EQ(Decode(&l).f_TranslateU, 0.02f);
  EXPECT_FLOAT_EQ(Decode(&l).f_TranslateU, 0.02f);  // a second object in the same frame
  MAT_gst_DrawState.ul_FrameCounter = 2;
  EXPECT_FLOAT_EQ(Decode(&l).f_TranslateU, 0.04f);
  // Only the fraction is kept; a killed object shows the offset without moving it.
  l.f_OffsetU = 0.99f;
  MAT_gst_DrawState.ul_FrameCounter = 3;
  EXPECT_NEAR(Decode(&l).f_TranslateU, 0.01f, 1e-5f);
  MAT_gst_DrawState.ul_FrameCounter = 4;
  // The counter has changed, so it is this flag alone that holds the offset still.
  MAT_gst_DrawState.b_ObjectMayAdvance = 0;
  EXPECT_NEAR(Decode(&l).f_TranslateU, 0.01f, 1e-5f);
}

// For a strip the position field holds the frame count in hundredths, not an offset. 1.6 s over 8
// frames is 0.2 s each, so a step of 0.5 s passes two whole frames and U moves to 2 / 8 = 0.25.
TEST_F(MatAnimTest, StripFramesAlongU) {
  uint32_t u = 0x3F800000u;
  MAT_SetPos(&u, 0.08f);  // 8 frames
  MAT_tdst_MTLevel_ l = Level(u, 0x3F800000u, MAT_Cul_LF_Strip);
  l.ul_ExtendedFlags = 16;  // 1.6 s: 0.2 s a frame
  time_->SetDT(0.5f);
  MAT_tdst_Decompressed_UVMatrix_ m = Decode(&l);
  EXPECT_EQ(l.f_StripFrame, 2.0f);
  EXPECT_FLOAT_EQ(m.f_TranslateU, 2.0f / 8.0f);
  EXPECT_EQ(m.f_M00, 1.0f);
  EXPECT_EQ(Decode(&l).f_TranslateU, m.f_TranslateU);  // once per display frame
  for (uint32_t f = 2; f <= 4; ++f) {
    MAT_gst_DrawState.ul_FrameCounter = f;
    Decode(&l);
  }
  EXPECT_EQ(l.f_StripFrame, 0.0f);  // 8 restarts at 0 rather than wrapping
  // Small steps accumulate until a frame's time has passed.
  time_->SetDT(0.15f);
  MAT_gst_DrawState.ul_FrameCounter = 10;
  Decode(&l);
  MAT_gst_DrawState.ul_FrameCounter = 11;
  Decode(&l);
  // Two steps of 0.15 s leave the frame at 0; the third one moves it to 1.
  EXPECT_EQ(l.f_StripFrame, 0.0f);
  MAT_gst_DrawState.ul_FrameCounter = 12;
  Decode(&l);
  EXPECT_EQ(l.f_StripFrame, 1.0f);
}

TEST_F(MatAnimTest, GridStepsByTheEngineClock) {
  MAT_tdst_MTLevel_ l = Level(0, 0, MAT_Cul_LF_Grid);
  // 4 columns in the top byte, 2 rows in the next, and in the low half the upper 16 bits of a
  // float interval. The negative interval lets each decode step without a new frame number.
  l.ul_Grid = 4u << 24 | 2u << 16 | (std::bit_cast<uint32_t>(-1.0f) >> 16);  // a step at every draw
  l.f_GridTime = 0.0f;
  // The step comes before the output, so the first result is already column 1. After column 3, U
  // returns to 0 and V moves down by half.
  const float expectU[] = {0.25f, 0.5f, 0.75f, 0.0f, 0.25f};
  const float expectV[] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f};
  for (int i = 0; i < 5; ++i) {
    const MAT_tdst_Decompressed_UVMatrix_ m = Decode(&l);
    EXPECT_EQ(m.f_M00, 0.25f);
    EXPECT_EQ(m.f_M11, 0.5f);
    EXPECT_FLOAT_EQ(m.f_TranslateU, expectU[i]) << i;
    EXPECT_FLOAT_EQ(m.f_TranslateV, expectV[i]) << i;
  }
}

TEST_F(MatAnimTest, RotationBySpeedAndByCode) {
  MAT_tdst_MTLevel_ l = Level(0x3F800000u, 0x3F800000u);
  // The low bits count tenths of a degree per second: 900 is 90 degrees, so 0.1 s turns by 9
  // degrees or 0.15708 radians.
  l.ul_ExtendedFlags = MAT_Cul_EF_RotationSpeed | 900;  // 90 degrees a second
  time_->SetDT(0.1f);
  float previous = 0.0f;
  for (uint32_t f = 1; f <= 45; ++f) {
    MAT_gst_DrawState.ul_FrameCounter = f;
    Decode(&l);
    // 40 steps of 9 degrees make the full turn where the angle wraps, so differences are compared
    // before that point only.
    if (f < 40) {
      EXPECT_NEAR(l.f_Angle - previous, 0.15708f, 1e-4f);
    }
    previous = l.f_Angle;
  }
  EXPECT_LT(l.f_Angle, 6.2831855f);  // wrapped above 2 pi
  EXPECT_NEAR(l.f_Angle, 45 * 0.15708f - 6.2831855f, 1e-3f);

  // A quarter turn by code: the rows turn and the translation keeps the centre fixed.
  MAT_tdst_MTLevel_ r = Level(0x3F800000u, 0x3F800000u);
  MAT_SetRotation(&r.ul_UVAnimU, &r.ul_UVAnimV, 0.25f);
  r.f_CenterU = 0.5f;
  r.f_CenterV = 0.5f;
  r.ul_ExtendedFlags = 0x1234;  // cleared: no rotation speed
  const MAT_tdst_Decompressed_UVMatrix_ m = Decode(&r);
  EXPECT_NEAR(m.f_M00, 0.0f, 1e-6f);
  EXPECT_NEAR(m.f_M01, -1.0f, 1e-6f);
  EXPECT_NEAR(m.f_M10, 1.0f, 1e-6f);
  EXPECT_NEAR(m.f_M11, 0.0f, 1e-6f);
  EXPECT_NEAR(m.f_TranslateU, 0.0f, 1e-6f);
  EXPECT_NEAR(m.f_TranslateV, 0.0f, 1e-6f);
  EXPECT_EQ(r.ul_ExtendedFlags & 0x7FFF, 0u);
}

// A level of scale 1 loses its U word to validation (it becomes 0); a quarter turn given after keeps the
// texture's scale of 1 on both axes, turned.
TEST_F(MatAnimTest, AQuarterTurnOfAValidatedLevelKeepsItsScale) {
  MAT_tdst_MTLevel_ r = Level(0x3F800000u, 0x3F800000u);
  r.ul_UVAnimU = 0;  // as validation leaves it
  // The same level is turned three times, so each call must replace the previous code rather than
  // add to it.
  for (const float turns : {0.25f, 0.5f, 0.75f}) {
    SCOPED_TRACE(turns);
    MAT_SetRotation(&r.ul_UVAnimU, &r.ul_UVAnimV, turns);
    // With a U word of 0 the level would count as untransformed; setting the turn has to change
    // that.
    ASSERT_TRUE(MAT_b_LevelNeedsTransform(&r));
    const MAT_tdst_Decompressed_UVMatrix_ m = Decode(&r);
    const float s = std::sin(turns * 6.2831855f), c = std::cos(turns * 6.2831855f);
    EXPECT_NEAR(m.f_M00, c, 1e-5f);
    EXPECT_NEAR(m.f_M01, -s, 1e-5f);
    EXPECT_NEAR(m.f_M10, s, 1e-5f);
    EXPECT_NEAR(m.f_M11, c, 1e-5f);
  }
}

// The offset row is picked by the current level, with U and V as its two columns; level 10 gets no
// offset.
TEST_F(MatAnimTest, AnimatedMaterialOffsetsOfTheCurrentLevel) {
  MAT_tdst_MTLevel_ l = Level(0x3F800000u, 0x3F800000u);
  MAT_gst_DrawState.st_AnimatedMaterial.ul_Flags = 0x1;
  MAT_gst_DrawState.st_AnimatedMaterial.af_Offset[2][0] = 0.125f;
  MAT_gst_DrawState.st_AnimatedMaterial.af_Offset[2][1] = 0.25f;
  MAT_gst_DrawState.l_CurrentLevel = 2;
  MAT_tdst_Decompressed_UVMatrix_ m = Decode(&l);
  EXPECT_EQ(m.f_TranslateU, 0.125f);
  EXPECT_EQ(m.f_TranslateV, 0.25f);
  MAT_gst_DrawState.l_CurrentLevel = 10;
  m = Decode(&l);
  EXPECT_EQ(m.f_TranslateU, 0.0f);
  // Neither SetUp nor TearDown resets the offset table, so the test clears its own entries.
  MAT_gst_DrawState.st_AnimatedMaterial.ul_Flags = 0;
  MAT_gst_DrawState.st_AnimatedMaterial.af_Offset[2][0] = 0.0f;
  MAT_gst_DrawState.st_AnimatedMaterial.af_Offset[2][1] = 0.0f;
}

}  // namespace
