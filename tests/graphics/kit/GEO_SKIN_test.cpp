/*
 * Runs the skinning code on small meshes built in memory and compares the results with the same
 * transforms written out by hand. Load turns a described geometry into a record and the record
 * into mesh_, which TearDown frees. The fixture's object reaches four bone matrices through base_
 * and gizmos_. A blend matrix is the weighted sum of its lists' bind-then-bone products and lands
 * in gizmos_.dst_Deform, where it is kept for the rest of the frame.
 */
#include "graphics/kit/GEO_SKIN.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

// Turns about Z, then translates: (1, 0, 0) goes to (cos + tx, sin + ty, tz). Writing the cells
// directly does not touch the type, so it is set here too.
tools::Mat Rotation(float angle, float tx, float ty, float tz) {
  tools::Mat m = tools::Mat::Translation(tx, ty, tz);
  const float c = std::cos(angle), s = std::sin(angle);
  m.m[0] = c;
  m.m[1] = s;
  m.m[4] = -s;
  m.m[5] = c;
  m.type = 0x6;
  return m;
}

MATH_tdst_Matrix_ ToEngine(const tools::Mat& m) {
  MATH_tdst_Matrix_ e;
  // Relies on both structures holding their sixteen floats in the same order. The type is assigned
  // after the copy, so the copy cannot overwrite it.
  std::memcpy(&e, m.m.data(), 64);
  e.lType = m.type;
  return e;
}

// A point through a matrix, written out: p.x I + p.y J + p.z K + T.
MATH_tdst_Vector_ Apply(const MATH_tdst_Matrix_& m, MATH_tdst_Vector_ p) {
  return {p.x * m.I.x + p.y * m.J.x + p.z * m.K.x + m.T.x, p.x * m.I.y + p.y * m.J.y + p.z * m.K.y + m.T.y,
          p.x * m.I.z + p.y * m.J.z + p.z * m.K.z + m.T.z};
}

class SkinTest : public testing::Test {
 protected:
  void SetUp() override {
    GEO_Init();
    MATH_SetIdentityMatrix(&global_);
    object_.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    object_.pst_GlobalMatrix = &global_;
    object_.pst_Base = &base_;
    base_.pst_Visu = &visual_;
    base_.pst_AddMatrix = &gizmos_;
    // Bone 2, for example, turns by 0.9 and sits at (2, -2, 1). All four differ and none is the
    // identity, so a skipped or swapped bone changes the result.
    for (int i = 0; i < 4; ++i) bones_[i] = ToEngine(Rotation(0.3f * (i + 1), 1.0f * i, -2.0f, 0.5f * i));
    gizmos_.l_NbGizmos = 4;
    gizmos_.p_Gizmos = bones_;
    // No test passes this frame number, so a first computation is not taken for a repeat.
    gizmos_.ul_SkinFrame = 0xFFFFFFFF;
  }
  void TearDown() override {
    if (mesh_ != nullptr) GEO_Free(mesh_);
    // The array belongs to the gizmo set and not to the mesh, so it is freed separately. It is
    // still null in tests that compute no blend.
    _MEM_Free(gizmos_.dst_Deform);
  }
  // Lists on bones 0, 1, 2 and 4 (outside the gizmos), with their bind matrices, and the blends.
  void Load(const std::vector<tools::BlendDesc>& blends) {
    tools::GeometryDesc g;
    g.skinned = true;
    g.vertices.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tools::ElementDesc e;
    e.indices = tools::TriangleList({0, 1, 2}, 1 | 4);
    g.elements = {e};
    // The file's first list is the skin's last: write them in reverse so list k sits in slot k.
    const uint16_t bones[4] = {0, 1, 2, 4};
    for (int k = 3; k >= 0; --k) {
      tools::SkinList l;
      l.bone = bones[k];
      // Slot 2 gets a turn of -0.4 and a translation of (0, 1, 1). The binds differ from slot to
      // slot, so reading the wrong list shows.
      l.bind = Rotation(-0.2f * k, 0.0f, 0.5f * k, 1.0f);
      l.words = {1};
      g.skin.lists.push_back(l);
    }
    g.blends = blends;
    record_ = tools::GeometryRecord(g, tools::DataForm::kScript);
    mesh_ = static_cast<GEO_tdst_Object_*>(GEO_p_CreateFromRecord(record_.data(), static_cast<uint32_t>(record_.size()), 1, nullptr));
    ASSERT_NE(mesh_, nullptr);
  }
  // Returns a copy, so a test can hold the matrix from before a call and compare it with the one
  // after.
  MATH_tdst_Matrix_ Bind(uint32_t list) const { return mesh_->p_SKN_Objectponderation->pp_PdrtLst[list]->st_FlashedMatrix; }

