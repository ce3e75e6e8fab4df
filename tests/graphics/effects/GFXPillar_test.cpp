// The pillar with a path the test supplies: disabled until supplied, the counts of both forms, the
// cylinder's taper and cap, the multi-faced form's even faces, height profile and tip grey, the ring
// centres written back, and the refused parameters. The mesh is read from the scratch buffers at the draw.
#include "graphics/effects/GFXPillar.h"

#include <cmath>
#include <vector>

#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "tests/graphics/effects/effect_family.h"
#include "tests/graphics/effects/frame_memory.h"

namespace {

// A display that hands out frame memory (freed when the test ends).
using FrameDevice = fx_test::WithFrameMemory<fx_test::RecordingDevice>;

struct Mesh {
  std::vector<MATH_tdst_Vector_> positions;
  std::vector<uint32_t> colours;
  std::vector<GEO_tdst_UV_> uvs;
  std::vector<uint32_t> position, uv, colour;  // three per triangle
  int16_t material;
  MATH_tdst_Vector_ origin;
  uint32_t objectFlags;  // the scratch object's control and status word at the draw
};

class PillarTest : public fx_test::FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    saved_ = GDInterface::pst_Instance;
    GDInterface::pst_Instance = &frameDevice_;
    fx_test::g_onDraw = [this] {
      const GEO_tdst_Object_* g = GFX_gpst_Geo;
      const GEO_VertexBuffer& vb = g->st_VertexBuffer;
      const GEO_IndexBuffer& ib = g->dst_Element[0].st_IndexBuffer;
      Mesh m{};
      for (uint32_t i = 0; i < vb.GetNumPosition(); ++i) m.positions.push_back(vb.GetPosition(i));
      for (uint32_t i = 0; i < vb.GetNumColor(); ++i) m.colours.push_back(vb.GetColor(i));
      for (uint32_t i = 0; i < vb.GetNumTexCoord0(); ++i) m.uvs.push_back(vb.GetTexCoord0(i));
      for (uint32_t v = 0; v < ib.GetVertexCount(); ++v) {
        m.position.push_back(ib.GetPositionIndex(v));
        m.uv.push_back(ib.GetTexCoord0Index(v));
        m.colour.push_back(ib.GetColorIndex(v));
      }
      m.material = g->dst_Element[0].l_MaterialId;
      m.origin = GFX_gpst_GO->pst_GlobalMatrix->T;
      m.objectFlags = GFX_gpst_GO->ul_StatusAndControlFlags;
      meshes_.push_back(m);
    };
  }
  void TearDown() override {
    FamilyTest::TearDown();
    GDInterface::pst_Instance = saved_;
  }
  // A pillar along z from (1, 2, 0), n segments of the default height, the last risen by `last`.
  GFX_cl_Pillar* Pillar(int32_t n, float last, bool supply = true) {
    GFX_i_Add(&list_, GFX_Pillar, Owner());
    node_ = list_;
    if (node_ == nullptr || node_->type != GFX_Pillar) return nullptr;
    count_ = n;
    path_.assign(static_cast<size_t>(n) + 1, MATH_tdst_Vector_{1.0f, 2.0f, 0.0f});
    for (int32_t i = 1; i <= n; ++i) path_[i].z = path_[i - 1].z + (i == n ? last : 0.5f);
    centres_.assign(static_cast<size_t>(n) + 1, MATH_tdst_Vector_{-1.0f, -1.0f, -1.0f});
    if (supply) GFX_Pillar_Supply(node_, &count_, path_.data(), centres_.data());
    return static_cast<GFX_tdst_PillarRecord_*>(node_->data)->pst_Pillar;
  }
  void Seti(int32_t number, int32_t value) { GFX_Seti(list_, node_->id, number, value); }
  void Setf(int32_t number, float value) { GFX_Setf(list_, node_->id, number, value); }
  static float Radial(const MATH_tdst_Vector_& v, const MATH_tdst_Vector_& c) {
    return std::hypot(v.x - c.x, v.y - c.y);
  }

  FrameDevice frameDevice_;
  GDInterface* saved_ = nullptr;
  GFX_tdst_List_* node_ = nullptr;
  int32_t count_ = 0;
  std::vector<MATH_tdst_Vector_> path_, centres_;
  std::vector<Mesh> meshes_;
};

