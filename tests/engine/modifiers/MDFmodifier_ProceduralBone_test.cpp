/*
 * Tests the leg-link solver on bare matrices, then the procedural bone modifier on a small
 * character. The modifier tests turn a description into payload bytes, load them, bind with Reinit
 * and call Apply, then compare the bone's global and local matrices with worked values. Binding
 * has to come after loading, because the bone numbers it checks against the skeleton are read from
 * the payload. Kind 1 blends two rotations, kind 2 pushes a collar out of spheres, and kind 3
 * places the bone between two offset points and can also orient it.
 */
#include "engine/modifiers/MDFmodifier_ProceduralBone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHvector.h"
#include "tests/engine/modifiers/bone_fixture.h"
#include "tools/mdfwriter.h"

namespace {

// The table square root has ten mantissa bits.
constexpr float kTol = 2e-3f;

// The axes stay the unit axes, so a hip built here has K pointing up z and bends its knee to that
// side.
MATH_tdst_Matrix_ At(float x, float y, float z) {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  m.T = {x, y, z};
  return m;
}

void ExpectVector(const MATH_tdst_Vector_& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, kTol) << what;
  EXPECT_NEAR(v.y, y, kTol) << what;
  EXPECT_NEAR(v.z, z, kTol) << what;
}

class LegLink : public ::testing::Test {
 protected:
  void SetUp() override { MATH_InitModule(); }
};

// Hip at the origin with K up, unit segments, the foot at (sqrt 2, 0, 0): the knee goes up on K's side,
// at (0.7071, 0, 0.7071); each segment's K runs along it and J stays the hip's J.
TEST_F(LegLink, AReachableFootBendsTheKneeTowardsTheHipsK) {
  const float r = std::sqrt(2.0f);
  // The knee starts below the hip, on the side opposite to the expected result, so its old
  // position cannot be what chooses the bend.
  MATH_tdst_Matrix_ hip = At(0, 0, 0), knee = At(0, 0, -1), foot = At(r, 0, 0);
  GAO_ModifierLegLink_Compute(&hip, &knee, &foot, 1.0f, 1.0f);
  // Unit segments over a base of sqrt 2 make a right angle at the knee, so it sits halfway along
  // the base, at 0.7071, and sqrt(1 - 0.5) = 0.7071 above it.
  const float h = r / 2;
  ExpectVector(knee.T, h, 0, h, "knee");
  ExpectVector(hip.K, h, 0, h, "hip K");
  ExpectVector(hip.I, h, 0, -h, "hip I");
  ExpectVector(hip.J, 0, 1, 0, "hip J");
  ExpectVector(knee.K, h, 0, -h, "knee K");
  ExpectVector(knee.J, 0, 1, 0, "knee J");
  ExpectVector(hip.T, 0, 0, 0, "the hip stays");
  ExpectVector(foot.T, r, 0, 0, "the foot is the target");
}

TEST_F(LegLink, TheBendFollowsTheHipsK) {
  const float r = std::sqrt(2.0f);
  MATH_tdst_Matrix_ hip = At(0, 0, 0), knee = At(0, 0, 0), foot = At(r, 0, 0);
  hip.K = {0, 0, -1};
  hip.J = {0, -1, 0};
  GAO_ModifierLegLink_Compute(&hip, &knee, &foot, 1.0f, 1.0f);
  ExpectVector(knee.T, r / 2, 0, -r / 2, "knee below");
}

// The table root of a negative number gave a bogus bend: out of reach the limb is straight.
TEST_F(LegLink, AFootOutOfReachStretchesTheLimbTowardsIt) {
  // A foot at 3 is beyond the full reach of 1 + 1. A foot at 0.5 is too near, inside the
  // difference of the lengths (2 - 1, then 3 - 1). With the longer upper segment the knee
  // overshoots the foot to 2; with the longer lower one it goes to -1, away from the foot.
  struct Case {
    float upper, lower, footX;
    float kneeX;
  } cases[] = {{1, 1, 3, 1}, {2, 1, 0.5f, 2}, {1, 3, 0.5f, -1}};
  for (const Case& c : cases) {
    MATH_tdst_Matrix_ hip = At(0, 0, 0), knee = At(0, 0, 1), foot = At(c.footX, 0, 0);
    GAO_ModifierLegLink_Compute(&hip, &knee, &foot, c.upper, c.lower);
    EXPECT_TRUE(std::isfinite(knee.T.x) && std::isfinite(hip.K.x));
    ExpectVector(knee.T, c.kneeX, 0, 0, "straight");
  }
}

