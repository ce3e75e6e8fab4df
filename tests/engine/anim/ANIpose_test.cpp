// Poses: composition (a's translation carried by b, the quaternion product), a pose made relative to another and applied before
// it again gives itself back, mixing, reading and writing bones, the bone mask test and the pool of four.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/ANIpose.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHmatrixRot.h"
#include "tests/engine/anim/anim_fixture.h"

namespace {

using anim_test::AnimTest;
using anim_test::Character;

// Only the rotation comes from the matrix product; the translation is stored as given and is not
// turned by either angle.
ANI_tdst_QuatTransform_ Transform(float angleZ, float axisX, MATH_tdst_Vector_ t) {
  // A rotation of angleZ about z, then of axisX about x.
  MATH_tdst_Matrix_ a, b, m;
  MATH_MakeRotationMatrix_ZAxis(&a, angleZ, true);
  MATH_MakeRotationMatrix_XAxis(&b, axisX, true);
  MATH_MulMatrixMatrix(&m, &a, &b);
  ANI_tdst_QuatTransform_ r;
  MATH_ConvertMatrixToQuaternion(&r.st_Rotation, &m);
  r.st_Translation = t;
  return r;
}

// The matrix starts as the identity, so whatever the quaternion conversion leaves unwritten still
// has a defined value. The translation is set last and directly from the pose.
MATH_tdst_Matrix_ Matrix(const ANI_tdst_QuatTransform_& t) {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  MATH_ConvertQuaternionToMatrix(&m, &t.st_Rotation);
  m.T = t.st_Translation;
  return m;
}

// Compares x, y and z of the three axes and the translation; anything else the matrix struct holds
// is ignored. Row 3 in a failure message is the translation.
void ExpectNear(const MATH_tdst_Matrix_& a, const MATH_tdst_Matrix_& b, const char* what) {
  const MATH_tdst_Vector_* va[4] = {&a.I, &a.J, &a.K, &a.T};
  const MATH_tdst_Vector_* vb[4] = {&b.I, &b.J, &b.K, &b.T};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(va[i]->x, vb[i]->x, 1e-4f) << what << " row " << i;
    EXPECT_NEAR(va[i]->y, vb[i]->y, 1e-4f) << what << " row " << i;
    EXPECT_NEAR(va[i]->z, vb[i]->z, 1e-4f) << what << " row " << i;
  }
}

