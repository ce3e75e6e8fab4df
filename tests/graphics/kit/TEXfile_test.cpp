/*
 * Builds texture and palette files in memory, damages some of them, and checks what the reader
 * makes of them. A read has two steps that share one description: TEX_l_File_GetInfo fills in
 * size, depth and kind, then TEX_l_File_GetContent brings the pixels. The description owns the
 * pixels until TEX_File_FreeDescription, while data of animated and procedural kinds is released
 * by the test that asked for it. The last tests cover pixel conversion and memory sizes, which
 * need no file.
 */
#include "graphics/kit/TEXfile.h"

#include <cstring>

#include "graphics/kit/MATSprite.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/kit/TEXprocedural.h"
#include "kit_fixture.h"
#include "tools/texturewriter.h"

using kit_test::KitTest;
using tools::TextureTrailer;

namespace {

constexpr uint32_t kKey = 0x1000;

// Mark and magic words keep the defaults of TextureTrailer, so the trailer is valid until a test
// changes it.
TextureTrailer Trailer(uint8_t kind, uint8_t format, uint16_t w, uint16_t h, uint16_t flags = 0) {
  TextureTrailer t;
  t.kind = kind;
  t.format = format;
  t.width = w;
  t.height = h;
  t.flags = flags;
  return t;
}

// Takes a count of bytes from the list, so zeros are kept where a string literal would end.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

class TexFileTest : public KitTest {
 protected:
  void TearDown() override {
    TEX_File_FreeDescription(&desc_);
    KitTest::TearDown();
  }
  // Reads the file of kKey: the description (full reader), then, when asked, the content.
  int32_t Info(const std::string& file, int32_t trailerOnly = 0) {
    OpenFiles({{kKey, file}});
    // The old description is overwritten and not freed, so a test that has read pixels must free
    // them before it reads another file.
    desc_ = {};
    return TEX_l_File_GetInfo(kKey, &desc_, trailerOnly);
  }
  int32_t InfoAndContent(const std::string& file) {
    // A refused description gives -1, which keeps it apart from a 0 returned by the content step.
    if (Info(file) == 0) return -1;
    return TEX_l_File_GetContent(kKey, &desc_);
  }
  std::string Pixels() const {
    return std::string(static_cast<const char*>(desc_.p_Bitmap), desc_.ul_BitmapSize);
  }
  TEX_tdst_File_Desc_ desc_ = {};
};

TEST_F(TexFileTest, DescriptionsOfEveryKind) {
  struct Case {
    const char* name;
    TextureTrailer trailer;
    std::string payload;
    int32_t result;
    uint16_t w, h;
    uint8_t bpp;
  };
  tools::OtxHeader otx4;
  otx4.format = 2;
  otx4.width = 8;
  otx4.height = 8;
  otx4.paletteKey = 0x77;
  // Pictures with a header of their own take their size from it, even over a trailer that says 0 x
  // 0; the raw kinds rely on the trailer. The refused rows at the end still expect the trailer's
  // size and depth, as these are filled in before the kind is turned down.
  const Case cases[] = {
      {"tga24", Trailer(1, 0x20, 0, 0), tools::TgaPayload(3, 2, 24, std::string(18, 'a'), false), 1, 3, 2, 24},
      {"tga32rle", Trailer(1, 0x10, 0, 0), tools::TgaPayload(4, 4, 32, std::string(64, 'b'), true), 1, 4, 4, 32},
      {"bmp8", Trailer(2, 0x40, 0, 0), tools::BmpPayload(4, 2, 8, std::string(8, 1)), 1, 4, 2, 8},
      {"bmp24", Trailer(2, 0x20, 0, 0), tools::BmpPayload(2, 2, 24, std::string(12, 1)), 1, 2, 2, 24},
      {"raw16", Trailer(6, 0x30, 2, 2), std::string(8, 'r'), 1, 2, 2, 16},
      {"otx4", Trailer(10, 0x50, 0, 0), tools::OtxPayload(otx4, std::string(32, 0)), 1, 8, 8, 4},
      {"rawpal", Trailer(7, 0x40, 16, 8), tools::RawPalettePayload(1, 2, 3), 1, 16, 8, 8},
      {"jpeg", Trailer(3, 0x10, 4, 4), "jpeg bytes", 0, 4, 4, 32},
      {"kind0", Trailer(0, 0x10, 4, 4), "", 0, 4, 4, 32},
      {"kind8", Trailer(8, 0x10, 4, 4), "", 0, 4, 4, 32},
      {"kind11", Trailer(11, 0x10, 4, 4), "", 0, 4, 4, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Info(tools::TextureFile(c.trailer, c.payload)), c.result);
    EXPECT_EQ(desc_.uw_Width, c.w);
    EXPECT_EQ(desc_.uw_Height, c.h);
    EXPECT_EQ(desc_.uc_BPP, c.bpp);
    TEX_File_FreeDescription(&desc_);
  }
  // The type of the last row is still there after the description was freed.
  EXPECT_EQ(desc_.st_Tex.uc_Type, 11);
}

TEST_F(TexFileTest, TrailerOnlyReadsStopAfterTheTrailerExceptForKindsWithTheirOwnData) {
  // A refused kind still succeeds with its trailer's description.
  EXPECT_EQ(Info(tools::TextureFile(Trailer(8, 0x20, 5, 7), ""), 1), 1);
  EXPECT_EQ(desc_.uw_Width, 5);
  EXPECT_EQ(desc_.uc_BPP, 24);
  tools::OtxHeader h;
  h.width = 16;
  h.height = 4;
  // The trailer says 1 x 1, but this kind's header is read even now and its 16 wins. The flag for
  // a trailer-only read is then not set.
  EXPECT_EQ(Info(tools::TextureFile(Trailer(10, 0x10, 1, 1), tools::OtxPayload(h, std::string(256, 0))), 1), 1);
  EXPECT_EQ(desc_.uw_Width, 16);
  EXPECT_EQ(desc_.uw_DescFlags & TEX_Cuw_DF_TrailerOnly, 0);
}

TEST_F(TexFileTest, AnyDamagedMarkOrMagicWordIsRefusedWhateverTheKind) {
  // Reads of the trailer alone are used, so the refusal can't come from the payload. Flipping one
  // bit makes the word differ from its default, whatever that is.
  for (uint8_t kind : {1, 6, 7, 10}) {
    for (int word = 0; word < 4; ++word) {
      SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " word " << word);
      TextureTrailer t = Trailer(kind, 0x20, 2, 2);
      (word == 0 ? t.mark : word == 1 ? t.magic0 : word == 2 ? t.magic1 : t.magic2) ^= 0x100;
      EXPECT_EQ(Info(tools::TextureFile(t, std::string(12, 0)), 1), 0);
    }
  }
}

