// The texture and palette tables: conversion into GX's tiled formats (read back through the host
// decoder), mipmap levels of DXT1 textures, TLUT names, palette growth and refused damaged data.
#include "graphics/gx/GXItexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/gx/GXImaterial.h"
#include "platform/gx/gx_testing.h"

namespace {

// Loads small textures and palettes built in memory into the global tables, then compares the
// stored bytes, or their decoded form, with the source. A description goes through
// GXI_Texture_Load into an entry of gs_st_Textures, where the texels lie in GX's tiled layout;
// palettes are loaded apart and joined to index data by GXI_Set_Texture_Palette. The fixture makes
// a fresh table of 8 textures for each of its tests and unloads everything after it, with a null
// device throughout. The CustomTexture tests need no table, since a GXITexture holds its own
// texels and TLUT.
class Textures : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GXI_l_Texture_Init(nullptr, 8, 0), 1); }
  void TearDown() override { GXI_Texture_UnloadAll(nullptr); }
};

// Undoes the tiling: the result is plain rows of RGBA bytes without tile padding, so texel (x, y)
// starts at (y * width + x) * 4.
std::vector<uint8_t> Decode(const GXI_tdst_Texture& e, uint32_t format, const GXI_tdst_PaletteEntry* pal = nullptr) {
  std::vector<uint8_t> rgba(static_cast<size_t>(e.w_Width) * e.w_Height * 4);
  std::vector<uint16_t> tlut;
  if (pal != nullptr) {
    for (uint32_t i = 0; i < pal->st_Tlut.count; ++i) {
      // TLUT entries lie in memory high byte first, so each is put together from its two bytes
      // rather than read as a host integer.
      tlut.push_back(static_cast<uint16_t>(pal->p_Data[2 * i] << 8 | pal->p_Data[2 * i + 1]));
    }
  }
  EXPECT_TRUE(GXHostDecodeTexture(e.p_Data, e.w_Width, e.w_Height, format, pal ? tlut.data() : nullptr,
                                  pal ? static_cast<uint32_t>(pal->st_Tlut.format) : 0u, static_cast<uint32_t>(tlut.size()), rgba.data()));
  return rgba;
}

// One DXT1 image of solid colour 0: every block the same, all indices 0.
std::vector<uint8_t> SolidDxt1(uint32_t w, uint32_t h, uint16_t colour) {
  std::vector<uint8_t> v;
  // Counts whole 4 x 4 blocks only, so both sides must be multiples of 4; a side below 4 would
  // give no data at all.
  for (uint32_t i = 0; i < (w / 4) * (h / 4); ++i) {
    // DXT1 keeps its colours low byte first.
    const uint8_t block[8] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), 0, 0, 0, 0, 0, 0};
    v.insert(v.end(), block, block + 8);
  }
  return v;
}

TEST_F(Textures, Rgba8TexelsComeBackInOrder) {
  // 5 x 3: partial tiles on both sides. Source texels are blue, green, red, alpha.
  std::vector<uint8_t> src;
  for (uint32_t i = 0; i < 15; ++i) src.insert(src.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), uint8_t(255 - i)});
  GXI_tdst_TextureDesc d = {5, 3, 32, 0, 0, 0.0f, src.data(), static_cast<uint32_t>(src.size()), nullptr, 0};
  ASSERT_EQ(GXI_Texture_Load(nullptr, &d, 2), 1);
  const GXI_tdst_Texture& e = gs_st_Textures.dst_Textures[2];
  EXPECT_EQ(e.st_TexObj.format, GX_TF_RGBA8);
  EXPECT_EQ(e.st_TexObj.wrapS, GX_CLAMP);
  EXPECT_FALSE(e.st_TexObj.mipmap);
  const std::vector<uint8_t> out = Decode(e, GX_TF_RGBA8);
  for (uint32_t i = 0; i < 15; ++i) {
    // Red comes from source byte 2 and blue from byte 0. Texel 14, for example, is stored as 14,
    // 28, 42, 241 and must decode to 42, 28, 14, 241.
    EXPECT_EQ(out[4 * i], 3 * i);
    EXPECT_EQ(out[4 * i + 1], 2 * i);
    EXPECT_EQ(out[4 * i + 2], i);
    EXPECT_EQ(out[4 * i + 3], 255 - i);
  }
}