TEST(AnimPose, MultiplyAppliesTheFirstThenTheSecond) {
  const ANI_tdst_QuatTransform_ a = Transform(0.7f, 0.2f, {1.0f, 2.0f, 3.0f});
  const ANI_tdst_QuatTransform_ b = Transform(-0.4f, 1.1f, {-2.0f, 0.5f, 4.0f});
  ANI_tdst_QuatTransform_ ab;
  ANI_MultiplyQuatTransform(&ab, &a, &b);
  // The translation is a's carried by b: the translation of the product a then b.
  MATH_tdst_Matrix_ ma = Matrix(a), mb = Matrix(b), product;
  // Only T is read from this matrix product. The rotation is checked further down against the
  // quaternion product, with a tighter tolerance of 1e-6.
  MATH_MulMatrixMatrix(&product, &ma, &mb);
  EXPECT_NEAR(ab.st_Translation.x, product.T.x, 1e-4f);
  EXPECT_NEAR(ab.st_Translation.y, product.T.y, 1e-4f);
  EXPECT_NEAR(ab.st_Translation.z, product.T.z, 1e-4f);
  // The rotation is the quaternion product a ⊗ b.
  MATH_tdst_Quaternion_ q;
  MATH_MulQuaternion(&q, &a.st_Rotation, &b.st_Rotation);
  EXPECT_NEAR(ab.st_Rotation.x, q.x, 1e-6f);
  EXPECT_NEAR(ab.st_Rotation.y, q.y, 1e-6f);
  EXPECT_NEAR(ab.st_Rotation.z, q.z, 1e-6f);
  EXPECT_NEAR(ab.st_Rotation.w, q.w, 1e-6f);
  // In place.
  ANI_tdst_QuatTransform_ same = a;
  // The destination is also the first operand, so the function must not overwrite parts of a that
  // it still needs. Exact equality demands the same arithmetic as the call with a separate
  // destination.
  ANI_MultiplyQuatTransform(&same, &same, &b);
  EXPECT_EQ(same.st_Rotation.w, ab.st_Rotation.w);
  EXPECT_EQ(same.st_Translation.x, ab.st_Translation.x);

  // A zero translation in a gives b's translation unchanged, however b turns.
  const ANI_tdst_QuatTransform_ still = Transform(0.7f, 0.2f, {0.0f, 0.0f, 0.0f});
  ANI_MultiplyQuatTransform(&ab, &still, &b);
  EXPECT_EQ(ab.st_Translation.x, b.st_Translation.x);
  EXPECT_EQ(ab.st_Translation.y, b.st_Translation.y);
  EXPECT_EQ(ab.st_Translation.z, b.st_Translation.z);
  // -0.0f equals 0.0f in a float comparison, but its sign bit is set. A test on the bits therefore
  // counts this vector as not zero, and replacing it with a float comparison would fail here.
  const MATH_tdst_Vector_ negativeZero{-0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(ANI_b_IsVectorNotZero(&negativeZero)) << "the zero test is bitwise";
}

TEST(AnimPose, RelativePoseAppliedBeforeTheOtherGivesItselfBack) {
  ANI_cl_Pose captured{}, lead{};
  captured.ul_NbBones = lead.ul_NbBones = 2;
  captured.ast_Transforms[0] = Transform(0.9f, -0.3f, {10.0f, 0.0f, 1.0f});
  captured.ast_Transforms[1] = Transform(0.1f, 0.5f, {0.0f, 0.0f, 0.0f});
  lead.ast_Transforms[0] = Transform(-0.5f, 0.4f, {0.0f, 3.0f, 0.0f});
  lead.ast_Transforms[1] = Transform(0.3f, 0.0f, {1.0f, 1.0f, 1.0f});
  // MakeRelativeToPose changes the pose it is called on, so it works on a copy and captured stays
  // intact as the expected result.
  ANI_cl_Pose difference = captured;
  difference.MakeRelativeToPose(lead);
  struct Case {
    float x;
    // Weight 1 must lead all the way to captured, and weight 0 must leave lead as it was.
    const ANI_cl_Pose* expected;
  } const cases[] = {{1.0f, &captured}, {0.0f, &lead}};
  for (const Case& k : cases) {
    ANI_cl_Pose shown = lead;
    // PreapplyScaledPose writes into its own pose, hence the fresh copy of lead for each weight.
    // Results are compared as matrices because q and -q are the same rotation and would differ if
    // compared component by component.
    shown.PreapplyScaledPose(difference, k.x);
    for (uint32_t i = 0; i < 2; ++i)
      ExpectNear(Matrix(shown.ast_Transforms[i]), Matrix(k.expected->ast_Transforms[i]), "preapplied");
  }
  // Half the difference moves a pure translation half the way.
  ANI_cl_Pose moved{}, at{};
  moved.ul_NbBones = at.ul_NbBones = 1;
  moved.ast_Transforms[0] = {{0, 0, 0, 1}, {8.0f, 0.0f, 0.0f}};
  at.ast_Transforms[0] = {{0, 0, 0, 1}, {2.0f, 0.0f, 0.0f}};
  // The difference is 8 - 2 = 6 along x. Half of it is 3, and added to the 2 already in at this
  // gives 5.
  moved.MakeRelativeToPose(at);
  at.PreapplyScaledPose(moved, 0.5f);
  EXPECT_NEAR(at.ast_Transforms[0].st_Translation.x, 5.0f, 1e-5f);
}

TEST(AnimPose, MixInPoseCopiesAtOneAndIgnoresZero) {
  ANI_cl_Pose a{}, b{};
  a.ul_NbBones = 3;
  b.ul_NbBones = 5;
  // Five slots are filled although a counts three, so the values past a's count are known and a
  // write there would show.
  for (uint32_t i = 0; i < 5; ++i) {
    a.ast_Transforms[i] = {{0, 0, 0, 1}, {0.0f, 0.0f, 0.0f}};
    b.ast_Transforms[i] = Transform(0.5f, 0.0f, {4.0f, 0.0f, 0.0f});
  }
  ANI_cl_Pose mixed = a;
  // A negative weight changes neither the count nor the transforms.
  mixed.MixInPose(b, -1.0f);
  EXPECT_EQ(mixed.ul_NbBones, 3u);
  EXPECT_EQ(mixed.ast_Transforms[0].st_Translation.x, 0.0f);
  // From 0 towards 4 at a quarter gives 1 in slot 2. Slot 3 lies past the count of three and keeps
  // its 0, although b has a bone there.
  mixed.MixInPose(b, 0.25f);
  EXPECT_EQ(mixed.ul_NbBones, 3u);
  EXPECT_NEAR(mixed.ast_Transforms[2].st_Translation.x, 1.0f, 1e-6f);
  EXPECT_EQ(mixed.ast_Transforms[3].st_Translation.x, 0.0f) << "only this pose's count is mixed";
  // At full weight the pose becomes a copy of b including its bone count, which grows from 3 to 5.
  // Below full weight the count stays its own.
  mixed.MixInPose(b, 1.0f);
  EXPECT_EQ(mixed.ul_NbBones, 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(mixed.ast_Transforms[i].st_Rotation.z, b.ast_Transforms[i].st_Rotation.z);
}

TEST(AnimPose, GizmoMaskTakesBonesZeroToSixtyThree) {
  const uint32_t all[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  // Bones 0 to 31 use the first word and 32 to 63 the second. Bone 31 is the top bit of
  // 0x80000001, and bone 33 is bit 1 of the second word; bit 0 there is clear, so bone 32 is out.
  const uint32_t some[2] = {0x80000001u, 0x00000002u};
  struct Case {
    uint32_t bone;
    const uint32_t* mask;
    // Bones 64 and 96 are tried on the full mask: if the index wrapped round or ran into a third
    // word, the answer could wrongly be true.
    bool in;
  } const cases[] = {{0, some, true},  {1, some, false}, {31, some, true}, {32, some, false},
                     {33, some, true}, {63, all, true},  {64, all, false}, {96, all, false}};
  for (const Case& k : cases) EXPECT_EQ(ANI_b_GizmoInMask(k.bone, k.mask), k.in) << k.bone;
}

TEST(AnimPose, PoolLendsFourPosesAndTakesOnlyItsOwnBack) {
  // The pool outlives a single test, so all four poses must be free on entry and are handed back
  // at the end.
  ANI_cl_Pose* lent[4];
  for (ANI_cl_Pose*& p : lent) {
    p = ANI_po_AllocDifferentialBlendPose();
    ASSERT_NE(p, nullptr);
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < i; ++j) EXPECT_NE(lent[i], lent[j]);
  EXPECT_EQ(ANI_po_AllocDifferentialBlendPose(), nullptr) << "a fifth request";
  ANI_cl_Pose stranger{};
  // Neither a pose from outside the pool nor null may free a slot. The request after both calls
  // would succeed if one of them had.
  ANI_FreeDifferentialBlendPose(&stranger);
  ANI_FreeDifferentialBlendPose(nullptr);
  EXPECT_EQ(ANI_po_AllocDifferentialBlendPose(), nullptr);
  // With the other three still lent, this is the one free slot, so the next request has to return
  // the same pointer.
  ANI_FreeDifferentialBlendPose(lent[2]);
  EXPECT_EQ(ANI_po_AllocDifferentialBlendPose(), lent[2]);
  for (ANI_cl_Pose* p : lent) ANI_FreeDifferentialBlendPose(p);
}

class AnimPoseBones : public AnimTest {};

TEST_F(AnimPoseBones, ReadsAndWritesLocalMatricesUpToTheGizmoCount) {
  Character c(3);
  c.owner.gizmos.l_NbGizmos = 2;  // the third bone has no gizmo
  for (uint32_t i = 0; i < 3; ++i) {
    // The bones differ in angle (0.3, 0.6, 0.9) and in T.x (0, 1, 2), so a transform stored to the
    // wrong bone would be noticed.
    MATH_MakeRotationMatrix_ZAxis(&c.bones[i]->link.st_LocalMatrix, 0.3f * float(i + 1), true);
    c.bones[i]->link.st_LocalMatrix.T = {float(i), 1.0f, 2.0f};
  }
  ANI_cl_Pose pose{};
  pose.GetFromBones(&c.owner.o, c.part->pst_Skeleton);
  EXPECT_EQ(pose.ul_NbBones, 2u);
  const MATH_tdst_Matrix_ kept = c.bones[1]->link.st_LocalMatrix;
  // Resetting the bones after the pose was read means that a match with kept can only come from
  // StoreToBones.
  for (anim_test::Object* b : c.bones) MATH_SetIdentityMatrix(&b->link.st_LocalMatrix);
  pose.StoreToBones(&c.owner.o, c.part->pst_Skeleton);
  ExpectNear(c.bones[1]->link.st_LocalMatrix, kept, "written back");
  // This bone had T.x = 2 before the reset. Zero shows that the store stopped at the gizmo count
  // and left the third bone alone.
  EXPECT_EQ(c.bones[2]->link.st_LocalMatrix.T.x, 0.0f) << "past the count";
}

}  // namespace
