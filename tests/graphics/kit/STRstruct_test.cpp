/*
 * Tests the text object itself: its creation from a record, the strings that share one pool of
 * letters, insertion, addressing of letters, layout and sizes. Strings lie in the pool in the
 * order of their numbers, so setting one moves those after it, and a letter has to be found
 * through its string's uw_First. The fixture holds one text at a time in text_ and frees it at the
 * end.
 */
#include "graphics/kit/STRstruct.h"

#include <string>

#include "engine/objects/OBJstruct.h"
#include "graphics/kit/MATstruct.h"
#include "kit_fixture.h"
#include "tools/materialwriter.h"

using kit_test::KitTest;

namespace {

class StrTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    STR_Init();
  }
  void TearDown() override {
    if (text_ != nullptr) {
      // The count is set to 1 so that STR_Free finds a single reference, whatever the test left
      // there.
      text_->st_Id.l_NbRef = 1;
      STR_Free(text_);
    }
    STR_Close();
    KitTest::TearDown();
  }
  STR_tdst_Struct_* Make(uint32_t letters) {
    std::string record = tools::GraphicObjectFile(10, 0, std::string(reinterpret_cast<const char*>(&letters), 4));
    // The reader starts behind the first 8 bytes of the record and is given its end as the limit.
    // A refused record leaves text_ null, which TearDown skips. A text made earlier has to be
    // freed first, as the pointer is overwritten.
    char* cursor = record.data() + 8;
    text_ = STR_p_CreateFromBuffer(nullptr, &cursor, record.data() + record.size(), nullptr, 0);
    return text_;
  }
  std::string Codes(int32_t n) {
    const STR_tdst_String_* s = STR_pst_GetString(text_, n);
    std::string r;
    // The low byte of the flags is the character code; the bits above it hold page, marker and
    // line flags.
    for (int i = 0; i < s->uw_Number; ++i) r.push_back(static_cast<char>(text_->dst_Letter[s->uw_First + i].ul_Flags & 0xFF));
    return r;
  }
  STR_tdst_Struct_* text_ = nullptr;
};

TEST_F(StrTest, RecordsAndTheirPool) {
  ASSERT_NE(Make(0), nullptr);
  EXPECT_EQ(text_->dst_Letter, nullptr);
  EXPECT_EQ(text_->uw_SW, 640);
  EXPECT_EQ(text_->uw_SH, 480);
  STR_SetStringOf(text_, nullptr, 0, "abc");
  EXPECT_EQ(STR_l_GetLength(text_, 0), 0);  // no pool: strings stay empty
  EXPECT_EQ(STR_l_GetLength(text_, 64), -1);
  text_->st_Id.l_NbRef = 1;
  STR_Free(text_);
  text_ = nullptr;
  // A std::string built from a literal ends at the first zero byte, so this record is one byte
  // long.
  std::string cut = "\x01\x00";
  char* cursor = cut.data();
  EXPECT_EQ(STR_p_CreateFromBuffer(nullptr, &cursor, cut.data() + cut.size(), nullptr, 0), nullptr);
  // 70000 is more than the 65535 that 16 bits can hold.
  EXPECT_EQ(Make(70000), nullptr);  // beyond 16-bit letter indices
}

TEST_F(StrTest, StringsShareThePoolInOrder) {
  ASSERT_NE(Make(10), nullptr);
  STR_SetStringOf(text_, nullptr, 3, "ab");
  STR_SetStringOf(text_, nullptr, 4, "c");
  EXPECT_EQ(STR_pst_GetString(text_, 4)->uw_First, 2);
  EXPECT_EQ(Codes(4), "c");
  // Growing string 3 from two letters to four pushes string 4 from place 2 to place 4, with its
  // letter intact.
  STR_SetStringOf(text_, nullptr, 3, "wxyz");
  EXPECT_EQ(STR_pst_GetString(text_, 4)->uw_First, 4);
  EXPECT_EQ(Codes(3), "wxyz");
  EXPECT_EQ(Codes(4), "c");
  // A string that would pass the pool is cut there.
  STR_SetStringOf(text_, nullptr, 3, "0123456789AB");
  // Twelve letters are cut to the ten of the pool, which leaves string 4 no room and a length of
  // 0.
  EXPECT_EQ(STR_l_GetLength(text_, 3), 10);
  EXPECT_EQ(STR_l_GetLength(text_, 4), 0);
  STR_SetStringOf(text_, nullptr, 3, "x");
  EXPECT_EQ(STR_pst_GetString(text_, 4)->uw_First, 1);
}

