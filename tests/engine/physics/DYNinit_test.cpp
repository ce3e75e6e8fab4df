#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/MATHmatrix.h"
#include "engine/physics/DYN.h"

namespace {

// A dyna made and released through its own functions, so that the parts it owns are freed with it.
class DynaTest : public ::testing::Test {
 protected:
  void TearDown() override { DYN_Dyna_Close(dyna_); }
  void Change(uint32_t flags) { DYN_ChangeDynFlags(dyna_, flags, dyna_->ul_DynFlags); }
  bool Parts(bool forces, bool solid, bool col, bool constraint) const {
    return (dyna_->pst_Forces != nullptr) == forces && (dyna_->pst_Solid != nullptr) == solid &&
           (dyna_->pst_Col != nullptr) == col && (dyna_->pst_Constraint != nullptr) == constraint;
  }

  DYN_tdst_Dyna_* dyna_ = DYN_pst_Dyna_Create();
  MATH_tdst_Vector_ position_ = {1, 2, 3};
};

TEST_F(DynaTest, InitWithTheDefaultsGivesMomentumFromSpeedAndPointsAtThePosition) {
  ASSERT_NE(dyna_, nullptr);
  const MATH_tdst_Vector_ speed = {2, -4, 8};
  DYN_Dyna_Init(dyna_, DYN_C_DefaultFlags | DYN_C_HadGround | DYN_C_HadWallOrForced, 4.0f, DYN_Cf_NoLimit,
                7.0f, &speed, &position_);
  EXPECT_EQ(dyna_->ul_DynFlags, DYN_C_DefaultFlags);
  EXPECT_FLOAT_EQ(dyna_->f_InvMass, 0.25f);
  EXPECT_FLOAT_EQ(dyna_->st_P.y, -16.0f);
  MATH_tdst_Vector_ v;
  DYN_GetSpeedVector(dyna_, &v);
  EXPECT_FLOAT_EQ(v.x, 2.0f);
  EXPECT_FLOAT_EQ(v.z, 8.0f);
  EXPECT_EQ(dyna_->pst_X, &position_);
  uint32_t bits;
  std::memcpy(&bits, &dyna_->f_HorizontalLimit, sizeof bits);
  EXPECT_EQ(bits, 0x7F7FFFF8u);
  EXPECT_EQ(dyna_->f_VerticalLimit, 7.0f);
  EXPECT_TRUE(Parts(false, false, false, false));
}

TEST_F(DynaTest, BitOneFollowsTheForceBearingBits) {
  struct Case {
    uint32_t flags;
    uint32_t stored;
  } cases[] = {
      {0x80000000u, 0x80000001u},  // none: set even though the caller left it clear
      {0x80000001u, 0x80000001u},  //
      {0x80000009u, 0x80000008u},  // 0x8 alone: cleared
      {0x80000003u, 0x80000002u},  // 0x2 alone: cleared
      {0x80000006u, 0x80000004u},  // 0x4: the forces part comes and takes 0x2 with it
      {0x80000001u, 0x80000001u},  // the forces part goes; 0x2 does not come back
  };
  for (const Case& c : cases) {
    Change(c.flags);
    EXPECT_EQ(dyna_->ul_DynFlags, c.stored) << std::hex << c.flags;
    EXPECT_EQ(dyna_->pst_Forces != nullptr, (c.stored & DYN_C_ForcesPart) != 0) << std::hex << c.flags;
  }
}

TEST_F(DynaTest, EachPartComesWithItsBitInitialisedAndGoesWithIt) {
  Change(DYN_C_ForcesPart | DYN_C_SolidPart | DYN_C_ColPart | DYN_C_ConstraintPart);
  ASSERT_TRUE(Parts(true, true, true, true));
  EXPECT_EQ(dyna_->pst_Forces->af_Friction[0], 1.0f);
  EXPECT_EQ(dyna_->pst_Forces->st_Gravity.z, 0.0f);
  EXPECT_EQ(dyna_->pst_Solid->f_wLimit, DYN_Cf_NoLimit);
  EXPECT_EQ(DYN_pst_WGet(dyna_->pst_Solid), &dyna_->pst_Solid->st_w);
  EXPECT_EQ(DYN_pst_TGet(nullptr), nullptr);
  EXPECT_EQ(dyna_->pst_Col->f_Rebound, 0.0f);
  EXPECT_EQ(dyna_->pst_Col->f_Slide, 1.0f);
  EXPECT_EQ(dyna_->pst_Col->f_GroundThreshold, 1.0f);
  EXPECT_EQ(dyna_->pst_Constraint->c_Type, 0);

  // The same flags again keep every part and what it holds.
  DYN_tdst_Solid_* solid = dyna_->pst_Solid;
  solid->st_w = {1, 2, 3};
  dyna_->pst_Constraint->c_Type = 2;
  Change(dyna_->ul_DynFlags);
  EXPECT_EQ(dyna_->pst_Solid, solid);
  EXPECT_EQ(solid->st_w.y, 2.0f);
  EXPECT_EQ(dyna_->pst_Constraint->c_Type, 2);

  Change(DYN_C_ForcesPart | DYN_C_ColPart);
  EXPECT_TRUE(Parts(true, false, true, false));
  // Reinitialising with the defaults frees every part that is left.
  DYN_Dyna_Init(dyna_, DYN_C_DefaultFlags, 1.0f, DYN_Cf_NoLimit, DYN_Cf_NoLimit, nullptr, &position_);
  EXPECT_TRUE(Parts(false, false, false, false));
  EXPECT_EQ(dyna_->f_InvMass, 1.0f);
}

TEST(DynaModule, InitSetsTheOrientationRates) {
  DYN_InitModule();
  EXPECT_EQ(DYN_gf_AutoOrientLowInertiaValue, -10.0f);
  EXPECT_EQ(DYN_gf_AutoOrientMediumInertiaValue, -3.0f);
  EXPECT_EQ(DYN_gf_AutoOrientHiInertiaValue, -1.0f);
}

}  // namespace
