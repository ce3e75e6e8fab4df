#include "graphics/kit/TEXmanager.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "graphics/display/GDInterface.h"
#include "graphics/kit/MATSprite.h"
#include "graphics/kit/TEXanim.h"
#include "graphics/kit/TEXdevice.h"
#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXhardwareload.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/kit/TEXprocedural.h"
#include "kit_fixture.h"
#include "tools/texturewriter.h"

using kit_test::KitTest;

namespace {

// A device that records what reaches it.
struct Recorder {
  std::vector<std::string> calls;
  int32_t store = 0;
  TEX_tdst_Manager_ manager = {TEX_Cul_Mgr_Default};
  uint8_t lastBpp = 0;
};
Recorder* g_rec = nullptr;

TEX_tdst_DeviceOps_ RecorderOps() {
  TEX_tdst_DeviceOps_ ops = {};
  ops.pfn_LoadTexture = [](GDInterface*, TEX_tdst_Data_*, TEX_tdst_File_Desc_* d, int32_t i) {
    g_rec->calls.push_back("load " + std::to_string(i));
    g_rec->lastBpp = d->uc_BPP;
  };
  ops.pfn_StoreTexture = [](GDInterface*, TEX_tdst_Data_*, TEX_tdst_File_Desc_*, int32_t i) {
    g_rec->calls.push_back("store " + std::to_string(i));
    return g_rec->store;
  };
  ops.pfn_GetManager = [](GDInterface*) { return &g_rec->manager; };
  return ops;
}

class TexManagerTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    g_rec = &rec_;
    ops_ = RecorderOps();
    TEX_SetDeviceOps(&ops_);
  }
  void TearDown() override {
    TEX_SetDeviceOps(nullptr);
    g_rec = nullptr;
    KitTest::TearDown();
  }
  Recorder rec_;
  TEX_tdst_DeviceOps_ ops_ = {};
};

TEX_tdst_File_Desc_ RawPal(uint32_t raw, uint32_t pal, uint32_t alt, uint16_t flags = 0) {
  TEX_tdst_File_Desc_ d = {};
  d.st_Tex.uc_Type = TEX_FP_RawPal;
  d.st_Tex.uw_Flags = flags;
  d.st_Tex.ul_FontDesc = raw;
  d.st_Tex.ul_Magic0 = pal;
  d.st_Tex.ul_Magic1 = alt;
  return d;
}

