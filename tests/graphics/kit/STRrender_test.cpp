/*
 * Draws texts through the renderer with a draw callback that copies the finished quads, so that
 * positions, colours and pages can be checked as numbers. The fixture builds a text of 64 letters
 * and a material of two pages, and Render produces a fresh set of quads on each call. The callback
 * reaches the running test through a global pointer, which is valid between SetUp and TearDown.
 */
#include "graphics/kit/STRrender.h"

#include <cstring>

#include "engine/base/Timer.h"

#include <vector>

#include "graphics/kit/MATstruct.h"
#include "graphics/kit/STRfont.h"
#include "graphics/kit/STRstruct.h"
#include "kit_fixture.h"

using kit_test::KitTest;

namespace {

// A lambda used as a plain function pointer can't capture the fixture, so it finds the quad vector
// here.
std::vector<STR_tdst_Quad_>* g_quads = nullptr;

class StrRenderTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    MAT_Init();
    STR_Init();
    g_quads = &quads_;
    // The quads are copied because the tests read them after the render has returned. assign
    // replaces what was there, so the tests count on one batch holding all the quads.
    ops_.pfn_DrawBatch = [](GDInterface*, STR_tdst_Struct_*, MAT_tdst_Material_*, const STR_tdst_QuadBatch_* b) {
      g_quads->assign(b->dst_Quad, b->dst_Quad + b->ul_NbQuads);
    };
    STR_SetRenderOps(&ops_);
    text_ = STR_pst_Create(64);
    // Two pages, each a material without levels: each gets a font entry of its own.
    multi_ = MAT_pst_CreateMulti(nullptr);
    MAT_AllocMultiMaterial(reinterpret_cast<MAT_tdst_Material_*>(multi_), 2);
    for (int i = 0; i < 2; ++i) multi_->dpst_SubMaterial[i] = reinterpret_cast<MAT_tdst_Material_*>(MAT_pst_CreateMultiTexture(nullptr));
    // Half of 640 x 480 puts the pivot of strings 0 to 3 at (320, 240).
    const MATH_tdst_Vector_ pivot = {0.5f, 0.5f, 0.0f};
    for (int n = 0; n < 4; ++n) STR_SetPivot(text_, n, &pivot);
  }
  void TearDown() override {
    // The callbacks live in the fixture, so the renderer must let go of them before the fixture is
    // destroyed.
    STR_SetRenderOps(nullptr);
    g_quads = nullptr;
    text_->st_Id.l_NbRef = 1;
    STR_Free(text_);
    // The pages go before the array that holds their pointers, and the array before its owner.
    for (int i = 0; i < 2; ++i) _MEM_Free(multi_->dpst_SubMaterial[i]);
    _MEM_Free(multi_->dpst_SubMaterial);
    _MEM_Free(multi_);
    STR_Close();
    KitTest::TearDown();
  }
  uint32_t Render() {
    quads_.clear();
    // A text is drawn once per display frame; without this reset a second render in the same test
    // would return 0.
    text_->ul_LastFrame = 0xFFFFFFFFu;
    return STR_RenderText(nullptr, text_, Mat());
  }
  MAT_tdst_Material_* Mat() { return reinterpret_cast<MAT_tdst_Material_*>(multi_); }
  float Left(size_t q) const { return quads_[q].af_Screen[0][0]; }
  // Screen y falls as the text goes down: a letter 24 high runs from 240 to 216.
  float Top(size_t q) const { return quads_[q].af_Screen[0][1]; }

  STR_tdst_RenderOps_ ops_ = {};
  std::vector<STR_tdst_Quad_> quads_;
  STR_tdst_Struct_* text_ = nullptr;
  MAT_tdst_Multi_* multi_ = nullptr;
};

TEST_F(StrRenderTest, LettersBecomeWidenedQuadsOnThePivot) {
  STR_SetStringOf(text_, Mat(), 0, "ab");
  ASSERT_EQ(Render(), 2u);
  ASSERT_EQ(quads_.size(), 2u);
  // 32 x 24 letters at (320, 240): left widened by trunc(0.06 x 32 / -0.43) = -4.
  EXPECT_EQ(Left(0), 316.0f);
  EXPECT_EQ(Top(0), 240.0f);
  EXPECT_EQ(quads_[0].af_Screen[2][0], 352.0f);
  EXPECT_EQ(quads_[0].af_Screen[2][1], 216.0f);
  // The second letter starts at 320 + 32 - 4, so neighbouring quads overlap by the 4 of the
  // widening.
  EXPECT_EQ(Left(1), 348.0f);
  EXPECT_EQ(quads_[0].ul_Color, 0xFFFFFFFFu);
  EXPECT_EQ(quads_[0].af_UV[1][1], 1.0f);  // the entry made for the material: top v 1.0
  // Drawn at most once per display frame.
  EXPECT_EQ(STR_RenderText(nullptr, text_, Mat()), 0u);
  // Hidden strings and a missing material draw nothing.
  STR_SetFlag(text_, 0, STR_Cuw_SF_Hidden);
  EXPECT_EQ(Render(), 0u);
  STR_SetFlag(text_, 0, 0);
  // Reset by hand, or the once-per-frame rule alone would give the 0 expected for the missing
  // material.
  text_->ul_LastFrame = 0xFFFFFFFFu;
  EXPECT_EQ(STR_RenderText(nullptr, text_, nullptr), 0u);
}

