// Flash and video texture modifiers: payload versions, the kind's list, and the texture made once.
#include "ui/MDF_FlashTex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/switcherhook.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/MATstruct.h"
#include "platform/os/os.h"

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
  GXITexture* first = c->pst_Texture;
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

// An object with a visual whose material is the one given.
struct Owner {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_ExtraParts_ ext{};
  GRO_tdst_Visu_ visual{};
  explicit Owner(GRO_tdst_Struct_* material) {
    o.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Extended;
    o.pst_Base = &base;
    o.pst_Extended = &ext;
    base.pst_Visu = &visual;
    visual.pst_Material = material;
  }
};

// The texture takes the first level's place while the object is drawn (through the geometry draw's
// modifier entries), and the level's own texture comes back after; a material without levels gets one;
// Flash looks through a multi-material to its first sub-material, video does not; other materials still
// get a texture, and then nothing is applied.
TEST(TextureModifier, TheTextureReachesTheMaterialWhileDrawn) {
  // The engine's memory (the low banks), as in the program: the level's word names the texture in 32 bits.
  OSInit();
  RegisterMemoryHook();
  AllocMEM2AllocatorInMEM2();
  Quor::StartEngine();
  {
    MAT_tdst_MTLevel_ level{};
    level.l_TextureId = 12;
    MAT_tdst_MultiTexture_ textured{};
    textured.st_Id.i_Type = GRO_MaterialMultiTexture;
    textured.pst_FirstLevel = &level;
    MAT_tdst_Material_* subs[1] = {reinterpret_cast<MAT_tdst_Material_*>(&textured)};
    MAT_tdst_Multi_ multi{};
    multi.st_Id.i_Type = GRO_MaterialMulti;
    multi.l_NumberOfSubMaterials = 1;
    multi.dpst_SubMaterial = subs;

    Owner owner(&multi.st_Id);
    MDF_FlashTex flash(&owner.o, nullptr);
    flash.f_Width = 16, flash.f_Height = 16;
    owner.ext.pst_Modifiers = &flash;
    flash.Reinit();
    ASSERT_EQ(flash.pst_Material, &textured);
    ASSERT_NE(flash.pst_Texture, nullptr);
    MDF_TextureModifiers_InitModule();
    MDF_TextureModifiers_ApplyAll(&owner.o);
    EXPECT_EQ(level.l_TextureId, int32_t(reinterpret_cast<uintptr_t>(flash.pst_Texture)));
    EXPECT_NE(level.ul_AdditionalFlags & MAT_Cul_AF_CustomTexture, 0u);
    MDF_TextureModifiers_UnApplyAll(&owner.o);
    EXPECT_EQ(level.l_TextureId, 12);
    EXPECT_EQ(level.ul_AdditionalFlags & MAT_Cul_AF_CustomTexture, 0u);
    GEO_SetModifierHooks(nullptr, nullptr);

    // Video does not look into a multi-material: it keeps a texture but touches no material.
    MDF_BinkTex video(&owner.o, nullptr);
    video.f_Width = 8, video.f_Height = 8;
    video.Reinit();
    EXPECT_EQ(video.pst_Material, nullptr);
    EXPECT_NE(video.pst_Texture, nullptr);
    video.Apply();
    EXPECT_EQ(level.l_TextureId, 12);

    // A multi-texture material without levels gets a first level (lighting 7) to show the texture in.
    MAT_tdst_MultiTexture_ bare{};
    bare.st_Id.i_Type = GRO_MaterialMultiTexture;
    Owner plain(&bare.st_Id);
    MDF_BinkTex onBare(&plain.o, nullptr);
    onBare.f_Width = 8, onBare.f_Height = 8;
    onBare.Reinit();
    ASSERT_NE(bare.pst_FirstLevel, nullptr);
    EXPECT_EQ(MAT_GetLighting(bare.pst_FirstLevel->ul_Flags), 7u);
    onBare.Apply();
    EXPECT_EQ(bare.pst_FirstLevel->l_TextureId, int32_t(reinterpret_cast<uintptr_t>(onBare.pst_Texture)));
    onBare.Unapply();
    EXPECT_EQ(bare.pst_FirstLevel->l_TextureId, 0);
    _MEM_Free(bare.pst_FirstLevel);
  }
  Quor::ShutDownEngine();
}

}  // namespace
