// A line of text in a font through the real renderer: the font texture and its descriptor file come
// from the archive, the texture reader registers the font, the device takes the texture, and the text
// draw maps each letter onto its glyph's rectangle of the texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/STRfont.h"
#include "graphics/kit/STRrender.h"
#include "graphics/kit/STRstruct.h"
#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXlist.h"
#include "kit_fixture.h"
#include "tests/graphics/gx_device_fixture.h"
#include "tools/texturewriter.h"

namespace {

constexpr uint32_t kFontTexture = 0x70, kFontDesc = 0x71;

// The kit's archives and texture list under the device and the kit's draws.
class FontFrameTest : public gx_test::KitDrawTest<kit_test::KitTest> {};

using gx_test::Channel;
bool Lit(uint32_t argb) { return (argb & 0xFFFFFF) != 0; }

TEST_F(FontFrameTest, LettersShowTheirGlyphsOfTheFontTexture) {
  // A 16 x 8 font texture in a TGA (blue, green, red, alpha a texel; rows from the picture's bottom up):
  // columns 0-7 are 'a', all green; columns 8-15 are 'b', blue in its lower half (the file's first four
  // rows) and red in its upper half.
  std::string texels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool a = x < 8, top = y < 4;
      const char bgra[4] = {static_cast<char>(!a && top ? 255 : 0), static_cast<char>(a ? 255 : 0),
                            static_cast<char>(!a && !top ? 255 : 0), static_cast<char>(255)};
      texels.append(bgra, 4);
    }
  tools::TextureTrailer t;
  t.kind = 1;
  t.format = 0x10;
  t.flags = TEX_Cuw_TF_Font;
  t.fontDesc = kFontDesc;
  OpenFiles({{kFontTexture, tools::TextureFile(t, tools::TgaPayload(16, 8, 32, texels, true))},
             {kFontDesc, tools::FontDescriptorFile({{'a', 0.0f, 0.0f, 0.5f, 1.0f}, {'b', 0.5f, 0.0f, 1.0f, 1.0f}},
                                                   {}, false)}});

  GXInterface* d = device_;
  StartFrame();

  // The texture reader registers the font with its glyphs; the device takes the picture.
  const int16_t index = TEX_w_List_AddTexture(kFontTexture, 0, 0);
  ASSERT_GE(index, 0);
  TEX_tdst_File_Desc_ desc = {};
  ASSERT_EQ(TEX_l_File_GetInfo(kFontTexture, &desc, 0), 1);
  ASSERT_EQ(TEX_l_File_GetContent(kFontTexture, &desc), 1);
  ASSERT_EQ(STR_sgl_NumberOfFont, 1);
  ASSERT_EQ(d->InitTexture(static_cast<uint32_t>(index) + 1, 0), 1);
  d->LoadTexture(nullptr, &desc, static_cast<uint32_t>(index));
  TEX_File_FreeDescription(&desc);

  // The font's material: one level on the font texture, drawn as it is.
  MAT_tdst_MultiTexture_* font = MAT_pst_CreateMultiTexture(nullptr);
  ASSERT_NE(font, nullptr);
  auto* level = static_cast<MAT_tdst_MTLevel_*>(_MEM_p_Alloc(sizeof(MAT_tdst_MTLevel_), nullptr));
  ASSERT_NE(level, nullptr);
  *level = {};
  level->l_TextureId = index;
  level->ul_UVAnimU = level->ul_UVAnimV = 0x3F800000u;
  font->pst_FirstLevel = level;
  MAT_Validate_Multitexture(font);
  auto* material = reinterpret_cast<MAT_tdst_Material_*>(font);
  ASSERT_EQ(STR_pst_GetFontDesc(material, 0), &STR_sgpst_Font[0]);

  MATH_tdst_Matrix_ view;
  MATH_SetIdentityMatrix(&view);
  d->SetViewMatrix(&view);
  d->ul_DrawMask = 0x8 | 0x1 | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
  STR_tdst_Struct_* text = STR_pst_Create(16);
  ASSERT_NE(text, nullptr);
  const MATH_tdst_Vector_ pivot = {0.5f, 0.5f, 0.0f};
  STR_SetPivot(text, 0, &pivot);
  STR_SetStringOf(text, material, 0, "ab");
  text->ul_LastFrame = 0xFFFFFFFFu;
  EXPECT_EQ(STR_RenderText(d, text, material), 2u);

  const std::vector<uint32_t> efb = gx_test::ReadEfb();
  auto at = [&](int x, int y) { return efb[static_cast<size_t>(y) * 640 + x]; };
  // The letters' box on the screen.
  int x0 = 640, x1 = -1, y0 = 448, y1 = -1;
  for (int y = 0; y < 448; ++y)
    for (int x = 0; x < 640; ++x)
      if (Lit(at(x, y))) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  ASSERT_LT(x0, x1);
  ASSERT_LT(y0, y1);
  // Two letters of one width side by side: 'a' on the left, 'b' on the right, each sampled inside.
  const int w = (x1 - x0 + 1) / 2, h = y1 - y0 + 1;
  const int ax = x0 + w / 2, bx = x0 + w + w / 2, upper = y0 + h / 4, lower = y0 + 3 * h / 4;
  for (int y : {upper, lower}) {
    const uint32_t c = at(ax, y);
    EXPECT_GT(Channel(c, 8), 240u) << std::hex << c;
    EXPECT_LT(Channel(c, 16) + Channel(c, 0), 16u) << std::hex << c;
  }
  const uint32_t top = at(bx, upper), bottom = at(bx, lower);
  // The glyph stands upright: the picture's upper half at the letter's top.
  EXPECT_GT(Channel(top, 16), 240u) << "the upper half of 'b' is red " << std::hex << top;
  EXPECT_LT(Channel(top, 8) + Channel(top, 0), 16u) << std::hex << top;
  EXPECT_GT(Channel(bottom, 0), 240u) << "its lower half is blue " << std::hex << bottom;
  EXPECT_LT(Channel(bottom, 16) + Channel(bottom, 8), 16u) << std::hex << bottom;
  // Each letter holds its own glyph alone: no green in 'b', no blue or red in 'a'.
  for (int y = y0 + 2; y <= y1 - 2; ++y) {
    EXPECT_LT(Channel(at(x0 + w + 2 + w / 8, y), 8), 16u) << y;
    EXPECT_LT(Channel(at(x0 + w - 2 - w / 8, y), 0), 16u) << y;
  }

  font->pst_FirstLevel = nullptr;
  _MEM_Free(level);
  _MEM_Free(font);
  STR_Free(text);
}

}  // namespace
