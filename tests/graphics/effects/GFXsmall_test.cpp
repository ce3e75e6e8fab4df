// The small effects: the line facing the camera, the table's grid, the string's fading letters, the
// game-object effect's placement, water drops and the empty interface item effect.
#include <cmath>

#include "graphics/effects/GFXString.h"
#include "graphics/effects/GFXinterface.h"
#include "graphics/effects/GFXline.h"
#include "graphics/effects/GFXtable.h"
#include "graphics/effects/GFXwater.h"
#include "graphics/kit/STRstruct.h"
#include "tests/graphics/effects/effect_family.h"

namespace {

using fx_test::Drawn;
using fx_test::FamilyTest;

// Adds nothing to FamilyTest; it gives the effects that need no text owner a suite name of their
// own.
class SmallEffectTest : public FamilyTest {};

float Distance(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The default line runs from (-10, 0, 0) to (10, 10, 0), and its quad is 0.2 wide. The side is
// perpendicular both to the line and to the direction from its start to the camera. For the camera
// at (0, 0, 10), the side (-1, 2, 1) has dot product 0 with (2, 1, 0) and with (1, 0, 1). Seen end
// on, those two directions are parallel and give no perpendicular, so the side falls back to z.
TEST_F(SmallEffectTest, TheLineFacesTheCameraAndWidensUpwardsWhenSeenEndOn) {
  struct Case {
    MATH_tdst_Vector_ camera;
    MATH_tdst_Vector_ side;  // expected direction of point 0 from the start
  } const cases[] = {
      {{0, 0, 10}, {-1 / std::sqrt(6.0f), 2 / std::sqrt(6.0f), 1 / std::sqrt(6.0f)}},
      {{-30, -10, 0}, {0, 0, 1}},  // on the line's extension
  };
  ASSERT_NE(Add(GFX_Line), nullptr);
  for (const Case& c : cases) {
    // Frames accumulate across calls, so they are cleared to leave this case's draw as the single
    // entry at index 0.
    frames_.clear();
    device_.st_Camera.st_Matrix.T = c.camera;
    Frame(0.25f);
    ASSERT_EQ(frames_.size(), 1u);
    const Drawn& d = frames_[0];
    ASSERT_EQ(d.points.size(), 4u);
    EXPECT_NEAR(Distance(d.points[0], d.points[1]), 0.2f, 1e-5f);
    // Subtracting the start's x of -10 and dividing by the half width 0.1 turns the corner back
    // into a unit direction. The start's y and z are 0, so the next two checks only divide.
    EXPECT_NEAR((d.points[0].x + 10.0f) / 0.1f, c.side.x, 1e-4f);
    EXPECT_NEAR(d.points[0].y / 0.1f, c.side.y, 1e-4f);
    EXPECT_NEAR(d.points[0].z / 0.1f, c.side.z, 1e-4f);
    // Point 3 lies at the line's end, x = 10, on the same side as point 0, so the quad is not
    // twisted.
    EXPECT_NEAR(d.points[3].x, 10.0f + 0.1f * c.side.x, 1e-4f);
    EXPECT_EQ(d.colours, std::vector<uint32_t>(4, 0xFFFFFFFFu));
    EXPECT_FLOAT_EQ(d.uvs[1].fV, 1.0f);
  }
}

// The default grid is 8 by 8: 64 cells of four points give 256 points, and two triangles a cell
// give 128. A cell measures 64 by 48, which takes the table to 512 by 384. Point 4, at x = 64,
// opens the second cell, so cells advance along x first.
TEST_F(SmallEffectTest, TheDefaultTableCoversTheTopLeftAndItsCountsAreChecked) {
  ASSERT_NE(Add(7), nullptr);
  GFX_Seti(list_, 1, 7103, 0x11223344);
  Frame(0.25f);
  ASSERT_EQ(frames_.size(), 1u);
  const Drawn& d = frames_[0];
  ASSERT_EQ(d.points.size(), 256u);
  EXPECT_EQ(d.elements[0].triangles.size(), 128u);
  EXPECT_FLOAT_EQ(d.points[255].x, 448.0f);  // the last cell's bottom-left
  EXPECT_FLOAT_EQ(d.points[254].x, 512.0f);
  EXPECT_FLOAT_EQ(d.points[254].y, 384.0f);
  EXPECT_FLOAT_EQ(d.points[4].x, 64.0f);
  EXPECT_EQ(d.colours, std::vector<uint32_t>(256, 0x11223344u));
  // More than eight rows would index past the heights: refused.
  const uint32_t before = GFX_gul_RefusedParameters;
  // The refused count leaves the previous value in place, so the table still has its 8 rows.
  GFX_Seti(list_, 1, 7101, 9);
  EXPECT_EQ(GFX_gul_RefusedParameters, before + 1);
  EXPECT_EQ(static_cast<GFX_tdst_Table_*>(list_->data)->uc_Rows, 8);
  // With the count at 0 the next frame adds no draw, so the number of captured frames stays at 1.
  GFX_Seti(list_, 1, 7101, 0);
  Frame(0.25f);
  EXPECT_EQ(frames_.size(), 1u);
}

// Builds a two-letter text "ab" with known letter boxes and hangs it on an owner's visual, which
// is where the string effect looks for its text.
class StringEffectTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    text_ = STR_pst_Create(16);
    ASSERT_NE(text_, nullptr);
    STR_SetStringOf(text_, nullptr, 0, "ab");
    ASSERT_EQ(STR_l_GetLength(text_, 0), 2);
    STR_tdst_String_* s = STR_pst_GetString(text_, 0);
    s->st_Pivot = {0.25f, 0.5f, 0.0f};
    s->uw_Flags &= static_cast<uint16_t>(~0xFu);
    // Fixed boxes make the expected corners independent of any font: letter 0 starts at x = 0 and
    // letter 1 at x = 64, both 32 by 48.
    for (int k = 0; k < 2; ++k) {
      STR_tdst_Letter_& l = text_->dst_Letter[s->uw_First + k];
      l.w_X = static_cast<int16_t>(64 * k);
      l.w_Y = 0;
      l.w_W = 32;
      l.w_H = 48;
    }
    owner_ = Owner();
    static_cast<GRO_tdst_Visu_*>(owner_->pst_Base->pst_Visu)->pst_Object = &text_->st_Id;
  }
  void TearDown() override {
    // The effect goes first, while its owner and text still exist. The visual is then detached, so
    // that it does not point at the text once that is freed.
    GFX_Free(&list_, 0);
    static_cast<GRO_tdst_Visu_*>(owner_->pst_Base->pst_Visu)->pst_Object = nullptr;
    // Sets the reference count to a known 1 before the free, whatever the test left in it.
    text_->st_Id.l_NbRef = 1;
    STR_Free(text_);
    FamilyTest::TearDown();
  }
  STR_tdst_Struct_* text_ = nullptr;
  OBJ_tdst_GameObject_* owner_ = nullptr;
};