TEST_F(Textures, Dxt1MipmapLevelsAndRedScaling) {
  struct Case {
    uint16_t w;
    uint8_t levels;
    float bias;
    uint8_t wantLevels;
  };
  // The declared level count is only a request. The same 64 x 64 image with 5 levels keeps 2 with
  // no bias but none with a bias of -2, and a 16 x 16 image keeps none.
  for (const Case c : {Case{64, 5, 0.0f, 2}, Case{64, 5, -2.0f, 0}, Case{64, 1, 0.0f, 1}, Case{16, 3, 0.0f, 0}}) {
    SCOPED_TRACE(c.w * 100 + c.levels);
    std::vector<uint8_t> src;
    // The source holds each size down to 4 x 4 whatever the case declares, so the data is never
    // too short and a lower level count comes from the loader's own choice.
    for (uint32_t s = c.w; s >= 4; s /= 2) {
      // Each level a different colour; red 31 in level 0.
      const uint16_t colour = s == c.w ? 0xF800 | 0x07E0 | 0x1F : static_cast<uint16_t>((s / 2) << 11);
      const std::vector<uint8_t> level = SolidDxt1(s, s, colour);
      src.insert(src.end(), level.begin(), level.end());
    }
    GXI_tdst_TextureDesc d = {c.w, c.w, 4, GXI_Cuc_SourceDXT1, c.levels, c.bias, src.data(),
                              static_cast<uint32_t>(src.size()), nullptr, 0};
    ASSERT_EQ(GXI_Texture_Load(nullptr, &d, 1), 1);
    // The load writes the number of levels it kept back into the caller's description, which is
    // why that is not const here.
    EXPECT_EQ(d.uc_MipmapLevels, c.wantLevels);
    const GXI_tdst_Texture& e = gs_st_Textures.dst_Textures[1];
    EXPECT_EQ(e.st_TexObj.format, GX_TF_CMPR);
    EXPECT_EQ(e.st_TexObj.mipmap, c.wantLevels != 0);
    EXPECT_EQ(e.st_TexObj.maxLod, static_cast<float>(c.wantLevels));
    // Level 0: red 31 stored as 30, green and blue kept.
    EXPECT_EQ(e.p_Data[0], 0xF7);
    EXPECT_EQ(e.p_Data[1], 0xFF);
    // The last converted level holds its own colour; the one after it stays empty.
    uint32_t at = 0, s = c.w;
    // Skips the levels before the last one, at 32 bytes per 8 x 8 tile with part tiles rounded up.
    // For 64 x 64 with 2 levels that is 2048 + 512 = 2560, and s ends at 16.
    for (uint32_t l = 0; l < c.wantLevels; ++l, s /= 2) at += (s / 8 + (s % 8 != 0)) * (s / 8 + (s % 8 != 0)) * 32;
    if (c.wantLevels != 0) {
      // The same red scaling applies to the smaller levels: at s = 16 the source red is 8, and 8 x
      // 0.97 = 7.76 is stored as 7.
      const uint16_t want = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<float>(s / 2) * 0.97f) << 11);
      EXPECT_EQ(e.p_Data[at] << 8 | e.p_Data[at + 1], want);
    }
  }
}

