#include "graphics/kit/MATSprite.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "graphics/kit/MATstruct.h"

#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXlist.h"
#include "kit_fixture.h"
#include "tools/texturewriter.h"

using kit_test::KitTest;

namespace {

using MatSpriteTest = KitTest;

TEST_F(MatSpriteTest, DescriptionsComeFromTheTextureFileAndAreSharedByKey) {
  tools::SpriteGenDesc s;
  s.textureKey = 0x700;
  s.flags = 0x141;
  s.textureId = 55;  // replaced by the list index
  s.size = 3.0f;
  s.jitter = 0.5f;
  s.maxStretch = 2.0f;
  s.bumpKey = 0x701;
  s.normalJitter = 0.25f;
  OpenFiles({{0x7A0, tools::TextureFile({.kind = 4, .format = 0x10}, tools::SpriteGenPayload(s))},
             {0x7A1, tools::TextureFile({.kind = 4, .format = 0x10}, "")},
             {0x7A2, tools::TextureFile({.kind = 4, .format = 0x10}, std::string(63, 0))}});
  TEX_tdst_File_Desc_ d = {};
  ASSERT_EQ(TEX_l_File_GetInfo(0x7A0, &d, 1), 1);  // read even when only the trailer is asked for
  auto* g = static_cast<MAT_tdst_SpriteGen_*>(d.st_Tex.p_KindData);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->uw_Flags, 0x141);
  EXPECT_EQ(g->f_Size, 3.0f);
  EXPECT_EQ(g->f_Jitter, 0.5f);
  EXPECT_EQ(g->f_MaxStretch, 2.0f);
  EXPECT_EQ(g->f_NormalJitter, 0.25f);
  EXPECT_EQ(g->pst_BumpMap, nullptr);
  const TEX_tdst_Data_* t = TEX_pst_List_FindTexture(0x700);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(g->w_TextureId, t->w_Index);
  EXPECT_EQ(TEX_List_GetRefCount(t->ul_State), 1u);
  // The same key again: the same description and one more texture reference.
  TEX_tdst_File_Desc_ again = {};
  ASSERT_EQ(TEX_l_File_GetInfo(0x7A0, &again, 0), 1);
  EXPECT_EQ(again.st_Tex.p_KindData, g);
  EXPECT_EQ(TEX_List_GetRefCount(t->ul_State), 2u);
  // An empty payload: the defaults, no texture.
  TEX_tdst_File_Desc_ e = {};
  ASSERT_EQ(TEX_l_File_GetInfo(0x7A1, &e, 0), 1);
  auto* def = static_cast<MAT_tdst_SpriteGen_*>(e.st_Tex.p_KindData);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->ul_Id0, 0xC0DE1999u);
  EXPECT_EQ(def->ul_TextureKey, 0xFFFFFFFFu);
  EXPECT_EQ(def->w_TextureId, -1);
  EXPECT_EQ(def->f_Size, 1.0f);
  EXPECT_EQ(def->f_DistanceFactor, 1.0f);
  EXPECT_EQ(def->f_MaxStretch, 1.2f);
  EXPECT_EQ(def->ul_Reserved0, 0x80000000u);
  // A payload shorter than the description is refused.
  TEX_tdst_File_Desc_ cut = {};
  EXPECT_EQ(TEX_l_File_GetInfo(0x7A2, &cut, 0), 0);
}

}  // namespace

namespace {

std::vector<MAT_tdst_Sprite_>* g_sprites = nullptr;

class SpriteDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sprites = &sprites_;
    ops_.pfn_AddSprite = [](GDInterface*, const MAT_tdst_Sprite_* s) { g_sprites->push_back(*s); };
    MAT_SetSpriteOps(&ops_);
    // The unit texture triangle on a 6 x 6 square 4 units in front of the camera, a 90 degree view.
    points_ = {{-3, -3, 4}, {3, -3, 4}, {-3, 3, 4}};
    normals_ = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    uv_ = {0, 0, 1, 0, 0, 1};
    colours_ = {0xFF808080u, 0xFF808080u, 0xFF808080u};
    tris_ = {0, 1, 2};
    s_.dst_Point = points_.data();
    s_.dst_Normal = normals_.data();
    s_.ul_NbPoints = 3;
    s_.df_UV = uv_.data();
    s_.ul_NbUV = 3;
    s_.dul_Color = colours_.data();
    s_.duw_Triangles = tris_.data();
    s_.ul_NbTriangles = 1;
    s_.b_UVIndicesArePoints = 1;
    MATH_SetIdentityMatrix(&s_.st_ObjectToCamera);
    s_.f_FieldOfView = 3.14159265f / 2.0f;
    gen_ = {0xC0DE1999u, 0xC0DE2000u, 0xFFFFFFFFu, 0, -1, 1.0f, 0.0f, 0x80000000u, 0.0f, 0.0f, 1.0f, 1.2f,
            0xFFFFFFFFu, nullptr, 1.0f, 0.0f, 0};
  }
  void TearDown() override {
    MAT_SetSpriteOps(nullptr);
    g_sprites = nullptr;
  }
  int32_t Draw(uint32_t levelFlags = 0) {
    sprites_.clear();
    MAT_tdst_MTLevel_ level = {};
    level.ul_Flags = levelFlags;
    return MAT_RasterizeUV(nullptr, &s_, &level, &gen_);
  }
  std::vector<MATH_tdst_Vector_> points_, normals_;
  std::vector<float> uv_;
  std::vector<uint32_t> colours_;
  std::vector<uint16_t> tris_;
  MAT_tdst_SpriteSurface_ s_ = {};
  MAT_tdst_SpriteGen_ gen_ = {};
  MAT_tdst_SpriteOps_ ops_ = {};
  std::vector<MAT_tdst_Sprite_> sprites_;
};

