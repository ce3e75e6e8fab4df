#include "graphics/kit/GEOdraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEO_SubGeometry.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

// A display that records what the geometry hands it.
class Recorder : public GDInterface {
 public:
  struct Draw {
    const GEO_IndexBuffer* indices;
    const GEO_IndexBuffer* buckets;
    uint32_t bucketCount;
    uint32_t boundCount;
    const GEO_VertexBuffer* bound;
    // The material's switches and constant colour as the device sees them, and the texture set.
    uint32_t vertexColors, constantColor, colour;
    uint32_t texture;
    uint32_t topColour;  // colour 0 of the topmost bound buffer with colours
  };
  void DrawTriangles() override {
    draws.push_back({pst_IndexBuffer, pst_OverrideIndexBuffer, uc_OverrideIndexBufferCount,
                     ul_BoundVertexBufferCount,
                     ul_BoundVertexBufferCount != 0 ? apst_BoundVertexBuffers[0] : nullptr, ul_UseVertexColors,
                     ul_UseConstantColor, pul_ComputeArea[1], texture, TopColour()});
  }
  uint32_t TopColour() const {
    for (uint32_t i = ul_BoundVertexBufferCount; i-- > 0;)
      if (apst_BoundVertexBuffers[i]->GetNumColor() != 0) return apst_BoundVertexBuffers[i]->GetColor(0);
    return 0;
  }
  void SetTextureBlending(uint32_t t, uint32_t, uint32_t, int32_t) override { texture = t; }
  uint32_t texture = 0;
  void BeforeDrawObject() override { ++before; }
  void AfterDrawObject() override { ++after; }
  void BeforeStitching(OBJ_tdst_GameObject_*) override { ++stitching; }
  void EnableLighting(int32_t on) override { lighting = on; }
  std::vector<Draw> draws;
  int before = 0, after = 0, stitching = 0, lighting = -1;
};

struct Counts {
  int apply = 0, unapply = 0;
  uint32_t mask = 0;
} g_counts;

uint32_t Mask(GRO_tdst_Struct_*, int32_t, GEO_tdst_Object_*) { return g_counts.mask; }
void Apply(OBJ_tdst_GameObject_*) { ++g_counts.apply; }
void UnApply(OBJ_tdst_GameObject_*) { ++g_counts.unapply; }
// Sub-material n of the test's multi-material is transparent when n is even.
uint32_t SubMask(GRO_tdst_Struct_*, uint32_t n) { return n % 2 == 0 ? 0x40 : 0; }

const GEO_tdst_DrawHooks_ kHooks = {Mask,    nullptr, nullptr, nullptr, nullptr,
                                    nullptr, Apply,   UnApply, nullptr, nullptr};

class DrawTest : public testing::Test {
 protected:
  void SetUp() override {
    GEO_Init();
    g_counts = {};
    GEO_SetDrawHooks(&kHooks);
    savedUser0_ = GRO_gast_Interface[GRO_MaterialMulti].pfnul_User_0;
    GRO_gast_Interface[GRO_MaterialMulti].pfnul_User_0 = SubMask;
    GDInterface::pst_Instance = &display_;
    display_.ul_DrawMask = 0x8;
    MATH_SetIdentityMatrix(&matrix_);
    object_.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base | OBJ_IdFlag_Extended;
    object_.pst_GlobalMatrix = &matrix_;
    object_.pst_BV = &bv_;
    object_.pst_Base = &base_;
    object_.pst_Extended = &extended_;
    extended_.pst_Modifiers = reinterpret_cast<MDF_Modifier*>(&modifierStandIn_);
    base_.pst_Visu = &visual_;
    material_.i_Type = GRO_MaterialMulti;
    visual_.pst_Material = &material_;
    visual_.w_TextureIndex = -1;
  }
  void TearDown() override {
    GEO_SetDrawHooks(nullptr);
    MAT_SetDeviceOps(nullptr);
    MAT_ResetDrawState();
    GRO_gast_Interface[GRO_MaterialMulti].pfnul_User_0 = savedUser0_;
    if (DrawListManager::sm_pInstance != nullptr) DrawListManager::sm_pInstance->m_Transparent.ul_Size = 0;
    GDInterface::pst_Instance = nullptr;
    if (mesh_ != nullptr) GEO_Free(mesh_);
  }
  // A mesh of `elements` elements of one triangle each, element k using sub-material k.
  void Load(int elements) {
    tools::GeometryDesc g;
    g.vertices.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < elements; ++k) {
      tools::ElementDesc e;
      e.material = k;
      e.indices = tools::TriangleList({0, 1, 2}, 1 | 4);
      g.elements.push_back(e);
    }
    record_ = tools::GeometryRecord(g, tools::DataForm::kScript);
    mesh_ = static_cast<GEO_tdst_Object_*>(
        GEO_p_CreateFromRecord(record_.data(), static_cast<uint32_t>(record_.size()), 1, nullptr));
    ASSERT_NE(mesh_, nullptr);
    visual_.pst_Object = &mesh_->st_Id;
  }
  uint32_t Queued() const {
    return DrawListManager::sm_pInstance != nullptr ? DrawListManager::sm_pInstance->m_Transparent.ul_Size
                                                    : 0;
  }
  std::vector<int> DrawnElements() const {
    std::vector<int> out;
    for (const Recorder::Draw& d : display_.draws)
      for (int e = 0; e < mesh_->l_NbElements; ++e)
        if (d.indices == &mesh_->dst_Element[e].st_IndexBuffer) out.push_back(e);
    return out;
  }

  Recorder display_;
  MATH_tdst_Matrix_ matrix_;
  OBJ_tdst_GameObject_ object_{};
  OBJ_tdst_BoundingVolume_ bv_{};
  OBJ_tdst_BasicParts_ base_{};
  OBJ_tdst_ExtraParts_ extended_{};
  int modifierStandIn_ = 0;
  GRO_tdst_Visu_ visual_{};
  GRO_tdst_Struct_ material_{};
  uint32_t (*savedUser0_)(GRO_tdst_Struct_*, uint32_t) = nullptr;
  std::string record_;
  GEO_tdst_Object_* mesh_ = nullptr;
};

