#include "graphics/kit/GEOdraw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/anim/ANI.h"
#include "engine/base/LOAHandle.h"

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
#include "graphics/kit/MATSprite.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"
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
    trace.push_back("draw");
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
  int32_t IsLightingEnable() override { return lighting == 1 ? 1 : 0; }
  void SetAmbientColor(uint32_t c) override { Log("ambient %08X", c); }
  void SetLight(LIGHT_tdst_Light_*, GDI_LightType type) override { Log("light %08X", LIGHT_gul_Color, type); }
  uint32_t Request(uint32_t kind, uintptr_t data) override {
    if (kind >= 18 && kind <= 20) ++spriteRequests[kind - 18];
    if (kind != GDI_Cul_Request_SetFog) return 0;
    const auto* f = reinterpret_cast<const GDI_tdst_Fog_*>(data);
    if ((f->uc_Flags & 1) != 0)
      Log("fog %08X %g %g %g", f->ul_Color, static_cast<double>(f->f_Start), static_cast<double>(f->f_End),
          static_cast<double>(f->f_Density));
    else
      trace.push_back("fog off");
    return 0;
  }
  template <typename... A>
  void Log(const char* format, A... args) {
    char line[96];
    std::snprintf(line, sizeof line, format, args...);
    trace.push_back(line);
  }
  std::vector<std::string> trace;
  std::vector<Draw> draws;
  int before = 0, after = 0, stitching = 0, lighting = -1;
  int spriteRequests[3] = {};  // batch opened, sprites, batch closed
};

struct Counts {
  int apply = 0, unapply = 0, masks = 0;
  uint32_t mask = 0;
} g_counts;

uint32_t Mask(GRO_tdst_Struct_*, int32_t, GEO_tdst_Object_*) {
  ++g_counts.masks;
  return g_counts.mask;
}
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
    if (DrawListManager::sm_pInstance != nullptr) {
      DrawListManager::sm_pInstance->m_Transparent.ul_Size = 0;
      DrawListManager::sm_pInstance->m_Glow.ul_Size = 0;
    }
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
    visual_.ul_ValidityMask = 0;  // the material changed: asked again
    display_.draws.clear();
    DrawListManager::CreateInstance()->m_Transparent.ul_Size = 0;
    GEO_Render(&object_);
    EXPECT_EQ(Queued(), c.queued ? 1u : 0u);
    EXPECT_EQ(display_.draws.empty(), c.queued);
  }
}