TEST_F(StrRenderTest, PagesWrapOnTheSubMaterials) {
  STR_SetStringOf(text_, Mat(), 0, "\\p3\\a\\p0\\b");
  ASSERT_EQ(Render(), 2u);
  EXPECT_EQ(quads_[0].l_Element, 1);  // page 3 of two pages is page 1
  EXPECT_EQ(quads_[1].l_Element, 0);
}

TEST_F(StrRenderTest, CentredLinesCentreEachOnThePivot) {
  STR_SetFlag(text_, 0, 1);
  STR_SetStringOf(text_, Mat(), 0, "abc\nd");
  ASSERT_EQ(Render(), 4u);
  EXPECT_EQ(Left(0), 272.0f - 4);  // 320 - 96 / 2
  EXPECT_EQ(Left(3), 304.0f - 4);  // 320 - 32 / 2
  EXPECT_EQ(Top(3), 240.0f - 26);  // the second line: 24 + 2 lower
  // Right alignment.
  STR_SetFlag(text_, 0, 2);
  // The string isn't set again: the changed flag takes effect at the next render. Each line now
  // ends at the pivot, so the first starts at 320 - 96 = 224, less 4 for the widening.
  Render();
  EXPECT_EQ(Left(0), 320.0f - 96 - 4);
  EXPECT_EQ(Left(3), 320.0f - 32 - 4);
}

TEST_F(StrRenderTest, VisibleRangeStartsAtTheOrigin) {
  STR_SetStringOf(text_, Mat(), 0, "0123456789");
  STR_tdst_String_* s = STR_pst_GetString(text_, 0);
  s->uw_FirstVisible = 5;
  s->uw_NumberVisible = 5;
  ASSERT_EQ(Render(), 5u);
  // Letter 5 was laid out at 5 x 32 = 160, but the first visible letter is moved back to the
  // pivot.
  EXPECT_EQ(Left(0), 316.0f);
  EXPECT_EQ(Left(4), 316.0f + 4 * 32);
}

TEST_F(StrRenderTest, FrameQuadAroundTheLetters) {
  STR_SetFlag(text_, 0, STR_Cuw_SF_KeepFrame | STR_Cuw_SF_FrameQuad);
  STR_SetStringOf(text_, Mat(), 0, "ab");
  STR_tdst_String_* s = STR_pst_GetString(text_, 0);
  // With no margin the frame is the bare box of the letters. Its left edge is 320 and not 316, as
  // the widening belongs to the letter quads alone.
  s->f_FrameMargin = 0.0f;
  s->ul_FrameColor = 0x80000000u;
  ASSERT_EQ(Render(), 3u);
  // The frame: the letters' box (0..64 x 0..24) over the pivot, first.
  EXPECT_EQ(quads_[0].ul_Color, 0x80000000u);
  EXPECT_FLOAT_EQ(Left(0), 320.0f);
  EXPECT_FLOAT_EQ(quads_[0].af_Screen[2][0], 384.0f);
  EXPECT_FLOAT_EQ(Top(0), 240.0f);
  EXPECT_FLOAT_EQ(quads_[0].af_Screen[2][1], 216.0f);
}

TEST_F(StrRenderTest, ColourEffectsFadeAndEnd) {
  STR_SetStringOf(text_, Mat(), 0, "ab");
  CTimeManager time;
  CTimeManager::sm_pInstance = &time;
  // Two frames of 0.5 s use up the duration of 1 s: the first still shows P2 itself, the second
  // has moved on from it and removes the effect.
  time.SetDT(0.5f);
  STR_tdst_Effect_& e = text_->ast_Effect[0];
  e = {};
  e.ul_Flags = 4;  // towards P3 from P2 over P0 seconds
  const float duration = 1.0f, start = 0.0f;
  // The parameters are integer words, so the bits of the floats are copied in; an assignment would
  // convert the values.
  std::memcpy(&e.aul_P[0], &duration, 4);
  std::memcpy(&e.aul_P[1], &start, 4);
  e.aul_P[2] = 0xFF000000u;
  e.aul_P[3] = 0xFFFFFFFFu;
  e.l_Number = 0;
  text_->uc_NbEffects = 1;
  Render();
  EXPECT_EQ(quads_[0].ul_Color, 0xFF000000u);
  EXPECT_EQ(text_->uc_NbEffects, 1);
  Render();
  EXPECT_NE(quads_[0].ul_Color, 0xFF000000u);
  EXPECT_EQ(text_->uc_NbEffects, 0);  // ended
  // The timer is a local of this test, and the global pointer must not outlive it.
  CTimeManager::sm_pInstance = nullptr;
}

}  // namespace