TEST_F(StrTest, InsertionsKeepColoursAndOrder) {
  ASSERT_NE(Make(16), nullptr);
  // InsertInt through a game object whose visual holds the text.
  GRO_tdst_Visu_ visual = {};
  // The calls that take a game object reach the text through its base and visual, and the identity
  // flag says that the visual is there.
  visual.pst_Object = &text_->st_Id;
  OBJ_tdst_BasicParts_ base = {};
  base.pst_Visu = &visual;
  OBJ_tdst_GameObject_ object = {};
  object.ul_IdentityFlags = OBJ_IdFlag_Visual;
  object.pst_Base = &base;
  ASSERT_EQ(STR_pst_Get(&object), text_);
  STR_SetString(&object, 0, "x");
  STR_SetColor(text_, 0, 0, 1, 0x11223344u);
  STR_InsertInt(&object, 0, 0, 42);
  EXPECT_EQ(Codes(0), "42x");
  EXPECT_EQ(text_->dst_Letter[0].ul_Color, 0x11223344u);  // the colour of the letter at the position
  // One decimal of 1.25 gives "1.2". With no letter at position -1, the new ones take the colour
  // of their neighbour at the end.
  STR_InsertFloat(&object, 0, -1, 1.25f, 1);              // outside the string: appended
  EXPECT_EQ(Codes(0), "42x1.2");
  EXPECT_EQ(text_->dst_Letter[5].ul_Color, 0x11223344u);
  STR_InsertString(&object, 1, 0, "q");  // into an empty string
  EXPECT_EQ(Codes(1), "q");
  // An empty string has no letter to take a colour from, so the new one is white.
  EXPECT_EQ(text_->dst_Letter[STR_pst_GetString(text_, 1)->uw_First].ul_Color, 0xFFFFFFFFu);
  STR_InsertString(&object, 0, 0, "");
  EXPECT_EQ(Codes(0), "42x1.2");
}

TEST_F(StrTest, LetterAddressingAndQueries) {
  ASSERT_NE(Make(32), nullptr);
  // Five letters, with marker 3 on the c at index 2. An index of -10 - n means the place after the
  // first letter with marker n, so -13 gives 3 and -10 gives 1. As a count, -13 runs up to the
  // marked letter: 2 from the start. Other negative values mean the start or all the rest, and
  // values past the end are cut.
  STR_SetStringOf(text_, nullptr, 0, "ab\\m3\\cde");
  struct Case {
    int32_t index, count, first, number;
  } cases[] = {
      {0, 0, 0, 5}, {1, 2, 1, 2}, {-2, -2, 0, 5}, {-13, 0, 3, 2}, {-10, 0, 1, 4}, {0, -13, 0, 2}, {9, 1, 5, 0}, {2, 9, 2, 3},
  };
  for (Case c : cases) {
    const int32_t i = STR_l_GetValidIndex(text_, 0, c.index);
    EXPECT_EQ(i, c.first) << c.index;
    EXPECT_EQ(STR_l_GetValidNumber(text_, 0, i, c.count), c.number) << c.index << " " << c.count;
  }
  // A count of 0 takes the whole string, and a last argument of -1 sets no condition on the old
  // page.
  STR_ChangePage(text_, 0, 0, 0, 4, -1);
  STR_ChangePage(text_, 0, 0, 2, 7, 4);    // only letters on page 4
  STR_ChangePage(text_, 0, 0, 0, 9, 256 + 7);  // only letters not on page 7
  EXPECT_EQ((text_->dst_Letter[0].ul_Flags >> 8) & 0xFF, 7u);
  EXPECT_EQ((text_->dst_Letter[2].ul_Flags >> 8) & 0xFF, 9u);
  // No letter matches 512, so the pages stay as they are.
  STR_ChangePage(text_, 0, 0, 0, 1, 512);
  EXPECT_EQ((text_->dst_Letter[2].ul_Flags >> 8) & 0xFF, 9u);
  STR_SetFlag(text_, 0, 0x1234);
  EXPECT_EQ(STR_ul_GetFlag(text_, 0), 0x1234u);
}