TEST_F(DrawTest, AnObjectNotToBeDrawnStillRunsItsModifiersOnce) {
  Load(1);
  display_.ul_DrawMask = 0;
  GEO_Render(&object_);
  EXPECT_TRUE(display_.draws.empty());
  EXPECT_EQ(display_.before, 0);
  EXPECT_EQ(g_counts.apply, 1);
  EXPECT_EQ(g_counts.unapply, 1);
}

TEST_F(DrawTest, OpaqueMeshDrawsEachElementFromItsOwnBuffers) {
  Load(2);
  GEO_Render(&object_);
  ASSERT_EQ(display_.draws.size(), 2u);
  EXPECT_EQ(DrawnElements(), (std::vector<int>{0, 1}));
  EXPECT_EQ(display_.draws[0].boundCount, 1u);
  EXPECT_EQ(display_.draws[0].bound, &mesh_->st_VertexBuffer);
  EXPECT_EQ(display_.before, 1);
  EXPECT_EQ(display_.after, 1);
  EXPECT_EQ(g_counts.apply, 1);
  EXPECT_EQ(g_counts.unapply, 1);
  // The element state is cleared after the draw.
  EXPECT_EQ(display_.pst_IndexBuffer, nullptr);
  EXPECT_EQ(Queued(), 0u);
}

