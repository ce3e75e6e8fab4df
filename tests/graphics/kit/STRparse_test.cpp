/*
 * Checks how text with escape codes turns into letters: first the reader of one code, then whole
 * strings through Parse, which also holds the parser's count against the separate length function.
 * The reader leaves its result in the shared STR_sgst_Format, so it has to be looked at before the
 * next read. The table of global strings is shared as well.
 */
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/kit/STRstruct.h"
#include "kit_fixture.h"

namespace {

struct Parsed {
  std::vector<STR_tdst_Letter_> letters;
  std::string Codes() const {
    std::string s;
    for (const STR_tdst_Letter_& l : letters) s.push_back(static_cast<char>(l.ul_Flags & 0xFF));
    return s;
  }
};

// The vector has its 64 entries before the call because the parser writes through a bare pointer;
// afterwards it is trimmed to the returned count, so a test text may give at most 64 letters.
Parsed Parse(const char* text) {
  Parsed p;
  p.letters.resize(64);
  STR_tdst_Struct_ t = {};
  t.uw_SW = 640;
  t.uw_SH = 480;
  const int32_t n = STR_ParseString(&t, p.letters.data(), text, 64, 0.05f, 0.05f, 0xFFFFFFFFu);
  p.letters.resize(static_cast<size_t>(n));
  EXPECT_EQ(n, STR_l_GetStringLength(text)) << "the count a text needs is the letters it gives";
  return p;
}

TEST(StrParse, EscapeCodes) {
  struct Case {
    const char* text;
    int32_t length;
    uint32_t kind;
    uint32_t value;
  } cases[] = {
      {"\\n", 2, 1, 0},          {"\\m12\\", 5, 2, 12},        {"\\c00FF00ff\\", 11, 3, 0x00FF00FF},
      {"\\x0.5\\", 6, 4, std::bit_cast<uint32_t>(0.5f)}, {"\\y0.25\\", 7, 5, std::bit_cast<uint32_t>(0.25f)},
      {"\\w1\\", 4, 6, std::bit_cast<uint32_t>(1.0f)},   {"\\h.5.5\\", 7, 7, std::bit_cast<uint32_t>(1.0f)},
      {"\\p2\\", 4, 8, 2},       {"\\P3\\", 4, 9, 3},          {"\\a65\\", 5, 10, 65},
      {"\\-", 2, 11, 0},         {"\\d3", 3, 12, 3},           {"\\u0", 3, 13, 0},
      {"\\u1x", 4, 13, 0},       {"\\u3xy", 5, 13, 0},         {"\\q", 1, 0, 0},
      {"x", 0, 0, 0},            {"\\m7", 3, 2, 7},            {"\\x-0.5\\", 7, 4, 0},
      {"\\m1x\\", 5, 2, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(STR_l_ReadFormat(c.text), c.length) << c.text;
    EXPECT_EQ(STR_sgst_Format.ul_Kind, c.kind) << c.text;
    // The table's 0 for kind 13 is a filler and no expectation.
    if (c.kind != 13) {
      EXPECT_EQ(STR_sgst_Format.ul_Value, c.value) << c.text;
    }
  }
}

// A break makes no letter while one stands before it on its line: that letter gets the end flag. A
// break on an empty line gets a space to carry the flag, so "A\n\nB" gives three letters. The raw
// character and the written code act alike.
TEST(StrParse, LineBreaks) {
  Parsed a = Parse("AB\nC");
  EXPECT_EQ(a.Codes(), "ABC");
  EXPECT_EQ(a.letters[1].ul_Flags & STR_Cul_LF_EndOfLine, STR_Cul_LF_EndOfLine);
  EXPECT_EQ(a.letters[0].ul_Flags & STR_Cul_LF_EndOfLine, 0u);
  Parsed b = Parse("A\n\nB");
  EXPECT_EQ(b.Codes(), "A B");
  EXPECT_NE(b.letters[0].ul_Flags & STR_Cul_LF_EndOfLine, 0u);
  EXPECT_NE(b.letters[1].ul_Flags & STR_Cul_LF_EndOfLine, 0u);
  Parsed c = Parse("\nA\r\\nB");
  EXPECT_EQ(c.Codes(), " AB");
  EXPECT_NE(c.letters[0].ul_Flags & STR_Cul_LF_EndOfLine, 0u);
  EXPECT_NE(c.letters[1].ul_Flags & STR_Cul_LF_EndOfLine, 0u);
}

TEST(StrParse, CodesSetTheLettersThatFollow) {
  Parsed p = Parse("\\c00FF00FF\\AB");
  EXPECT_EQ(p.letters[0].ul_Color, 0x00FF00FFu);
  EXPECT_EQ(p.letters[1].ul_Color, 0x00FF00FFu);
  p = Parse("\\x0.5\\Q\\x-0.5\\R");
  EXPECT_EQ(p.letters[0].w_X, 320);
  EXPECT_NE(p.letters[0].ul_Flags & STR_Cul_LF_AbsoluteX, 0u);
  EXPECT_EQ(p.letters[1].w_X, 0);  // no sign: reads 0
  // The small p marks one letter and the capital P all that follow: B is back on page 0, while C
  // and D are both on page 2.
  p = Parse("\\p2\\AB\\P2\\CD");
  EXPECT_EQ((p.letters[0].ul_Flags >> 8) & 0xFF, 2u);
  EXPECT_EQ((p.letters[1].ul_Flags >> 8) & 0xFF, 0u);
  EXPECT_EQ((p.letters[2].ul_Flags >> 8) & 0xFF, 2u);
  EXPECT_EQ((p.letters[3].ul_Flags >> 8) & 0xFF, 2u);
  p = Parse("\\m5\\AB\\-C\\a66\\\\u3ab");
  EXPECT_EQ(p.Codes(), "ABCB\xF7");
  EXPECT_EQ((p.letters[0].ul_Flags >> 16) & 0xF, 5u);
  EXPECT_EQ((p.letters[1].ul_Flags >> 16) & 0xF, 0u);
  EXPECT_NE(p.letters[2].ul_Flags & STR_Cul_LF_Margin, 0u);
  EXPECT_EQ(p.letters[3].ul_Flags & STR_Cul_LF_Margin, 0u);
  // Fractions are of the 640 x 480 screen: 0.1 gives 64 wide and 0.5 gives 240 high.
  p = Parse("\\w0.1\\\\h0.5\\W");
  EXPECT_EQ(p.letters[0].w_W, 64);
  EXPECT_EQ(p.letters[0].w_H, 240);
  p = Parse("\\qz");
  EXPECT_EQ(p.Codes(), "qz");
  // Global strings insert their letters; an empty one inserts nothing.
  std::strcpy(STR_sgaac_Global[1], "hi");
  p = Parse("<\\d1\\d2>");
  EXPECT_EQ(p.Codes(), "<hi>");
  // The table outlives the test, so the slot is emptied again.
  STR_sgaac_Global[1][0] = 0;
  EXPECT_EQ(STR_sz_GlobalGet(8), nullptr);
  EXPECT_EQ(STR_i_GlobalLength(1), 0);
}

TEST(StrParse, ParsingStopsAtTheRoomGiven) {
  STR_tdst_Letter_ letters[2] = {};
  // The result is the number of letters written, 2, and not the 4 the text holds.
  EXPECT_EQ(STR_ParseString(nullptr, letters, "ABCD", 2, 0, 0, 0), 2);
  EXPECT_EQ(letters[1].ul_Flags & 0xFF, static_cast<uint32_t>('B'));
  EXPECT_EQ(STR_ParseString(nullptr, letters, "\\c12", 2, 0, 0, 0), 0);  // an unclosed code at the end
}

}  // namespace