TEST_F(TexManagerTest, RawPictureWithPaletteIsPairedUnderTheDefaultFlags) {
  TEX_tdst_Manager_ m;
  TEX_Manager_Init(&m);
  EXPECT_EQ(m.ul_Flags, 0x7105u);
  const int16_t t = TEX_w_List_AddTexture(0x10, 0, 0);
  TEX_tdst_File_Desc_ d = RawPal(0x11, 0x12, 0x13, TEX_Cuw_TF_KeepPalette);
  const int16_t raw = TEX_w_Manager_ChooseGoodInTex(&m, &d, t);
  ASSERT_GE(raw, 0);
  EXPECT_NE(raw, t);
  const TEX_tdst_Data_* rec = TEX_List_GetTexture(t);
  EXPECT_EQ(rec->w_Raw, raw);
  EXPECT_EQ(TEX_List_GetTexture(raw)->ul_Key, 0x11u);
  EXPECT_NE(rec->uw_Flags & TEX_Cuw_DF_Palettised, 0);
  EXPECT_EQ(d.ul_PairFlags, TEX_Cul_Pair_PaletteAndRaw);
  EXPECT_EQ(static_cast<int32_t>(d.st_Tex.ul_FontDesc), raw);
  EXPECT_EQ(static_cast<int32_t>(d.st_Tex.ul_Magic0), rec->w_Palette);
  const TEX_tdst_Palette_* pal = TEX_List_GetPalette(rec->w_Palette);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal->ul_Key, 0x12u);
  EXPECT_EQ(pal->uc_Flags & 0x18, 0x18);  // kept with texture flag 0x100
  // The raw picture is private: it is not queued for loading by itself.
  TEX_tdst_Iterator_ it;
  TEX_List_StartEnumeratingNonLoadedTextures(&it);
  while (TEX_tdst_Data_* n = TEX_List_GetNextNonLoadedTexture(&it)) EXPECT_NE(n->w_Index, raw);

  // Without bit 0x1000 the alternative picture is used.
  m.ul_Flags &= ~0x1000u;
  TEX_tdst_File_Desc_ d2 = RawPal(0x21, 0x22, 0x23);
  const int16_t t2 = TEX_w_List_AddTexture(0x20, 0, 0);
  const int16_t alt = TEX_w_Manager_ChooseGoodInTex(&m, &d2, t2);
  EXPECT_EQ(TEX_List_GetTexture(alt)->ul_Key, 0x23u);
  EXPECT_EQ(d2.ul_PairFlags, TEX_Cul_Pair_Alternative);
  // Without an alternative it pairs, marked for widening.
  TEX_tdst_File_Desc_ d3 = RawPal(0x31, 0x32, 0xFFFFFFFFu);
  const int16_t t3 = TEX_w_List_AddTexture(0x30, 0, 0);
  EXPECT_GE(TEX_w_Manager_ChooseGoodInTex(&m, &d3, t3), 0);
  EXPECT_EQ(d3.ul_PairFlags, TEX_Cul_Pair_PaletteAndRaw | TEX_Cul_Pair_Widen);
  // Nothing to pair with.
  TEX_tdst_File_Desc_ d4 = RawPal(0xFFFFFFFFu, 0x42, 0xFFFFFFFFu);
  EXPECT_EQ(TEX_w_Manager_ChooseGoodInTex(&m, &d4, t3), -1);
  TEX_tdst_File_Desc_ tga = {};
  tga.st_Tex.uc_Type = TEX_FP_TgaFile;
  EXPECT_EQ(TEX_w_Manager_ChooseGoodInTex(&m, &tga, t3), -1);
}

TEST_F(TexManagerTest, PalettisedOtxHoldsItsOwnPixels) {
  TEX_tdst_Manager_ m;
  TEX_Manager_Init(&m);
  const int16_t t = TEX_w_List_AddTexture(0x10, 0, 0);
  TEX_List_AddRefTexture(t);
  TEX_tdst_File_Desc_ d = {};
  d.st_Tex.uc_Type = TEX_FP_OtxFile;
  d.st_Tex.uc_Format = TEX_FF_4;
  d.uc_BPP = 4;
  d.l_Palette = 0x99;
  EXPECT_EQ(TEX_w_Manager_ChooseGoodInTex(&m, &d, t), t);
  const TEX_tdst_Data_* rec = TEX_List_GetTexture(t);
  EXPECT_EQ(rec->w_Raw, t);
  EXPECT_EQ(TEX_List_GetPalette(rec->w_Palette)->ul_Key, 0x99u);
  EXPECT_EQ(d.ul_PairFlags, 0u);
  // The depth decision keeps 4 bits; one outside reference destroys the self-paired record.
  std::vector<TEX_tdst_File_Desc_> all(2);
  all[t] = d;
  TEX_Manager_ComputeCompression(&m, all.data(), 2, 0);
  EXPECT_EQ(all[t].uc_BPP, 4);
  const int16_t pal = rec->w_Palette;
  TEX_List_AddRefPalette(pal);
  TEX_List_DestroyTexture(t);
  EXPECT_EQ(TEX_List_GetTexture(t), nullptr);
  EXPECT_EQ(TEX_List_GetRefCount(TEX_List_GetPalette(pal)->ul_State), 1u);
}