  MATH_tdst_Matrix_ global_;
  MATH_tdst_Matrix_ bones_[4];
  OBJ_tdst_GameObject_ object_{};
  OBJ_tdst_BasicParts_ base_{};
  OBJ_tdst_GizmoSet_ gizmos_{};
  GRO_tdst_Visu_ visual_{};
  std::string record_;
  GEO_tdst_Object_* mesh_ = nullptr;
};

TEST_F(SkinTest, BlendMatricesMoveAPointAsTheWeightedBonesDo) {
  // Blend 1 has 0.5 after a zero weight: counting it would add half of list 0's result and miss
  // the expected point.
  Load({{{0, 1, 2}, {0.5f, 0.3f, 0.2f}}, {{2, 0, 0}, {1.0f, 0.0f, 0.5f}}, {{3, 1, 0}, {0.25f, 0.75f, 0.0f}}});
  GEO_SKN_ComputeBlendMatrices(&object_, mesh_, 1);
  ASSERT_EQ(gizmos_.uw_DeformCapacity, 3);
  const MATH_tdst_Vector_ p{0.7f, -1.3f, 2.1f};
  struct Case {
    uint32_t blend;
    std::vector<std::pair<uint32_t, float>> weighted;  // list, weight
  } cases[] = {
      {0, {{0, 0.5f}, {1, 0.3f}, {2, 0.2f}}},
      {1, {{2, 1.0f}}},  // the loop stops at the first weight that is not above 0
      {2, {{3, 0.25f}, {1, 0.75f}}},  // list 3's bone is outside the gizmos
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blend);
    MATH_tdst_Vector_ expected{0, 0, 0};
    for (const auto& [list, weight] : c.weighted) {
      // A bone outside the gizmo list gives the identity, not bind x gizmo.
      const MATH_tdst_Vector_ q = list == 3 ? p : Apply(bones_[list], Apply(Bind(list), p));
      // A point's image is linear in the matrix, so the weighted sum of the moved points equals
      // the point moved by the weighted sum of the matrices.
      expected = {expected.x + weight * q.x, expected.y + weight * q.y, expected.z + weight * q.z};
    }
    const MATH_tdst_Vector_ got = Apply(gizmos_.dst_Deform[c.blend], p);
    EXPECT_NEAR(got.x, expected.x, 1e-5);
    EXPECT_NEAR(got.y, expected.y, 1e-5);
    EXPECT_NEAR(got.z, expected.z, 1e-5);
    EXPECT_EQ(gizmos_.dst_Deform[c.blend].lType & MATH_Ci_TypeMask, MATH_Ci_Translation | MATH_Ci_Rotation);
  }
}

