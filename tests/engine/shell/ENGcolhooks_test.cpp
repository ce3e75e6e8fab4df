// A game object flagged with a collision map but loaded without one gets a mesh made from the geometry of
// its visual, through the collision module's geometry services that start-up fills.
#include "engine/shell/ENGcolhooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/shell/OBJmain.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "shell_environment.h"

namespace {

// Builds geometry by hand, hangs it on the visual of a flagged object, lets COL_ResolveRefs make
// the collision mesh and compares the result with the source. ENG_FillCollisionHooks has to come
// before the resolve, which reaches the geometry through those hooks. The scale has to be on the
// global matrix by then too, because the mesh stores its points already scaled. One test uses
// plain point and triangle arrays, the other a compressed vertex buffer with index buffers. The
// geometry stays the test's own and is unhooked from the visual before it is freed.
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
  // The call gets nothing but the element, so the triangle count has to be in it by now.
  GEO_AllocElementContent(&g->dst_Element[0]);
  // The two triangles share the diagonal from point 0 to point 3. Both run counter-clockwise seen
  // from +z, which gives the normal (0, 0, 1) expected below.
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
  // Stretching one axis only shows that each axis takes its own factor: point 3 goes from (1, 1,
  // 0) to (2, 1, 0).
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
  // The second element was given no triangles. It keeps its place in the mesh with a null array,
  // so element numbers still match the geometry's, and both faces come from the first.
  EXPECT_EQ(mesh->dst_Element[1].dst_Triangle, nullptr);
  EXPECT_FLOAT_EQ(mesh->dst_FaceNormal[0].z, 1.0f);
  // The edge shared with triangle 1 joins points 0 and 3, opposite corner 1 of triangle 0, and
  // slot 1 holds that neighbour's index.
  EXPECT_EQ(mesh->dst_Element[0].dst_Triangle[0].aw_Neighbour[1], 1) << "neighbours computed";
  EXPECT_EQ(cob->uw_RefCount, 1);

  // Unhooked first, so that the object, which is removed last, holds no pointer to freed geometry.
  visual->pst_Object = nullptr;
  // The per-point arrays and the triangles belong to whoever filled them.
  _MEM_Free(g->dst_Element[0].dst_Triangle);
  _MEM_Free(g->dst_Point);
  _MEM_Free(g->dst_PointNormal);
  GEO_FreeObject(g);
  OBJ_GameObject_Remove(o, 0);
}