// The life starts at 5 s and the letters fade in over the first 0.2 s: after 0.1 s the alpha is
// half of 255, about 127, and after 0.3 s it is full. Each refused add returns -1 and isolates one
// missing requirement, which is why the visual flag is cleared and then set again.
TEST_F(StringEffectTest, ItNeedsATextOwnerFadesInAndDiesAfterFiveSeconds) {
  EXPECT_EQ(GFX_i_AddSorted(&list_, 19, 2, Owner()), -1) << "an owner without text";
  owner_->ul_IdentityFlags &= ~OBJ_IdFlag_Visual;
  EXPECT_EQ(GFX_i_AddSorted(&list_, 19, 2, owner_), -1) << "an owner without a visual";
  owner_->ul_IdentityFlags |= OBJ_IdFlag_Visual;
  ASSERT_NE(Add(19, 1, owner_), nullptr);
  GFX_Seti(list_, 1, 19100, 0);
  Frame(0.1f);  // life 4.9: halfway in
  ASSERT_EQ(frames_.size(), 1u);
  const Drawn& d = frames_[0];
  ASSERT_EQ(d.points.size(), 8u);
  // Letter 1: 64 pixels of the 640-pixel text screen right of the pivot, 32 wide and 48 tall.
  EXPECT_FLOAT_EQ(d.points[4].x, (0.25f + 0.1f) * 640.0f);
  EXPECT_FLOAT_EQ(d.points[4].y, 0.5f * 480.0f);
  // Point 6 is the corner opposite point 4: (64 + 32) / 640 = 0.15 to the right of the pivot and
  // 48 / 480 = 0.1 below it.
  EXPECT_FLOAT_EQ(d.points[6].x, (0.25f + 0.15f) * 640.0f);
  EXPECT_FLOAT_EQ(d.points[6].y, (0.5f + 0.1f) * 480.0f);
  EXPECT_FLOAT_EQ(d.points[6].z, 0.06f);
  EXPECT_NEAR(static_cast<int>(d.colours[0] >> 24), 127, 1);
  EXPECT_EQ(d.colours[1] & 0xFF, 0u) << "the second colour has no red";
  Frame(0.2f);  // life 4.7: fully in
  EXPECT_EQ(frames_.back().colours[0], 0xFFFFFFFFu);
  // Two frames have already run. The limit of 40 ends the loop even if the dead flag is not set.
  int frames = 2;
  while ((list_->flags & GFX_Cuw_Flag_Dead) == 0 && frames < 40) {
    Frame(0.5f);
    ++frames;
  }
  // 4.7 / 0.5 is 9.4, so the life runs out during the tenth further frame.
  EXPECT_EQ(frames, 2 + 10) << "4.7 s of life in half-second frames";
}

