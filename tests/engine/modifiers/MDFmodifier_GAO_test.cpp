// Look-at and paste modifiers: their payloads and references, the semi look-at's turn about K (and its
// test on the unnormalised offset), the three modes of the special look-at with and without a target, a
// group target lost past the group's end, a bone target taken by channel, and the two pastes.
#include "engine/modifiers/MDFmodifier_GAO.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHvector.h"
#include "graphics/display/GDInterface.h"
#include "tests/engine/modifiers/bone_fixture.h"
#include "tools/mdfwriter.h"

namespace {

using bone_test::Character;
using bone_test::ExpectVector;
using bone_test::Group;
using bone_test::Object;

class LookAt : public bone_test::BoneModifierTest {
 protected:
  void SetUp() override {
    BoneModifierTest::SetUp();
    saved_ = GDInterface::GetCurrent();
    GDInterface::SetCurrent(&display_);
    MATH_SetIdentityMatrix(&display_.st_Camera.st_Matrix);
    hooks_.pfn_MakeFileRef = [](uint32_t key, uintptr_t* slot, uintptr_t (*)(uint32_t)) {
      refs.push_back({key, slot});
    };
    refs.clear();
  }
  void TearDown() override {
    GDInterface::SetCurrent(saved_);
    BoneModifierTest::TearDown();
  }
  // The camera at p with its axes I, J, K.
  void Camera(MATH_tdst_Vector_ p, MATH_tdst_Vector_ i, MATH_tdst_Vector_ j, MATH_tdst_Vector_ k) {
    MATH_tdst_Matrix_& c = display_.st_Camera.st_Matrix;
    c.I = i;
    c.J = j;
    c.K = k;
    c.T = p;
  }
  void Process(MDF_Modifier& m, Object& o) {
    display_.pst_CurrentObject = &o.o;
    m.Apply(nullptr);
  }
  struct Ref {
    uint32_t key;
    uintptr_t* slot;
  };
  static inline std::vector<Ref> refs;
  GDInterface display_;
  GDInterface* saved_ = nullptr;
};

TEST_F(LookAt, PayloadsAreReadExactlyAndNameTheirObjects) {
  Object owner;
  ExpectReadExactly<MDF_SemiLookAt>(&owner.o, tools::MdfSemiLookAtPayload(), "semi");
  const std::string v28 = tools::MdfSpecialLookAtPayload({.version = 28});
  const std::string v29 = tools::MdfSpecialLookAtPayload({.version = 29});
  EXPECT_EQ(v28.size(), 28u);
  EXPECT_EQ(v29.size(), 32u);
  ExpectReadExactly<MDF_SpecialLookAt>(&owner.o, v28, "special 28");
  ExpectReadExactly<MDF_SpecialLookAt>(&owner.o, v29, "special 29");
  ExpectReadExactly<MDF_RotationPaste>(&owner.o, tools::MdfPastePayload(1, 0x33), "rotation paste");
  ExpectReadExactly<MDF_TranslationPaste>(&owner.o, tools::MdfPastePayload(1, 0x33), "translation paste");

  struct Case {
    uint32_t rank, key;
    bool named;
  } const cases[] = {{0xFFFFFFFFu, 0x44, true}, {3, 0x44, false}, {0xFFFFFFFFu, 0, false}, {0xFFFFFFFFu, 0xFFFFFFFFu, false}};
  for (const Case& k : cases) {
    refs.clear();
    MDF_SpecialLookAt m(&owner.o, nullptr);
    LoadInto(m, tools::MdfSpecialLookAtPayload({.version = 28, .mode = 0x101, .distance = 2.0f, .groupRank = k.rank, .target = k.key}));
    EXPECT_EQ(m.c_Mode, 1) << "the mode's low byte";
    EXPECT_EQ(m.l_TargetChannel, -1);
    EXPECT_EQ(m.f_Distance, 2.0f);
    ASSERT_EQ(refs.size(), k.named ? 1u : 0u) << k.rank << " " << k.key;
    if (k.named) {
      EXPECT_EQ(refs[0].slot, reinterpret_cast<uintptr_t*>(&m.pst_Target));
    }
    EXPECT_NE(m.ul_Flags & MDF_C_Modifier_ObjectPass, 0u);
  }
}

TEST_F(LookAt, SemiLookAtTurnsAboutKTowardTheCameraUnlessTheOffsetRunsAlongK) {
  struct Case {
    MATH_tdst_Vector_ camera;
    bool turns;
  } const cases[] = {
      {{10, 0, 2}, false},   // 2 units along K: past the test on the unnormalised offset
      {{0, -10, 0.5f}, true},
      {{10, 0, 0}, true},
  };
  for (const Case& k : cases) {
    Object o;
    Camera(k.camera, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    MDF_SemiLookAt m(&o.o, nullptr);
    Process(m, o);
    const MATH_tdst_Vector_ d{-k.camera.x, -k.camera.y, -k.camera.z};
    if (!k.turns) {
      ExpectVector(o.m[0].I, 1, 0, 0, "unchanged");
      continue;
    }
    // I = unit(d x K), J = K x I, K kept.
    MATH_tdst_Vector_ i{d.y, -d.x, 0};
    MATH_NormalizeEqualVector(&i);
    ExpectVector(o.m[0].I, i.x, i.y, i.z, "I");
    ExpectVector(o.m[0].J, -i.y, i.x, 0, "J");
    ExpectVector(o.m[0].K, 0, 0, 1, "K kept");
  }
}

TEST_F(LookAt, SpecialLookAtModes) {
  // The camera at (0, -10, 0) looking along +y, with z up.
  Camera({0, -10, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
  Object target;
  target.Place(0, 0, 0);
  {
    // Mode 0: a quad at the distance in front of the camera facing it.
    Object o;
    MDF_SpecialLookAt m(&o.o, nullptr);
    m.c_Mode = MDF_Cc_LookAt_CameraQuad;
    m.f_Distance = 4.0f;
    Process(m, o);
    ExpectVector(o.T(), 0, -6, 0, "quad place");
    ExpectVector(o.m[0].J, 0, -1, 0, "J = -camera K");
    ExpectVector(o.m[0].K, 0, 0, -1, "K = -camera J");
  }
  {
    // Mode 1: the disc where the view touches a sphere of radius 5 round the target.
    Object o;
    MDF_SpecialLookAt m(&o.o, nullptr);
    m.c_Mode = MDF_Cc_LookAt_SphereSilhouette;
    m.pst_Target = &target.o;
    Process(m, o);
    ExpectVector(o.T(), 0, -2.5f, 0, "r² / |d| from the target toward the camera");
    ExpectVector(o.m[0].J, 0, 1, 0, "J away from the camera");
    const float rho = std::sqrt(25.0f - 2.5f * 2.5f);
    EXPECT_NEAR(o.m[0].Sx, rho / 100.0f, 1e-3f);
    EXPECT_EQ(o.m[0].Sy, 1.0f);
    EXPECT_NE(o.m[0].lType & MATH_Ci_Scale, 0u);
  }
  {
    // Mode 2: J away from the target, K from the camera's I.
    Object o;
    o.Place(3, 0, 4);
    MDF_SpecialLookAt m(&o.o, nullptr);
    m.pst_Target = &target.o;
    Process(m, o);
    ExpectVector(o.m[0].J, 0.6f, 0, 0.8f, "J");
    ExpectVector(o.m[0].K, 0, -1, 0, "K = unit(camera I x J)");
    ExpectVector(o.m[0].I, 0.8f, 0, -0.6f, "I = J x K");
    ExpectVector(o.T(), 3, 0, 4, "kept outside a hierarchy");
  }
  // Without a target modes 1 and 2 change nothing; another mode never does.
  for (int8_t mode : {MDF_Cc_LookAt_SphereSilhouette, MDF_Cc_LookAt_AwayFromTarget, int8_t{5}}) {
    Object o;
    o.Place(1, 2, 3);
    MDF_SpecialLookAt m(&o.o, nullptr);
    m.c_Mode = mode;
    if (mode == 5) m.pst_Target = &target.o;
    const MATH_tdst_Matrix_ before = o.m[0];
    Process(m, o);
    ExpectVector(o.T(), before.T.x, before.T.y, before.T.z, "mode " + std::to_string(mode));
    ExpectVector(o.m[0].J, before.J.x, before.J.y, before.J.z, "mode " + std::to_string(mode));
  }
}

TEST_F(LookAt, AwayFromTargetInAHierarchyStandsOnItsFather) {
  Camera({0, -10, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
  Object father, o, target;
  father.Place(7, 0, 0);
  o.SetFather(&father);
  o.Place(3, 0, 4);
  MDF_SpecialLookAt m(&o.o, nullptr);
  m.pst_Target = &target.o;
  Process(m, o);
  ExpectVector(o.T(), 7, 0, 0, "the father's place");
  ExpectVector(o.link.st_LocalMatrix.T, 0, 0, 0, "the local matrix follows");
}

TEST_F(LookAt, GroupAndChannelTargets) {
  Camera({0, -10, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
  Object owner, a, b;
  a.Place(0, 0, 1);
  Group group({&a.o, &b.o});
  owner.x.pst_Group = &group.group;
  MDF_SpecialLookAt m(&owner.o, nullptr);
  m.l_GroupRank = 0;
  Process(m, owner);
  EXPECT_EQ(m.pst_Target, &a.o);
  ExpectVector(owner.m[0].J, 0, 0, -1, "away from the group's first");
  m.l_GroupRank = 2;
  Process(m, owner);
  EXPECT_EQ(m.pst_Target, nullptr) << "past the group's end the target is lost for the frame";

  // A channel names a bone of the owner's reference object.
  Character c(3);
  ANI_tdst_Shape_ shape{};
  shape.auc_AICanal[2] = 7;
  c.part.pst_CurrentShape = &shape;
  MDF_SpecialLookAt onBone(&c.Bone(0).o, nullptr);
  onBone.l_TargetChannel = 0x107;
  onBone.Reinit();
  EXPECT_EQ(onBone.pst_Target, &c.Bone(2).o);
  onBone.l_TargetChannel = 9;
  onBone.Reinit();
  EXPECT_EQ(onBone.pst_Target, &c.Bone(2).o) << "no bone on the channel: unchanged";
}

TEST_F(LookAt, PastesCopyTheSourcesRotationOrPosition) {
  Object source, o;
  MATH_MakeRotationMatrix_ZAxis(&source.m[0], 0.5f, true);
  source.m[0].Sx = source.m[0].Sy = source.m[0].Sz = 3.0f;
  source.m[0].lType |= MATH_Ci_Scale;
  source.Place(5, 6, 7);
  o.Place(1, 2, 3);
  MDF_RotationPaste rotation(&o.o, nullptr);
  rotation.pst_Source = &source.o;
  Process(rotation, o);
  ExpectVector(o.m[0].I, std::cos(0.5f), std::sin(0.5f), 0, "rotation copied");
  ExpectVector(o.T(), 1, 2, 3, "own translation kept");
  EXPECT_EQ(o.m[0].lType & MATH_Ci_Scale, 0u) << "not the source's scale";
  MDF_TranslationPaste translation(&o.o, nullptr);
  translation.pst_Source = &source.o;
  Process(translation, o);
  ExpectVector(o.T(), 5, 6, 7, "position copied");
  // A paste read with no source never moves its object.
  Object still;
  still.Place(1, 1, 1);
  MDF_TranslationPaste none(&still.o, nullptr);
  LoadInto(none, tools::MdfPastePayload(1, 0xFFFFFFFFu));
  EXPECT_TRUE(refs.empty());
  Process(none, still);
  ExpectVector(still.T(), 1, 1, 1, "no source");
}

}  // namespace
