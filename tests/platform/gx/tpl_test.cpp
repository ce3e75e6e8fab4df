// TPL files: textures are described from their headers, and a damaged file gives empty textures.
#include "platform/gx/tpl.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/gx/tpl_writer.h"

namespace {

// Builds TPL files in memory with tpl_writer, binds them and checks the texture objects described
// from them. Bind points the palette at the string's own bytes, so the string must outlive the
// palette and the texel pointers taken from it. Damage to the header or table shows as zero
// descriptors, while damage to one texture's texels empties only that texture.
TPLPalette Bind(const std::string& file) {
  TPLPalette p{reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()), 0};
  TPLBind(&p);
  return p;
}

TEST(GXTexture, BufferSizesAreWholeTiles) {
  // Sizes round up to whole tiles: 9 x 5 in I8, with tiles of 8 x 4, takes 2 x 2 tiles of 32
  // bytes.
  struct Case {
    uint16_t w, h;
    uint32_t fmt;
    uint32_t bytes;
  } cases[] = {{192, 64, GX_TF_RGB5A3, 24576}, {48, 48, GX_TF_RGB5A3, 4608}, {1, 1, GX_TF_I4, 32},
               {9, 5, GX_TF_I8, 2 * 2 * 32},   {4, 4, GX_TF_RGBA8, 64},      {8, 8, 7, 0}};
  for (const Case& c : cases) EXPECT_EQ(GXGetTexBufferSize(c.w, c.h, c.fmt, GX_FALSE, 0), c.bytes);
  // Four levels, 8 x 8 down to 1 x 1: the first takes two tiles, and each smaller one still fills
  // a whole tile.
  EXPECT_EQ(GXGetTexBufferSize(8, 8, GX_TF_I8, GX_TRUE, 3), 64u + 32 + 32 + 32);
}

TEST(TPL, TexturesPointAtTheirTexels) {
  const std::string file = tpl_writer::BannerIcons();
  TPLPalette p = Bind(file);
  ASSERT_EQ(p.numDescriptors, 2u);
  GXTexObj obj;
  TPLGetGXTexObjFromPalette(&p, &obj, 1);
  EXPECT_EQ(GXGetTexObjWidth(&obj), 48);
  EXPECT_EQ(GXGetTexObjHeight(&obj), 48);
  EXPECT_EQ(GXGetTexObjFmt(&obj), GX_TF_RGB5A3);
  const uint8_t* data = static_cast<const uint8_t*>(GXGetTexObjData(&obj));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[0], 0x77);
  // The icon takes 48 x 48 x 2 = 4608 bytes and is written last, so its texels end exactly at the
  // end of the file.
  EXPECT_EQ(data + 4608, reinterpret_cast<const uint8_t*>(file.data()) + file.size());
  // Index 2 is one past the last texture and must give an empty object.
  TPLGetGXTexObjFromPalette(&p, &obj, 2);
  EXPECT_EQ(GXGetTexObjData(&obj), nullptr);
}

TEST(TPL, DamagedFilesGiveNoTextures) {
  const std::string good = tpl_writer::BannerIcons();
  std::string badVersion = good;
  badVersion[0] = 1;
  std::string manyTextures = good;
  // Byte 4 is the high byte of the big-endian texture count, so the count becomes far larger than
  // the file can hold.
  manyTextures[4] = 0x7F;
  const std::string cutTexels = good.substr(0, good.size() - 1);
  // The table of two 8-byte entries ends at byte 28, so this cut leaves just the first entry.
  const std::string cutTable = good.substr(0, 20);
  for (const std::string& f : {badVersion, manyTextures, cutTable, std::string("abc")}) {
    TPLPalette p = Bind(f);
    EXPECT_EQ(p.numDescriptors, 0u);
  }
  TPLPalette p = Bind(cutTexels);
  GXTexObj obj;
  TPLGetGXTexObjFromPalette(&p, &obj, 0);
  EXPECT_NE(GXGetTexObjData(&obj), nullptr);
  TPLGetGXTexObjFromPalette(&p, &obj, 1);  // its last byte is missing
  EXPECT_EQ(GXGetTexObjData(&obj), nullptr);
  // The object still described the first texture, so a refused one must clear it.
  EXPECT_EQ(GXGetTexObjWidth(&obj), 0);

  const std::string empty = tpl_writer::Make({{0, 5, GX_TF_I8, 0}});
  p = Bind(empty);
  TPLGetGXTexObjFromPalette(&p, &obj, 0);
  EXPECT_EQ(GXGetTexObjData(&obj), nullptr);
}

}  // namespace