TEST_F(LegLink, AFootOnTheHipLeavesTheLimbAsItIs) {
  MATH_tdst_Matrix_ hip = At(1, 2, 3), knee = At(1, 2, 4), foot = At(1, 2, 3);
  // The solver writes into the matrices it is given, so the knee is saved before the call. With
  // hip and foot at one point there is no direction to aim along.
  const MATH_tdst_Matrix_ kneeBefore = knee;
  GAO_ModifierLegLink_Compute(&hip, &knee, &foot, 1.0f, 1.0f);
  ExpectVector(knee.T, kneeBefore.T.x, kneeBefore.T.y, kneeBefore.T.z, "unchanged");
}

// ---- The modifier ----

using bone_test::Character;
using bone_test::ExpectVector;

class ProceduralBone : public bone_test::BoneModifierTest {
 protected:
  // A modifier on bone `on` of the character, read from the payload, then bound.
  static std::unique_ptr<MDF_ProceduralBone> Make(Character& c, uint32_t on, const tools::MdfProceduralBoneDesc& d) {
    // The modifier acts on a bone that belongs to c, so c has to outlive the returned pointer.
    auto m = std::make_unique<MDF_ProceduralBone>(&c.Bone(on).o, nullptr);
    const std::string bytes = tools::MdfProceduralBonePayload(d);
    // The load returns the number of bytes it consumed, so equality catches a reader that stops
    // short as well as one that reads too far.
    EXPECT_EQ(LoadInto(*m, bytes), bytes.size());
    m->Reinit();
    return m;
  }
};

TEST_F(ProceduralBone, PayloadsOfEveryKindAndVersionAreReadExactly) {
  Character c(1);
  // Kind 7 is outside the three kinds that the other tests bind, yet its payload must still be
  // consumed to the last byte.
  struct Case {
    uint8_t kind;
    uint32_t version;
  } const cases[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {7, 1}, {7, 2}};
  for (const Case& k : cases) {
    tools::MdfProceduralBoneDesc d;
    d.kind = k.kind;
    d.version = k.version;
    ExpectReadExactly<MDF_ProceduralBone>(&c.Bone(0).o, tools::MdfProceduralBonePayload(d),
                                          "kind " + std::to_string(k.kind) + " version " + std::to_string(k.version));
  }
  // What a legacy rotation keeps of its position record, and a collar's fields.
  tools::MdfProceduralBoneDesc d{.version = 1, .flags = 0, .kind = 1, .bones = {3, 4, 5, 6}, .blend = 0.25f};
  // The record is written with four bones, 3 to 6, of which the first two and the blend are
  // checked as the rotation's own.
  MDF_ProceduralBone legacy(&c.Bone(0).o, nullptr);
  LoadInto(legacy, tools::MdfProceduralBonePayload(d));
  EXPECT_EQ(legacy.st_Rotation.uc_First, 3);
  EXPECT_EQ(legacy.st_Rotation.uc_Second, 4);
  EXPECT_EQ(legacy.st_Rotation.f_Blend, 0.25f);
  // The whole description is assigned anew, so nothing set for the legacy rotation carries over
  // into the collar.
  d = {.version = 3, .kind = 2, .bones = {1, 2}, .pushLimit = 0.5f, .centres = {{{1, 2, 3}, {4, 5, 6}}}, .radii = {7, 8}};
  MDF_ProceduralBone collar(&c.Bone(0).o, nullptr);
  LoadInto(collar, tools::MdfProceduralBonePayload(d));
  EXPECT_EQ(collar.st_Collar.uc_SphereBone, 1);
  EXPECT_EQ(collar.st_Collar.uc_AngleBone, 2);
  EXPECT_EQ(collar.st_Collar.af_Radius[1], 8.0f);
  EXPECT_EQ(collar.st_Collar.ast_Centre[1].y, 5.0f);
  EXPECT_NE(collar.ul_Flags & MDF_C_Modifier_ObjectPass, 0u);
}

TEST_F(ProceduralBone, ABoneBeyondTheSkeletonMakesItInactive) {
  Character c(3);
  // With three bones the valid numbers are 0 to 2, so 3 is the first one refused. Kind 3 without
  // flags uses two bones, and the 9s after them do no harm; with flag 1 set the other two count as
  // well, and a single 9 makes the modifier inactive.
  struct Case {
    uint8_t kind;
    uint32_t flags;
    std::array<uint8_t, 4> bones;
    bool active;
  } const cases[] = {
      {1, 0, {0, 1}, true},  {1, 0, {0, 3}, false}, {3, 0, {1, 2, 9, 9}, true},
      {3, 1, {1, 2, 9, 0}, false}, {2, 0, {2, 0}, true}, {2, 0, {0, 200}, false},
  };
  for (const Case& k : cases) {
    auto m = Make(c, 0, {.flags = k.flags, .kind = k.kind, .bones = k.bones});
    EXPECT_EQ((m->ul_Flags & MDF_C_Modifier_Inactive) == 0, k.active) << int(k.kind) << " " << int(k.bones[1]);
    // The animation part is expected in the refused cases too, so finding the character does not
    // depend on the bone numbers.
    EXPECT_EQ(m->pst_AnimPart, &c.part);
  }
  // Outside a character nothing can be found.
  bone_test::Object loose;
  MDF_ProceduralBone alone(&loose.o, nullptr);
  LoadInto(alone, tools::MdfProceduralBonePayload({.kind = 1}));
  alone.Reinit();
  EXPECT_NE(alone.ul_Flags & MDF_C_Modifier_Inactive, 0u);
}