TEST_F(Textures, Dxt1IndicesAreReversedAndBlocksTiled) {
  // 16 x 8: two rows of four blocks; block k has colour 0 = k and index bytes 0x1B (0,1,2,3).
  std::vector<uint8_t> src;
  // The last index row differs from the other three, so a reversal of the row order would show up
  // as well as one of the texels within a row.
  for (uint8_t k = 0; k < 8; ++k) src.insert(src.end(), {k, 0, 0, 0, 0x1B, 0x1B, 0x1B, 0xE4});
  GXI_tdst_TextureDesc d = {16, 8, 4, GXI_Cuc_SourceDXT1, 0, 0.0f, src.data(), 64, nullptr, 0};
  ASSERT_EQ(GXI_Texture_Load(nullptr, &d, 0), 1);
  const uint8_t* p = gs_st_Textures.dst_Textures[0].p_Data;
  // Tile 0 holds blocks 0, 1 (upper row) then 4, 5; tile 1 holds 2, 3, 6, 7.
  const uint8_t order[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  // Byte 1 of a block is the low byte of colour 0, because the colours are swapped to high byte
  // first; it therefore still names the source block.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(p[8 * i + 1], order[i]) << i;
  // DXT1 puts the leftmost texel in the lowest two bits and CMPR in the highest. The fields 0, 1,
  // 2, 3 of 0x1B become 3, 2, 1, 0, which is 0xE4, while the rows keep their order.
  EXPECT_EQ(p[4], 0xE4);
  EXPECT_EQ(p[7], 0x1B);
}

TEST_F(Textures, IndexedTexturesTakeAPaletteInBothTlutFormats) {
  // 10 x 5 C8 and 10 x 9 C4: partial tiles. Index = (x + y) % 16.
  struct Case {
    uint8_t bpp;
    uint16_t h;
    uint32_t flags;
  };
  // Bit 0 of the flags means a palette of 16 colours instead of 256, and bit 1 picks RGB5A3 over
  // RGB565. Indices stay below 16, so the short palettes cover them too.
  for (const Case c : {Case{8, 5, 0x1}, Case{4, 9, 0x3}, Case{8, 5, 0x2}}) {
    SCOPED_TRACE(c.bpp * 10 + c.flags);
    const uint32_t w = 10;
    std::vector<uint8_t> src;
    for (uint32_t y = 0; y < c.h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t v = static_cast<uint8_t>((x + y) % 16);
        if (c.bpp == 8) {
          src.push_back(v);
        } else if (x % 2 == 0) {
          // The even texel of a 4-bit pair takes the high half of the byte and the odd one the low
          // half. The width of 10 is even, so no byte is shared between two rows.
          src.push_back(static_cast<uint8_t>(v << 4));
        } else {
          src.back() |= v;
        }
      }
    }
    GXI_tdst_TextureDesc d = {static_cast<uint16_t>(w), c.h, c.bpp, 0, 0, 0.0f, src.data(),
                              static_cast<uint32_t>(src.size()), nullptr, 0};
    ASSERT_EQ(GXI_Texture_Load(nullptr, &d, 3), 1);
    // Entry k: bytes (k * 16, 255 - k * 16, k * 8, 0x80).
    std::vector<uint8_t> colours;
    for (uint32_t k = 0; k < 256; ++k) colours.insert(colours.end(), {uint8_t(k * 16), uint8_t(255 - k * 16), uint8_t(k * 8), 0x80});
    GXI_tdst_Palette pal = {c.flags, colours.data(), 256};
    ASSERT_EQ(GXI_Palette_Load(nullptr, &pal, 4), 1);
    // Entry 5 was never loaded: it is built from the index texels of entry 3 and palette 4, and
    // the -1 names no other entry to take data from.
    GXI_Set_Texture_Palette(nullptr, 5, 3, 4, -1);
    const GXI_tdst_Texture& e = gs_st_Textures.dst_Textures[5];
    EXPECT_EQ(e.ul_Format, 15u);
    EXPECT_EQ(e.l_Palette, 4);
    EXPECT_EQ(e.st_TexObj.format, c.bpp == 8 ? GX_TF_C8 : GX_TF_C4);
    EXPECT_EQ(e.st_TexObj.tlut, gs_st_Textures.dst_Palettes[4].ul_Name);
    const std::vector<uint8_t> out = Decode(e, e.st_TexObj.format, &gs_st_Textures.dst_Palettes[4]);
    for (uint32_t y = 0; y < c.h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t k = (x + y) % 16;
        const uint8_t* t = &out[(y * w + x) * 4];
        // Only the bits a TLUT format can hold are compared, since the decoder widens them back to
        // 8. For k = 3 the entry is 48, 207, 24, 0x80: RGB5A3 keeps red 24 >> 4 = 1, while RGB565
        // takes red from 207 and keeps 25.
        if (c.flags & 2) {
          // RGB5A3 with alpha: red from byte 2, green byte 1, blue byte 0, each 4 bits.
          EXPECT_EQ(t[0] >> 4, (k * 8) >> 4);
          EXPECT_EQ(t[1] >> 4, (255 - k * 16) >> 4);
          EXPECT_EQ(t[2] >> 4, (k * 16 & 255) >> 4);
          EXPECT_EQ(t[3] >> 5, 0x80 >> 5);
        } else {
          // RGB565: red byte 1, green byte 2, blue byte 3.
          EXPECT_EQ(t[0] >> 3, (255 - k * 16) >> 3);
          EXPECT_EQ(t[1] >> 2, (k * 8) >> 2);
          EXPECT_EQ(t[2] >> 3, 0x80 >> 3);
          EXPECT_EQ(t[3], 255);
        }
      }
    }
  }
}