// A deferred object and a mesh without positions leave the draw after BeforeDrawObject: the bracket is
// not closed and the object's per-draw state stays as it was set.
TEST_F(DrawTest, DeferredAndEmptyMeshesSkipTheEndOfTheDraw) {
  Load(1);
  g_counts.mask = 0x40;  // transparent: queued
  GEO_Render(&object_);
  EXPECT_EQ(display_.before, 1);
  EXPECT_EQ(display_.after, 0);
  EXPECT_EQ(Queued(), 1u);
  // No positions at all: nothing drawn, the modifiers not run, no AfterDrawObject.
  g_counts = {};
  visual_.ul_ValidityMask = 0;
  display_.before = 0;
  mesh_->st_VertexBuffer.Clear();
  GEO_Render(&object_);
  EXPECT_EQ(display_.before, 1);
  EXPECT_EQ(display_.after, 0);
  EXPECT_TRUE(display_.draws.empty());
  EXPECT_EQ(g_counts.apply, 0);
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

// The display's own buffer is bound above the mesh's while its in-use flag is set; the object draw
// clears the flag first, so only a caller that sets it around the element draw binds it.
TEST_F(DrawTest, TheDisplaysOwnBufferIsBoundAboveTheMeshsWhileInUse) {
  Load(1);
  GEO_VertexBuffer own;
  own.CreateWithoutConstColor(GEO_VertexBuffer::Usage_Default, 0, 0, 3, 0, 0);
  for (uint32_t i = 0; i < 3; ++i) own.SetColor(i, 0xFF0A0B0Cu);
  display_.pst_ScratchVertexBuffer = &own;
  display_.pst_CurrentObject = &object_;
  display_.ul_ScratchVertexBufferInUse = 1;
  GEO_ProcessObjectElements(mesh_, nullptr, -1);
  ASSERT_EQ(display_.draws.size(), 1u);
  EXPECT_EQ(display_.draws[0].boundCount, 2u);
  EXPECT_EQ(display_.draws[0].bound, &mesh_->st_VertexBuffer);
  EXPECT_EQ(display_.draws[0].topColour, 0xFF0A0B0Cu);

  display_.draws.clear();
  GEO_Render(&object_);
  ASSERT_EQ(display_.draws.size(), 1u);
  EXPECT_EQ(display_.draws[0].boundCount, 1u);
  EXPECT_EQ(display_.ul_ScratchVertexBufferInUse, 0u);
  display_.pst_ScratchVertexBuffer = nullptr;
}

std::vector<const GEO_tdst_ElementIndexedTriangles_*> g_elementDraws;
std::vector<const GEO_IndexBuffer*> g_elementIndexBuffers;
void RecordElementDraw(GEO_tdst_Object_*, GRO_tdst_Struct_*, GEO_tdst_ElementIndexedTriangles_* element) {
  g_elementDraws.push_back(element);
  g_elementIndexBuffers.push_back(GDInterface::pst_Instance->pst_IndexBuffer);
}

// With the element override and an index buffer chosen beforehand, one material draw of the range's
// first element with that index buffer, and nothing else; without a chosen buffer the override is
// ignored.
TEST_F(DrawTest, AnElementOverrideDrawsTheRangesFirstElementWithTheChosenIndexBuffer) {
  Load(3);
  GEO_tdst_DrawHooks_ hooks = kHooks;
  hooks.pfn_DrawIndexedTriangle = RecordElementDraw;
  GEO_SetDrawHooks(&hooks);
  GEO_IndexBuffer chosen;
  display_.pst_CurrentObject = &object_;
  display_.ul_ElementOverride = 1;
  struct Case {
    int32_t element;
    GEO_IndexBuffer* chosen;
    std::vector<int> drawn;
  } cases[] = {{-1, &chosen, {0}}, {2, &chosen, {2}}, {7, &chosen, {0}}, {1, nullptr, {1}}, {-1, nullptr, {0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "element " << c.element << (c.chosen != nullptr ? " chosen" : ""));
    g_elementDraws.clear();
    g_elementIndexBuffers.clear();
    display_.pst_IndexBuffer = c.chosen;
    GEO_ProcessObjectElements(mesh_, nullptr, c.element);
    ASSERT_EQ(g_elementDraws.size(), c.drawn.size());
    for (size_t i = 0; i < c.drawn.size(); ++i) {
      EXPECT_EQ(g_elementDraws[i], &mesh_->dst_Element[c.drawn[i]]);
      EXPECT_EQ(g_elementIndexBuffers[i],
                c.chosen != nullptr ? c.chosen : &mesh_->dst_Element[c.drawn[i]].st_IndexBuffer);
    }
  }
  display_.ul_ElementOverride = 0;
}

// Each object draw points the display's legacy points at the mesh's own and clears the current
// vertex-colour array, also for a mesh that has nothing to draw.
TEST_F(DrawTest, EachDrawTakesTheMeshsPointsAndNoVertexColourArray) {
  Load(1);
  MATH_tdst_Vector_ points[3] = {};
  uint32_t colours[3] = {1, 2, 3};
  mesh_->dst_Point = points;
  display_.pst_LegacyPoints = nullptr;
  display_.pul_CurrentVertexColors = colours;
  GEO_Render(&object_);
  EXPECT_EQ(display_.pst_LegacyPoints, points);
  EXPECT_EQ(display_.pul_CurrentVertexColors, nullptr);
  mesh_->dst_Point = nullptr;
}

// A level whose texture is a sprite generator draws sprites over the element's surface (the mesh's
// points, normals, coordinates and triangles, or a loaded mesh's vertex and index buffers) as one batch of
// the display, in place of its triangles; without per-point normals it draws nothing.
TEST_F(DrawTest, SpriteGeneratorLevelsDrawSpritesOverTheMeshsSurface) {
  Load(1);
  TEX_List_Init();
  MAT_Init();
  MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTexture(nullptr);
  ASSERT_NE(m, nullptr);
  MAT_tdst_MTLevel_ level = {};
  level.ul_Flags = 4u << 13;
  level.l_TextureId = TEX_w_List_AddTexture(0x4400, 0, 0);
  m->pst_FirstLevel = &level;
  TEX_tdst_Data_* t = TEX_List_GetTexture(level.l_TextureId);
  ASSERT_NE(t, nullptr);
  MAT_tdst_SpriteGen_ gen = {0xC0DE1999u, 0xC0DE2000u, 0xFFFFFFFFu, 0, -1, 1.0f, 0.0f, 0, 0.0f, 0.0f, 1.0f, 1.2f,
                             0xFFFFFFFFu, nullptr, 1.0f, 0.0f, 0};
  t->uw_Flags |= TEX_Cuw_DF_SpriteGen;
  t->p_Data = &gen;
  visual_.pst_Material = &m->st_Id;
  display_.ul_DrawMask |= 0x1;  // texturing
  display_.st_Camera.f_FieldOfVision = 3.14159265f / 2.0f;
  SOFT_MatrixStack_Reset(&display_.st_MatrixStack, nullptr);
  // One triangle 4 in front of the camera, its coordinates the unit triangle.
  MATH_tdst_Vector_ points[3] = {{-3, -3, 4}, {3, -3, 4}, {-3, 3, 4}};
  MATH_tdst_Vector_ normals[3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  GEO_tdst_UV_ uv[3] = {{0, 0}, {1, 0}, {0, 1}};
  GEO_tdst_IndexedTriangle_ triangle = {{0, 1, 2}, {0, 1, 2}, 0, 0};
  GEO_tdst_ElementIndexedTriangles_& e = mesh_->dst_Element[0];
  GEO_tdst_IndexedTriangle_* ownTriangles = e.dst_Triangle;
  const uint16_t ownCount = e.l_NbTriangles;
  mesh_->dst_Point = points;
  mesh_->dst_PointNormal = normals;
  mesh_->l_NbPoints = 3;
  mesh_->dst_UV = uv;
  mesh_->l_NbUVs = 3;
  e.dst_Triangle = &triangle;
  e.l_NbTriangles = 1;

  GEO_Render(&object_);
  EXPECT_EQ(display_.spriteRequests[0], 1);
  EXPECT_EQ(display_.spriteRequests[1], 528);  // one per grid point inside the triangle
  EXPECT_EQ(display_.spriteRequests[2], 1);
  EXPECT_TRUE(display_.draws.empty());  // no triangles for that level

  mesh_->dst_PointNormal = nullptr;
  display_.spriteRequests[1] = 0;
  GEO_Render(&object_);
  EXPECT_EQ(display_.spriteRequests[1], 0);

  mesh_->dst_Point = nullptr;
  mesh_->l_NbPoints = 0;
  mesh_->dst_UV = nullptr;
  mesh_->l_NbUVs = 0;
  e.dst_Triangle = ownTriangles;
  e.l_NbTriangles = ownCount;

  // A mesh loaded from its record has no point arrays: the level reads the surface from its vertex
  // buffer and its element's index buffer, the same triangle giving the same sprites; without normals
  // it still draws none.
  for (bool withNormals : {true, false}) {
    SCOPED_TRACE(withNormals);
    tools::GeometryDesc g;
    g.vertices.positions = {{-3, -3, 4}, {3, -3, 4}, {-3, 3, 4}};
    if (withNormals) g.vertices.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    g.vertices.uv0 = {{0, 0}, {1, 0}, {0, 1}};
    tools::ElementDesc loaded;
    loaded.indices = tools::TriangleList(
        {0, 1, 2}, GEO_IB_Cul_Position | (withNormals ? GEO_IB_Cul_Normal : 0u) | GEO_IB_Cul_TexCoord0);
    g.elements = {loaded};
    display_.pst_CurrentGraphicObject = nullptr;
    GEO_Free(mesh_);
    record_ = tools::GeometryRecord(g, tools::DataForm::kScript);
    mesh_ = static_cast<GEO_tdst_Object_*>(
        GEO_p_CreateFromRecord(record_.data(), static_cast<uint32_t>(record_.size()), 1, nullptr));
    ASSERT_NE(mesh_, nullptr);
    ASSERT_EQ(mesh_->dst_Point, nullptr);
    visual_.pst_Object = &mesh_->st_Id;
    display_.spriteRequests[1] = 0;
    GEO_Render(&object_);
    EXPECT_EQ(display_.spriteRequests[1], withNormals ? 528 : 0);
    EXPECT_TRUE(display_.draws.empty());
  }
  t->p_Data = nullptr;
  m->pst_FirstLevel = nullptr;
  _MEM_Free(m);
  TEX_List_Free();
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
  visual_.st_VertexColors = {3, colours, 0};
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

uint32_t g_vertexColorClears = 0, g_vertexColorBits = 0;

// Lit and precomputed-colour draws clear the renderer's vertex-colour flag; with an extra block and
// precomputed colours (the visual's or the render flags') they also drop render flag 0x20, so the
// override material does not draw the mesh again.
TEST_F(DrawTest, LitDrawsClearTheRenderersVertexColourFlagAndExtraBlocksSkipTheOverride) {
  Load(1);
  GEO_SetRendererVertexColorClear([](uint32_t bits) {
    ++g_vertexColorClears;
    g_vertexColorBits |= bits;
  });
  GRO_tdst_Struct_ override{};
  GRO_tdst_VisuExtra_ extra{};
  struct Case {
    uint32_t visualFlags;
    int16_t texture;
    bool extra;
    uint32_t renderFlags;
    bool overrideKept;
    uint32_t clears;
  } cases[] = {
      {0x20 | 0x40, -1, true, 0, false, 1},   // mode 1, baked visual
      {0x20 | 0x40, -1, false, 0, true, 1},   // no extra block
      {0x20, -1, true, 0x40, false, 1},       // mode 3, baked by the render flags
      {0x20, -1, true, 0, true, 1},           // mode 3, nothing baked
      {0x20 | 0x40, 5, true, 0x40, true, 0},  // mode 2 (lightmap): untouched
      {0x40, -1, true, 0x40, true, 0},        // mode 0: untouched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.visualFlags << " render " << c.renderFlags
                                    << (c.extra ? " extra" : ""));
    visual_.ul_DrawMask = c.visualFlags;
    visual_.w_TextureIndex = c.texture;
    visual_.pst_Extra = c.extra ? &extra : nullptr;
    display_.ul_DrawMask = 0x8 | 0x20 | c.renderFlags;
    display_.pst_ProjectionMaterial = &override;
    display_.draws.clear();
    g_vertexColorClears = g_vertexColorBits = 0;
    GEO_Render(&object_);
    EXPECT_EQ(display_.draws.size(), c.overrideKept ? 2u : 1u);
    EXPECT_EQ((display_.ul_DrawMask & 0x20) != 0, c.overrideKept);
    EXPECT_EQ(g_vertexColorClears, c.clears);
    EXPECT_EQ(g_vertexColorBits, c.clears != 0 ? GEO_C_RendererVertexColor : 0u);
  }
  display_.pst_ProjectionMaterial = nullptr;
  visual_.pst_Extra = nullptr;
  GEO_SetRendererVertexColorClear(nullptr);
}

TEST_F(DrawTest, TheValidityMaskIsAskedOnceAndKeptOnTheVisual) {
  Load(1);
  g_counts.mask = 0x1;
  GEO_Render(&object_);
  GEO_Render(&object_);
  EXPECT_EQ(g_counts.masks, 1);
  EXPECT_EQ(visual_.ul_ValidityMask, 0x1u);
  // Depth bias keeps the transparency bit out of the kept mask.
  visual_.ul_ValidityMask = 0;
  g_counts.mask = 0x40 | 0x400;
  GEO_Render(&object_);
  EXPECT_EQ(visual_.ul_ValidityMask, 0x400u);
}

TEST_F(DrawTest, GlowingLevelsQueueTheObjectOnTheGlowList) {
  Load(1);
  MAT_Init();
  MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTexture(nullptr);
  ASSERT_NE(m, nullptr);
  MAT_tdst_MTLevel_ level = {};
  level.l_TextureId = -1;
  level.ul_Flags = 4u << 13;
  m->pst_FirstLevel = &level;
  visual_.pst_Material = &m->st_Id;
  display_.ul_DrawMask |= 0x1;  // texturing: the levels are drawn
  struct Case {
    const char* what;
    uint32_t extended;
    uint8_t glowBefore;
    bool glowPass;
    uint8_t glowAfter;
    bool queued;
  } cases[] = {
      {"a glowing level", MAT_Cul_EF_AlphaGlow, 0, false, 0x8, true},
      {"another glow bit: not queued", MAT_Cul_EF_AlphaGlow, 0x1, false, 0x9, false},
      {"no glowing level: last frame's mark goes", 0, 0x8, false, 0, false},
      {"drawn by the glow list itself", MAT_Cul_EF_AlphaGlow, 0, true, 0x8, false},
  };
  DrawListManager* lists = DrawListManager::CreateInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    level.ul_ExtendedFlags = c.extended;
    visual_.uc_Glow = c.glowBefore;
    lists->m_Glow.ul_Size = 0;
    lists->m_bFlushingGlow = c.glowPass ? 1 : 0;
    GEO_Render(&object_);
    lists->m_bFlushingGlow = 0;
    EXPECT_EQ(visual_.uc_Glow, c.glowAfter);
    EXPECT_EQ(lists->m_Glow.ul_Size, c.queued ? 1u : 0u);
  }
  // A glow bit 0x2 or 0x4 keeps a transparent object from the transparent list.
  visual_.ul_ValidityMask = 0x40;
  visual_.uc_Glow = 0x4;
  lists->m_Transparent.ul_Size = 0;
  display_.draws.clear();
  GEO_Render(&object_);
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(display_.draws.size(), 1u);
  m->pst_FirstLevel = nullptr;
  _MEM_Free(m);
}

// Lights, an animated light owner and fog lights for the lighting steps of the draw.
class LitDrawTest : public DrawTest {
 protected:
  struct Thing {
    OBJ_tdst_GameObject_ o{};
    MATH_tdst_Matrix_ m{};
    OBJ_tdst_BasicParts_ base{};
    OBJ_tdst_ExtraParts_ ext{};
    GRO_tdst_Visu_ visu{};
    ANI_st_GameObjectAnim_ anim{};
    LIGHT_tdst_Light_* light = nullptr;
    Thing() {
      MATH_SetIdentityMatrix(&m);
      o.pst_GlobalMatrix = &m;
      o.pst_Base = &base;
      o.ul_IdentityFlags = OBJ_IdFlag_Base;
    }
    ~Thing() {
      if (light != nullptr) _MEM_Free(light);
      _MEM_Free(visu.pul_Occlusion);
      LIGHT_FreeMix(&anim.st_LightSet.pst_Mix);
      LOA_g_HandleManager.ReleaseHandle(anim.st_LightSet.h_FogObject);
    }
  };
  void SetUp() override {
    DrawTest::SetUp();
    Load(1);
    g_counts.mask = GEO_C_Mask_Lit;
    visual_.ul_DrawMask = 0x20;  // lit
    display_.ul_DrawMask = 0x8 | 0x100;  // drawn, its ambient computed
    display_.ul_FrameCount = 5;
    LIGHT_List_Reset(&display_.st_LightList);
    // Four directional lights on channels 0 to 3, dimmest first: three are chosen.
    for (uint32_t i = 0; i < 4; ++i) {
      Thing& t = lights_[i];
      t.light = LIGHT_pst_Create();
      t.light->st_Id.ul_Flags = LIGHT_Cul_LF_Direct | LIGHT_Cul_LF_On | LIGHT_Cul_LF_Listed | (i << 24);
      t.light->ul_Color = 0xFF202020u * (i + 1);
      t.o.ul_IdentityFlags |= OBJ_IdFlag_Light | OBJ_IdFlag_Extended;
      t.o.pst_Extended = &t.ext;
      t.ext.pst_Light = &t.light->st_Id;
      LIGHT_List_AddLight(&display_.st_LightList, &t.o);
    }
    // The fog light: fog 2 of the frame's blended table.
    fog_.light = LIGHT_pst_Create();
    fog_.light->st_Id.ul_Flags = LIGHT_Cul_LF_Fog | LIGHT_Cul_LF_On;
    fog_.light->uc_FogIndex = 2;
    fog_.o.ul_IdentityFlags |= OBJ_IdFlag_Light | OBJ_IdFlag_Extended;
    fog_.o.pst_Extended = &fog_.ext;
    fog_.ext.pst_Light = &fog_.light->st_Id;
    LIGHT_gst_BlendedFogTable[2] = {0, LIGHT_Cuc_FogFlag_On, 0, 10.0f, 50.0f, 0x00336699u, 0.5f};
    // The animated owner: its parts share its light set.
    owner_.o.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Anim;
    owner_.base.pst_Visu = &owner_.anim;
    owner_.anim.st_LightSet.uc_Flags = ANI_Cuc_LightSet_Shared;
    owner_.anim.st_LightSet.ul_Frame = 0xFFFFFFFFu;
    // The part's own choice leaves light 3 out.
    visual_.uc_LightChannelMask = 0x8;
  }
  void TearDown() override {
    LIGHT_List_Reset(&display_.st_LightList);
    _MEM_Free(visual_.pul_Occlusion);
    visual_.pul_Occlusion = nullptr;
    LIGHT_gst_BlendedFogTable[2] = {};
    display_.pst_LightOwner = nullptr;
    DrawTest::TearDown();
  }
  // The lighting and fog lines of the trace, after the ambient.
  std::vector<std::string> Lights() const {
    std::vector<std::string> out;
    for (const std::string& line : display_.trace)
      if (line.rfind("light", 0) == 0 || line.rfind("fog", 0) == 0) out.push_back(line);
    return out;
  }
  std::string Ambient(uint32_t c) const {
    char line[32];
    std::snprintf(line, sizeof line, "ambient %08X", c);
    return line;
  }
  Thing lights_[4];
  Thing fog_;
  Thing owner_;
};

TEST_F(LitDrawTest, WithoutAnOwnerThePartChoosesItsOwnLightsAndTakesNoFog) {
  GEO_Render(&object_);
  EXPECT_EQ(Lights(), (std::vector<std::string>{"light FF606060", "light FF404040", "light FF202020", "fog off"}));
  // The visual's fog object names its fog in the frame's table.
  visual_.pst_FogObject = &fog_.o;
  display_.trace.clear();
  GEO_Render(&object_);
  EXPECT_EQ(Lights().back(), "fog 00336699 10 50 0.5");
  // A fog object that is no fog light gives no fog.
  visual_.pst_FogObject = &owner_.o;
  display_.trace.clear();
  GEO_Render(&object_);
  EXPECT_EQ(Lights().back(), "fog off");
}

TEST_F(LitDrawTest, PartsOfAnAnimatedAmbientOwnerShareItsLightSetOnceAFrame) {
  visual_.pst_AmbientLight = &owner_.o;
  GEO_Render(&object_);
  // The owner's set: the three brightest of the frame's lights (the owner has no channel mask).
  const ANI_tdst_LightSet_& set = owner_.anim.st_LightSet;
  ASSERT_NE(set.pst_Mix, nullptr);
  EXPECT_EQ(set.ul_Frame, 5u);
  EXPECT_EQ(Lights(), (std::vector<std::string>{"light FF808080", "light FF606060", "light FF404040", "fog off"}));
  EXPECT_EQ(display_.trace.front(), Ambient(set.ul_Ambient));
  // The owner was the display's light owner for that draw only.
  EXPECT_EQ(display_.pst_LightOwner, nullptr);
  EXPECT_EQ(display_.ul_ObjectAmbientColor, 0u);
  // A second part in the same frame takes the set as chosen, whatever the lights do meanwhile.
  const LIGHT_tdst_LightMixInfo_* mix = set.pst_Mix;
  lights_[0].light->ul_Color = 0xFFF0F0F0u;
  display_.trace.clear();
  GEO_Render(&object_);
  EXPECT_EQ(set.pst_Mix, mix);
  EXPECT_EQ(Lights()[0], "light FF808080");
  // Next frame the set is refreshed; without the shared bit the part chooses for itself.
  display_.ul_FrameCount = 6;
  GEO_Render(&object_);
  EXPECT_EQ(set.ul_Frame, 6u);
  owner_.anim.st_LightSet.uc_Flags = 0;
  display_.trace.clear();
  GEO_Render(&object_);
  EXPECT_EQ(Lights()[0], "light FFF0F0F0");
}

int g_reflectionClears = 0;

TEST_F(LitDrawTest, TheDisplaysLightOwnerLendsItsSetAmbientAndFog) {
  g_reflectionClears = 0;
  GEO_SetReflectionOwnerClear([] { ++g_reflectionClears; });
  owner_.anim.st_LightSet.ul_Frame = 5;
  LIGHT_SelectLightsForMix(&display_.st_LightList, &owner_.o, &owner_.anim.st_LightSet.pst_Mix,
                           &owner_.anim.st_LightSet.uc_MixFlags, 0);
  owner_.anim.st_LightSet.ul_Ambient = 0xFF123456u;
  owner_.anim.st_LightSet.pst_FogObject = &fog_.o;
  display_.pst_LightOwner = &owner_.o;
  GEO_Render(&object_);
  EXPECT_EQ(display_.trace, (std::vector<std::string>{"ambient FF123456", "light FF808080", "light FF606060",
                                                     "light FF404040", "fog 00336699 10 50 0.5", "draw"}));
  EXPECT_EQ(display_.pst_LightOwner, &owner_.o);
  // The owner's reflection plane stays while its parts draw; without an owner it is released.
  EXPECT_EQ(g_reflectionClears, 0);
  display_.pst_LightOwner = nullptr;
  GEO_Render(&object_);
  EXPECT_EQ(g_reflectionClears, 1);
  GEO_SetReflectionOwnerClear(nullptr);
}

TEST_F(LitDrawTest, AnAmbientOwnerLendsItsLightGroupAndFog) {
  Thing prop;
  prop.o.ul_IdentityFlags |= OBJ_IdFlag_Visual;
  prop.base.pst_Visu = &prop.visu;
  prop.visu.uc_LightChannelMask = 0x4;  // light 2 left out
  prop.visu.pst_FogObject = &fog_.o;
  visual_.pst_AmbientLight = &prop.o;
  GEO_Render(&object_);
  EXPECT_EQ(Lights(), (std::vector<std::string>{"light FF808080", "light FF404040", "light FF202020",
                                                "fog 00336699 10 50 0.5"}));
  EXPECT_EQ(visual_.uc_LightChannelMask, 0x8) << "the part's own group comes back";
  // With an animated light owner that has no set yet, the owner keeps a handle on that fog, and its
  // parts are drawn in it.
  display_.pst_LightOwner = &owner_.o;
  display_.trace.clear();
  GEO_Render(&object_);
  OBJ_tdst_GameObject_* held = nullptr;
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(owner_.anim.st_LightSet.h_FogObject, &held);
  EXPECT_EQ(held, &fog_.o);
  EXPECT_EQ(Lights().back(), "fog 00336699 10 50 0.5");
  // Another fog: the handle follows.
  Thing otherFog;
  otherFog.light = LIGHT_pst_Create();
  otherFog.light->st_Id.ul_Flags = LIGHT_Cul_LF_Fog | LIGHT_Cul_LF_On;
  otherFog.o.ul_IdentityFlags |= OBJ_IdFlag_Light | OBJ_IdFlag_Extended;
  otherFog.o.pst_Extended = &otherFog.ext;
  otherFog.ext.pst_Light = &otherFog.light->st_Id;
  prop.visu.pst_FogObject = &otherFog.o;
  GEO_Render(&object_);
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(owner_.anim.st_LightSet.h_FogObject, &held);
  EXPECT_EQ(held, &otherFog.o);
  LOA_g_HandleManager.ReleaseHandle(owner_.anim.st_LightSet.h_FogObject);
  owner_.anim.st_LightSet.h_FogObject = nullptr;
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

// A sub-geometry reports the sub-materials of its own elements, not its main geometry's: a level of
// detail drawn as a sub-geometry gets the textures it draws with loaded. Without a main geometry it
// draws nothing and reports nothing.
TEST(GeometryTexturesTest, ASubGeometryReportsItsOwnElementsSubMaterials) {
  const GEO_tdst_DrawHooks_ hooks = {nullptr, nullptr, nullptr, TestUsed, SubCount,
                                     Sub,     nullptr, nullptr, nullptr,  nullptr};
  GEO_SetDrawHooks(&hooks);
  GEO_SubGeometryInit();
  GEO_tdst_Object_* mesh = GEO_pst_Create(0, 0, 1, 0, 0, 0, 0);
  ASSERT_NE(mesh, nullptr);
  mesh->dst_Element[0].l_MaterialId = 1;
  tools::SubGeometryDesc d;
  tools::SubElementDesc e;
  e.material = 2;
  e.triangles = {{{0, 1, 2}, {0, 1, 2}}};
  d.elements = {e};
  std::string record = tools::SubGeometryRecord(d, tools::DataForm::kScript);
  char* at = record.data() + 8;
  auto* sub = static_cast<GEO_tdst_SubGeometry_*>(
      GEO_p_SubGeometry_CreateFromBuffer(nullptr, &at, record.data() + record.size(), nullptr, 1));
  ASSERT_NE(sub, nullptr);
  GRO_tdst_Struct_ multi{};
  multi.i_Type = GRO_MaterialMulti;
  auto texturesUsed = GRO_gast_Interface[GRO_GeoSubGeometry].pfn_GetTexturesUsed;
  ASSERT_NE(texturesUsed, nullptr);
  char used[3] = {};
  texturesUsed(&sub->st_Id, used, &multi);
  EXPECT_EQ(std::string(used, 3), std::string("\0\0\0", 3));
  sub->pst_MainGeo = mesh;
  texturesUsed(&sub->st_Id, used, &multi);
  EXPECT_EQ(std::string(used, 3), std::string("\0\0\1", 3));
  EXPECT_EQ(mesh->l_NbElements, 1);
  EXPECT_EQ(mesh->dst_Element[0].l_MaterialId, 1);
  GEO_SetDrawHooks(nullptr);
  GEO_SubGeometry_Free(sub);
  GEO_Free(mesh);
}

}  // namespace