TEST_F(ProceduralBone, RotationBlendsTheTwoBonesAndKeepsTheLocalTranslation) {
  Character c(3);
  MATH_MakeRotationMatrix_ZAxis(&c.Bone(1).m[0], 0.0f, true);
  MATH_MakeRotationMatrix_ZAxis(&c.Bone(2).m[0], 1.0f, true);
  c.owner.Place(0, 0, 0);
  c.Bone(0).Place(1, 2, 3);
  // Both source rotations turn about z, by 0 and 1 radian, so a blend of 0.5 must give exactly
  // half a radian.
  struct Case {
    float blend, angle;
  } const cases[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}};
  for (const Case& k : cases) {
    auto m = Make(c, 0, {.kind = 1, .bones = {1, 2}, .blend = k.blend});
    m->Apply(nullptr);
    ExpectVector(c.Bone(0).m[0].I, std::cos(k.angle), std::sin(k.angle), 0, "I at " + std::to_string(k.blend));
    ExpectVector(c.Bone(0).link.st_LocalMatrix.T, 1, 2, 3, "the local translation stays");
    // The local matrix must show the same turn as the global one; a result written to only one of
    // them fails here.
    ExpectVector(c.Bone(0).link.st_LocalMatrix.I, std::cos(k.angle), std::sin(k.angle), 0, "local follows");
  }
}

TEST_F(ProceduralBone, PositionBlendsTheOffsetPointsWithTheFactorClamped) {
  Character c(3);
  c.Bone(1).Place(10, 0, 0);
  c.Bone(2).Place(0, 10, 0);
  // The offset points are (11, 0, 0) and (1, 10, 0), and half way between them is (6, 5, 0). A
  // blend of 2 acts as 1 and gives the second point; -1 acts as 0 and gives the first.
  struct Case {
    float blend;
    float x, y;
  } const cases[] = {{0.0f, 11, 0}, {0.5f, 6.0f, 5.0f}, {2.0f, 1, 10}, {-1.0f, 11, 0}};
  for (const Case& k : cases) {
    auto m = Make(c, 0, {.kind = 3, .bones = {1, 2}, .blend = k.blend, .firstOffset = {1, 0, 0}, .secondOffset = {1, 0, 0}});
    m->Apply(nullptr);
    ExpectVector(c.Bone(0).T(), k.x, k.y, 0, "blend " + std::to_string(k.blend));
    ExpectVector(c.Bone(0).link.st_LocalMatrix.T, k.x, k.y, 0, "local");
  }
}

TEST_F(ProceduralBone, OrientedPositionAimsAtTheThirdBoneInARightHandedFrame) {
  Character c(5);
  // The first two bones coincide, so the blended point is the origin whatever the factor. The aim
  // direction is then +y, and the fourth bone supplies +x as the second direction.
  c.Bone(1).Place(0, 0, 0);
  c.Bone(2).Place(0, 0, 0);
  c.Bone(3).Place(0, 5, 0);  // aimed at
  c.Bone(4).Place(5, 0, 0);
  // Codes 0 to 2 mean I, J and K, and 3 to 5 the same axes reversed: code 4 must leave J at (0,
  // -1, 0). The pairs 0/2 and 1/0 run against the cyclic order, where a frame built carelessly
  // would come out mirrored.
  struct Case {
    uint8_t aim, second;
  } const cases[] = {{0, 1}, {1, 2}, {2, 0}, {0, 2}, {4, 0}, {5, 3}, {1, 0}};
  for (const Case& k : cases) {
    auto m = Make(c, 0, {.flags = MDF_Cul_ProceduralBone_Orient, .kind = 3, .bones = {1, 2, 3, 4}, .aimAxis = k.aim, .secondAxis = k.second});
    m->Apply(nullptr);
    const MATH_tdst_Matrix_& g = c.Bone(0).m[0];
    const MATH_tdst_Vector_* rows[3] = {&g.I, &g.J, &g.K};
    const float sign = k.aim >= 3 ? -1.0f : 1.0f;
    const std::string what = "codes " + std::to_string(k.aim) + "/" + std::to_string(k.second);
    ExpectVector(*rows[k.aim % 3], 0, sign, 0, what + " aim");
    MATH_tdst_Vector_ ij;
    MATH_CrossProduct(&ij, &g.I, &g.J);
    EXPECT_NEAR(MATH_f_DotProduct(&ij, &g.K), 1.0f, 1e-4f) << what << " right-handed";
  }
  // The third and fourth bones in line with the point: the orientation is left as it was.
  c.Bone(4).Place(0, 10, 0);
  // The loop left the bone oriented, so it is reset first. An aim with axis code 2 would turn K to
  // (0, 1, 0); finding it still at (0, 0, 1) shows that nothing was written.
  MATH_SetIdentityMatrix(&c.Bone(0).m[0]);
  auto m = Make(c, 0, {.flags = MDF_Cul_ProceduralBone_Orient, .kind = 3, .bones = {1, 2, 3, 4}, .aimAxis = 2});
  m->Apply(nullptr);
  ExpectVector(c.Bone(0).m[0].K, 0, 0, 1, "unchanged");
}