TEST_F(Textures, TlutNamesAndPaletteGrowth) {
  const std::vector<uint8_t> colours(256 * 4, 0x40);
  const GXI_tdst_Palette small = {0x1, colours.data(), 16};
  std::vector<uint32_t> names;
  for (uint32_t i = 0; i < 5; ++i) {
    ASSERT_EQ(GXI_Palette_Load(nullptr, &small, i), 1);
    names.push_back(gs_st_Textures.dst_Palettes[i].ul_Name);
  }
  // The counters run on across tests; only their order is fixed.
  for (uint32_t i = 1; i < 5; ++i) EXPECT_EQ(names[i], GX_BIGTLUT0 + (names[i - 1] - GX_BIGTLUT0 + 1) % 4);
  EXPECT_EQ(gs_st_Textures.ul_PaletteCount, 256u);
  void* kept = gs_st_Textures.dst_Palettes[2].p_Data;
  ASSERT_EQ(GXI_Palette_Load(nullptr, &small, 300), 1);
  // The table grows to 16 entries past the index asked for: 300 + 16 = 316. Growing must carry the
  // old entries over, so palette 2 still points at the same colours.
  EXPECT_EQ(gs_st_Textures.ul_PaletteCount, 316u);
  EXPECT_EQ(gs_st_Textures.dst_Palettes[2].p_Data, kept);
  // A palette with fewer colours than its flag says is refused.
  const GXI_tdst_Palette shortOne = {0x0, colours.data(), 16};
  EXPECT_EQ(GXI_Palette_Load(nullptr, &shortOne, 7), 0);
}

TEST_F(Textures, DamagedDescriptionsAreRefused) {
  // The buffer is larger than any size passed below, so a refusal has to come from the description
  // and not from memory that happens to be unreadable.
  std::vector<uint8_t> data(64 * 64 * 4, 0);
  struct Case {
    uint16_t w, h;
    uint8_t bpp, format;
    uint8_t levels;
    uint32_t size;
    uint32_t maskSize;
    uint32_t index;
  };
  // Several sizes are one byte short: 63 of 64 at 32 or 8 bits, 31 of 32 at 4 bits, and a mask of
  // 2047. A 64 x 64 DXT1 image fills 2048 bytes with its first level alone, so 5 levels cannot
  // fit. Index 8 is one past the table, and 65535 x 65535 x 4 bytes does not fit in 32 bits.
  for (const Case c : {Case{0, 4, 32, 0, 0, 64, 0, 1}, Case{4, 4, 32, 0, 0, 63, 0, 1}, Case{4, 4, 16, 0, 0, 64, 0, 1},
                       Case{8, 8, 8, 0, 0, 63, 0, 1}, Case{8, 8, 4, 0, 0, 31, 0, 1}, Case{4, 4, 32, 0, 0, 64, 0, 8},
                       Case{64, 64, 4, GXI_Cuc_SourceDXT1, 5, 2048, 0, 1},
                       Case{64, 64, 4, GXI_Cuc_SourceDXT1, 0, 2048, 2047, 1},
                       Case{65535, 65535, 32, 0, 0, 64, 0, 1}}) {
    SCOPED_TRACE(c.w * 1000 + c.size);
    GXI_tdst_TextureDesc d = {c.w, c.h, c.bpp, c.format, c.levels, 0.0f, data.data(), c.size,
                              c.maskSize ? data.data() : nullptr, c.maskSize};
    EXPECT_EQ(GXI_Texture_Load(nullptr, &d, c.index), 0);
    // A refused load must leave the entry empty, even when the texels were good and only the mask
    // was short.
    EXPECT_EQ(gs_st_Textures.dst_Textures[1].p_Data, nullptr);
    EXPECT_EQ(gs_st_Textures.dst_Textures[1].p_Mask, nullptr);
  }
}