TEST_F(PillarTest, ItDrawsNothingUntilSuppliedAndNeverEnds) {
  GFX_cl_Pillar* p = Pillar(2, 0.5f, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->disabled, 1);
  EXPECT_EQ(p->flags, GFX_Cuc_Pillar_Drawn);
  Frame(0.1f, 0);
  EXPECT_TRUE(meshes_.empty());
  ASSERT_EQ(list_, node_);
  EXPECT_EQ(node_->flags & GFX_Cuw_Flag_Dead, 0);
  GFX_Pillar_Supply(node_, &count_, path_.data(), centres_.data());
  Frame(0.1f, 0);
  ASSERT_EQ(meshes_.size(), 1u);
  // The ring centres are written back; the mesh sits at the base point.
  for (size_t r = 0; r < centres_.size(); ++r) EXPECT_FLOAT_EQ(centres_[r].z, path_[r].z) << r;
  EXPECT_FLOAT_EQ(meshes_[0].origin.x, 1.0f);
  // The scratch object is drawn active and visible.
  EXPECT_EQ(meshes_[0].objectFlags & 0x3u, 0x3u);
  // Not drawn: nothing built.
  p->flags = 0;
  Frame(0.1f, 0);
  EXPECT_EQ(meshes_.size(), 1u);
}

TEST_F(PillarTest, TheCountsOfBothForms) {
  struct Case {
    int32_t multi, sides, n;
    uint32_t triangles, vertices, uvs;
    int32_t sidesAfter;
  } const cases[] = {
      {0, 6, 2, 30, 19, 15, 6},  // s (2n + 1), (n + 1) s + 1, 2s + 3
      {0, 6, 0, 6, 7, 15, 6},    // only the cap
      {1, 6, 2, 24, 21, 12, 6},  // 2nF, (n + 1)(F + 1), 6n
      {1, 7, 2, 24, 21, 12, 6},  // an odd face count is lowered for good
  };
  for (const Case& c : cases) {
    GFX_Free(&list_, 0);
    meshes_.clear();
    GFX_cl_Pillar* p = Pillar(c.n, 0.5f);
    ASSERT_NE(p, nullptr);
    Seti(27103, c.multi);
    Seti(27102, c.sides);
    Frame(0.1f, 0);
    EXPECT_EQ(p->ul_NbTriangles, c.triangles) << c.multi << c.sides << c.n;
    EXPECT_EQ(p->ul_NbVertices, c.vertices) << c.multi << c.sides << c.n;
    EXPECT_EQ(p->ul_NbUVs, c.uvs) << c.multi << c.sides << c.n;
    EXPECT_EQ(p->pst_Params->l_Sides, c.sidesAfter);
    ASSERT_EQ(meshes_.size(), 1u);
    EXPECT_EQ(meshes_[0].position.size(), 3 * c.triangles);
    for (uint32_t i : meshes_[0].position) EXPECT_LT(i, c.vertices);
    for (uint32_t i : meshes_[0].uv) EXPECT_LT(i, c.uvs);
  }
  // A multi-faced pillar without segments has no triangles and draws nothing.
  GFX_Free(&list_, 0);
  meshes_.clear();
  ASSERT_NE(Pillar(0, 0.0f), nullptr);
  Frame(0.1f, 0);
  EXPECT_TRUE(meshes_.empty());
}

TEST_F(PillarTest, ATaperedCylinderWidensToItsRadiusAndIsClosedByACap) {
  GFX_cl_Pillar* p = Pillar(2, 0.5f);
  ASSERT_NE(p, nullptr);
  Seti(27103, 0);
  Seti(27100, 7);
  p->flags |= GFX_Cuc_Pillar_Shaping;
  Frame(0.1f, 0);
  ASSERT_EQ(meshes_.size(), 1u);
  const Mesh& m = meshes_[0];
  const MATH_tdst_Vector_ axis{0.0f, 0.0f, 0.0f};
  // tau = 1 - 0.4 x 2 / 5 = 0.84: the base ring 0.21, ring 1 and on the full 0.25 (positions from P[0]).
  EXPECT_NEAR(Radial(m.positions[1], axis), 0.21f, 1e-5f);
  EXPECT_NEAR(Radial(m.positions[1 + 6], axis), 0.25f, 1e-5f);
  EXPECT_NEAR(Radial(m.positions[1 + 12], axis), 0.25f, 1e-5f);
  EXPECT_FLOAT_EQ(m.positions[1 + 12].z, 1.0f);
  // The cap centre is the tip, without wobble; the seam's triangle uses u = 1.
  EXPECT_FLOAT_EQ(m.positions[0].z, 1.0f);
  EXPECT_FLOAT_EQ(m.uvs[6].fU, 1.0f);
  EXPECT_EQ(m.uv[0], 6u);
  const size_t cap = 3 * 2 * 6 * 2;  // the first cap triangle
  EXPECT_EQ(m.position[cap + 1], 0u);
  EXPECT_EQ(m.uv[cap + 1], 14u);
  EXPECT_EQ(m.material, 7);
  EXPECT_FLOAT_EQ(m.uvs[14].fV, 0.5f);  // min(1, 0.25 / 0.5)
}