// With compressed vertices the points come from the vertex buffer and the triangles from each element's
// index buffer: a strip gives count - 2 triangles of vertices t, t + 1, t + 2, a list count / 3 of
// vertices 3t to 3t + 2. Every collision triangle is checked against the geometry it came from.
TEST(CollisionFromGeometry, CompressedVerticesTakeTheirTrianglesFromStripsAndLists) {
  ENG_FillCollisionHooks();
  // Created with no plain points, unlike the 4 of the test above; the flag set next says that they
  // are compressed.
  GEO_tdst_Object_* g = GEO_pst_Create(0, 0, 2, 0, 0, 0, 0);
  ASSERT_NE(g, nullptr);
  g->ul_Flags |= GEO_C_Flag_CompressedPoints;
  constexpr uint32_t kPoints = 8;
  g->st_VertexBuffer.Create(GEO_VertexBuffer::Usage_Default, kPoints, 0, 0, 0, 0, GEO_VertexBuffer::Compression_16);
  // Point 5, for example, is (2, 1, 0.5). The varying z keeps the faces from all lying in one
  // plane.
  for (uint32_t i = 0; i < kPoints; ++i)
    g->st_VertexBuffer.SetPositionCmpr(
        i, {static_cast<float>(i / 2), static_cast<float>(i % 2), 0.25f * static_cast<float>(i % 3)});
  struct Strip {
    bool strip;
    std::vector<uint32_t> indexes;
    uint32_t triangles;
  };
  // Seven indexes as a strip give 7 - 2 = 5 triangles and nine as a list give 9 / 3 = 3, so the
  // mesh must have 8 faces.
  const Strip elements[2] = {{true, {0, 1, 2, 3, 4, 5, 6}, 5}, {false, {7, 6, 5, 1, 0, 2, 3, 2, 1}, 3}};
  for (uint32_t e = 0; e < 2; ++e) {
    GEO_IndexBuffer& ib = g->dst_Element[e].st_IndexBuffer;
    const std::vector<uint32_t>& idx = elements[e].indexes;
    ASSERT_TRUE(ib.Create(GEO_IndexBuffer::Usage_Mem2, static_cast<uint32_t>(idx.size()), 0, GEO_IB_Cul_Position,
                          elements[e].strip ? 1 : 0));
    for (uint32_t v = 0; v < idx.size(); ++v) ib.SetIndex(GEO_IB_Position, v, idx[v]);
    g->dst_Element[e].l_MaterialId = static_cast<int16_t>(10 + e);
  }

  OBJ_tdst_GameObject_* o =
      OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Extended | OBJ_IdFlag_Visual | OBJ_IdFlag_ColMap);
  ASSERT_NE(o, nullptr);
  auto* visual = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
  visual->pst_Object = &g->st_Id;
  const MATH_tdst_Vector_ scale{1, 3, 1};
  MATH_SetScale(o->pst_GlobalMatrix, &scale);
  COL_ResolveRefs(o);

  COL_tdst_ColMap_* map = o->pst_Extended->pst_Col->pst_ColMap;
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->uc_NbCob, 1);
  auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(map->dpst_Cob[0]->p_Data);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->ul_NbPoints, kPoints) << "the vertex buffer's count";
  ASSERT_EQ(mesh->ul_NbElements, 2u);
  EXPECT_EQ(mesh->ul_NbFaces, 8u);
  // The face normals lie in one array for the whole mesh, so this count runs on across the
  // elements: the list's first triangle is face 5.
  uint32_t face = 0;
  for (uint32_t e = 0; e < 2; ++e) {
    SCOPED_TRACE(e);
    const COL_tdst_ElementIndexedTriangles_& el = mesh->dst_Element[e];
    ASSERT_EQ(el.uw_NbTriangles, elements[e].triangles);
    EXPECT_EQ(el.ul_MaterialId, 10 + e);
    for (uint32_t t = 0; t < el.uw_NbTriangles; ++t, ++face) {
      MATH_tdst_Vector_ p[3];
      for (uint32_t k = 0; k < 3; ++k) {
        // For t = 2 the strip takes entries 2, 3 and 4, and the list entries 6, 7 and 8, which are
        // points 3, 2 and 1. Odd strip triangles are expected in the same order as even ones, with
        // no corners swapped.
        const uint32_t vertex = elements[e].strip ? t + k : 3 * t + k;
        const uint32_t index = elements[e].indexes[vertex];
        EXPECT_EQ(el.dst_Triangle[t].auw_Point[k], index) << "triangle " << t << " corner " << k;
        // Read back from the buffer instead of recomputed, so that any rounding by the compressed
        // storage is in the expected value as well.
        MATH_tdst_Vector_ want;
        g->st_VertexBuffer.GetPositionCmpr(index, &want);
        p[k] = mesh->dst_Point[index];
        EXPECT_FLOAT_EQ(p[k].x, want.x);
        EXPECT_FLOAT_EQ(p[k].y, 3 * want.y) << "scaled";
        EXPECT_FLOAT_EQ(p[k].z, want.z);
      }
      // The expected normal is made from the scaled points, since a scale that differs by axis
      // also turns the normals.
      MATH_tdst_Vector_ u, v, n;
      MATH_SubVector(&u, &p[1], &p[0]);
      MATH_SubVector(&v, &p[2], &p[0]);
      MATH_CrossProduct(&n, &u, &v);
      // A triangle without area has a null cross product, which has no direction to normalise; its
      // expected normal stays zero.
      if (!MATH_b_NulVector(&n)) MATH_NormalizeEqualVector(&n);
      EXPECT_NEAR(mesh->dst_FaceNormal[face].x, n.x, 1e-5f);
      EXPECT_NEAR(mesh->dst_FaceNormal[face].y, n.y, 1e-5f);
      EXPECT_NEAR(mesh->dst_FaceNormal[face].z, n.z, 1e-5f);
    }
  }

  visual->pst_Object = nullptr;
  GEO_FreeObject(g);
  OBJ_GameObject_Remove(o, 0);
}

}  // namespace