TEST_F(Textures, SharedIndexDataIsFreedOnceAndAnimationSwapsData) {
  std::vector<uint8_t> src(64, 7);
  GXI_tdst_TextureDesc d = {8, 8, 8, 0, 0, 0.0f, src.data(), 64, nullptr, 0};
  ASSERT_EQ(GXI_Texture_Load(nullptr, &d, 0), 1);
  ASSERT_EQ(GXI_Texture_Load(nullptr, &d, 1), 1);
  const std::vector<uint8_t> colours(256 * 4, 0x40);
  const GXI_tdst_Palette pal = {0x0, colours.data(), 256};
  ASSERT_EQ(GXI_Palette_Load(nullptr, &pal, 0), 1);
  GXI_Set_Texture_Palette(nullptr, 1, 1, 0, 0);  // entry 1 over entry 0's data
  EXPECT_EQ(gs_st_Textures.dst_Textures[1].p_Data, gs_st_Textures.dst_Textures[0].p_Data);
  GXI_Set_Texture_Palette(nullptr, 0, 0, -1, -1);  // no palette: nothing happens
  EXPECT_EQ(gs_st_Textures.dst_Textures[0].ul_Format, 1u);
  // Entry 0 gets its palette here so that it can serve as a whole frame below; the refused call
  // above left its format untouched.
  GXI_Set_Texture_Palette(nullptr, 0, 0, 0, -1);
  // An animated texture's own entry is never loaded: its first frame gives it the frame's whole texture
  // (drawn as that frame, not as texture 0), then each frame its data.
  GXI_SetAnimatedTexture(2, 0);
  const GXI_tdst_Texture& animated = gs_st_Textures.dst_Textures[2];
  EXPECT_EQ(animated.st_TexObj.data, gs_st_Textures.dst_Textures[0].p_Data);
  EXPECT_EQ(animated.st_TexObj.width, 8);
  EXPECT_EQ(animated.ul_Format, gs_st_Textures.dst_Textures[0].ul_Format);
  // The animated entry is used under its own number, with no other texture put in its place.
  EXPECT_EQ(GXI_RS_UseTexture(2), 2);
  std::vector<uint8_t> other(64, 9);
  GXI_tdst_TextureDesc next = {8, 8, 8, 0, 0, 0.0f, other.data(), 64, nullptr, 0};
  ASSERT_EQ(GXI_Texture_Load(nullptr, &next, 3), 1);
  GXI_SetAnimatedTexture(2, 3);
  EXPECT_EQ(animated.st_TexObj.data, gs_st_Textures.dst_Textures[3].p_Data);
  GXI_Texture_Unload(nullptr, 2);  // frees no frame's data
  GXI_Texture_Unload(nullptr, 1);  // frees nothing it does not own; ASan sees a double free otherwise
  EXPECT_NE(gs_st_Textures.dst_Textures[0].p_Data, nullptr);
  EXPECT_NE(gs_st_Textures.dst_Textures[3].p_Data, nullptr);
}