// The grid cell of a sprite: its centre back in texture space (the surface maps 1/32 to 0.1875).
std::pair<int, int> Cell(const MAT_tdst_Sprite_& s) {
  float x = 0, y = 0;
  for (const MATH_tdst_Vector_& c : s.ast_Corner) {
    x += c.x / 4;
    y += c.y / 4;
  }
  return {static_cast<int>(std::lround((x + 3.0f) / 0.1875f)), static_cast<int>(std::lround((y + 3.0f) / 0.1875f))};
}

TEST_F(SpriteDrawTest, UnitTriangleGivesOneSpritePerGridPointInside) {
  EXPECT_EQ(Draw(), 528);
  ASSERT_EQ(sprites_.size(), 528u);
  std::vector<int> rows(32, 0);
  for (const MAT_tdst_Sprite_& s : sprites_) {
    const auto [u, v] = Cell(s);
    ASSERT_GE(u, 0);
    ASSERT_LT(u, 32);
    EXPECT_LT(u + v, 32);  // inside by the half-open rule
    ++rows[u];
  }
  EXPECT_EQ(rows[0], 32);
  EXPECT_EQ(rows[31], 1);
  // Colour: each channel 0.9 x + 0.05, truncated.
  EXPECT_EQ(sprites_[0].ul_Color, 0xE5737373u);
  // The same cells, positions and sizes at every draw.
  const std::vector<MAT_tdst_Sprite_> first = sprites_;
  Draw();
  ASSERT_EQ(sprites_.size(), first.size());
  EXPECT_EQ(std::memcmp(sprites_.data(), first.data(), first.size() * sizeof(MAT_tdst_Sprite_)), 0);
}

TEST_F(SpriteDrawTest, ShiftedTextureNeedsRepeat) {
  uv_ = {1, 0, 2, 0, 1, 1};
  EXPECT_EQ(Draw(), 0);
  EXPECT_EQ(Draw(MAT_Cul_LF_TileU), 528);
}

TEST_F(SpriteDrawTest, TrianglesCulledByColourStretchAndView) {
  colours_ = {0xFF030303u, 0xFF020202u, 0xFF010101u};
  EXPECT_EQ(Draw(4u << 16), 0);  // additive and nearly black
  EXPECT_EQ(Draw(1u << 16), 528);
  colours_ = {0x03FFFFFFu, 0x03FFFFFFu, 0x03FFFFFFu};
  gen_.uw_Flags = MAT_Cuw_SPR_SizeFollowsAlpha;
  EXPECT_EQ(Draw(), 0);  // nearly transparent with a flag of 0x38
  gen_.uw_Flags = 0;
  colours_ = {0xFF808080u, 0xFF808080u, 0xFF808080u};
  points_[1] = {6, -3, 4};  // cells twice as long as wide
  EXPECT_EQ(Draw(), 0);
  points_[1] = {3, -3, 4};
  for (MATH_tdst_Vector_& p : points_) p.z = -4;  // behind the eye
  EXPECT_EQ(Draw(), 0);
  s_.dst_Normal = nullptr;
  EXPECT_EQ(Draw(), 0);
  s_.dst_Normal = normals_.data();
  tris_ = {0, 1, 7};  // an index outside the points
  EXPECT_EQ(Draw(), 0);
}

TEST_F(SpriteDrawTest, FadeWithDistance) {
  // Far enough to lie between the near and far distances: sprites fade and, with flag 2, shrink.
  for (MATH_tdst_Vector_& p : points_) p.z = 10;
  gen_.uw_Flags = MAT_Cuw_SPR_FadeWithDistance;
  Draw();
  ASSERT_FALSE(sprites_.empty());
  const uint32_t faded = sprites_[0].ul_Color >> 24;
  EXPECT_LT(faded, 0xE5u);
  gen_.uw_Flags = 0;
  Draw();
  EXPECT_EQ(sprites_[0].ul_Color >> 24, 0xE5u);
}

TEST(SpriteRandom, CellIndices) {
  EXPECT_EQ(MAT_ul_SpriteRandomIndex(0, 0), 1u);
  EXPECT_EQ(MAT_ul_SpriteRandomIndex(0, 1), 2u);
  EXPECT_EQ(MAT_ul_SpriteRandomIndex(1, 0), 3u);
  EXPECT_LT(MAT_ul_SpriteRandomIndex(-5, -300), 256u);
}

}  // namespace