TEST_F(StringEffectTest, AnIndexWithoutAStringLeavesItEmpty) {
  ASSERT_NE(Add(19, 1, owner_), nullptr);
  // A valid index comes first, so that the zero count below shows that index 70 emptied the effect
  // again. Being empty does not end it: it draws nothing but stays alive.
  GFX_Seti(list_, 1, 19100, 0);
  GFX_Seti(list_, 1, 19100, 70);
  EXPECT_EQ(static_cast<GFX_tdst_String_*>(list_->data)->ul_Count, 0u);
  Frame(0.25f);
  EXPECT_TRUE(frames_.empty());
  EXPECT_EQ(list_->flags & GFX_Cuw_Flag_Dead, 0);
}

// The effect borrows its owner: it moves the matrix and sets the in-view byte for the draw, then
// restores both. The state is therefore sampled in a callback during the draw, since afterwards it
// shows only the restored values.
TEST_F(SmallEffectTest, TheGameObjectEffectDrawsItsOwnerElsewhereAndPutsItBack) {
  OBJ_tdst_GameObject_* owner = Owner();
  owner->pst_GlobalMatrix->T = {5.0f, 6.0f, 7.0f};
  // Starting out of view makes the change visible: the byte must be 1 during the draws and 0 again
  // afterwards.
  owner->uc_InView = 0;
  // The owner's visual draws through the geometry row, which the capture records.
  GRO_tdst_Struct_ shape{};
  shape.i_Type = GRO_Geometric;
  static_cast<GRO_tdst_Visu_*>(owner->pst_Base->pst_Visu)->pst_Object = &shape;
  const auto savedHas = GRO_gast_Interface[GRO_Geometric].pfnl_HasSomethingToRender;
  GRO_gast_Interface[GRO_Geometric].pfnl_HasSomethingToRender = [](GRO_tdst_Visu_*, GEO_tdst_Object_**) {
    return int32_t{1};
  };
  std::vector<MATH_tdst_Vector_> placed;
  std::vector<uint8_t> inView;
  fx_test::g_onDraw = [&] {
    placed.push_back(owner->pst_GlobalMatrix->T);
    inView.push_back(owner->uc_InView);
  };
  ASSERT_NE(Add(GFX_Gao, 1, owner), nullptr);
  GFX_FlagSet(list_, 1, 9, 1);  // screen placement
  Frame(0.25f);
  GFX_FlagSet(list_, 1, 9, 0);
  GFX_FlagSet(list_, 1, 8, 1);  // relative to the owner
  Frame(0.25f);
  // The shared interface table is restored before the first check that could leave the test early.
  // The visual is detached as well, because shape is a local.
  GRO_gast_Interface[GRO_Geometric].pfnl_HasSomethingToRender = savedHas;
  static_cast<GRO_tdst_Visu_*>(owner->pst_Base->pst_Visu)->pst_Object = nullptr;
  ASSERT_EQ(placed.size(), 2u);
  // The bottom-right corner of the viewport at depth 1; then one unit further along each axis.
  EXPECT_FLOAT_EQ(placed[0].x, 640.0f);
  EXPECT_FLOAT_EQ(placed[0].y, 480.0f);
  EXPECT_FLOAT_EQ(placed[0].z, 1.0f);
  EXPECT_FLOAT_EQ(placed[1].x, 6.0f);
  EXPECT_FLOAT_EQ(placed[1].z, 8.0f);
  EXPECT_EQ(inView, (std::vector<uint8_t>{1, 1}));
  EXPECT_FLOAT_EQ(owner->pst_GlobalMatrix->T.x, 5.0f);
  EXPECT_EQ(owner->uc_InView, 0);
  EXPECT_EQ(owner->ul_StatusAndControlFlags, 0u);
  EXPECT_EQ(GFX_i_AddSorted(&list_, GFX_Gao, 2, nullptr), -1);
}

