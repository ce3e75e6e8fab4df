// The map effect's open and close state and its palette mark.
#include "graphics/effects/GFXcarte.h"

#include "tests/graphics/effects/effect_family.h"

namespace {

class CarteTest : public fx_test::FamilyTest {
 protected:
  GFX_tdst_Carte_* Map() {
    GFX_tdst_List_* n = Add(GFX_Carte);
    return n != nullptr ? static_cast<GFX_tdst_Carte_*>(n->data) : nullptr;
  }
};

TEST_F(CarteTest, OpeningAndClosingReverseTheRemainingTime) {
  GFX_tdst_Carte_* c = Map();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ul_Flags, 0x24u);
  EXPECT_EQ(c->uc_BlinkRow, 255);
  GFX_Seti(list_, 1, 16100, 1);
  EXPECT_EQ(c->ul_Flags, 0x28u);
  EXPECT_FLOAT_EQ(c->f_Timer, 0.2f);
  GFX_Setf(list_, 1, 16003, 0.05f);
  GFX_Seti(list_, 1, 16100, 0);
  EXPECT_EQ(c->ul_Flags, 0x30u);
  EXPECT_FLOAT_EQ(c->f_Timer, 0.15f);
  GFX_Seti(list_, 1, 16100, 0);  // closing already
  EXPECT_FLOAT_EQ(c->f_Timer, 0.15f);
  GFX_Seti(list_, 1, 16100, 1);
  EXPECT_EQ(c->ul_Flags, 0x28u);
  EXPECT_FLOAT_EQ(c->f_Timer, 0.05f);
  c->ul_Flags = 0x20;  // open
  GFX_Seti(list_, 1, 16100, 0);
  EXPECT_EQ(c->ul_Flags, 0x30u);
  EXPECT_FLOAT_EQ(c->f_Timer, 0.2f);
  GFX_Seti(list_, 1, 16100, 7);
  EXPECT_EQ(c->ul_Flags, 0x30u);
}

TEST_F(CarteTest, HeldOpenAndColourModeActOnlyOnAChange) {
  GFX_tdst_Carte_* c = Map();
  ASSERT_NE(c, nullptr);
  GFX_Seti(list_, 1, 16102, 0);
  EXPECT_EQ(c->ul_Flags, 0x68u);
  c->f_Timer = 0.1f;
  GFX_Seti(list_, 1, 16102, 0);
  EXPECT_FLOAT_EQ(c->f_Timer, 0.1f);
  GFX_Seti(list_, 1, 16102, 1);
  EXPECT_EQ(c->ul_Flags, 0x2Cu);

  c->l_LastPalette = 3;
  GFX_Seti(list_, 1, 16101, 0);  // already set
  EXPECT_EQ(c->l_LastPalette, 3);
  GFX_Seti(list_, 1, 16101, 1);
  EXPECT_EQ(c->ul_Flags & 0x20, 0u);
  EXPECT_EQ(c->l_LastPalette, -1);
  c->l_LastPalette = 3;
  GFX_Attached(list_);
  EXPECT_EQ(c->l_LastPalette, -1);

  GFX_Seti(list_, 1, 16103, 9);
  GFX_Seti(list_, 1, 16105, 0x1234);
  EXPECT_EQ(c->l_Palette, 9);
  EXPECT_EQ(c->uc_BlinkRow, 0x34);
}

TEST_F(CarteTest, WithoutAMaterialItStaysAliveAndDrawsNothing) {
  ASSERT_NE(Map(), nullptr);
  GFX_FlagSet(list_, 1, 3, 1);  // even when freed once dead
  for (int i = 0; i < 3; ++i) Frame(0.25f);
  EXPECT_TRUE(frames_.empty());
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(list_->flags & GFX_Cuw_Flag_Dead, 0);
}

}  // namespace