TEST_F(DrawTest, TransparentMaterialsAreDeferredUnlessAPassDrawsAtOnce) {
  Load(1);
  struct Case {
    const char* what;
    uint32_t mask, objectDrawFlags, control, visualFlags;
    bool queued;
  } cases[] = {
      {"transparent", 0x40, 0, 0, 0, true},
      {"from the transparent list", 0x40, GEO_C_ODF_FromTransparentList, 0, 0, false},
      {"inside an effect pass", 0x40, GEO_C_ODF_DrawAtOnce, 0, 0, false},
      {"depth bias loses its transparency", 0x40 | 0x80 | 0x200 | 0x400, 0, 0, 0, false},
      {"depth bias with the object's transparency flag", 0x40 | 0x80 | 0x200 | 0x400, 0,
       GEO_C_CtlFlag_Transparent, 0, true},
      {"depth bias with the visual's deferral flag", 0x40 | 0x80 | 0x200 | 0x400, 0, 0, 0x20000000, true},
      {"never deferred", 0x40, 0, 0, 0x10000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_counts.mask = c.mask;
    display_.ul_ObjectDrawFlags = c.objectDrawFlags;
    object_.ul_StatusAndControlFlags = c.control;
    visual_.ul_DrawMask = c.visualFlags;
    display_.draws.clear();
    DrawListManager::CreateInstance()->m_Transparent.ul_Size = 0;
    GEO_Render(&object_);
    EXPECT_EQ(Queued(), c.queued ? 1u : 0u);
    EXPECT_EQ(display_.draws.empty(), c.queued);
  }
}

TEST_F(DrawTest, OpaqueElementsDrawBeforeTransparentOnes) {
  Load(4);  // sub-materials 0 and 2 are transparent
  object_.ul_StatusAndControlFlags = GEO_C_CtlFlag_Transparent;
  display_.ul_ObjectDrawFlags = GEO_C_ODF_DrawAtOnce;
  GEO_Render(&object_);
  EXPECT_EQ(DrawnElements(), (std::vector<int>{1, 3, 0, 2}));
  // From the transparent list the elements keep their order, and the object is marked drawn transparent.
  display_.draws.clear();
  display_.ul_ObjectDrawFlags = GEO_C_ODF_FromTransparentList;
  GEO_Render(&object_);
  EXPECT_EQ(DrawnElements(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_NE(object_.ul_StatusAndControlFlags & GEO_C_CtlFlag_DrawnTransparent, 0u);
}

TEST_F(DrawTest, ElementNumberOutsideTheMeshDrawsThemAll) {
  Load(3);
  display_.pst_CurrentObject = &object_;
  GEO_ProcessObjectElements(mesh_, nullptr, 5);
  EXPECT_EQ(DrawnElements(), (std::vector<int>{0, 1, 2}));
  display_.draws.clear();
  GEO_ProcessObjectElements(mesh_, nullptr, 1);
  EXPECT_EQ(DrawnElements(), (std::vector<int>{1}));
}

TEST_F(DrawTest, SkinnedElementsDrawTheirBucketsAfterTheBlendMatrices) {
  tools::GeometryDesc g;
  g.skinned = true;
  g.skin.lists = {tools::SkinList{}};
  g.blends = {{{0, 0, 0}, {1.0f, 0.0f, 0.0f}}};
  g.vertices.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2}, 1 | 4);
  tools::BucketDesc b;
  b.blends[0] = 0;
  b.indices = tools::TriangleList({0, 1, 2}, 1 | 4 | 32);
  e.buckets = {b, b};
  g.elements = {e};
  record_ = tools::GeometryRecord(g, tools::DataForm::kScript);
  mesh_ = static_cast<GEO_tdst_Object_*>(
      GEO_p_CreateFromRecord(record_.data(), static_cast<uint32_t>(record_.size()), 1, nullptr));
  ASSERT_NE(mesh_, nullptr);
  visual_.pst_Object = &mesh_->st_Id;
  MATH_tdst_Matrix_ bone;
  MATH_SetIdentityMatrix(&bone);
  OBJ_tdst_GizmoSet_ gizmos{1, &bone, 0xFFFFFFFF, 0, nullptr};
  base_.pst_AddMatrix = &gizmos;
  GEO_Render(&object_);
  EXPECT_EQ(display_.stitching, 1);
  ASSERT_EQ(display_.draws.size(), 1u);
  EXPECT_EQ(display_.draws[0].buckets, mesh_->dst_Element[0].dst_StitchBuckets);
  EXPECT_EQ(display_.draws[0].bucketCount, 2u);
  EXPECT_EQ(gizmos.ul_SkinFrame, display_.ul_FrameCount);
  _MEM_Free(gizmos.dst_Deform);
}

TEST_F(DrawTest, SubGeometryDrawsItsOwnElementsWithTheMainBuffers) {
  Load(3);
  tools::SubGeometryDesc d;
  tools::SubElementDesc e;
  e.triangles = {{{2, 1, 0}, {0, 0, 0}}};
  d.elements = {e, e};
  std::string record = tools::SubGeometryRecord(d, tools::DataForm::kScript);
  char* at = record.data() + 8;
  auto* sub = static_cast<GEO_tdst_SubGeometry_*>(
      GEO_p_SubGeometry_CreateFromBuffer(nullptr, &at, record.data() + record.size(), nullptr, 1));
  ASSERT_NE(sub, nullptr);
  sub->pst_MainGeo = mesh_;
  GEO_tdst_ElementIndexedTriangles_* own = mesh_->dst_Element;
  visual_.pst_Object = &sub->st_Id;
  GEO_SubGeometry_Render(&object_);
  // Two draws (the sub-geometry's element count), each from its own index buffer over the main buffers.
  ASSERT_EQ(display_.draws.size(), 2u);
  EXPECT_EQ(display_.draws[0].indices, &sub->dst_Element[0].st_IndexBuffer);
  EXPECT_EQ(display_.draws[1].indices, &sub->dst_Element[1].st_IndexBuffer);
  EXPECT_EQ(display_.draws[0].bound, &mesh_->st_VertexBuffer);
  EXPECT_EQ(sub->dst_Element[0].st_IndexBuffer.GetPositionIndex(0), 2u);
  // Everything borrowed is given back.
  EXPECT_EQ(mesh_->dst_Element, own);
  EXPECT_EQ(mesh_->l_NbElements, 3);
  EXPECT_EQ(GEO_TypeOf(&mesh_->st_Id), GEO_C_TypeGeometric);
  EXPECT_EQ(visual_.pst_Object, &sub->st_Id);
  // Without a main geometry nothing is drawn.
  display_.draws.clear();
  sub->pst_MainGeo = nullptr;
  GEO_SubGeometry_Render(&object_);
  EXPECT_TRUE(display_.draws.empty());
  display_.pst_CurrentGraphicObject = nullptr;
  GEO_SubGeometry_Free(sub);
}

std::vector<const GEO_IndexBuffer*> g_materialDraws;
void MaterialDrawTriangles(GDInterface* d) { g_materialDraws.push_back(d->pst_IndexBuffer); }

TEST_F(DrawTest, ElementsReachTheMaterialDrawOnceItIsInstalled) {
  Load(2);
  MAT_Init();  // installs the material draw on the display's operations
  MAT_tdst_DeviceOps_ ops = {};
  ops.pfn_DrawTriangles = MaterialDrawTriangles;
  MAT_SetDeviceOps(&ops);
  g_materialDraws.clear();
  visual_.pst_Material = nullptr;  // the default material
  GEO_Render(&object_);
  MAT_SetDeviceOps(nullptr);
  EXPECT_TRUE(display_.draws.empty());
  ASSERT_EQ(g_materialDraws.size(), 2u);
  EXPECT_EQ(g_materialDraws[0], &mesh_->dst_Element[0].st_IndexBuffer);
  EXPECT_EQ(g_materialDraws[1], &mesh_->dst_Element[1].st_IndexBuffer);
  // The modifiers' entries stay as they were.
  EXPECT_EQ(g_counts.apply, 1);
}

TEST_F(DrawTest, MaterialLevelsReachTheDisplayWithTheirColourSwitches) {
  Load(1);
  MAT_Init();  // the materials draw on the display's own operations
  MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTexture(nullptr);
  ASSERT_NE(m, nullptr);
  m->ul_ConstantColor = 0x11223344u;
  // Level 0: the constant colour (lighting mode 2) on texture 3; level 1: the vertex colours (mode 3).
  MAT_tdst_MTLevel_ levels[2] = {};
  levels[0].ul_Flags = 2u << 13;
  levels[0].l_TextureId = 3;
  levels[0].pst_NextLevel = &levels[1];
  levels[1].ul_Flags = 3u << 13;
  levels[1].l_TextureId = 4;
  levels[1].pst_NextLevel = nullptr;
  m->pst_FirstLevel = &levels[0];
  visual_.pst_Material = &m->st_Id;
  display_.ul_DrawMask |= 0x1;  // texturing
  GEO_Render(&object_);
  ASSERT_EQ(display_.draws.size(), 2u);
  const Recorder::Draw& constant = display_.draws[0];
  EXPECT_EQ(constant.vertexColors, 0u);
  EXPECT_EQ(constant.constantColor, 1u);
  EXPECT_EQ(constant.colour, 0xFF223344u);  // the colour without its top byte, made opaque
  EXPECT_EQ(constant.texture, 3u);
  EXPECT_EQ(constant.indices, &mesh_->dst_Element[0].st_IndexBuffer);
  const Recorder::Draw& vertex = display_.draws[1];
  EXPECT_EQ(vertex.vertexColors, 1u);
  EXPECT_EQ(vertex.constantColor, 0u);
  EXPECT_EQ(vertex.texture, 4u);
  // After the element the device is back to no texture.
  EXPECT_EQ(display_.texture, 0xFFFFFFFFu);
  m->pst_FirstLevel = nullptr;
  _MEM_Free(m);
}

TEST_F(DrawTest, PrecomputedColoursOfTheVisualColourItsLevels) {
  Load(1);
  MAT_Init();
  MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTexture(nullptr);
  ASSERT_NE(m, nullptr);
  MAT_tdst_MTLevel_ level = {};  // lighting mode 0
  level.l_TextureId = -1;
  m->pst_FirstLevel = &level;
  visual_.pst_Material = &m->st_Id;
  // Lit with precomputed colours and no lightmap: the visual's own colours, above the mesh's.
  uint32_t colours[3] = {0xFF112233u, 0xFF112233u, 0xFF112233u};
  visual_.ul_DrawMask = 0x20 | 0x40;
  visual_.w_TextureIndex = -1;
  visual_.st_VertexColors = {3, colours};
  display_.ul_DrawMask |= 0x1;
  GEO_Render(&object_);
  ASSERT_EQ(display_.draws.size(), 1u);
  EXPECT_EQ(display_.draws[0].boundCount, 2u);
  EXPECT_EQ(display_.draws[0].topColour, 0xFF112233u);
  EXPECT_EQ(display_.draws[0].vertexColors, 1u);
  // Without them the level takes the constant white.
  display_.draws.clear();
  visual_.ul_DrawMask = 0x20;
  visual_.st_VertexColors = {};
  GEO_Render(&object_);
  ASSERT_EQ(display_.draws.size(), 1u);
  EXPECT_EQ(display_.draws[0].boundCount, 1u);
  EXPECT_EQ(display_.draws[0].vertexColors, 0u);
  EXPECT_EQ(display_.draws[0].colour, 0xFFFFFFFFu);
  m->pst_FirstLevel = nullptr;
  _MEM_Free(m);
}

TEST_F(DrawTest, LightingModeFollowsTheVisualFlags) {
  struct Case {
    uint32_t flags;
    int16_t texture;
    uint32_t mode;
  } cases[] = {{0, -1, 0}, {0x20, -1, 3}, {0x20 | 0x40, -1, 1}, {0x20 | 0x40, 5, 2}, {0x40, 5, 0}};
  for (const Case& c : cases) {
    visual_.ul_DrawMask = c.flags;
    visual_.w_TextureIndex = c.texture;
    EXPECT_EQ(GEO_ul_LightingMode(&object_), c.mode) << std::hex << c.flags;
  }
}

}  // namespace