// Parameters such as life and colour apply to the drop added last, so each is set right after its
// add. Once the capacity is reached, a further add restarts the newest drop instead of adding one.
TEST_F(SmallEffectTest, WaterDropsFillTheCapacityRestartTheNewestAndDie) {
  ASSERT_NE(Add(10), nullptr);
  auto* w = static_cast<GFX_tdst_Water_*>(list_->data);
  GFX_Seti(list_, 1, 10102, 0);  // without capacity: nothing
  EXPECT_EQ(w->ul_Count, 0u);
  GFX_Seti(list_, 1, 10100, 3);
  const float lives[3] = {0.3f, 0.6f, 0.9f};
  for (float life : lives) {
    GFX_Seti(list_, 1, 10102, 0);
    GFX_Setf(list_, 1, 10000, life);
    GFX_Setf(list_, 1, 10003, 1.0f);
    GFX_Seti(list_, 1, 10103, static_cast<int32_t>(0xFF00FF00u));
  }
  EXPECT_EQ(w->ul_Count, 3u);
  GFX_Seti(list_, 1, 10100, 8);  // the array exists: the capacity stays
  EXPECT_EQ(w->ul_Capacity, 3u);
  Frame(0.25f);
  // At age 0.7 this drop would pass its life of 0.9 in the next quarter second. The restart puts
  // it back to 0, and it lasts until the fourth further frame, when its age reaches 1.0.
  w->dst_Drops[2].f_Age = 0.7f;
  GFX_Seti(list_, 1, 10102, 0);  // a fourth restarts the newest
  EXPECT_EQ(w->ul_Count, 3u);
  EXPECT_EQ(w->dst_Drops[2].f_Age, 0.0f);
  ASSERT_EQ(frames_.size(), 1u);
  // Three live drops of three points each; at age 0.25 even the shortest life, 0.3, has not ended.
  EXPECT_EQ(frames_[0].points.size(), 9u);
  EXPECT_EQ(frames_[0].colours[0], 0xFF00FF00u);
  EXPECT_FALSE(std::isnan(frames_[0].points[0].x)) << "a drop without speed has no direction";
  std::vector<uint32_t> counts;
  for (int i = 0; i < 4; ++i) {
    Frame(0.25f);
    counts.push_back(w->ul_Count);
  }
  // Ages 0.5, 0.25 (restarted) ... : lives 0.3 and 0.6 end first, 0.9 last.
  EXPECT_EQ(counts, (std::vector<uint32_t>{2, 1, 1, 0}));
}

TEST_F(SmallEffectTest, TheInterfaceItemEffectIsSortedOnlyAndDrawsNothing) {
  GFX_tdst_List_* other = nullptr;
  // The plain add refuses this effect with -1; the sorted one accepts it.
  EXPECT_EQ(GFX_i_Add(&other, GFX_Interface, nullptr), -1);
  ASSERT_NE(Add(GFX_Interface), nullptr);
  GFX_Setf(list_, 1, 24001, 2.0f);
  EXPECT_FLOAT_EQ(static_cast<GFX_tdst_Interface_*>(list_->data)->af_Values[1], 2.0f);
  Frame(0.25f);
  EXPECT_TRUE(frames_.empty());
  EXPECT_EQ(list_->flags & GFX_Cuw_Flag_Dead, 0);
}

}  // namespace
