// The TPL writer's files, read back by the platform's TPL functions: sizes, format, the texels in 4 x 4
// tiles, and the pictures it refuses.
#include "tools/tplwriter.h"

#include <gtest/gtest.h>

#include "platform/gx/tpl.h"

namespace {

uint16_t TexelAt(const uint8_t* texels, uint32_t width, uint32_t x, uint32_t y) {
  const uint32_t tile = (y / 4) * (width / 4) + x / 4;
  const uint32_t i = tile * 16 + (y % 4) * 4 + x % 4;
  return static_cast<uint16_t>(texels[2 * i] << 8 | texels[2 * i + 1]);
}

TEST(TplWriter, TwoPicturesReadBackWithTheirTexelsInTiles) {
  tools::TplPicture a{8, 4, {}}, b{4, 8, {}};
  for (uint32_t i = 0; i < 32; ++i) a.pixels.push_back(0x000000FFu | (i * 8) << 24);  // red ramp, opaque
  b.pixels.assign(32, 0x00FF0040u);                                                  // green, a quarter seen
  b.pixels[4 * 7 + 3] = 0xFFFFFFFFu;
  std::string file = tools::TplFile({a, b});
  ASSERT_FALSE(file.empty());
  TPLPalette pal{reinterpret_cast<const uint8_t*>(file.data()), static_cast<uint32_t>(file.size()), 0};
  TPLBind(&pal);
  ASSERT_EQ(pal.numDescriptors, 2u);
  GXTexObj ta, tb;
  TPLGetGXTexObjFromPalette(&pal, &ta, 0);
  TPLGetGXTexObjFromPalette(&pal, &tb, 1);
  ASSERT_NE(GXGetTexObjData(&ta), nullptr);
  ASSERT_NE(GXGetTexObjData(&tb), nullptr);
  EXPECT_EQ(GXGetTexObjWidth(&ta), 8);
  EXPECT_EQ(GXGetTexObjHeight(&tb), 8);
  EXPECT_EQ(GXGetTexObjFmt(&ta), GX_TF_RGB5A3);
  const auto* texA = static_cast<const uint8_t*>(GXGetTexObjData(&ta));
  const auto* texB = static_cast<const uint8_t*>(GXGetTexObjData(&tb));
  // Pixel (5, 1) is pixel 13 of the ramp, in the second tile.
  EXPECT_EQ(TexelAt(texA, 8, 5, 1), tools::TplRgb5a3(0x000000FFu | (13 * 8) << 24));
  EXPECT_EQ(TexelAt(texA, 8, 5, 1), 0x8000 | (13 * 8 >> 3) << 10);
  EXPECT_EQ(TexelAt(texB, 4, 3, 7), 0xFFFF);
  EXPECT_EQ(TexelAt(texB, 4, 0, 0), 0x2 << 12 | 0xF << 4);
}

TEST(TplWriter, RefusesPicturesItCannotTile) {
  const std::vector<tools::TplPicture> bad = {
      {6, 4, std::vector<uint32_t>(24)}, {4, 4, std::vector<uint32_t>(15)}, {0, 4, {}}};
  for (const tools::TplPicture& p : bad) EXPECT_TRUE(tools::TplFile({p}).empty()) << p.width << "x" << p.height;
}

}  // namespace