TEST_F(TexFileTest, TextureFlagsFourWithoutStoreOrFontBecomeSix) {
  struct Case {
    // 0xC loses its 0x8 on the way to 0x6, while 0x204, 0x44 and 0x5 come back unchanged.
    uint16_t in, out;
  } cases[] = {{0x4, 0x6}, {0xC, 0x6}, {0x204, 0x204}, {0x44, 0x44}, {0x5, 0x5}};
  for (Case c : cases) {
    Info(tools::TextureFile(Trailer(6, 0x20, 1, 1, c.in), ""), 1);
    EXPECT_EQ(desc_.st_Tex.uw_Flags, c.out) << c.in;
  }
}

TEST_F(TexFileTest, TgaContentPlainAndRunLength) {
  // A plain 24-bit picture behind a colour map that is skipped.
  const std::string plain = "abcdefghijkl";
  // The colour map is two entries of 24 bits, the six bytes of MAPMAP. A reader that failed to
  // step over them would take them for the first two pixels.
  EXPECT_EQ(InfoAndContent(tools::TextureFile(Trailer(1, 0x20, 0, 0),
                                              tools::TgaPayload(2, 2, 24, plain, false, 2, 24, "MAPMAP"))),
            1);
  EXPECT_TRUE(Pixels() == plain);
  EXPECT_EQ(desc_.uw_PaletteLength, 2);
  TEX_File_FreeDescription(&desc_);
  desc_.uw_PaletteLength = 0;  // the colour map is not kept: nothing to free

  // A run packet of 24-bit pixels repeats the three bytes in file order.
  const std::string run24 = Bytes({0x83, 1, 2, 3});
  std::string rle = tools::TgaPayload(2, 2, 24, "", false) + run24;
  // Byte 2 of a TGA header is the image type; 10 is true colour with run-length packets.
  rle[2] = 10;
  EXPECT_EQ(InfoAndContent(tools::TextureFile(Trailer(1, 0x20, 0, 0), rle)), 1);
  EXPECT_TRUE(Pixels() == Bytes({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
  TEX_File_FreeDescription(&desc_);

  // 32-bit: a raw packet then a run packet fill consecutive pixels.
  std::string rle32 = tools::TgaPayload(3, 1, 32, "", false) + Bytes({0x00, 9, 8, 7, 6, 0x81, 1, 2, 3, 4});
  rle32[2] = 10;
  EXPECT_EQ(InfoAndContent(tools::TextureFile(Trailer(1, 0x10, 0, 0), rle32)), 1);
  EXPECT_TRUE(Pixels() == Bytes({9, 8, 7, 6, 1, 2, 3, 4, 1, 2, 3, 4}));

  // The writer's encoder round-trips through the reader.
  std::string pic;
  // The first 40 pixels are equal, five rows of 8, and the other 24 all differ, so the encoder
  // meets both long runs and pixels without repeats.
  for (int i = 0; i < 64; ++i) pic += std::string(4, static_cast<char>(i < 40 ? 7 : i));
  TEX_File_FreeDescription(&desc_);
  EXPECT_EQ(InfoAndContent(tools::TextureFile(Trailer(1, 0x10, 0, 0), tools::TgaPayload(8, 8, 32, pic, true))), 1);
  EXPECT_TRUE(Pixels() == pic);
}

TEST_F(TexFileTest, DamagedPicturesAreRefused) {
  struct Case {
    const char* name;
    TextureTrailer trailer;
    std::string payload;
  };
  // 0x8F announces a run of 16 pixels of four bytes, but only two bytes follow.
  std::string shortRle = tools::TgaPayload(4, 4, 32, "", false) + Bytes({0x8F, 1, 2});
  shortRle[2] = 10;
  // 0x81 fills two of the 16 pixels, and then the data ends.
  std::string endedRle = tools::TgaPayload(4, 4, 32, "", false) + Bytes({0x81, 1, 2, 3, 4});
  endedRle[2] = 10;
  tools::OtxHeader otx;
  otx.width = 16;
  otx.height = 16;
  otx.levels = 1;
  // Most rows miss by little: 4 x 4 x 3 is 48 bytes and 47 are given, 2 x 2 x 4 is 16 and 15 are
  // given. The height 0xFFFFFFFE is -2 as a signed number, the BMP way to store rows from the top.
  const Case cases[] = {
      {"tga pixels short", Trailer(1, 0x20, 0, 0), tools::TgaPayload(4, 4, 24, std::string(47, 0), false)},
      {"tga colour map past the end", Trailer(1, 0x20, 0, 0), tools::TgaPayload(1, 1, 24, "abc", false, 9000, 32)},
      {"tga run cut", Trailer(1, 0x10, 0, 0), shortRle},
      {"tga runs end early", Trailer(1, 0x10, 0, 0), endedRle},
      {"tga no pixels", Trailer(1, 0x20, 0, 0), tools::TgaPayload(0, 4, 24, "", false)},
      {"tga header cut", Trailer(1, 0x20, 0, 0), std::string(10, 0)},
      {"bmp depth 4", Trailer(2, 0x10, 0, 0), tools::BmpPayload(2, 2, 4, std::string(2, 0))},
      {"bmp short", Trailer(2, 0x10, 0, 0), tools::BmpPayload(2, 2, 32, std::string(15, 0))},
      {"bmp top-down", Trailer(2, 0x10, 0, 0), tools::BmpPayload(2, 0xFFFFFFFEu, 32, std::string(16, 0))},
      {"raw short", Trailer(6, 0x10, 2, 2), std::string(15, 0)},
      {"raw empty picture", Trailer(6, 0x10, 0, 2), std::string(15, 0)},
      {"otx levels short", Trailer(10, 0x10, 0, 0), tools::OtxPayload(otx, std::string(16 * 16 * 4 + 8 * 8 * 4 - 1 - 4, 0))},
      {"otx header cut", Trailer(10, 0x10, 0, 0), std::string("\x03\0\0\0", 4) + std::string(10, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Either step may refuse: -1 comes from the description and 0 from the content.
    EXPECT_LE(InfoAndContent(tools::TextureFile(c.trailer, c.payload)), 0);
    TEX_File_FreeDescription(&desc_);
  }
  // A file shorter than its trailer.
  EXPECT_EQ(Info(std::string(31, '\xFF')), 0);
}

TEST_F(TexFileTest, OtxLevelsVersionsAndPlanes) {
  struct Case {
    uint32_t version, format, w, h, levels;
    uint32_t bytes;
    uint8_t bpp;
    float lod;
  };
  // Levels count those after the first: 64 x 64 with 2 adds 32 x 32 and 16 x 16. Sides stop
  // shrinking at 8, so 16 x 16 with 3 adds 8 x 8 three times. Formats 5, 6 and 12 store blocks of
  // 4 x 4 pixels, so 32 x 32 in format 5 is 8 x 8 blocks of 8 bytes.
  const Case cases[] = {
      {3, 0, 64, 64, 2, 64 * 64 * 4 + 32 * 32 * 4 + 16 * 16 * 4, 32, 0.0f},
      {3, 0, 16, 16, 3, 16 * 16 * 4 + 3 * 8 * 8 * 4, 32, 0.0f},
      {2, 5, 32, 32, 1, 8 * 8 * 8 + 16 * 16 / 2, 4, -2.0f},
      {3, 5, 32, 32, 0, 8 * 8 * 8, 4, 1.5f},
      {3, 6, 8, 8, 0, 2 * 2 * 16, 8, 0.0f},
      {1, 10, 8, 4, 0, 32, 8, 0.0f},
      {3, 12, 8, 8, 0, 2 * 2 * 8, 4, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " v" << c.version);
    tools::OtxHeader h;
    h.version = c.version;
    h.format = c.format;
    h.width = c.w;
    h.height = c.h;
    h.levels = c.levels;
    // The same bias is written for all rows, but comes back only in version 3 with formats 5 and
    // 12. The version 2 row expects -2.0 and the others 0.
    h.lod = 1.5f;
    // The writer's own size is held against the table first, so a wrong payload isn't mistaken for
    // a reader error.
    ASSERT_EQ(tools::OtxLevelBytes(c.format, c.w, c.h, c.levels), c.bytes);
    // Format 12 stores two planes of equal size, one after the other. The bitmap size counts one
    // of them, and the second goes to p_Bitmap2.
    const uint32_t planes = c.format == 12 ? 2 : 1;
    std::string px;
    // Steps of 7 give the two planes different bytes, so an exchange of them would show.
    for (uint32_t i = 0; i < c.bytes * planes; ++i) px.push_back(static_cast<char>(i * 7));
    EXPECT_EQ(InfoAndContent(tools::TextureFile(Trailer(10, 0x10, 0, 0), tools::OtxPayload(h, px))), 1);
    EXPECT_EQ(desc_.uc_BPP, c.bpp);
    EXPECT_EQ(desc_.ul_BitmapSize, c.bytes);
    EXPECT_TRUE(Pixels() == px.substr(0, c.bytes));
    if (planes == 2) {
      EXPECT_EQ(std::memcmp(desc_.p_Bitmap2, px.data() + c.bytes, c.bytes), 0);
    }
    EXPECT_EQ(desc_.uc_NbMipmaps, c.levels);
    EXPECT_EQ(desc_.f_LodBias, c.lod);
    TEX_File_FreeDescription(&desc_);
  }
}

TEST_F(TexFileTest, OtxPalettisedFormatsNameTheirPalette) {
  // Formats 1 and 2 take the palette key written in the file; the others in the table ignore it
  // and have a fixed key each.
  struct Case {
    uint32_t format;
    uint32_t palette;
  } cases[] = {{1, 0x1234}, {2, 0x1234}, {3, 0x24001BFE}, {4, 0x24001BFF}, {8, 0x24002029},
               {9, 0x2400202B}, {10, 0x24002028}, {11, 0x2400202A}};
  for (Case c : cases) {
    tools::OtxHeader h;
    h.format = c.format;
    h.width = h.height = 8;
    h.paletteKey = 0x1234;
    EXPECT_EQ(Info(tools::TextureFile(Trailer(10, 0x40, 0, 0), tools::OtxPayload(h, std::string(64, 0)))), 1);
    EXPECT_EQ(static_cast<uint32_t>(desc_.l_Palette), c.palette) << c.format;
    EXPECT_EQ(desc_.uc_PaletteBPC, 32);
    EXPECT_EQ(desc_.l_Alternative, -1);
    EXPECT_EQ(desc_.l_Raw, -1);
  }
  // An empty file (version 0) and an unknown format read nothing and succeed.
  EXPECT_EQ(Info(tools::TextureFile(Trailer(10, 0x10, 0, 0), std::string(4, 0))), 1);
  tools::OtxHeader h;
  h.format = 13;
  EXPECT_EQ(InfoAndContent(tools::TextureFile(Trailer(10, 0x10, 0, 0), tools::OtxPayload(h, ""))), 1);
}

TEST_F(TexFileTest, RawPictureWithPaletteKeysBySize) {
  struct Case {
    std::string payload;
    uint32_t raw, pal, alt;
  };
  // The number of keys follows from the payload's size. A missing alternative is 0xFFFFFFFF, and
  // four bytes are too few for the pair, so all three keys are then unset.
  const Case cases[] = {
      {tools::RawPalettePayload(5, 6), 5, 6, 0xFFFFFFFFu},
      {tools::RawPalettePayload(5, 6, 7), 5, 6, 7},
      {std::string(4, 1), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Info(tools::TextureFile(Trailer(7, 0x40, 4, 4), c.payload)), 1);
    // For this kind the trailer's font and magic fields are reused for the raw, palette and
    // alternative keys.
    EXPECT_EQ(desc_.st_Tex.ul_FontDesc, c.raw);
    EXPECT_EQ(desc_.st_Tex.ul_Magic0, c.pal);
    EXPECT_EQ(desc_.st_Tex.ul_Magic1, c.alt);
  }
}

TEST_F(TexFileTest, AnimatedAndProceduralDescriptions) {
  EXPECT_EQ(Info(tools::TextureFile(Trailer(9, 0x10, 0, 0),
                                    tools::AnimatedPayload(0x55, {{0x10, 2}, {0x11, 3}}, false))),
            1);
  // Here the font field holds the number of frames, 2, and the first magic field the 0x55 given to
  // the writer.
  EXPECT_EQ(desc_.st_Tex.ul_FontDesc, 2u);
  EXPECT_EQ(desc_.st_Tex.ul_Magic0, 0x55u);
  EXPECT_NE(desc_.uw_DescFlags & TEX_Cuw_DF_Generated, 0);
  auto* frames = static_cast<TEX_tdst_File_AnimFrame_*>(desc_.st_Tex.p_KindData);
  ASSERT_NE(frames, nullptr);
  EXPECT_EQ(frames[1].ul_Key, 0x11u);
  EXPECT_EQ(frames[1].w_Duration, 3);
  // The frame's texture is known by key alone so far, so its index is -1.
  EXPECT_EQ(frames[1].w_Index, -1);
  // The frame array belongs to the caller, and the next Info would overwrite the last pointer to
  // it.
  _MEM_Free(frames);
  // Frames beyond the data are refused.
  std::string cut = tools::AnimatedPayload(0, {{0x10, 2}, {0x11, 3}}, false);
  cut.resize(cut.size() - 1);
  EXPECT_EQ(Info(tools::TextureFile(Trailer(9, 0x10, 0, 0), cut)), 0);

  // The table of procedural types has to be set up before such a file is described, since its data
  // is created during the read.
  TEX_Procedural_Init();
  EXPECT_EQ(Info(tools::TextureFile(Trailer(5, 0x10, 0, 0), tools::ProceduralPayload(1, 32, 16, 2))), 1);
  EXPECT_EQ(desc_.uw_Width, 32);
  EXPECT_EQ(desc_.uw_Height, 16);
  EXPECT_EQ(desc_.uc_BPP, 32);
  EXPECT_EQ(desc_.st_Tex.ul_FontDesc, 2u);
  EXPECT_NE(desc_.st_Tex.uw_Flags & TEX_Cuw_TF_Store, 0);
  EXPECT_NE(desc_.st_Tex.p_KindData, nullptr);
  // The data is released by its own type's function, which expects a procedural, so a temporary
  // one is wrapped around it.
  TEX_tdst_Procedural_ p = {};
  p.p_Data = desc_.st_Tex.p_KindData;
  TEX_gast_ProceduralInterface[2].pfn_Free(&p);
  // No data: 128 x 128 of type 0.
  EXPECT_EQ(Info(tools::TextureFile(Trailer(5, 0x10, 0, 0), "")), 1);
  EXPECT_EQ(desc_.uw_Width, 128);
  EXPECT_EQ(desc_.st_Tex.ul_FontDesc, 0u);
}

TEST_F(TexFileTest, SpeedModeSkipsOtherKeysBeforeTheAskedOne) {
  const std::string px = "0123456789ab";
  // The stream is read in order, and each step uses up one file of the asked key. That key is
  // there twice, once for the description and once for the content; the two files before it are
  // passed over.
  OpenStream(0x500, {{0x2000, tools::TextureStreamFile(0x2000, Trailer(6, 0x20, 2, 2), "wrong!wrong!")},
                     {0x2001, tools::TextureStreamFile(0x2001, Trailer(6, 0x20, 2, 2), "other!other!")},
                     {kKey, tools::TextureStreamFile(kKey, Trailer(6, 0x20, 2, 2), px)},
                     {kKey, tools::TextureStreamFile(kKey, Trailer(6, 0x20, 2, 2), px)}});
  // The rest holds for this read mode alone, so the test stops if the stream didn't switch it on.
  ASSERT_EQ(BIG_gi_ReadMode, 2);
  EXPECT_EQ(TEX_l_File_GetInfo(kKey, &desc_, 0), 1);
  EXPECT_EQ(TEX_l_File_GetContent(kKey, &desc_), 1);
  EXPECT_TRUE(Pixels() == px);
  // The stream is spent: the next read finds nothing and fails instead of waiting.
  EXPECT_EQ(TEX_l_File_GetContent(kKey, &desc_), 0);
}

TEST_F(TexFileTest, PaletteFilesBySize) {
  std::vector<uint32_t> c256, c16;
  for (uint32_t i = 0; i < 256; ++i) c256.push_back(0x01020300u + i);
  for (uint32_t i = 0; i < 16; ++i) c16.push_back(0x00A0B0C0u + i);
  struct Case {
    const char* name;
    std::string file;
    int32_t result;
    uint8_t flags;
    uint32_t first, last, count;
  };
  // Three-byte colours get an alpha of 0xFF, and four-byte colours keep theirs, here 0x00 or 0x01.
  // Sizes 256 and 2176 are padded: 16 and 256 colours are read from the front. In the flags, 0x1
  // goes with 16 colours and 0x2 with four-byte colours. A size that isn't listed fails and leaves
  // 0x4.
  const Case cases[] = {
      {"48", tools::PaletteFile(c16, 3), 1, 0x19, 0xFFA0B0C0u, 0xFFA0B0CFu, 16},
      {"64", tools::PaletteFile(c16, 4), 1, 0x1B, 0x00A0B0C0u, 0x00A0B0CFu, 16},
      {"256", tools::PaletteFile(c16, 4, 256), 1, 0x1B, 0x00A0B0C0u, 0x00A0B0CFu, 16},
      {"768", tools::PaletteFile(c256, 3), 1, 0x18, 0xFF020300u, 0xFF0203FFu, 256},
      {"1024", tools::PaletteFile(c256, 4), 1, 0x1A, 0x01020300u, 0x010203FFu, 256},
      {"2176", tools::PaletteFile(c256, 4, 2176), 1, 0x1A, 0x01020300u, 0x010203FFu, 256},
      {"100", std::string(100, 0), 0, 0x4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEX_tdst_Palette_ p = {};
    p.ul_Key = 0x3000;
    OpenFiles({{0x3000, c.file}});
    EXPECT_EQ(TEX_File_LoadPalette(&p, 0), c.result);
    EXPECT_EQ(p.uc_Flags, c.flags);
    if (c.result == 1) {
      EXPECT_EQ(p.pul_Color[0], c.first);
      EXPECT_EQ(p.pul_Color[c.count - 1], c.last);
    }
    _MEM_Free(p.pul_Color);
    // Closes this row's files so that the next row can open its own under the same key.
    manager_->Shutdown();
  }
  // Red and blue exchanged: three-byte and four-byte colours.
  TEX_tdst_Palette_ p = {};
  // 3 + 45 bytes make the 48 of a 16-colour palette. Without the exchange the bytes 1, 2, 3 would
  // read as 0xFF030201.
  EXPECT_EQ(TEX_File_LoadPaletteBuffer(&p, Bytes({1, 2, 3}).append(45, 0).data(), 48, 1), 1);
  EXPECT_EQ(p.pul_Color[0], 0xFF010203u);
  EXPECT_EQ(TEX_File_LoadPaletteBuffer(&p, Bytes({1, 2, 3, 4}).append(60, 0).data(), 64, 1), 1);
  EXPECT_EQ(p.pul_Color[0], 0x04010203u);
  _MEM_Free(p.pul_Color);
  // An unknown key.
  p = {};
  p.ul_Key = 0xFFFFFFFFu;
  EXPECT_EQ(TEX_File_LoadPalette(&p, 0), 0);
}

TEST(TexConvert, PalettisedPixelsExpandAndSwap) {
  const uint32_t pal[4] = {0x11223344u, 0xAABBCCDDu, 0x01020304u, 0x0A0B0C0Du};
  // The last index, 9, is past the four colours of the palette and must give 0.
  const uint8_t idx8[4] = {1, 0, 3, 9};
  uint32_t out[4] = {};
  TEX_Convert_8To32(out, idx8, pal, 4, 4);
  EXPECT_EQ(out[0], 0xAABBCCDDu);
  EXPECT_EQ(out[2], 0x0A0B0C0Du);
  EXPECT_EQ(out[3], 0u);  // outside the palette
  // Red and blue change places while alpha and green stay: 0xAABBCCDD becomes 0xAADDCCBB.
  TEX_Convert_8To32SwapRB(out, idx8, pal, 4, 1);
  EXPECT_EQ(out[0], 0xAADDCCBBu);
  // The high half of a byte is the first pixel: 0x12 is colours 1 and 2, 0x30 is 3 and 0.
  const uint8_t idx4[2] = {0x12, 0x30};
  TEX_Convert_4To32(out, idx4, pal, 4, 4);
  EXPECT_EQ(out[0], pal[1]);
  EXPECT_EQ(out[1], pal[2]);
  EXPECT_EQ(out[2], pal[3]);
  EXPECT_EQ(out[3], pal[0]);
  TEX_Convert_4To32SwapRB(out, idx4, pal, 4, 2);
  EXPECT_EQ(out[1], 0x01040302u);
  uint32_t keep[1] = {7};
  // Without a palette the output is left as it was.
  TEX_Convert_8To32(keep, idx8, nullptr, 0, 1);
  EXPECT_EQ(keep[0], 7u);
  uint32_t px[2] = {0x11223344u, 0xFF0000FFu};
  TEX_Convert_32SwapRB(px, 2);
  EXPECT_EQ(px[0], 0x11443322u);
  EXPECT_EQ(px[1], 0xFFFF0000u);
}

TEST(TexMemory, NeededBytesWithAndWithoutMipmaps) {
  struct Case {
    uint16_t w, h, flags;
    uint8_t bpp;
    int32_t bytes;
  } cases[] = {
      {64, 64, 0, 32, 16384},
      {64, 64, 0x8, 32, 16384 + 4096 + 1024 + 256 + 64 + 16 + 4},
      {8, 2, 0x8, 8, 16 + 4},
      {4, 4, 0x8, 4, 8 + 2 + 0},
  };
  for (Case c : cases) {
    TEX_tdst_File_Desc_ d = {};
    d.uw_Width = c.w;
    d.uw_Height = c.h;
    d.uc_BPP = c.bpp;
    d.st_Tex.uw_Flags = c.flags;
    EXPECT_EQ(TEX_l_MemoryNeeded(&d), c.bytes) << c.w << "x" << c.h;
  }
}

}  // namespace
