/*
 * Checks how font descriptor files are parsed and how fonts get into, and are found in, the global
 * font table. The first test feeds byte buffers straight to the loader. The others put texture
 * files in an archive and read their info and then their content, which is the step that adds a
 * font. Materials then look fonts up through their texture's key, directly or by an alternative
 * key that counts only after the resolve call.
 */
#include "graphics/kit/STRfont.h"

#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXlist.h"
#include "kit_fixture.h"
#include "tools/texturewriter.h"

using kit_test::KitTest;

namespace {

class StrFontTest : public KitTest {
 protected:
  // The font table outlives a test, while the tests below count on starting with none and finding
  // their first font in entry 0.
  void TearDown() override {
    STR_FontClose();
    KitTest::TearDown();
  }
};

TEST_F(StrFontTest, DescriptorFiles) {
  struct Case {
    const char* name;
    std::string file;
    int32_t result;
  };
  const std::string two = tools::FontDescriptorFile({{'A', 0.1f, 0.2f, 0.3f, 0.4f}, {'b', 0.5f, 0.6f, 0.7f, 0.8f}}, {}, false);
  std::string badHeader = two;
  badHeader[0] = 'X';
  std::string badEnd = two;
  badEnd[badEnd.size() - 1] = 0;
  // Code 31 lies just under 32, the first code the letter table holds. "short" is 11 bytes, one
  // less than the 12 that "cut record" keeps ahead of its ten bytes of record.
  const Case cases[] = {
      {"two glyphs", two, 1},
      {"code 31", tools::FontDescriptorFile({{'A', 0.1f, 0.2f, 0.3f, 0.4f}, {31, 0, 0, 0, 0}}, {}, false), 0},
      {"short", std::string("FONTDESC\0\0\0", 11), 0},
      {"header", badHeader, 0},
      {"last word", badEnd, 0},
      {"cut record", two.substr(0, 12 + 10) + std::string(4, '\xFF'), 0},
      {"metrics", tools::FontDescriptorFile({{'a', 0, 0, 1, 1}}, {{'a', 1.0f, 8.0f}, {'A', 2.0f, -8.0f}, {'z', 3.0f, 8.0f}}, true), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    STR_tdst_FontDesc_ e = {};
    EXPECT_EQ(STR_b_LoadFontDescriptorBuffer(&e, c.file.data(), static_cast<uint32_t>(c.file.size())), c.result);
    // These checks are picked by the row's name, so renaming a row silently drops them. Letters
    // are indexed by code minus 32: 'A' (65) is entry 33.
    if (std::string(c.name) == "code 31" || std::string(c.name) == "two glyphs") {
      EXPECT_EQ(e.ast_Letter['A' - 32].f_RightU, 0.3f);  // the records before the bad one stay
      EXPECT_EQ(e.ast_Letter['A' - 32].f_TopV, 0.2f);
    }
    // The second metric is not always kept as written: 8 for 'a' and -8 for 'A' both come back as
    // -4, while the 8 of 'z' stays.
    if (std::string(c.name) == "metrics") {
      EXPECT_EQ(e.ast_Letter['a' - 32].f_Metric1, 1.0f);
      EXPECT_EQ(e.ast_Letter['a' - 32].f_Metric2, -4.0f);
      EXPECT_EQ(e.ast_Letter['A' - 32].f_Metric2, -4.0f);
      EXPECT_EQ(e.ast_Letter['z' - 32].f_Metric2, 8.0f);
    }
  }
}

TEST_F(StrFontTest, FontTexturesJoinTheTableWhenTheirPixelsAreRead) {
  tools::TextureTrailer t;
  t.kind = 6;
  t.format = 0x10;
  t.width = 2;
  t.height = 2;
  t.flags = TEX_Cuw_TF_Font;
  t.fontDesc = 0x51;
  OpenFiles({{0x50, tools::TextureFile(t, std::string(16, 0))},
             {0x51, tools::FontDescriptorFile({{'x', 0.25f, 0.0f, 0.5f, 1.0f}}, {}, false)}});
  TEX_tdst_File_Desc_ d = {};
  ASSERT_EQ(TEX_l_File_GetInfo(0x50, &d, 0), 1);
  // Reading the info alone registers nothing; the count moves only with the content below.
  EXPECT_EQ(STR_sgl_NumberOfFont, 0);
  ASSERT_EQ(TEX_l_File_GetContent(0x50, &d), 1);
  // Freed before the checks, so the table entry has to stand without the description.
  TEX_File_FreeDescription(&d);
  ASSERT_EQ(STR_sgl_NumberOfFont, 1);
  EXPECT_EQ(STR_sgpst_Font[0].ul_Key, 0x50u);
  EXPECT_EQ(STR_sgpst_Font[0].uw_TextureWidth, 2);
  EXPECT_EQ(STR_sgpst_Font[0].ast_Letter['x' - 32].f_LeftU, 0.25f);

  // A material whose first level names the font texture finds it; a page out of range takes entry 0.
  MAT_Init();
  MAT_tdst_MultiTexture_* mt = MAT_pst_CreateMultiTexture(nullptr);
  auto* level = static_cast<MAT_tdst_MTLevel_*>(_MEM_p_Alloc(sizeof(MAT_tdst_MTLevel_), nullptr));
  *level = {};
  // The level's texture has key 0x60, not the font's 0x50, so only the alternative key can link
  // the two.
  level->l_TextureId = TEX_w_List_AddTexture(0x60, 0, 0);
  mt->pst_FirstLevel = level;
  MAT_tdst_Multi_* multi = MAT_pst_CreateMulti(nullptr);
  MAT_AllocMultiMaterial(reinterpret_cast<MAT_tdst_Material_*>(multi), 1);
  multi->dpst_SubMaterial[0] = reinterpret_cast<MAT_tdst_Material_*>(mt);
  auto* mm = reinterpret_cast<MAT_tdst_Material_*>(multi);
  // Known under its alternative key only once resolved.
  STR_FontAddAlternativeKey(0x50, 0x60);
  STR_tdst_FontDesc_* own = STR_pst_GetFontDesc(mm, 5);  // no font yet: an entry made for the material
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->ast_Letter[0].f_TopV, 1.0f);
  // Asking again returns the entry already made, not a second one.
  EXPECT_EQ(STR_pst_GetFontDesc(mm, 5), own);
  STR_FontResolveAlternativeKey();
  STR_tdst_FontDesc_* font = STR_pst_GetFontDesc(mm, 5);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->ul_Key, 0x50u);
  EXPECT_EQ(STR_pst_GetFontDesc(nullptr, 0), nullptr);
  // The array goes first because its pointer is read from multi.
  _MEM_Free(multi->dpst_SubMaterial);
  _MEM_Free(multi);
  _MEM_Free(level);
  _MEM_Free(mt);
}