TEST_F(SkinTest, ComputedOncePerFrameAndTheArrayOnlyGrows) {
  Load({{{0, 0, 0}, {1.0f, 0.0f, 0.0f}}});
  GEO_SKN_ComputeBlendMatrices(&object_, mesh_, 7);
  const float first = gizmos_.dst_Deform[0].T.x;
  // Moved between two calls for frame 7, so a recomputation would show in T.x.
  bones_[0].T.x += 10.0f;
  GEO_SKN_ComputeBlendMatrices(&object_, mesh_, 7);  // a second visual of the same frame
  EXPECT_EQ(gizmos_.dst_Deform[0].T.x, first);
  GEO_SKN_ComputeBlendMatrices(&object_, mesh_, 8);
  // The bone is applied after its bind and has weight 1, so its shift of 10 reaches the result
  // unchanged.
  EXPECT_NEAR(gizmos_.dst_Deform[0].T.x, first + 10.0f, 1e-5);
  // A mesh with more blends grows the array; one with fewer keeps it.
  GEO_tdst_ObjectPonderation_* skin = mesh_->p_SKN_Objectponderation;
  GEO_tdst_Blend_* one = skin->dst_Blends;
  GEO_tdst_Blend_ three[3] = {one[0], one[0], one[0]};
  skin->dst_Blends = three;
  skin->uw_NbBlends = 3;
  // Needs a frame number not used before, or the matrices of frame 8 would be kept.
  GEO_SKN_ComputeBlendMatrices(&object_, mesh_, 9);
  EXPECT_EQ(gizmos_.uw_DeformCapacity, 3);
  EXPECT_NEAR(gizmos_.dst_Deform[2].T.x, gizmos_.dst_Deform[0].T.x, 1e-6);
  // The mesh's own array must be back before TearDown: three lives on the stack and must not reach
  // GEO_Free.
  skin->dst_Blends = one;
  skin->uw_NbBlends = 1;
  GEO_SKN_ComputeBlendMatrices(&object_, mesh_, 10);
  EXPECT_EQ(gizmos_.uw_DeformCapacity, 3);
}

TEST_F(SkinTest, MirroredVisualNegatesTheBindXForTheProductOnly) {
  Load({{{1, 0, 0}, {1.0f, 0.0f, 0.0f}}});
  const MATH_tdst_Matrix_ before = Bind(1);
  MATH_tdst_Matrix_ plain, mirrored;
  // Taken while the draw mask is still 0, so the two matrices differ only by the 0x8000 bit set
  // next.
  GEO_SKN_GetBoneMatrix(&plain, &object_, mesh_, 1);
  visual_.ul_DrawMask = 0x8000;
  GEO_SKN_GetBoneMatrix(&mirrored, &object_, mesh_, 1);
  const MATH_tdst_Matrix_ after = Bind(1);
  // Compared as bytes, so the stored bind matrix must come back bit for bit. The 48 bytes are the
  // twelve floats ahead of T.
  EXPECT_EQ(std::memcmp(&before.I, &after.I, 48), 0);
  EXPECT_EQ(before.T.x, after.T.x);
  // Mirrored: the bone's matrix after the bind matrix with the X of its axes and translation negated.
  MATH_tdst_Matrix_ flipped = before;
  // A point's x is p.x * I.x + p.y * J.x + p.z * K.x + T.x, so negating these four mirrors x and
  // leaves y and z.
  flipped.I.x = -flipped.I.x;
  flipped.J.x = -flipped.J.x;
  flipped.K.x = -flipped.K.x;
  flipped.T.x = -flipped.T.x;
  const MATH_tdst_Vector_ p{0.5f, 1.5f, -0.25f};
  const MATH_tdst_Vector_ want = Apply(bones_[1], Apply(flipped, p)), got = Apply(mirrored, p);
  EXPECT_NEAR(got.x, want.x, 1e-5);
  EXPECT_NEAR(got.y, want.y, 1e-5);
  EXPECT_NEAR(got.z, want.z, 1e-5);
  // The results must also differ, or the point would lie where mirroring changes nothing.
  EXPECT_GT(std::fabs(Apply(plain, p).x - got.x), 1e-3);
}