TEST_F(ProceduralBone, CollarIsPushedBackAlongKOutOfItsSpheresUpToTheLimit) {
  // A radius of 0.5 around the origin is entered at -0.5 along K. A radius of 3 would need a push
  // to -3, but the limit of 2 stops it at -2. The radius of -1 squares to 1 and gives -1.
  struct Case {
    float centreZ, radius;
    float z;  // the collar's height after the push (it rests at 0, K up)
  } const cases[] = {
      {5.0f, 1.0f, 0.0f},     // the sphere is ahead: no push
      {0.0f, 0.5f, -0.5f},    // inside: pushed back to where K enters it
      {0.0f, 3.0f, -2.0f},    // deep inside: the push limit
      {0.0f, -1.0f, -1.0f},   // a negative radius is squared like any other
  };
  for (const Case& k : cases) {
    // Each case gets a new character, because the push moves the bone.
    Character c(3);
    c.Bone(1).Place(0, 0, 0);  // sphere bone
    c.Bone(2).Place(0, 0, 0);  // angle bone
    c.Bone(0).Place(0, 0, 0);
    // The second sphere is tiny and lies at height 100, far ahead of the collar, so the first
    // sphere alone decides the result.
    auto m = Make(c, 0, {.kind = 2, .bones = {1, 2}, .pushLimit = 2.0f,
                         .centres = {{{0, 0, k.centreZ}, {0, 0, 100}}}, .radii = {k.radius, 0.001f}});
    m->Apply(nullptr);
    ExpectVector(c.Bone(0).T(), 0, 0, k.z, "sphere at " + std::to_string(k.centreZ));
  }
}

TEST_F(ProceduralBone, ABoneAboveTheCharactersLevelOfDetailIsNotMoved) {
  Character c(3);
  // Set before Make, because binding copies the level into the modifier. The upper four bits hold
  // 2 here, so a reader that failed to mask them off would not get 3.
  c.info.auc_BoneLOD[0] = 0x23;  // low four bits: 3
  c.Bone(1).Place(10, 0, 0);
  c.Bone(2).Place(10, 0, 0);
  auto m = Make(c, 0, {.kind = 3, .bones = {1, 2}});
  EXPECT_EQ(m->uc_BoneLOD, 3);
  // A level of 2 is below the bone's 3 and blocks the move; an equal level already allows it.
  c.part.uc_CurrentLOD = 2;
  m->Apply(nullptr);
  ExpectVector(c.Bone(0).T(), 0, 0, 0, "not moved");
  c.part.uc_CurrentLOD = 3;
  m->Apply(nullptr);
  ExpectVector(c.Bone(0).T(), 10, 0, 0, "moved");
}

TEST_F(ProceduralBone, ACopyTakesTheKindAndBindsToItsOwnOwner) {
  Character c(3);
  c.Bone(1).Place(4, 0, 0);
  c.Bone(2).Place(4, 0, 0);
  auto m = Make(c, 0, {.kind = 3, .bones = {1, 2}});
  // Make constructs the modifier without going through the create function, so its type is filled
  // in by hand before it is copied.
  m->ul_Type = MDF_Cul_Type_ProceduralBone;
  MDF_Modifier* copy = MDF_pst_Modifier_Create(&c.Bone(0).o, MDF_Cul_Type_ProceduralBone, m.get());
  ASSERT_NE(copy, nullptr);
  // The test never calls Reinit on the copy, so creating it must already have bound it.
  EXPECT_EQ(copy->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  copy->Apply(nullptr);
  ExpectVector(c.Bone(0).T(), 4, 0, 0, "the copy places the bone");
  // The copy comes back as a raw pointer and has to be released here, while m frees itself.
  MDF_Modifier_Destroy(copy);
}

}  // namespace