TEST_F(TexManagerTest, DepthDecisionPerClass) {
  TEX_tdst_Manager_ m;
  TEX_Manager_Init(&m);
  struct Case {
    uint8_t bpp, kind;
    uint16_t flags;
    uint16_t mode;
    uint32_t mgr;
    int32_t cls;
    uint8_t out;
  } cases[] = {
      {24, TEX_FP_TgaFile, 0, 0, 0x7105, 0, 32},
      {16, TEX_FP_TgaFile, 0, 0, 0x7105, 0, 32},
      {24, TEX_FP_TgaFile, 0, 0, 0x7105 | 0x200, 0, 24},
      {16, TEX_FP_TgaFile, 0, 0, 0x7105 | 0x400, 0, 16},
      {8, TEX_FP_RawPal, 0, 0, 0x7105, 0, 32},
      {8, TEX_FP_BmpFile, 0, 0, 0x7105, 0, 8},
      {24, TEX_FP_TgaFile, 0, TEX_Cuw_DF_NotLoadedAlone, 0x7105, 0, 24},
      {24, TEX_FP_TgaFile, TEX_Cuw_TF_Store, 0, 0x7105, 1, 24},  // class 1 needs the manager's bit
      {24, TEX_FP_TgaFile, TEX_Cuw_TF_Store, 0, 0x7105, 0, 32},
      {24, TEX_FP_TgaFile, TEX_Cuw_TF_Store, 0, 0x7105 | 0x200000, 1, 32},
      {24, TEX_FP_TgaFile, TEX_Cuw_TF_Store, 0, 0x7105 | 0x200000, 0, 24},
  };
  const int16_t t = TEX_w_List_AddTexture(0x10, 0, 0);
  for (const Case& c : cases) {
    TEX_tdst_File_Desc_ d = {};
    d.uc_BPP = c.bpp;
    d.st_Tex.uc_Type = c.kind;
    d.st_Tex.uw_Flags = c.flags;
    d.uw_DescFlags = c.mode;
    m.ul_Flags = c.mgr;
    TEX_Manager_ComputeCompression(&m, &d, t + 1, c.cls);
    EXPECT_EQ(d.uc_BPP, c.out) << int(c.bpp) << " kind " << int(c.kind) << " class " << c.cls;
  }
}

TEST_F(TexManagerTest, HardwareLoadReadsSendsAndFrees) {
  const std::string px(2 * 2 * 3, 'p');
  OpenFiles({{0x10, tools::TextureFile({.kind = 1, .format = 0x20, .flags = TEX_Cuw_TF_Store | TEX_Cuw_TF_Mipmap},
                                       tools::TgaPayload(2, 2, 24, px, false))}});
  const int16_t t = TEX_w_List_AddTexture(0x10, 0, 0);
  TEX_tdst_File_Desc_ d = {};
  ASSERT_EQ(TEX_l_File_GetInfo(0x10, &d, 0), 1);
  // Default flags: a texture to be stored is loaded, and mipmaps are dropped.
  TEX_Hardware_Load(nullptr, TEX_List_GetTexture(t), &d, t);
  EXPECT_EQ(rec_.calls, std::vector<std::string>{"load 0"});
  EXPECT_EQ(d.p_Bitmap, nullptr);
  EXPECT_EQ(d.st_Tex.uw_Flags & TEX_Cuw_TF_Mipmap, 0);
  const TEX_tdst_Data_* r = TEX_List_GetTexture(t);
  EXPECT_NE(r->ul_State & TEX_Cul_State_InDisplay, 0u);
  EXPECT_EQ(r->w_Palette, 2);
  EXPECT_EQ(r->w_Raw, 2);
  // With the store bit the display may keep it: then the record is not marked and the buffers stay.
  rec_.calls.clear();
  rec_.manager.ul_Flags |= TEX_Cul_Mgr_StoreTextures;
  rec_.store = 1;
  TEX_List_UnloadFromHardware(t);
  ASSERT_EQ(TEX_l_File_GetInfo(0x10, &d, 0), 1);
  TEX_Hardware_Load(nullptr, TEX_List_GetTexture(t), &d, t);
  EXPECT_EQ(rec_.calls, std::vector<std::string>{"store 0"});
  EXPECT_EQ(TEX_List_GetTexture(t)->ul_State & TEX_Cul_State_InDisplay, 0u);
  EXPECT_NE(d.p_Bitmap, nullptr);
  TEX_File_FreeDescription(&d);
  // A file that cannot be read again ends the load.
  rec_.calls.clear();
  manager_->Shutdown();
  TEX_Hardware_Load(nullptr, TEX_List_GetTexture(t), &d, t);
  EXPECT_TRUE(rec_.calls.empty());
}

