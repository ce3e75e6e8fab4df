// Flash and video texture modifiers: payload versions, the kind's list, and the texture made once.
#include "ui/MDF_FlashTex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Payload(uint32_t version, float w, float h, uint32_t background) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto f32 = [&](float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  };
  u32(version);
  u32(77);
  if (version == 1) u32(1), u32(2), u32(3);
  f32(w), f32(h), f32(0.5f);
  if (version >= 2) u32(background);
  return out;
}

TEST(TextureModifier, PayloadVersionsReadTheirFields) {
  struct Case {
    uint32_t version;
    uint32_t bytes;
    uint32_t background;
  } cases[] = {{0, 20, 1}, {1, 32, 1}, {2, 24, 0}, {0x80000002u, 24, 0}};
  for (const Case& c : cases) {
    MDF_FlashTex m(nullptr, nullptr);
    const std::vector<uint8_t> p = Payload(c.version, 128, 64, 0);
    EXPECT_EQ(m.Load(p.data(), uint32_t(p.size())), c.bytes) << c.version;
    EXPECT_EQ(m.ul_Identifier, 77u);
    EXPECT_FLOAT_EQ(m.f_Width, 128.0f);
    EXPECT_EQ(m.ul_Background, c.background) << c.version;
    EXPECT_EQ(m.Load(p.data(), uint32_t(p.size()) - 1), 0u) << "cut short";
  }
}

TEST(TextureModifier, KindListsUnlinkInOrderAndTexturesAreMadeOnce) {
  auto* a = new MDF_FlashTex(nullptr, nullptr);
  auto* b = new MDF_FlashTex(nullptr, nullptr);
  auto* c = new MDF_FlashTex(nullptr, nullptr);
  EXPECT_EQ(MDF_FlashTex::pst_FirstFlashTexMdf, c) << "the newest first";
  delete b;
  EXPECT_EQ(c->pst_NextOfKind, a);
  c->f_Width = 32, c->f_Height = 16;
  c->Reinit();
  ASSERT_NE(c->pst_Texture, nullptr);
  MDF_tdst_RenderTexture_* first = c->pst_Texture;
  c->Reinit();
  EXPECT_EQ(c->pst_Texture, first);
  EXPECT_EQ(first->st_TexObj.width, 32);
  delete c;
  EXPECT_EQ(MDF_FlashTex::pst_FirstFlashTexMdf, a);
  delete a;
  EXPECT_EQ(MDF_FlashTex::pst_FirstFlashTexMdf, nullptr);
  MDF_BinkTex video(nullptr, nullptr);
  EXPECT_EQ(video.ul_Type, MDF_C_Modifier_BinkTex);
  EXPECT_EQ(MDF_BinkTex::pst_FirstBinkTexMdf, &video);
}

}  // namespace
