#include "engine/shell/OBJBoundingvolume.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/MATHmatrix.h"
#include "engine/shell/OBJmain.h"
#include "graphics/display/GRO.h"
#include "world_fixture.h"

namespace {

using BoundingVolumeTest = WorldTest;

OBJ_tdst_BoundingVolume_ Box(MATH_tdst_Vector_ min, MATH_tdst_Vector_ max) {
  OBJ_tdst_BoundingVolume_ bv{};
  bv.st_GMin = bv.st_GMinInit = min;
  bv.st_GMax = bv.st_GMaxInit = max;
  return bv;
}

TEST_F(BoundingVolumeTest, ConversionsBetweenBoxSphereAndCylinder) {
  // Box (0,0,0)-(2,4,4): centre (1,2,2), radius |(1,2,2)| = 3.
  OBJ_tdst_BoundingVolume_ bv = Box({0, 0, 0}, {2, 4, 4});
  OBJ_BV_ChangeType(&bv, OBJ_BV_Sphere);
  EXPECT_TRUE(OBJ_BV_IsSphere(&bv));
  EXPECT_FLOAT_EQ(bv.st_GMin.x, 1.0f);
  EXPECT_FLOAT_EQ(bv.st_GMin.z, 2.0f);
  EXPECT_FLOAT_EQ(OBJ_f_BV_GetRadius(&bv), 3.0f);
  // Sphere to cylinder: the height takes the radius.
  OBJ_BV_ChangeType(&bv, OBJ_BV_Cylinder);
  EXPECT_TRUE(OBJ_BV_IsCylinder(&bv));
  EXPECT_FLOAT_EQ(bv.st_GMax.y, 3.0f);
  EXPECT_FLOAT_EQ(OBJ_f_BV_GetExtentLength(&bv), 3.0f);
  // Cylinder to sphere: sqrt(r^2 + h^2).
  OBJ_BV_ChangeType(&bv, OBJ_BV_Sphere);
  EXPECT_NEAR(OBJ_f_BV_GetRadius(&bv), std::sqrt(18.0f), 1e-3);
  // Sphere to box: centre +- r on every axis, global and initial.
  bv.st_GMax.x = 1.5f;
  OBJ_BV_ChangeType(&bv, OBJ_BV_AABBox);
  EXPECT_TRUE(OBJ_BV_IsAABBox(&bv));
  EXPECT_FLOAT_EQ(bv.st_GMin.x, -0.5f);
  EXPECT_FLOAT_EQ(bv.st_GMaxInit.z, 3.5f);
  // Cylinder to box: half-extent (r, r, h).
  OBJ_tdst_BoundingVolume_ cyl{};
  cyl.st_GMax = {1.0f, 5.0f, 0.0f};
  OBJ_BV_SetType(&cyl, OBJ_BV_Cylinder);
  OBJ_BV_ChangeType(&cyl, OBJ_BV_AABBox);
  EXPECT_FLOAT_EQ(cyl.st_GMax.y, 1.0f);
  EXPECT_FLOAT_EQ(cyl.st_GMax.z, 5.0f);
}

TEST_F(BoundingVolumeTest, SphereGrowthAndMerging) {
  OBJ_tdst_BoundingVolume_ bv{};
  const MATH_tdst_Vector_ c = {0, 0, 0}, onSurface = {2, 0, 0}, out = {4, 0, 0};
  OBJ_BV_InitSphereBV(&bv, &c, nullptr, 2.0f);
  OBJ_BV_AddPointToSphereBV(&bv, &onSurface, nullptr);
  EXPECT_EQ(OBJ_f_BV_GetRadius(&bv), 2.0f);
  EXPECT_EQ(bv.st_GMin.x, 0.0f);
  OBJ_BV_AddPointToSphereBV(&bv, &out, nullptr);
  EXPECT_FLOAT_EQ(OBJ_f_BV_GetRadius(&bv), 3.0f);
  EXPECT_FLOAT_EQ(bv.st_GMin.x, 1.0f);

  OBJ_tdst_GameObject_* a = OBJ_GameObject_Create(0);
  OBJ_tdst_GameObject_* b = OBJ_GameObject_Create(0);
  *a->pst_BV = Box({-1, -1, -1}, {1, 1, 1});
  *b->pst_BV = Box({-1, -1, -1}, {1, 1, 1});
  b->pst_GlobalMatrix->T = {5, 0, 0};
  OBJ_MergeBVs(a, b);
  EXPECT_FLOAT_EQ(a->pst_BV->st_GMax.x, 6.0f);
  // A sphere on either side changes nothing.
  OBJ_BV_SetType(b->pst_BV, OBJ_BV_Sphere);
  const OBJ_tdst_BoundingVolume_ before = *a->pst_BV;
  OBJ_MergeBVs(a, b);
  EXPECT_EQ(a->pst_BV->st_GMax.x, before.st_GMax.x);
  OBJ_GameObject_Delete(a, 0);
  OBJ_GameObject_Delete(b, 0);
}

TEST_F(BoundingVolumeTest, ComputationByWhatTheObjectIs) {
  MATH_tdst_Vector_ points[] = {{0, 0, 1}, {2, 1, 1}, {-1, 3, 1}};
  GRO_tdst_Struct_* geo = GRO_pst_Struct_Create(GRO_Geometric);
  geo->ul_NbPoints = 3;
  geo->dst_Point = points;
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
  static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu)->pst_Object = geo;
  // An empty box is computed even when only empty volumes are; a flat geometry gets a 0.01 z extent.
  EXPECT_TRUE(OBJ_HasNoBV(o));
  OBJ_ComputeBV(o, 1, OBJ_BV_AABBox);
  EXPECT_FLOAT_EQ(o->pst_BV->st_GMin.x, -1.0f);
  EXPECT_FLOAT_EQ(o->pst_BV->st_GMax.y, 3.0f);
  EXPECT_NEAR(o->pst_BV->st_GMax.z - o->pst_BV->st_GMin.z, 0.01f, 1e-6);
  EXPECT_FLOAT_EQ(o->pst_BV->st_GMinInit.x, -1.0f);
  // A non-empty box asked for as a sphere is converted, not computed.
  OBJ_ComputeBV(o, 0, OBJ_BV_Sphere);
  EXPECT_TRUE(OBJ_BV_IsSphere(o->pst_BV));
  EXPECT_FLOAT_EQ(o->pst_BV->st_GMin.x, 0.5f);
  // A locked volume is not recomputed by force.
  o->ul_StatusAndControlFlags |= OBJ_CtlFlag_LockBV;
  o->pst_BV->st_GMax.x = 42.0f;
  OBJ_ComputeBV(o, 0, OBJ_BV_Current);
  EXPECT_EQ(o->pst_BV->st_GMax.x, 42.0f);
  static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu)->pst_Object = nullptr;
  OBJ_GameObject_Delete(o, 0);
  _MEM_Free(geo);

  // Waypoints and cameras have fixed volumes.
  OBJ_tdst_GameObject_* way = OBJ_GameObject_Create(OBJ_IdFlag_Waypoint);
  OBJ_ComputeBV(way, 0, OBJ_BV_Sphere);
  EXPECT_TRUE(OBJ_BV_IsSphere(way->pst_BV));
  EXPECT_EQ(OBJ_f_BV_GetRadius(way->pst_BV), 1.0f);
  OBJ_GameObject_Delete(way, 0);
}

}  // namespace