TEST_F(TexManagerTest, GeneratedTexturesGetABufferOfTheirSize) {
  TEX_Procedural_Init();
  OpenFiles({{0x10, tools::TextureFile({.kind = 5, .format = 0x10}, tools::ProceduralPayload(1, 16, 8, 1))}});
  const int16_t t = TEX_w_List_AddTexture(0x10, 0, 0);
  TEX_tdst_File_Desc_ d = {};
  ASSERT_EQ(TEX_l_File_GetInfo(0x10, &d, 0), 1);
  TEX_Procedural_Add(t, d.st_Tex.ul_FontDesc, static_cast<uint16_t>(d.st_Tex.ul_Magic0), d.st_Tex.p_KindData);
  TEX_Hardware_Load(nullptr, TEX_List_GetTexture(t), &d, t);
  EXPECT_EQ(rec_.lastBpp, 32);
  EXPECT_EQ(d.p_Bitmap, nullptr);  // freed after the load
  // Flagged for storage under the default flags: an allocated buffer of its size, not the display's.
  TEX_Procedural_AfterLoad(nullptr);
  ASSERT_EQ(TEX_gi_NbProcedural, 1);
  EXPECT_EQ(TEX_gdst_Procedural[0].uw_Width, 16);
  EXPECT_EQ(TEX_gdst_Procedural[0].uw_Height, 8);
  EXPECT_NE(TEX_gdst_Procedural[0].pul_Buffer, nullptr);
  EXPECT_EQ(TEX_gdst_Procedural[0].b_BufferFromDisplay, 0);
  TEX_Procedural_Reinit(nullptr);
  EXPECT_EQ(TEX_gi_NbProcedural, 0);
}

}  // namespace

namespace {

// Without a table the load goes to the display device itself.
class LoadingDevice : public GDInterface {
 public:
  void LoadTexture(TEX_tdst_Data_*, TEX_tdst_File_Desc_* d, uint32_t index) override {
    loads.push_back(index);
    bpp = d->uc_BPP;
  }
  void UnloadTexture(uint32_t index) override { unloads.push_back(index); }
  std::vector<uint32_t> loads, unloads;
  uint8_t bpp = 0;
};

using TexDeviceTest = KitTest;

TEST_F(TexDeviceTest, TexturesReachTheDisplayDeviceItself) {
  OpenFiles({{0x10, tools::TextureFile({.kind = 6, .format = 0x10, .width = 2, .height = 2}, std::string(16, 'x'))}});
  LoadingDevice device;
  GDInterface* previous = GDInterface::pst_Instance;
  GDInterface::pst_Instance = &device;
  const int16_t t = TEX_w_List_AddTexture(0x10, 0, 0);
  TEX_List_AddRefTexture(t);
  TEX_tdst_File_Desc_ d = {};
  ASSERT_EQ(TEX_l_File_GetInfo(0x10, &d, 0), 1);
  TEX_Hardware_Load(&device, TEX_List_GetTexture(t), &d, t);
  EXPECT_EQ(device.loads, std::vector<uint32_t>{static_cast<uint32_t>(t)});
  EXPECT_EQ(device.bpp, 32);
  TEX_List_DestroyTexture(t);
  EXPECT_EQ(device.unloads, std::vector<uint32_t>{static_cast<uint32_t>(t)});
  GDInterface::pst_Instance = previous;
}

}  // namespace

