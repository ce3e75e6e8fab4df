// The bars: style selection, the gauges' fill, the dialog-box border and its veil, and the lowering of
// the material alphas around the draw.
#include "graphics/effects/GFXBars.h"

#include "graphics/kit/MATstruct.h"
#include "tests/graphics/effects/effect_family.h"

namespace {

using fx_test::Drawn;
using fx_test::FamilyTest;

class BarTest : public FamilyTest {
 protected:
  // Sets the rectangle as fractions of the 640 x 480 screen through 23000 to 23003 and the fill
  // through 23004. The integers a and b pick the style as well as the materials: a negative value
  // selects a special form instead of naming a material. Returns null if the list refuses the bar,
  // so callers assert on it first.
  GFX_tdst_Bar_* Bar(float x, float y, float w, float h, int32_t a, int32_t b, float fill = 0.0f) {
    GFX_tdst_List_* n = Add(GFX_Bar, 1, Owner());
    if (n == nullptr) return nullptr;
    const float f[] = {x, y, w, h, fill};
    for (int k = 0; k < 5; ++k) GFX_Setf(list_, 1, 23000 + k, f[k]);
    GFX_Seti(list_, 1, 23100, a);
    GFX_Seti(list_, 1, 23101, b);
    return static_cast<GFX_tdst_Bar_*>(n->data);
  }
};

TEST_F(BarTest, ANewBarDrawsNothingAndOnlyTheSortedListTakesIt) {
  GFX_tdst_List_* other = nullptr;
  EXPECT_EQ(GFX_i_Add(&other, GFX_Bar, nullptr), -1);
  ASSERT_NE(Add(GFX_Bar, 1, Owner()), nullptr);
  Frame(0.25f);
  EXPECT_TRUE(frames_.empty());
  // A bar with no parameters set is idle, not finished, so it must stay in the list.
  EXPECT_EQ(list_->flags & GFX_Cuw_Flag_Dead, 0);
}

TEST_F(BarTest, TheStandardGaugeFillsFromTheBottomWithASoftTop) {
  // The bar: x 64 to 128, y 48 to 240 in pixels.
  for (float fill : {1.0f, 0.0f, 0.25f}) {
    frames_.clear();
    // The previous bar has to go first, because each pass adds its bar under the same id 1.
    GFX_Free(&list_, 0);
    ASSERT_NE(Bar(0.1f, 0.1f, 0.1f, 0.4f, 2, 3, fill), nullptr);
    Frame(0.25f);
    ASSERT_EQ(frames_.size(), 1u);
    const Drawn& d = frames_[0];
    ASSERT_EQ(d.points.size(), 8u);
    EXPECT_FLOAT_EQ(d.points[0].y, 240.0f);
    EXPECT_FLOAT_EQ(d.points[2].y, 48.0f);
    // Points 4 and 5 lie at the fill level, 6 and 7 a tenth of the height below. At fill 0.25 that
    // is 48 + 192 * 0.75 = 192 and 48 + 192 * 0.85 = 211.2. Nothing is clamped: at fill 0 the
    // lower pair sits at 259.2, under the bar's bottom edge at 240.
    EXPECT_FLOAT_EQ(d.points[4].y, 48.0f + 192.0f * (1.0f - fill)) << fill;
    EXPECT_FLOAT_EQ(d.points[6].y, 48.0f + 192.0f * (1.1f - fill)) << fill;
    EXPECT_FLOAT_EQ(d.points[5].x, 128.0f);
    EXPECT_FLOAT_EQ(d.uvs[6].fU, fill - 0.1f);
    ASSERT_EQ(d.elements.size(), 2u);
    EXPECT_EQ(d.elements[0].material, 2);
    EXPECT_EQ(d.elements[0].triangles.size(), 2u);
    EXPECT_EQ(d.elements[1].material, 3);
    ASSERT_EQ(d.elements[1].triangles.size(), 4u);
    EXPECT_EQ(d.elements[1].triangles[3].auw_Index[2], 5);
    // The soft top comes from vertex alpha: points 4 and 5 have alpha 0 and the pair below is
    // opaque, so the gauge fades out across that tenth.
    EXPECT_EQ(d.colours, (std::vector<uint32_t>{0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080, 0x808080,
                                                0x808080, 0xFF808080, 0xFF808080}));
    EXPECT_EQ(d.objectDrawFlags & 0xC, 0xCu);
    EXPECT_EQ(d.drawMask & (0x01000000u | 0x4000u | 0x120u), 0u);
    EXPECT_NE(d.drawMask & 0x800, 0u);
  }
}

TEST_F(BarTest, EachStyleBuildsItsGeometry) {
  // The first element's material is a, except for the scalable gauge, where a is -1 and b names
  // it. The border's 16 points form a 4 by 4 grid, whose 9 cells give 18 triangles.
  struct Case {
    int32_t a, b;
    size_t points, triangles;
    int16_t material;
  } const cases[] = {
      {1, -1, 4, 2, 1},    // fixed quad
      {-1, 5, 4, 2, 5},    // scalable gauge
      {1, -2, 12, 10, 1},  // special background
      {1, -4, 16, 18, 1},  // dialog-box border
  };
  for (const Case& c : cases) {
    frames_.clear();
    GFX_Free(&list_, 0);
    ASSERT_NE(Bar(0.0f, 0.0f, 0.5f, 0.5f, c.a, c.b, 0.5f), nullptr);
    Frame(0.25f);
    ASSERT_EQ(frames_.size(), 1u) << c.a << " " << c.b;
    EXPECT_EQ(frames_[0].points.size(), c.points) << c.a << " " << c.b;
    EXPECT_EQ(frames_[0].elements[0].triangles.size(), c.triangles);
    EXPECT_EQ(frames_[0].elements[0].material, c.material);
  }
  // The last built, the border, drew no veil.
  EXPECT_TRUE(device_.rects.empty());
}

TEST_F(BarTest, TheScalableGaugeShowsTheFilledPartOfItsTexture) {
  ASSERT_NE(Bar(0.0f, 0.5f, 0.5f, 0.25f, -1, 4, 0.5f), nullptr);
  Frame(0.25f);
  ASSERT_EQ(frames_.size(), 1u);
  const Drawn& d = frames_[0];
  // Half of the 320 pixel width is filled. The texture coordinate stops at 0.5 too, so the picture
  // is cut off rather than squeezed.
  EXPECT_FLOAT_EQ(d.points[2].x, 160.0f);
  EXPECT_FLOAT_EQ(d.points[1].y, 360.0f);
  EXPECT_FLOAT_EQ(d.uvs[3].fU, 0.5f);
}

TEST_F(BarTest, TheDialogBorderSpansTheViewportAndItsVeilHalvesTheAlpha) {
  GFX_tdst_Bar_* bar = Bar(0.0f, 0.0f, 2.0f, 1.0f, 1, -3);
  ASSERT_NE(bar, nullptr);
  // 23005 is the bar's opacity, which the helper leaves at its default.
  GFX_Setf(list_, 1, 23005, 0.5f);
  Frame(0.25f);
  ASSERT_EQ(frames_.size(), 1u);
  const Drawn& d = frames_[0];
  // Width 2 is held at the left edge; the frame is 0.05 of the width and 0.066667 of the height.
  EXPECT_FLOAT_EQ(d.points[0].x, 0.0f);
  EXPECT_FLOAT_EQ(d.points[0].y, 0.0f);
  EXPECT_FLOAT_EQ(d.points[1].x, 32.0f);
  EXPECT_FLOAT_EQ(d.points[2].x, 608.0f);
  EXPECT_FLOAT_EQ(d.points[3].x, 640.0f);
  // 0.066667 of 480 is 32 pixels, the same as 0.05 of 640, so the corners are square on this
  // screen.
  EXPECT_NEAR(d.points[4].y, 32.0f, 1e-3f);
  EXPECT_FLOAT_EQ(d.points[15].y, 480.0f);
  EXPECT_EQ(d.colours[0], 0x7F808080u);
  // The corner piece is mirrored: the top row's coordinates run 0, 1, 1, 0; the cells' triangles.
  EXPECT_EQ(d.elements[0].triangles[0].auw_Index[1], 4);
  // Four texture coordinates serve all 16 points. Point 4 starts the second row, so it takes
  // coordinate 2, the first of the second pair.
  EXPECT_EQ(d.elements[0].triangles[0].auw_UV[1], 2);
  EXPECT_EQ(d.elements[0].triangles[2].auw_UV[2], 1);  // (1, 5, 2): point 2 is in the top row, column 2
  ASSERT_EQ(device_.rects.size(), 1u);
  // The opacity of 0.5 turns 255 into 127, and the veil halves that again to 63, which is 0x3F.
  EXPECT_EQ(device_.rects[0].colour, 0x3F000000u);
  EXPECT_EQ(device_.rects[0].mode, 1u);
}

TEST_F(BarTest, ATranslucentBarLowersBlendedLevelAlphasOnlyDuringItsDraw) {
  // The owner's material: a multi-material whose entry 1 is a multi-texture material with one blended
  // level of local alpha 31 and one opaque level.
  MAT_tdst_MTLevel_ opaque{}, blended{};
  blended.ul_Flags = (2u << 16) | MAT_Cul_LF_LocalAlpha;
  // The local alpha takes five bits from bit 11 up. The low bits set beside it let the final
  // comparison of the whole word catch a restore that disturbs its neighbours.
  blended.ul_AdditionalFlags = (31u << 11) | 0x7;
  opaque.ul_Flags = MAT_Cul_LF_LocalAlpha;
  opaque.ul_AdditionalFlags = 31u << 11;
  blended.pst_NextLevel = &opaque;
  MAT_tdst_MultiTexture_ texture{};
  texture.st_Id.i_Type = GRO_MaterialMultiTexture;
  texture.pst_FirstLevel = &blended;
  // Both entries share one texture, so lowering the level once per entry would show up as 7 (31,
  // 15, 7) instead of 15.
  MAT_tdst_Material_* entries[2] = {reinterpret_cast<MAT_tdst_Material_*>(&texture),
                                    reinterpret_cast<MAT_tdst_Material_*>(&texture)};
  MAT_tdst_Multi_ multi{};
  multi.st_Id.i_Type = GRO_MaterialMulti;
  multi.l_NumberOfSubMaterials = 2;
  multi.dpst_SubMaterial = entries;

  GFX_tdst_Bar_* bar = Bar(0.0f, 0.0f, 0.5f, 0.5f, 1, -1);
  ASSERT_NE(bar, nullptr);
  static_cast<GRO_tdst_Visu_*>(bar->pst_Owner->pst_Base->pst_Visu)->pst_Material = &multi.st_Id;
  uint32_t during = 0, opaqueDuring = 0;
  // The alphas are sampled inside the draw because they are already restored when Frame returns.
  fx_test::g_onDraw = [&] {
    during = (blended.ul_AdditionalFlags >> 11) & 0x1F;
    opaqueDuring = (opaque.ul_AdditionalFlags >> 11) & 0x1F;
  };
  for (float alpha : {0.5f, 1.0f}) {
    GFX_Setf(list_, 1, 23005, alpha);
    frames_.clear();
    Frame(0.25f);
    ASSERT_EQ(frames_.size(), 1u);
    // 31 * 0.5 is cut to 15. The pass at opacity 1 must leave 31, and it also starts from the
    // value the first pass put back.
    EXPECT_EQ(during, alpha < 1.0f ? 15u : 31u) << alpha;
    EXPECT_EQ(opaqueDuring, 31u);
    EXPECT_EQ(frames_[0].colours[0] >> 24, alpha < 1.0f ? 127u : 255u);
    EXPECT_EQ(blended.ul_AdditionalFlags, (31u << 11) | 0x7) << "restored";
  }
  // The scratch object drew with the owner's material.
  EXPECT_EQ(static_cast<GRO_tdst_Visu_*>(GFX_gpst_GO->pst_Base->pst_Visu)->pst_Material, &multi.st_Id);
  // The material lives on this test's stack, while the fixture's objects are torn down after the
  // body returns, so both pointers to it are cleared here.
  static_cast<GRO_tdst_Visu_*>(GFX_gpst_GO->pst_Base->pst_Visu)->pst_Material = nullptr;
  static_cast<GRO_tdst_Visu_*>(bar->pst_Owner->pst_Base->pst_Visu)->pst_Material = nullptr;
}

}  // namespace