TEST_F(StrTest, LayoutAndBounds) {
  ASSERT_NE(Make(32), nullptr);
  // Letters of 0.05 x 640 = 32 by 24: a line of two, a break, a line of one.
  STR_SetStringOf(text_, nullptr, 0, "ab\ncd");
  const STR_tdst_Letter_* l = text_->dst_Letter;
  EXPECT_EQ(l[0].w_X, 0);
  EXPECT_EQ(l[1].w_X, 32);
  EXPECT_EQ(l[2].w_X, 0);
  EXPECT_EQ(l[2].w_Y, 24 + 2);
  EXPECT_EQ(l[3].w_X, 32);
  MATH_tdst_Vector_ mn, mx;
  STR_GetRectShort(text_, 0, 0, 0, &mn, &mx);
  EXPECT_EQ(mn.x, 0.0f);
  EXPECT_EQ(mx.x, 64.0f);
  // The second line starts at 24 + 2 = 26 and is 24 high, hence 50.
  EXPECT_EQ(mx.y, 50.0f);
  int32_t a = -1, b = -1;
  // The line is found from a letter in it, here index 2, the c.
  STR_GetMinMaxOfLine(text_, 0, 0, 0, &a, &b, 2);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 64);
  // A margin letter goes left of the first letter; absolute x letters follow the first one's x.
  STR_SetStringOf(text_, nullptr, 1, "\\-m\\x0.5\\xy");
  const STR_tdst_Letter_* m = &text_->dst_Letter[STR_pst_GetString(text_, 1)->uw_First];
  // The margin letter stands its own width and a gap of 4 to the left of 0. The next starts at 0.5
  // x 640 = 320, and the one after it follows 32 further on.
  EXPECT_EQ(m[0].w_X, -32 - 4);
  EXPECT_EQ(m[1].w_X, 320);
  EXPECT_EQ(m[2].w_X, 352);
  // No automatic layout: positions stay as parsed.
  STR_SetFlag(text_, 2, STR_Cuw_SF_NoAutoLayout);
  STR_SetStringOf(text_, nullptr, 2, "pq");
  // With layout on, the second letter would be at 32.
  EXPECT_EQ(text_->dst_Letter[STR_pst_GetString(text_, 2)->uw_First + 1].w_X, 0);
}

}  // namespace

namespace {

TEST_F(StrTest, SizesFromFractionsAndGlyphProportions) {
  ASSERT_NE(Make(8), nullptr);
  // This fixture sets up no materials, so the test does it before creating one.
  MAT_Init();
  MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTexture(nullptr);
  auto* mat = reinterpret_cast<MAT_tdst_Material_*>(m);
  STR_SetStringOf(text_, mat, 0, "ab");
  const MATH_tdst_Vector_ both = {0.1f, 0.2f, 0};
  STR_SetSizeOf(text_, mat, 0, 0, 1, &both);
  // 0.1 x 640 = 64 and 0.2 x 480 = 96; the second letter then starts at 64.
  EXPECT_EQ(text_->dst_Letter[0].w_W, 64);
  EXPECT_EQ(text_->dst_Letter[0].w_H, 96);
  EXPECT_EQ(text_->dst_Letter[1].w_X, 64);  // laid out again
  // By the glyph: the material's own entry has glyphs of width 0, so the height takes the width.
  const MATH_tdst_Vector_ wide = {0.05f, 0, 0};
  STR_SetSizeOf(text_, mat, 0, 1, 1, &wide);
  EXPECT_EQ(text_->dst_Letter[1].w_W, 32);
  EXPECT_EQ(text_->dst_Letter[1].w_H, 32);
  _MEM_Free(m);
}

}  // namespace