namespace {

// A display that records the palettes it is given and the palette bindings.
class PaletteDisplay : public GDInterface {
 public:
  void LoadPalette(TEX_tdst_Palette_* palette, uint32_t index) override {
    calls.push_back("palette " + std::to_string(index) + " " + std::to_string(palette->pul_Color[1] & 0xFF));
  }
  void SetTexturePalette(uint32_t texture, uint32_t source, uint32_t palette, uint32_t alternate) override {
    calls.push_back("bind " + std::to_string(texture) + " " + std::to_string(source) + " " + std::to_string(palette) +
                    " " + std::to_string(static_cast<int32_t>(alternate)));
  }
  std::vector<std::string> calls;
};

TEST_F(TexManagerTest, WorldTexturesLoadInEitherFormWithTheirPalettes) {
  tools::OtxHeader otx;
  otx.format = 2;  // 4 bits with the palette of its key
  otx.width = otx.height = 8;
  otx.paletteKey = 0x77;
  std::vector<uint32_t> colours(16, 0xFF000000u);
  colours[1] = 0xFF000042u;
  const std::string px(2 * 2 * 3, 'p');
  OpenFiles({{0x10, tools::TextureFile({.kind = 1, .format = 0x10}, tools::TgaPayload(2, 2, 32, std::string(16, 'q'), false))},
             {0x11, tools::TextureStreamFile(0x11, {.kind = 1, .format = 0x20}, tools::TgaPayload(2, 2, 24, px, false))},
             {0x12, tools::TextureFile({.kind = 10, .format = 0x50}, tools::OtxPayload(otx, std::string(32, 0)))},
             // 16-bit pixels, run-length packed: pure blue (31 scales to 255), then white.
             {0x14, tools::TextureStreamFile(0x14, {.kind = 1, .format = 0x20},
                                             tools::TgaPayload(2, 2, 16, std::string("\x1f\x00\x1f\x00\xff\x7f\xff\x7f", 8), true))},
             {0x77, tools::PaletteFile(colours, 4)}});
  const int16_t plain = TEX_w_List_AddTexture(0x10, 0, 0);
  const int16_t keyed = TEX_w_List_AddTexture(0x11, 0, 0);
  const int16_t otx4 = TEX_w_List_AddTexture(0x12, 0, 0);
  const int16_t missing = TEX_w_List_AddTexture(0x13, 0, 0);
  const int16_t wide16 = TEX_w_List_AddTexture(0x14, 0, 0);
  ASSERT_TRUE(TEX_List_HasNewTextures());
  // Each load: the index, the depth and the size of its pixels, and for 32 bits the first pixel's
  // blue and alpha bytes.
  ops_.pfn_LoadTexture = [](GDInterface*, TEX_tdst_Data_*, TEX_tdst_File_Desc_* d, int32_t i) {
    std::string s = "load " + std::to_string(i) + " " + std::to_string(d->uc_BPP) + " " + std::to_string(d->ul_BitmapSize);
    if (d->uc_BPP == 32) {
      const auto* px = static_cast<const uint8_t*>(d->p_Bitmap);
      s += " " + std::to_string(px[0]) + " " + std::to_string(px[3]);
    }
    g_rec->calls.push_back(s);
  };
  PaletteDisplay display;
  // The display's hook is the loader: the texture list installs it.
  ASSERT_NE(GDI_pst_TextureHooks(), nullptr);
  display.LoadWorldTextures(nullptr);

  const std::vector<std::string> loads = {"load " + std::to_string(plain) + " 32 16 113 113",
                                          // 24 bits widened to 32, opaque
                                          "load " + std::to_string(keyed) + " 32 16 112 255",
                                          "load " + std::to_string(otx4) + " 4 32",
                                          // 16 bits widened to 32, opaque without an alpha bit
                                          "load " + std::to_string(wide16) + " 32 16 255 255"};
  EXPECT_EQ(rec_.calls, loads);
  const int16_t palette = TEX_List_GetTexture(otx4)->w_Palette;
  ASSERT_GE(palette, 0);
  const std::vector<std::string> palettes = {
      "palette " + std::to_string(palette) + " 66",
      "bind " + std::to_string(otx4) + " " + std::to_string(otx4) + " " + std::to_string(palette) + " -1"};
  EXPECT_EQ(display.calls, palettes);
  for (int16_t t : {plain, keyed, otx4, wide16}) EXPECT_NE(TEX_List_GetTexture(t)->ul_State & TEX_Cul_State_InDisplay, 0u) << t;
  // A texture whose file is missing stays to be loaded; the list has nothing new any more.
  EXPECT_EQ(TEX_List_GetTexture(missing)->ul_State & TEX_Cul_State_InDisplay, 0u);
  TEX_tdst_Iterator_ it;
  TEX_List_StartEnumeratingNonLoadedTextures(&it);
  EXPECT_EQ(TEX_List_GetNextNonLoadedTexture(&it), TEX_List_GetTexture(missing));
  EXPECT_FALSE(TEX_List_HasNewTextures());
}

// A raw picture with a palette reaches the display as 32-bit pixels through its palette: 8-bit indices
// into 256 colours of 4 bytes, and 4-bit ones (the high nibble first) into 16 colours of 3 bytes.
TEST_F(TexManagerTest, RawPicturesWithPalettesLoadThroughTheirPalettes) {
  std::vector<uint32_t> wide(256, 0xFF000000u), narrow(16, 0);
  wide[7] = 0xFF102030u;
  narrow[2] = 0x00405060u;
  narrow[9] = 0x00708090u;
  OpenFiles({{0x60, tools::TextureFile({.kind = 7, .format = 0x40}, tools::RawPalettePayload(0x61, 0x62))},
             {0x61, tools::TextureFile({.kind = 6, .format = 0x40, .width = 2, .height = 1},
                                       std::string("\x07\x07", 2))},
             {0x62, tools::PaletteFile(wide, 4)},
             {0x70, tools::TextureFile({.kind = 7, .format = 0x50}, tools::RawPalettePayload(0x71, 0x72))},
             {0x71, tools::TextureFile({.kind = 6, .format = 0x50, .width = 2, .height = 1},
                                       std::string("\x29", 1))},
             {0x72, tools::PaletteFile(narrow, 3)}});
  const int16_t eight = TEX_w_List_AddTexture(0x60, 0, 0);
  const int16_t four = TEX_w_List_AddTexture(0x70, 0, 0);
  // Each load: the index, the depth and the two pixels.
  ops_.pfn_LoadTexture = [](GDInterface*, TEX_tdst_Data_*, TEX_tdst_File_Desc_* d, int32_t i) {
    std::string s = "load " + std::to_string(i) + " " + std::to_string(d->uc_BPP);
    const auto* px = static_cast<const uint32_t*>(d->p_Bitmap);
    if (d->uc_BPP == 32 && d->ul_BitmapSize >= 8)
      s += " " + std::to_string(px[0]) + " " + std::to_string(px[1]);
    g_rec->calls.push_back(s);
  };
  PaletteDisplay display;
  display.LoadWorldTextures(nullptr);
  const std::vector<std::string> loads = {"load " + std::to_string(eight) + " 32 " +
                                              std::to_string(0xFF102030u) + " " + std::to_string(0xFF102030u),
                                          "load " + std::to_string(four) + " 32 " +
                                              std::to_string(0xFF405060u) + " " +
                                              std::to_string(0xFF708090u)};
  EXPECT_EQ(rec_.calls, loads);
}

}  // namespace