TEST_F(PillarTest, TheTipGreyFollowsTheLastSegment) {
  struct Case {
    int32_t n;
    float last;
    uint32_t grey;
  } const cases[] = {
      {3, 0.5f, 0xFFFFFFFFu}, {3, 0.9f, 0xFFFFFFFFu}, {3, 0.0f, 0xFF000000u},
      {3, -0.2f, 0xFF000000u}, {3, 0.25f, 0xFF7F7F7Fu}, {1, 0.0f, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    GFX_Free(&list_, 0);
    meshes_.clear();
    ASSERT_NE(Pillar(c.n, c.last), nullptr);
    Frame(0.1f, 0);
    ASSERT_EQ(meshes_.size(), 1u) << c.last;
    EXPECT_EQ(meshes_[0].colours, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFF000000u, c.grey})) << c.last;
  }
}

TEST_F(PillarTest, TheBladesCrossOnTheAxisAndTheProfileCrownsATallPillar) {
  struct Case {
    int32_t n;
    float tipRadius;
  } const cases[] = {{20, 1.25f}, {2, 0.25f}};  // height 10: 5 x radius; height 1: 5 x 0.2 x radius
  for (const Case& c : cases) {
    GFX_Free(&list_, 0);
    meshes_.clear();
    GFX_cl_Pillar* p = Pillar(c.n, 0.5f);
    ASSERT_NE(p, nullptr);
    p->flags |= GFX_Cuc_Pillar_Shaping;
    Frame(0.1f, 0);
    ASSERT_EQ(meshes_.size(), 1u);
    const Mesh& m = meshes_[0];
    const uint32_t tip = static_cast<uint32_t>(c.n) * 7;
    EXPECT_NEAR(Radial(m.positions[tip], m.positions[tip + 6]), c.tipRadius, 1e-4f) << c.n;
    // The first blade runs from the lower centre to the upper one; its outer corner is black.
    EXPECT_EQ(m.position[0], 6u);  // C_0
    EXPECT_EQ(m.position[1], 13u);  // C_1
    EXPECT_EQ(m.colour[2], 1u);
  }
  // On the last segment the lower centre takes the tip grey and the upper one is black.
  const Mesh& m = meshes_[0];
  const size_t last = 3 * 4 * 3 * 1;  // segment 1 of 2, first triangle
  EXPECT_EQ(m.colour[last], 2u);
  EXPECT_EQ(m.colour[last + 1], 1u);
  EXPECT_EQ(m.colour[1], 2u);  // segment 0 is the one before the last: its upper centre takes the grey
}

TEST_F(PillarTest, ParametersOutOfRangeAreRefused) {
  GFX_cl_Pillar* p = Pillar(1, 0.5f);
  ASSERT_NE(p, nullptr);
  const uint32_t before = GFX_gul_RefusedParameters;
  Seti(27102, -2);
  Seti(27102, GFX_Cl_PillarMaxSides + 1);
  Seti(27105, 1);
  Setf(27019, 1.0f);
  EXPECT_EQ(GFX_gul_RefusedParameters, before + 4);
  EXPECT_EQ(p->pst_Params->l_Sides, 6);
  Setf(27018, 3.0f);  // the last float number reaches its field
  EXPECT_EQ(p->pst_Params->f_GrowthDuration, 3.0f);
  Setf(27005, 0.5f);
  EXPECT_EQ(p->pst_Params->f_Radius, 0.5f);
}

}  // namespace
