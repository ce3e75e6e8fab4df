// One frame through the real renderer: a skinned mesh with a textured, lit material and a line of
// text, drawn by the geometry and text draws through the materials onto the GX device. The picture is
// checked where it must differ (the moved half, the lit texture, the letters) and as a whole against
// its checksum, taken over colours quantised to 4 bits so that rounding does not change it.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/kit/STRrender.h"
#include "tests/graphics/kit/lit_quad_scene.h"

namespace {

using gx_test::Channel;

class GoldenFrameTest : public litscene::RenderFrameTest {};

TEST_F(GoldenFrameTest, ALitSkinnedTexturedMeshAndALineOfText) {
  GXInterface* d = device_;
  StartFrame();

  // The mesh on its bones, bone 1 2 units up, and the light. Its texture: a checker of red and yellow
  // in cells of 4 texels.
  litscene::LitQuadScene quad;
  quad.Build(d, [](int x, int y) { return ((x / 4) + (y / 4)) % 2 == 1; }, 2.0f);
  if (HasFatalFailure()) return;
  ASSERT_EQ(quad.mesh->dst_Element[0].uc_NbStitchBuckets, 1);

  d->SetViewMatrix(&quad.placement);
  d->ul_DrawMask = 0x8 | 0x1 | GXI_Cul_DM_NormalMatrix | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
  gs_st_Globals.ul_ReflectionValid = 1;
  GEO_Render(&quad.object);
  // Drawn without a light owner: the reflection plane is released.
  EXPECT_EQ(gs_st_Globals.ul_ReflectionValid, 0u);

  // The text: "ab" low on the screen, drawn with a material without levels (plain letters).
  MAT_tdst_MultiTexture_* font = MAT_pst_CreateMultiTexture(nullptr);
  STR_tdst_Struct_* text = STR_pst_Create(16);
  ASSERT_NE(text, nullptr);
  const MATH_tdst_Vector_ pivot = {0.5f, 0.85f, 0.0f};
  STR_SetPivot(text, 0, &pivot);
  STR_SetStringOf(text, reinterpret_cast<MAT_tdst_Material_*>(font), 0, "ab");
  text->ul_LastFrame = 0xFFFFFFFFu;
  EXPECT_EQ(STR_RenderText(d, text, reinterpret_cast<MAT_tdst_Material_*>(font)), 2u);

  const std::vector<uint32_t> efb = gx_test::ReadEfb();
  auto at = [&](int x, int y) { return efb[static_cast<size_t>(y) * 640 + x]; };
  // 10 units at 10 ahead fill x 107 to 533 and y 25 to 423. The left half stays; the right half, on its
  // bone, is drawn 2 units lower (camera y points down the screen): 80 rows.
  EXPECT_NE(at(250, 60) & 0xFFFFFF, 0u) << "the left half at its top";
  EXPECT_EQ(at(420, 60) & 0xFFFFFF, 0u) << "the right half left its top";
  EXPECT_NE(at(420, 440) & 0xFFFFFF, 0u) << "the right half below the left";
  EXPECT_EQ(at(250, 440) & 0xFFFFFF, 0u) << "nothing below the left half";
  // The lit texture: the red and yellow cells, each dimmed by the light (its grey at 45 degrees).
  const uint32_t red = at(200, 120), yellow = at(200, 320);
  for (uint32_t c : {red, yellow}) {
    EXPECT_GT(Channel(c, 16), 100u) << std::hex << c;
    EXPECT_LT(Channel(c, 16), 200u) << std::hex << c;
    EXPECT_LT(Channel(c, 0), 16u) << std::hex << c;
  }
  EXPECT_LT(Channel(red, 8), 16u) << std::hex << red;
  EXPECT_NEAR(Channel(yellow, 8), Channel(yellow, 16), 4) << std::hex << yellow;
  // The letters: white quads at the pivot, in front of the mesh.
  const uint32_t letter = at(370, 392);
  for (int shift : {0, 8, 16}) EXPECT_GT(Channel(letter, shift), 240u) << std::hex << letter;
  EXPECT_EQ(at(20, 392) & 0xFFFFFF, 0u);

  uint32_t hash = 2166136261u;
  for (uint32_t p : efb) {
    const uint32_t q = (p >> 4) & 0x0F0F0F;
    for (int k = 0; k < 3; ++k) hash = (hash ^ ((q >> (8 * k)) & 0xFF)) * 16777619u;
  }
  EXPECT_EQ(hash, 545772864u) << "checksum of the frame";

  text->st_Id.l_NbRef = 1;
  STR_Free(text);
  _MEM_Free(font);
}

// A level that asks for its local alpha (flag 0x400) draws at that alpha, whatever its texture's and its
// lighting's: blended over the black of a fresh frame, the lit red cell keeps that share of the strength
// it has when the same level is then drawn over it without blending.
class LocalAlphaFrameTest : public litscene::RenderFrameTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LocalAlphaFrameTest, ALevelWithItsLocalAlphaBlendsAtThatAlpha) {
  const uint32_t localAlpha = GetParam();  // bits 8-15 of the level's additional flags
  GXInterface* d = device_;
  StartFrame();
  litscene::LitQuadScene quad;
  quad.Build(d, [](int, int) { return false; }, 0.0f);
  if (HasFatalFailure()) return;
  const uint32_t opaque = quad.level.ul_Flags;
  auto draw = [&](uint32_t flags) {
    quad.level.ul_Flags = flags;
    quad.level.ul_AdditionalFlags = localAlpha << 8;
    MAT_Validate_Multitexture(quad.material);
    quad.visual.ul_ValidityMask = 0;
    d->SetViewMatrix(&quad.placement);
    d->ul_DrawMask = 0x8 | 0x1 | GXI_Cul_DM_NormalMatrix | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
    d->ul_ObjectDrawFlags |= GEO_C_ODF_DrawAtOnce;  // not deferred to the transparent list
    GEO_Render(&quad.object);
    d->ul_ObjectDrawFlags &= ~GEO_C_ODF_DrawAtOnce;
    return Channel(gx_test::EfbAt(200, 120), 16);
  };
  const uint32_t blended = draw(opaque | MAT_Cul_LF_LocalAlpha | MAT_Cul_LF_NoZWrite | (1u << 16));
  const uint32_t full = draw(opaque);
  EXPECT_GT(full, 100u);
  EXPECT_NEAR(static_cast<double>(blended), full * localAlpha / 255.0, 3.0) << full;
}

INSTANTIATE_TEST_SUITE_P(Alphas, LocalAlphaFrameTest, ::testing::Values(0x30u, 0x80u, 0xF8u));

// While the trail switch is on, a textured draw shows its texture as it is: the lit quad's red cell,
// dimmed by the light otherwise, comes out at the texture's full red.
TEST_F(GoldenFrameTest, WhileTrailsDrawATexturedLevelShowsItsTextureUnlit) {
  GXInterface* d = device_;
  StartFrame();
  litscene::LitQuadScene quad;
  quad.Build(d, [](int, int) { return false; }, 0.0f);
  if (HasFatalFailure()) return;
  uint32_t red[2];
  for (uint32_t trails : {0u, 1u}) {
    d->ul_TrailSwitch = trails;
    d->SetViewMatrix(&quad.placement);
    d->ul_DrawMask = 0x8 | 0x1 | GXI_Cul_DM_NormalMatrix | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
    GEO_Render(&quad.object);
    red[trails] = Channel(gx_test::EfbAt(200, 120), 16);
  }
  d->ul_TrailSwitch = 0;
  EXPECT_LT(red[0], 200u);
  EXPECT_GT(red[1], 250u);
}

}  // namespace