namespace {

// The kinds whose pixels come from elsewhere are registered as the world's textures load, and what they
// need loads in the same call: a sprite generator's sprite texture, an animated texture's frames; a
// procedural texture is handed to its generator at its size. Neither a generator nor an animated texture
// is sent itself.
TEST_F(TexManagerTest, GeneratorsAnimationsAndProceduralTexturesAreRegisteredAndTheirTexturesLoaded) {
  TEX_Procedural_Init();
  const std::string tga = tools::TgaPayload(2, 2, 32, std::string(16, 'q'), false);
  tools::SpriteGenDesc gen;
  gen.textureKey = 0x21;
  OpenFiles({{0x20, tools::TextureFile({.kind = 4}, tools::SpriteGenPayload(gen))},
             {0x21, tools::TextureFile({.kind = 1, .format = 0x10}, tga)},
             {0x30, tools::TextureFile({.kind = 9}, tools::AnimatedPayload(7, {{0x31, 2}, {0x32, 3}}, false))},
             {0x31, tools::TextureFile({.kind = 1, .format = 0x10}, tga)},
             {0x32, tools::TextureFile({.kind = 1, .format = 0x10}, tga)},
             {0x40, tools::TextureFile({.kind = 5, .format = 0x10}, tools::ProceduralPayload(0, 16, 8, 1))}});
  const int16_t sprites = TEX_w_List_AddTexture(0x20, 0, 0);
  const int16_t animated = TEX_w_List_AddTexture(0x30, 0, 0);
  const int16_t procedural = TEX_w_List_AddTexture(0x40, 0, 0);
  // The renderer is told each animated texture's first frame once the frames are in the display.
  static std::vector<std::pair<int32_t, int32_t>> shown;
  shown.clear();
  void (*const renderer)(int32_t, int32_t) = TEX_gpfn_SetHardwareFrame;
  TEX_gpfn_SetHardwareFrame = [](int32_t texture, int32_t frame) { shown.emplace_back(texture, frame); };
  PaletteDisplay display;
  display.LoadWorldTextures(nullptr);
  TEX_gpfn_SetHardwareFrame = renderer;

  const TEX_tdst_Data_* s = TEX_List_GetTexture(sprites);
  ASSERT_NE(s->uw_Flags & TEX_Cuw_DF_SpriteGen, 0);
  ASSERT_NE(s->p_Data, nullptr);
  const int16_t spriteTexture = static_cast<const MAT_tdst_SpriteGen_*>(s->p_Data)->w_TextureId;
  EXPECT_EQ(TEX_List_GetTexture(spriteTexture)->ul_Key, 0x21u);

  const TEX_tdst_Data_* a = TEX_List_GetTexture(animated);
  EXPECT_NE(a->uw_Flags & TEX_Cuw_DF_Animated, 0);
  ASSERT_EQ(TEX_gi_NbAnimated, 1);
  const TEX_tdst_Animated_& anim = TEX_gdst_Animated[0];
  ASSERT_EQ(anim.uc_NumberOfFrames, 2);
  const int16_t frame0 = anim.dst_Frame[0].w_Index, frame1 = anim.dst_Frame[1].w_Index;
  EXPECT_EQ(TEX_List_GetTexture(frame0)->ul_Key, 0x31u);
  EXPECT_EQ(TEX_List_GetTexture(frame1)->ul_Key, 0x32u);
  EXPECT_EQ(a->w_Raw, frame0);
  EXPECT_EQ(shown, (std::vector<std::pair<int32_t, int32_t>>{{animated, frame0}}));

  ASSERT_EQ(TEX_gi_NbProcedural, 1);
  EXPECT_EQ(TEX_gdst_Procedural[0].w_Texture, procedural);
  EXPECT_EQ(TEX_gdst_Procedural[0].uw_Width, 16);
  EXPECT_EQ(TEX_gdst_Procedural[0].uw_Height, 8);

  std::vector<std::string> loads;
  for (int16_t t : {procedural, spriteTexture, frame0, frame1}) loads.push_back("load " + std::to_string(t));
  std::sort(loads.begin(), loads.end());
  std::vector<std::string> sent = rec_.calls;
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, loads);
  EXPECT_EQ(display.ul_LoadedTextureCount, 4u);
  // The generator and the animated texture stay out of the display; a later load (a new texture of
  // another world) reads neither again: no second animation, nothing sent again.
  rec_.calls.clear();
  TEX_w_List_AddTexture(0x50, 0, 0);
  display.LoadWorldTextures(nullptr);
  EXPECT_EQ(TEX_gi_NbAnimated, 1);
  EXPECT_TRUE(rec_.calls.empty());
  TEX_Procedural_Reinit(nullptr);
}

}  // namespace
