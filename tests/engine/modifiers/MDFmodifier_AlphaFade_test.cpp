/*
 * Runs the distance fade modifier on one object under a placed camera and looks at the alpha, the
 * material shown and the reference counts. Make packs a payload, creates the modifier through the
 * factory and loads it; a test then places the camera and calls Apply, which computes the alpha. A
 * modifier from Make belongs to the caller, who must destroy it before the next case so that the
 * object has its own material back.
 */
#include "engine/modifiers/MDFmodifier_AlphaFade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "alpha_fixture.h"
#include "engine/modifiers/MDFstruct.h"
#include "tools/mdfwriter.h"

namespace {

class Fade : public ::testing::Test {
 protected:
  MDF_AlphaFade* Make(float farDistance, float nearDistance, int32_t mode, int32_t noMaterial = 0) {
    const std::string bytes = tools::MdfAlphaFadePayload(farDistance, nearDistance, mode, noMaterial);
    payload_.assign(bytes.begin(), bytes.end());
    auto* f =
        static_cast<MDF_AlphaFade*>(MDF_pst_Modifier_Create(&s_.object, MDF_Cul_Type_AlphaFade, nullptr));
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(f->Load(payload_.data(), payload_.data() + payload_.size()), 20u);
    return f;
  }
  AlphaScene s_;
  std::vector<char> payload_;
};

// With far 10 and near 2, distance 6 gives (6 - 2) / (10 - 2) = 0.5 in both modes. Mode 0 is
// opaque from 10 outward and gone up close; mode 1 is the reverse, opaque up to 2.
TEST_F(Fade, TheAlphaFollowsTheCameraDistanceInBothModes) {
  struct Case {
    int32_t mode;
    float distance, alpha;
    bool faded;  // the copy is in the visual after the draw
  } cases[] = {
      {0, 6, 0.5f, true}, {0, 1, 0.0f, true},  {0, 12, 1.0f, false}, {0, 10, 1.0f, false},
      {1, 6, 0.5f, true}, {1, 1, 1.0f, false}, {1, 12, 0.0f, true},  {1, 2, 1.0f, false},
  };
  for (const Case& c : cases) {
    MDF_AlphaFade* f = Make(10, 2, c.mode);
    s_.Camera(c.distance, 0, 0);
    // The see-through flag stays set after Unapply, so a faded case would leave it on for the next
    // opaque one.
    s_.object.ul_StatusAndControlFlags = 0;
    f->Apply(nullptr);
    EXPECT_NEAR(f->f_Alpha, c.alpha, 1e-6f) << c.mode << " " << c.distance;
    f->Unapply(nullptr);
    EXPECT_EQ(s_.Shown() == f->pst_FadedMaterial, c.faded) << c.mode << " " << c.distance;
    EXPECT_EQ((s_.object.ul_StatusAndControlFlags & MDF_Cul_CtlFlag_SeeThrough) != 0, c.faded);
    MDF_Modifier_Destroy(f);
    // Unapply left the faded copy in the visual; it is the destruction that brings the own
    // material back.
    EXPECT_EQ(s_.Shown(), &s_.material->st_Id);
    EXPECT_EQ(s_.material->st_Id.l_NbRef, 1);  // the visual's reference alone is left
  }
}

TEST_F(Fade, TheFadedCopyBlendsAndCarriesTheAlphaOfEachLevel) {
  // A level without its own alpha takes 31 x alpha; one with flag 0x400 its own 5-bit alpha x alpha.
  struct Case {
    uint32_t flags, ownAlpha;
    float distance;
    uint32_t faded;
  } cases[] = {{0, 0, 6, 15}, {MAT_Cul_LF_LocalAlpha, 20, 6, 10}, {0, 0, 9.9f, 30}, {0, 0, 0, 0}};
  // The product is cut, not rounded: 31 x 0.5 = 15.5 gives 15, and at 9.9 the alpha 0.9875 gives
  // 30.6 and so 30.
  for (const Case& c : cases) {
    // The level is set up before Make, because the faded copy already exists when Make returns.
    s_.level->ul_Flags = c.flags;
    s_.level->ul_AdditionalFlags = MAT_Cul_AF_CustomTexture | (c.ownAlpha << 11);
    MDF_AlphaFade* f = Make(10, 2, 0);
    ASSERT_NE(f->pst_FadedMaterial, nullptr);
    auto* copy = reinterpret_cast<MAT_tdst_MultiTexture_*>(f->pst_FadedMaterial);
    EXPECT_EQ(copy->ul_Flags & 0xC0u, 0u);
    EXPECT_EQ(copy->pst_FirstLevel->ul_Flags & 0x600u, 0x600u);
    EXPECT_EQ(MAT_GetBlending(copy->pst_FirstLevel->ul_Flags), 1u);
    s_.Camera(c.distance, 0, 0);
    f->Apply(nullptr);
    EXPECT_EQ(AlphaScene::LevelAlpha(f->pst_FadedMaterial), c.faded) << c.distance;
    EXPECT_EQ(AlphaScene::LevelAlpha(&s_.material->st_Id), c.ownAlpha);  // the own material is untouched
    MDF_Modifier_Destroy(f);
  }
}

TEST_F(Fade, WithoutAMaterialTheAlphaIsComputedAndNothingSwapped) {
  // The reference is given back before the pointer is cleared, or the count would stay one too
  // high.
  MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(s_.visual.pst_Material));
  s_.visual.pst_Material = nullptr;
  MDF_AlphaFade made(&s_.object, nullptr);
  EXPECT_EQ(made.l_NoMaterial, 1);
  MDF_AlphaFade* f = Make(10, 2, 0, 1);
  s_.Camera(6, 0, 0);
  f->Apply(nullptr);
  EXPECT_NEAR(f->f_Alpha, 0.5f, 1e-6f);
  EXPECT_EQ(s_.Shown(), nullptr);
  MDF_Modifier_Destroy(f);
}

TEST_F(Fade, EqualDistancesFadeFullyInsteadOfDividingByZero) {
  for (int32_t mode : {0, 1}) {
    MDF_AlphaFade* f = Make(5, 5, mode);
    // Each distance lies on the transparent side of 5: 3 is nearer for mode 0, 7 is farther for
    // mode 1.
    s_.Camera(mode == 0 ? 3.0f : 7.0f, 0, 0);
    f->Apply(nullptr);
    EXPECT_EQ(f->f_Alpha, 0.0f) << mode;
    MDF_Modifier_Destroy(f);
  }
}

TEST_F(Fade, ACutPayloadIsRefused) {
  const std::string bytes = tools::MdfAlphaFadePayload(10, 2, 0, 0);
  std::vector<char> p(bytes.begin(), bytes.end());
  MDF_AlphaFade f(&s_.object, nullptr);
  EXPECT_EQ(f.Load(p.data(), p.data() + p.size() - 1), MDF_Cul_LoadFailed);
  EXPECT_EQ(f.pst_FadedMaterial, nullptr);
}

}  // namespace
