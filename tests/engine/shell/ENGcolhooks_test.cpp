// A game object flagged with a collision map but loaded without one gets a mesh made from the geometry of
// its visual, through the collision module's geometry services that start-up fills.
#include "engine/shell/ENGcolhooks.h"

#include <gtest/gtest.h>

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/shell/OBJmain.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"
#include "shell_environment.h"

namespace {

TEST(CollisionFromGeometry, AnObjectWithoutCollisionObjectsTakesItsScaledGeometry) {
  ENG_FillCollisionHooks();
  GEO_tdst_Object_* g = GEO_pst_Create(4, 0, 2, 0, 0, 0, 0);
  ASSERT_NE(g, nullptr);
  g->dst_Point[0] = {0, 0, 0};
  g->dst_Point[1] = {1, 0, 0};
  g->dst_Point[2] = {0, 1, 0};
  g->dst_Point[3] = {1, 1, 0};
  g->dst_Element[0].l_NbTriangles = 2;
  g->dst_Element[0].l_MaterialId = -2;
  GEO_AllocElementContent(&g->dst_Element[0]);
  g->dst_Element[0].dst_Triangle[0].auw_Index[0] = 0;
  g->dst_Element[0].dst_Triangle[0].auw_Index[1] = 1;
  g->dst_Element[0].dst_Triangle[0].auw_Index[2] = 3;
  g->dst_Element[0].dst_Triangle[1].auw_Index[0] = 0;
  g->dst_Element[0].dst_Triangle[1].auw_Index[1] = 3;
  g->dst_Element[0].dst_Triangle[1].auw_Index[2] = 2;

  OBJ_tdst_GameObject_* o =
      OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Extended | OBJ_IdFlag_Visual | OBJ_IdFlag_ColMap);
  ASSERT_NE(o, nullptr);
  auto* visual = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
  ASSERT_NE(visual, nullptr);
  visual->pst_Object = &g->st_Id;
  const MATH_tdst_Vector_ scale{2, 1, 1};
  MATH_SetScale(o->pst_GlobalMatrix, &scale);
  COL_ResolveRefs(o);

  ASSERT_NE(o->pst_Extended->pst_Col, nullptr);
  COL_tdst_ColMap_* map = o->pst_Extended->pst_Col->pst_ColMap;
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->uc_NbCob, 1);
  COL_tdst_Cob_* cob = map->dpst_Cob[0];
  ASSERT_EQ(cob->uc_Type, COL_C_Zone_Triangles);
  auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(cob->p_Data);
  ASSERT_EQ(mesh->ul_NbPoints, 4u);
  EXPECT_FLOAT_EQ(mesh->dst_Point[3].x, 2.0f) << "stretched along x";
  EXPECT_FLOAT_EQ(mesh->dst_Point[3].y, 1.0f);
  EXPECT_EQ(mesh->ul_NbElements, 2u);
  EXPECT_EQ(mesh->ul_NbFaces, 2u);
  EXPECT_EQ(mesh->dst_Element[0].ul_MaterialId, 0xFFFFFFFEu) << "sign-extended";
  EXPECT_EQ(mesh->dst_Element[1].dst_Triangle, nullptr);
  EXPECT_FLOAT_EQ(mesh->dst_FaceNormal[0].z, 1.0f);
  EXPECT_EQ(mesh->dst_Element[0].dst_Triangle[0].aw_Neighbour[1], 1) << "neighbours computed";
  EXPECT_EQ(cob->uw_RefCount, 1);

  visual->pst_Object = nullptr;
  // The per-point arrays and the triangles belong to whoever filled them.
  _MEM_Free(g->dst_Element[0].dst_Triangle);
  _MEM_Free(g->dst_Point);
  _MEM_Free(g->dst_PointNormal);
  GEO_FreeObject(g);
  OBJ_GameObject_Remove(o, 0);
}

}  // namespace