namespace {

// Three sub-materials; material n marks texture n.
GRO_tdst_Struct_ g_subs[3];
void TestUsed(GRO_tdst_Struct_* material, char* used) { used[material - g_subs] = 1; }
int32_t SubCount(GRO_tdst_Struct_*) { return 3; }
GRO_tdst_Struct_* Sub(GRO_tdst_Struct_*, int32_t index) { return &g_subs[index]; }

TEST(GeometryTexturesTest, ElementsReportTheirSubMaterialsOrTheFirst) {
  const GEO_tdst_DrawHooks_ hooks = {nullptr, nullptr, nullptr, TestUsed, SubCount,
                                     Sub,     nullptr, nullptr, nullptr,  nullptr};
  GEO_SetDrawHooks(&hooks);
  GEO_tdst_Object_* mesh = GEO_pst_Create(0, 0, 2, 0, 0, 0, 0);
  ASSERT_NE(mesh, nullptr);
  GRO_tdst_Struct_ multi{};
  multi.i_Type = GRO_MaterialMulti;
  struct Case {
    int16_t first, second;
    uint32_t flags;
    bool object;
    const char* used;
  } cases[] = {
      {2, 7, 0, true, "\1\0\1"},           // 7 is past the three: the first
      {-1, 1, 0, true, "\1\1\0"},          // negative: the first
      {2, 2, 0x10000000, true, "\1\1\1"},  // every sub-material
      {2, 2, 0, false, "\1\1\1"},          // no object: every sub-material
  };
  for (const Case& c : cases) {
    mesh->dst_Element[0].l_MaterialId = c.first;
    mesh->dst_Element[1].l_MaterialId = c.second;
    mesh->ul_Flags = c.flags;
    char used[3] = {};
    GEO_GetTexturesUsed(c.object ? &mesh->st_Id : nullptr, used, &multi);
    EXPECT_EQ(std::string(used, 3), std::string(c.used, 3)) << c.first << " " << c.second;
  }
  char used[3] = {};
  GEO_GetTexturesUsed(&mesh->st_Id, used, &g_subs[1]);  // a plain material is itself
  EXPECT_EQ(std::string(used, 3), std::string("\0\1\0", 3));
  GEO_SetDrawHooks(nullptr);
  GEO_Free(mesh);
}

}  // namespace
