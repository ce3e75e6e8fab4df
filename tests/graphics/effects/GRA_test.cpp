// Grass disturbers: recording into the write list, the swap at each view's preparation, removal from both
// lists, the reset, and the render's placing of records against the field drawn.
#include "graphics/effects/GRA.h"

#include <gtest/gtest.h>

#include "graphics/display/GDInterface.h"
#include "tests/graphics/effects/grass_fixture.h"

namespace {

// Makes a distinct, non-null, aligned pointer for each small n from 1 up. There is no object
// behind it: these tests use it as an identity to compare, so it must not be dereferenced.
const MDF_Disturber* Modifier(uintptr_t n) { return reinterpret_cast<const MDF_Disturber*>(n * 16); }

// The disturber lists are global, so they are reset on both sides of each test to keep records
// from leaking between tests.
class GrassDisturbers : public ::testing::Test {
 protected:
  void SetUp() override { GRA_GrassField_Reset(); }
  void TearDown() override { GRA_GrassField_Reset(); }
  void Record(uintptr_t modifier, float x) {
    // One object serves all the records. Moving it before each call is enough, because a record
    // keeps the position it had when it was made.
    object_.matrix.T = {x, 2.0f, 3.0f};
    GRA_DisturbGrass(&object_.object, Modifier(modifier), &grass_);
  }
  grass_test::SlotObject object_;
  GRA_tdst_DisturberGrass grass_{1, 0.5f, 1.0f, 7, 0.7f, 0.2f, 5, 0};
};

TEST_F(GrassDisturbers, ARecordIsReadAfterTheNextSwapOnly) {
  Record(1, 10.0f);
  EXPECT_EQ(grass_.ul_PreviousContact, 5u);
  EXPECT_EQ(grass_.ul_Contact, 0u);
  EXPECT_TRUE(g_GRA_Disturbers.Read().empty()) << "this frame's render ran before";
  GRA_GrassField_BeforeDraw();
  ASSERT_EQ(g_GRA_Disturbers.Read().size(), 1u);
  const GRA_Disturber& d = g_GRA_Disturbers.Read()[0];
  EXPECT_EQ(d.pst_Modifier, Modifier(1));
  EXPECT_EQ(d.ul_Touches, 1u);
  EXPECT_EQ(d.st_Position.x, 10.0f);
  // The object's z of 3 plus the height offset of 0.2.
  EXPECT_FLOAT_EQ(d.st_Position.z, 3.2f);
  EXPECT_EQ(d.f_Radius, 0.5f);
  EXPECT_EQ(d.ul_Word, 7u);
  EXPECT_EQ(d.f_ValueB, 0.7f);
  // Not applied again: gone at the second swap.
  GRA_GrassField_BeforeDraw();
  EXPECT_TRUE(g_GRA_Disturbers.Read().empty());
}

// At the removal the read list holds modifiers 1 and 2, and the write list holds 1, 1, 1 and 3.
// The three neighbouring records would expose a removal that skips the element moving into a freed
// place. The positions 2 and 6 show that the survivors kept their own data.
TEST_F(GrassDisturbers, RemovalTakesEveryRecordOfTheModifierFromBothLists) {
  Record(1, 1.0f);
  Record(2, 2.0f);
  GRA_GrassField_BeforeDraw();
  for (float x : {3.0f, 4.0f, 5.0f}) Record(1, x);
  Record(3, 6.0f);
  GRA_RemoveDisturber(Modifier(1));
  ASSERT_EQ(g_GRA_Disturbers.Read().size(), 1u);
  EXPECT_EQ(g_GRA_Disturbers.Read()[0].pst_Modifier, Modifier(2));
  EXPECT_EQ(g_GRA_Disturbers.Read()[0].st_Position.x, 2.0f);
  ASSERT_EQ(g_GRA_Disturbers.Write().size(), 1u);
  EXPECT_EQ(g_GRA_Disturbers.Write()[0].pst_Modifier, Modifier(3));
  EXPECT_EQ(g_GRA_Disturbers.Write()[0].st_Position.x, 6.0f);
}

TEST_F(GrassDisturbers, ResetEmptiesBothAndKeepsTheReadIndex) {
  Record(1, 1.0f);
  GRA_GrassField_BeforeDraw();
  Record(1, 1.0f);
  const uint32_t read = g_GRA_Disturbers.ul_Read;
  GRA_GrassField_Reset();
  EXPECT_EQ(g_GRA_Disturbers.ul_Read, read);
  EXPECT_TRUE(g_GRA_Disturbers.Read().empty());
  // The swap brings the former write list to the reading side, which shows that the reset emptied
  // that one too.
  GRA_GrassField_BeforeDraw();
  EXPECT_TRUE(g_GRA_Disturbers.Read().empty());
}

// The field's origin is its matrix translation plus the box minimum: (100, 0, 0) + (-4, -4, 0) =
// (96, -4, 0). A record at (112, 2, 3) is therefore local (16, 6, 3). The second record is 64 from
// the box's centre along x, far outside the sphere; it stays in the list but is marked as not
// touching.
TEST_F(GrassDisturbers, TheRenderPlacesRecordsAgainstTheFieldsRootBox) {
  GRA_tdst_GrassField* f = grass_test::Read(grass_test::Field(5, 2));  // root box (0,0,0)-(32,16,2)
  ASSERT_NE(f, nullptr);
  grass_test::SlotObject fieldObject;
  fieldObject.visual.pst_Object = &f->st_Id;
  fieldObject.matrix.T = {100.0f, 0.0f, 0.0f};
  fieldObject.bv.st_GMin = {-4.0f, -4.0f, 0.0f};
  // Without the offset the local z is exactly 3.
  grass_.f_HeightOffset = 0.0f;
  Record(1, 96.0f + 16.0f);  // field-local (16, 6, 3): inside
  Record(2, 96.0f + 80.0f);  // local x 80: beyond the box's sphere (radius about 17.9)
  GRA_GrassField_BeforeDraw();
  GDInterface display;
  GDInterface::SetCurrent(&display);
  GRA_GrassField_Render(&fieldObject.object);
  // A reference, so the checks after the second render see the marks it rewrites.
  const auto& read = g_GRA_Disturbers.Read();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].st_LocalPosition.x, 16.0f);
  EXPECT_EQ(read[0].st_LocalPosition.y, 6.0f);
  EXPECT_EQ(read[0].st_LocalPosition.z, 3.0f);
  EXPECT_EQ(read[0].ul_Touches, 1u);
  EXPECT_EQ(read[1].ul_Touches, 0u);
  // A field without nodes touches nothing.
  f->pst_Tree->nodes.clear();
  GRA_GrassField_Render(&fieldObject.object);
  EXPECT_EQ(read[0].ul_Touches, 0u);
  // The display is a local, so the current pointer is cleared before it goes out of scope.
  GDInterface::SetCurrent(nullptr);
  grass_test::Drop(f);
}

}  // namespace