TEST_F(StrFontTest, OnlySixteenAlternativeKeysWait) {
  STR_tdst_FontDesc_ unused = {};
  (void)unused;
  tools::TextureTrailer t;
  t.kind = 6;
  t.format = 0x10;
  t.width = 1;
  t.height = 1;
  // No descriptor key is set, yet these textures still register as fonts.
  t.flags = TEX_Cuw_TF_Font;
  std::map<uint32_t, std::string> files;
  for (uint32_t k = 0; k < 17; ++k) files[0x100 + k] = tools::TextureFile(t, std::string(4, 0));
  OpenFiles(files);
  for (uint32_t k = 0; k < 17; ++k) {
    TEX_tdst_File_Desc_ d = {};
    ASSERT_EQ(TEX_l_File_GetInfo(0x100 + k, &d, 0), 1);
    TEX_l_File_GetContent(0x100 + k, &d);
    TEX_File_FreeDescription(&d);
    STR_FontAddAlternativeKey(0x100 + k, 0x200 + k);
  }
  STR_FontResolveAlternativeKey();
  // The limit applies to waiting keys, not to fonts: all 17 are in the table, in load order, so
  // entry 15 is font 0x10F with key 0x20F.
  ASSERT_EQ(STR_sgl_NumberOfFont, 17);
  EXPECT_EQ(STR_sgpst_Font[15].ul_AltKey, 0x20Fu);
  EXPECT_EQ(STR_sgpst_Font[16].ul_AltKey, 0xFFFFFFFFu);  // the seventeenth was lost
}

}  // namespace