TEST_F(SkinTest, DeformationMatricesGoToTheBonesSlots) {
  Load({});
  MATH_tdst_Matrix_ out[5];
  // Bytes of 0xFF make every float a NaN, so a slot that is not written fails the comparisons
  // below.
  std::memset(out, 0xFF, sizeof(out));
  // Results are placed by bone number, not list number: list 3 names bone 4 and fills out[4], and
  // no list names bone 3.
  GEO_SKN_ComputeAllDeformationMatrix(&object_, mesh_, out, 5);
  for (uint32_t list = 0; list < 3; ++list) {
    const MATH_tdst_Vector_ p{1.5f, 0.25f, -0.5f};
    const MATH_tdst_Vector_ got = Apply(out[list], p), want = Apply(bones_[list], Apply(Bind(list), p));
    EXPECT_NEAR(got.x, want.x, 1e-5) << list;
    EXPECT_NEAR(got.y, want.y, 1e-5) << list;
  }
  EXPECT_EQ(out[4].I.x, 1.0f);  // bone 4 is past the gizmos: identity
  EXPECT_EQ(out[4].lType & MATH_Ci_LinearMask, 0u);
  // An array too small for a bone is not written past its end.
  MATH_tdst_Matrix_ small[2];
  GEO_SKN_ComputeAllDeformationMatrix(&object_, mesh_, small, 2);
}

TEST_F(SkinTest, NormalsFromTrianglesLeaveUntouchedVerticesAtZero) {
  tools::GeometryDesc g;
  g.skinned = true;
  g.skin.lists = {tools::SkinList{}};
  g.vertices.positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}};
  // Starting from (1, 1, 1) shows that old normals are replaced, even that of vertex 3, which no
  // triangle uses.
  g.vertices.normals = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2}, 1 | 2 | 4);
  g.elements = {e};
  record_ = tools::GeometryRecord(g, tools::DataForm::kScript);
  mesh_ = static_cast<GEO_tdst_Object_*>(GEO_p_CreateFromRecord(record_.data(), static_cast<uint32_t>(record_.size()), 1, nullptr));
  ASSERT_NE(mesh_, nullptr);
  GEO_SKN_ComputeNormals(mesh_);
  const GEO_VertexBuffer& vb = mesh_->st_VertexBuffer;
  for (uint32_t i = 0; i < 3; ++i) {
    // e1 = P0 - P1 = (-2, 0, 0), e2 = P0 - P2 = (0, -2, 0): e1 x e2 points along +z.
    EXPECT_EQ(vb.GetNormal(i).z, 1.0f) << i;
    EXPECT_EQ(vb.GetNormal(i).x, 0.0f) << i;
  }
  EXPECT_EQ(vb.GetNormal(3).x, 0.0f);
  EXPECT_EQ(vb.GetNormal(3).z, 0.0f);
  EXPECT_FALSE(vb.IsLocked());
}

TEST(SkinBlockTest, ShortBlocksAttachNothing) {
  tools::SkinDesc s;
  tools::SkinList l;
  l.words = {1, 2, 3, 4};
  s.lists = {l, l};
  const std::string block = tools::SkinBlock(s);
  GEO_tdst_Object_* o = GEO_pst_Create(0, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(o, nullptr);
  // Cuts at 0, 7, 14 and so on, all short of the full block. One object takes every attempt, so
  // anything a refused load left attached would show in the check that follows.
  for (size_t cut = 0; cut < block.size(); cut += 7) EXPECT_EQ(GEO_SKN_Load(block.data(), static_cast<uint32_t>(cut), o), 0u) << cut;
  EXPECT_FALSE(GEO_SKN_IsSkinned(o));
  // A complete block still loads after the refusals, and the return value is the number of bytes
  // it took.
  EXPECT_EQ(GEO_SKN_Load(block.data(), static_cast<uint32_t>(block.size()), o), block.size());
  EXPECT_TRUE(GEO_SKN_IsSkinned(o));
  GEO_Free(o);
}

}  // namespace
