/*
 * Checks how a rigid body gets its inertia from its collision zones and how it then turns. Solid
 * ties a dynamics body to a collision instance whose sphere zones feed DYN_SetInertiaTensor, which
 * sets the centre of mass and the tensor. The rotation tests go on from there: torque becomes an
 * angular vector, the vector is limited, and the object turns about that centre. The last tests
 * cover the straightening that snaps a nearly vertical axis.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHvector.h"
#include "engine/physics/COL.h"
#include "tests/engine/physics/dyn_fixture.h"

namespace {

using dyn_test::Body;
using dyn_test::Clock;

constexpr float kDegree = 3.14159265f / 180.0f;

// A body with a solid; the collision instance holds the zones given.
struct Solid : Body {
  OBJ_tdst_ExtraParts_ x{};
  COL_tdst_Base_ col{};
  COL_tdst_Instance_ inst{};
  COL_tdst_ZDx_ zones[4]{};
  INT_tdst_Sphere_ spheres[4]{};
  COL_tdst_ZDx_* list[4]{};

  Solid() : Body(DYN_C_DefaultFlags | DYN_C_SolidPart) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Extended | OBJ_IdFlag_ColInstance1;
    o.pst_Extended = &x;
    x.pst_Col = &col;
    col.pst_Instance = &inst;
    inst.apst_Zones = list;
  }
  void Zone(uint8_t flags, uint8_t type, MATH_tdst_Vector_ c, float r) {
    // The arrays have room for four zones and the index is not checked, so a body takes at most
    // four.
    const uint8_t i = inst.uc_NbZones++;
    spheres[i] = {c, r};
    zones[i] = {flags, type, 0, 0, &spheres[i]};
    list[i] = &zones[i];
  }
  DYN_tdst_Solid_* s() { return d->pst_Solid; }
};

TEST(SolidInertia, TwoSpheresGiveTheirMeanCentreAndTheBoxTensor) {
  Solid b;
  b.d->f_InvMass = 1.0f / 3.0f;
  b.Zone(0x01, COL_C_Zone_Sphere, {0, 0, 0}, 1.0f);
  b.Zone(0x01, COL_C_Zone_Sphere, {0, 0, 2}, 1.0f);
  b.Zone(0x00, COL_C_Zone_Sphere, {9, 9, 9}, 5.0f);  // not active for the tensor
  b.Zone(0x01, COL_C_Zone_Box, {9, 9, 9}, 5.0f);     // not a sphere
  DYN_SetInertiaTensor(&b.o);
  const DYN_tdst_Solid_* s = b.s();
  EXPECT_FLOAT_EQ(s->st_CenterOfMass.z, 1.0f);
  EXPECT_EQ(s->st_CenterOfMass.x, 0.0f);
  // The box round both spheres measures 2, 2 and 4, and the mass is 3. The tensor is mass / 3
  // times the sum of the squares of the other two sizes: 3 / 3 * (4 + 16) = 20 about X and Y, and
  // 4 + 4 = 8 about Z. Had either of the two skipped zones counted, these numbers would differ.
  EXPECT_FLOAT_EQ(s->st_I.I.x, 20.0f);
  EXPECT_FLOAT_EQ(s->st_I.J.y, 20.0f);
  EXPECT_FLOAT_EQ(s->st_I.K.z, 8.0f);
  EXPECT_EQ(s->st_I.I.y, 0.0f);
  EXPECT_EQ(s->st_I.lType, MATH_Ci_Rotation);
  EXPECT_FLOAT_EQ(s->st_InvI.I.x, 1.0f / 20.0f);
  EXPECT_FLOAT_EQ(s->st_InvI.K.z, 1.0f / 8.0f);
  EXPECT_EQ(s->st_InvI.lType, MATH_Ci_Rotation);
}

TEST(SolidInertia, ASingleSphereIsItsOwnCentreAndNoSphereKeepsTheTensor) {
  Solid b;
  b.Zone(0x01, COL_C_Zone_Sphere, {1, 2, 3}, 0.5f);
  DYN_SetInertiaTensor(&b.o);
  EXPECT_FLOAT_EQ(b.s()->st_CenterOfMass.x, 1.0f);
  EXPECT_FLOAT_EQ(b.s()->st_CenterOfMass.z, 3.0f);
  // The box is a cube of side 1 and the mass is 1, hence 1 / 3 * (1 + 1).
  EXPECT_FLOAT_EQ(b.s()->st_I.I.x, 2.0f / 3.0f);

  Solid none;
  none.Zone(0x01, COL_C_Zone_Box, {0, 0, 0}, 1.0f);
  // A marker value: without an active sphere there is no mean to take, and the old tensor must
  // survive.
  none.s()->st_InvI.I.x = 7.0f;
  DYN_SetInertiaTensor(&none.o);
  EXPECT_EQ(none.s()->st_InvI.I.x, 7.0f);
  EXPECT_TRUE(std::isfinite(none.s()->st_I.I.x));
}

TEST(SolidRotation, ANullAngularVectorLeavesTheMatrixUntouched) {
  Solid b;
  b.m.T = {1, 2, 3};
  b.m.I = {0.9f, 0.1f, 0};  // not orthonormal: an orthonormalisation would show
  const MATH_tdst_Matrix_ before = b.m;
  DYN_ApplyAngularVelocity(&b.o, b.d, 0.1f);
  EXPECT_EQ(std::memcmp(&before, &b.m, sizeof before), 0);
}

TEST(SolidRotation, TheObjectTurnsAboutItsCentreOfMass) {
  Solid b;
  b.Zone(0x01, COL_C_Zone_Sphere, {1, 0, 0}, 1.0f);
  DYN_SetInertiaTensor(&b.o);
  b.m.T = {5, 0, 0};
  b.s()->st_w = {0, 0, 1};
  MATH_tdst_Vector_ before;
  MATH_TransformVertex(&before, &b.m, &b.s()->st_CenterOfMass);
  // The centre of mass is at (6, 0, 0) in the world. A turn of 0.1 radian about the object's
  // origin would carry it about 0.1 along Y, so the translation has to change to hold it in place.
  DYN_ApplyAngularVelocity(&b.o, b.d, 0.1f);
  MATH_tdst_Vector_ after;
  MATH_TransformVertex(&after, &b.m, &b.s()->st_CenterOfMass);
  EXPECT_NEAR(after.x, before.x, 1e-5f);
  EXPECT_NEAR(after.y, before.y, 1e-5f);
  EXPECT_NEAR(after.z, before.z, 1e-5f);
  EXPECT_GT(b.m.I.y, 0.0f);  // turned about +Z
  EXPECT_NEAR(MATH_f_NormVector(&b.m.I), 1.0f, 1e-6f);
  EXPECT_NEAR(MATH_f_DotProduct(&b.m.I, &b.m.J), 0.0f, 1e-6f);
}

TEST(SolidRotation, TorqueIsConsumedAndTheAngularVectorLimited) {
  Solid b;
  b.s()->st_T = {0, 30, 40};
  b.s()->f_wLimit = 10.0f;
  DYN_CalcRotationSpeed(b.d, 0.5f);
  // The torque is cleared once used, or the next step would apply it again.
  EXPECT_EQ(b.s()->st_T.z, 0.0f);
  DYN_ApplyRotationSpeedLimit(b.d);
  // The limit shortens the vector and keeps its direction: (0, 30, 40) brought to length 10 is (0,
  // 6, 8).
  EXPECT_FLOAT_EQ(b.s()->st_w.y, 6.0f);
  EXPECT_FLOAT_EQ(b.s()->st_w.z, 8.0f);
}

TEST(SolidRotation, StraighteningSnapsTheNearestAxisOnceAndStops) {
  Clock clock(1.0f);
  Solid b;
  b.Zone(0x01, COL_C_Zone_Sphere, {0, 0, 0}, 1.0f);
  DYN_SetInertiaTensor(&b.o);
  // The stop also clears the slide factor, which exists only with the collision part.
  b.Flags(b.d->ul_DynFlags | DYN_C_ColPart);
  // K tilted half a degree about X; the allowed turn is |w| dt / mass = 1 degree.
  MATH_MakeRotationMatrix_XAxis(&b.m, 0.5f * kDegree, true);
  b.s()->ul_Flags = 0x1;
  b.s()->st_w = {0, 0, 1.0f * kDegree};
  b.Speed({1, 0, 0});
  DYN_ApplyAngularVelocity(&b.o, b.d, 1.0f);
  // Exact comparisons: the snapped row is set to the axis itself and not turned towards it.
  EXPECT_EQ(b.m.K.x, 0.0f);
  EXPECT_EQ(b.m.K.y, 0.0f);
  EXPECT_EQ(b.m.K.z, 1.0f);
  EXPECT_EQ(b.s()->ul_Flags & 0x1, 0u);
  EXPECT_EQ(b.s()->st_w.z, 0.0f);
  EXPECT_EQ(b.Speed().x, 0.0f);
  EXPECT_EQ(b.d->pst_Col->f_Slide, 0.0f);
  // Once stopped nothing turns, and without flag 0x1 nothing snaps again.
  b.s()->st_w = {0, 0, 1.0f * kDegree};
  MATH_MakeRotationMatrix_XAxis(&b.m, 0.5f * kDegree, true);
  DYN_ApplyAngularVelocity(&b.o, b.d, 1.0f);
  EXPECT_NE(b.m.K.y, 0.0f);
}

TEST(SolidRotation, ARowAtZeroHeightSnapsDownward) {
  Clock clock(1.0f);
  Solid b;
  b.s()->st_w = {0, 0, 2.0f};  // allowed turn 2 radians, beyond the I row's right angle
  EXPECT_EQ(DYN_RotateTo(&b.o, &b.m, b.s(), 1.0f), 1);
  EXPECT_EQ(b.m.I.z, -1.0f);
  b.s()->st_w = {0, 0, 1.0f * kDegree};
  MATH_SetIdentityMatrix(&b.m);
  MATH_MakeRotationMatrix_XAxis(&b.m, 2.0f * kDegree, true);
  // The tilt of 2 degrees exceeds the allowed 1, so nothing snaps and the result is 0.
  EXPECT_EQ(DYN_RotateTo(&b.o, &b.m, b.s(), 1.0f), 0);
}

}  // namespace