TEST_F(Textures, ReloadsRewriteTexelsInPlaceAndRefuseTheWrongKind) {
  std::vector<uint8_t> src(6 * 5 * 4, 0);
  GXI_tdst_TextureDesc d = {6, 5, 32, 0, 0, 0.0f, src.data(), static_cast<uint32_t>(src.size()), nullptr, 0};
  ASSERT_EQ(GXI_Texture_Load(nullptr, &d, 0), 1);
  std::vector<uint8_t> argb;
  // Reloaded texels come as alpha, red, green, blue, unlike the blue, green, red, alpha order of
  // the first load.
  for (uint32_t i = 0; i < 30; ++i) argb.insert(argb.end(), {uint8_t(200 + i), uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
  // One byte short of 6 x 5 x 4 = 120 is refused rather than partly copied.
  EXPECT_FALSE(GXI_ReloadTexture(argb.data(), static_cast<uint32_t>(argb.size() - 1), 0));
  ASSERT_TRUE(GXI_ReloadTexture(argb.data(), static_cast<uint32_t>(argb.size()), 0));
  const std::vector<uint8_t> out = Decode(gs_st_Textures.dst_Textures[0], GX_TF_RGBA8);
  for (uint32_t i = 0; i < 30; ++i) {
    EXPECT_EQ(out[4 * i], i);
    EXPECT_EQ(out[4 * i + 2], 3 * i);
    EXPECT_EQ(out[4 * i + 3], 200 + i);
  }
  // An RGBA8 entry takes no index data, an index entry no RGBA8 texels.
  std::vector<uint8_t> idx(6 * 5, 0);
  EXPECT_FALSE(GXI_ReloadTexture2(idx.data(), static_cast<uint32_t>(idx.size()), 0));
  GXI_tdst_TextureDesc c8 = {6, 5, 8, 0, 0, 0.0f, idx.data(), static_cast<uint32_t>(idx.size()), nullptr, 0};
  ASSERT_EQ(GXI_Texture_Load(nullptr, &c8, 1), 1);
  EXPECT_FALSE(GXI_ReloadTexture(argb.data(), static_cast<uint32_t>(argb.size()), 1));
  // Values start at 1 so that a written texel can be told from the zero padding of the tiles.
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<uint8_t>(i + 1);
  ASSERT_TRUE(GXI_ReloadTexture2(idx.data(), static_cast<uint32_t>(idx.size()), 1));
  // Row 4 of the first tile holds texels (0..5, 4); the rest of that row stays clear.
  const uint8_t* tile = gs_st_Textures.dst_Textures[1].p_Data;
  // C8 tiles are 8 x 4 texels in 32 bytes. Source index 3 * 6 = 18 holds 19 and opens the tile's
  // last row; columns 6 and 7 are padding. The fifth source row begins with 25 and falls into the
  // next tile, at byte 32.
  EXPECT_EQ(tile[3 * 8 + 0], 19);
  EXPECT_EQ(tile[3 * 8 + 5], 24);
  EXPECT_EQ(tile[3 * 8 + 6], 0);
  EXPECT_EQ(tile[32 + 0], 25);
}

TEST(CustomTexture, Dxt1KeepsItsColoursAndEightBitImagesDecodeThroughTheirPalette) {
  // One 8 x 4 DXT1 image: red 31 stays 31; index halves 0x1B00 and 0x00E4 reversed field by field.
  const uint8_t dxt[16] = {0xF8, 0x1F, 0, 0, 0x1B, 0x00, 0x00, 0xE4, 0, 0, 0, 0, 0, 0, 0, 0};
  GXITexture cmpr(8, 4, dxt, sizeof dxt, GXITexture::Cul_FormatDXT1, nullptr);
  ASSERT_NE(cmpr.p_Data, nullptr);
  EXPECT_EQ(cmpr.st_TexObj.format, GX_TF_CMPR);
  EXPECT_EQ(cmpr.p_Data[0], 0xF8);
  // Each 16-bit half is reversed in its own place: 0x1B00 becomes 0x00E4 and stays first, and
  // 0x00E4 becomes 0x1B00.
  EXPECT_EQ(cmpr.p_Data[4] << 8 | cmpr.p_Data[5], 0x00E4);
  EXPECT_EQ(cmpr.p_Data[6] << 8 | cmpr.p_Data[7], 0x1B00);
  // Short data and unknown formats give an empty texture, which Apply leaves unbound.
  EXPECT_EQ(GXITexture(8, 4, dxt, 15, GXITexture::Cul_FormatDXT1, nullptr).p_Data, nullptr);
  EXPECT_EQ(GXITexture(8, 4, dxt, 16, 7, nullptr).p_Data, nullptr);

  std::vector<uint8_t> palette;
  // Palette bytes run red, green, blue, alpha. Alpha 0xE0 is 7 in the three bits RGB5A3 has for
  // it, the most it can hold.
  for (uint32_t k = 0; k < 256; ++k) palette.insert(palette.end(), {uint8_t(k), uint8_t(255 - k), 0x30, 0xE0});
  std::vector<uint8_t> indices(12 * 5);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 4);
  GXITexture c8(12, 5, indices.data(), static_cast<uint32_t>(indices.size()), GXITexture::Cul_FormatIndexed8,
                palette.data());
  ASSERT_NE(c8.p_TlutData, nullptr);
  std::vector<uint16_t> tlut(256);
  for (uint32_t i = 0; i < 256; ++i) tlut[i] = static_cast<uint16_t>(c8.p_TlutData[2 * i] << 8 | c8.p_TlutData[2 * i + 1]);
  std::vector<uint8_t> out(12 * 5 * 4);
  ASSERT_TRUE(GXHostDecodeTexture(c8.p_Data, 12, 5, GX_TF_C8, tlut.data(), GX_TL_RGB5A3, 256, out.data()));
  for (size_t i = 0; i < indices.size(); ++i) {
    EXPECT_EQ(out[4 * i] >> 4, indices[i] >> 4);
    EXPECT_EQ(out[4 * i + 1] >> 4, (255 - indices[i]) >> 4);
    EXPECT_EQ(out[4 * i + 3] >> 5, 7);
  }
  GXHostTraceStart();
  c8.Apply();
  const std::vector<std::string> trace = GXHostTraceStop();
  ASSERT_FALSE(trace.empty());
  // Loading the texture object has to be the last GX call. The line reads map 0, size 12 x 5 and
  // format 9, which is GX_TF_C8.
  EXPECT_EQ(trace.back(), "GXLoadTexObj 0 12x5 9");
}

TEST(CustomTexture, ShadowTargetRampAndCopy) {
  GXITexture shadow(64, 32);
  ASSERT_NE(shadow.p_TlutData, nullptr);
  // Entry k is (k - 1) x 255 / 13 cut to a whole number and held within 0 to 255: k = 2 gives
  // 19.6, stored as 19, and k = 14 gives 255. Both bytes of an entry are the same.
  const uint8_t ramp[16] = {0, 0, 19, 39, 58, 78, 98, 117, 137, 156, 176, 196, 215, 235, 255, 255};
  for (uint32_t k = 0; k < 16; ++k) {
    EXPECT_EQ(shadow.p_TlutData[2 * k], ramp[k]);
    EXPECT_EQ(shadow.p_TlutData[2 * k + 1], ramp[k]);
  }
  // Four-bit indices match the 16 entries of the ramp.
  EXPECT_EQ(shadow.st_TexObj.format, GX_TF_C4);
  GXHostTraceStart();
  shadow.CopyFromFB();
  const std::vector<std::string> trace = GXHostTraceStop();
  bool copied = false;
  for (const std::string& line : trace) copied |= line.rfind("GXCopyTex", 0) == 0;
  EXPECT_TRUE(copied);
  // With the third argument true the target is a direct-colour texture instead of an indexed one.
  EXPECT_EQ(GXITexture(640, 480, true).st_TexObj.format, GX_TF_RGBA8);
}

}  // namespace
