// Golden traces of element draws: what a material asks of the display, call by call.
#include <string>
#include <vector>

#include "graphics/display/GDInterface.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATSprite.h"
#include "engine/base/MATHmatrix.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"
#include "kit_fixture.h"

using kit_test::KitTest;

namespace {

// Captureless lambdas become the plain function pointers of the table, so they reach the running
// test's trace through this global. Log dereferences it unchecked: it must be set before a
// recording entry runs.
std::vector<std::string>* g_trace = nullptr;
void Log(const std::string& s) { g_trace->push_back(s); }
// Upper case, no prefix and no leading zeros: 0x8003 gives "8003" and 0 gives "0". The expected
// traces are written in that form.
std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

MAT_tdst_DeviceOps_ TraceOps() {
  MAT_tdst_DeviceOps_ o = {};
  // The index is signed here, so the closing reset reads "blend -1". The last argument is reduced
  // to whether it is non-zero.
  o.pfn_SetTextureBlending = [](GDInterface*, int32_t t, uint32_t f, uint32_t e, uint32_t c) {
    Log("blend " + std::to_string(t) + " " + Hex(f) + " " + Hex(e) + (c ? " custom" : ""));
  };
  // Records whether a matrix was passed, not its contents; the particle test swaps this entry to
  // see the translation.
  o.pfn_SetTexGen = [](GDInterface*, uint32_t src, const MATH_tdst_Matrix_* m) {
    Log("texgen " + std::to_string(src) + (m == nullptr ? " none" : ""));
  };
  o.pfn_DrawTriangles = [](GDInterface*) { Log("draw"); };
  o.pfn_DrawIndexedTriangles = [](GDInterface*, const void*, const void*, const void*, uint32_t n) {
    Log("draw indexed " + std::to_string(n));
  };
  // Any pair other than exactly scale 1 and offset 0 is logged as "z 1 bias", so the trace tells
  // that a bias was applied but not how large it was.
  o.pfn_SetZScaleOffset = [](float s, float off) { Log(off == 0.0f && s == 1.0f ? "z 1 0" : "z 1 bias"); };
  o.pfn_ModulateLightsAndAmbientWithColor = [](GDInterface*, uint32_t c) { Log("modulate " + Hex(c)); };
  o.pfn_RestoreLightColor = [](GDInterface*) { Log("restore lights"); };
  o.pfn_EnableLighting = [](GDInterface*, int32_t on) { Log("lighting " + std::to_string(on)); };
  // Answers that lighting is on without logging, so the query leaves no entry in a trace.
  o.pfn_IsLightingEnable = [](GDInterface*) { return int32_t{1}; };
  o.pfn_ResetLights = [](GDInterface*) { Log("reset lights"); };
  o.pfn_SetAmbientColor = [](GDInterface*, uint32_t c) { Log("ambient " + Hex(c)); };
  o.pfn_PushVertexBuffer = [](GDInterface*, void*) { Log("push"); };
  o.pfn_PopVertexBuffer = [](GDInterface*) { Log("pop"); };
  o.pfn_RasterizeUV = [](GDInterface*, const MAT_tdst_DrawGeometry_*, MAT_tdst_MTLevel_*) { Log("sprites"); };
  return o;
}

class MatTraceTest : public KitTest {
 protected:
  // The draw state is copied to saved_ before it is changed, so the values set below and by the
  // tests are undone in TearDown.
  void SetUp() override {
    KitTest::SetUp();
    MAT_Init();
    g_trace = &trace_;
    ops_ = TraceOps();
    MAT_SetDeviceOps(&ops_);
    saved_ = MAT_gst_DrawState;
    MAT_gst_DrawState.ul_RenderFlags = MAT_Cul_RF_Texturing;
    MAT_gst_DrawState.l_VisualTexture = -1;
    // With positions in the buffer a draw is logged as "draw"; a test clears this flag to get the
    // indexed call, whose logged count is then 3.
    geo_.b_BufferHasPositions = 1;
    geo_.ul_NbPoints = 3;
  }
  void TearDown() override {
    // Tests leave differing reference counts behind, so each count is forced to 1 to make this
    // release the last one.
    for (MAT_tdst_MultiTexture_* m : made_) {
      m->st_Id.l_NbRef = 1;
      MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(m));
    }
    // Restoring the whole struct also drops pointers that tests stored in it, such as the override
    // materials released above or the address of a local glow byte.
    MAT_gst_DrawState = saved_;
    MAT_SetDeviceOps(nullptr);
    g_trace = nullptr;
    KitTest::TearDown();
  }
  // Builds a material by hand instead of reading a record: it chains copies of the given levels in
  // order, gives each its own texture, and validates once the chain is complete. The fixture
  // releases the result.
  MAT_tdst_MultiTexture_* Material(std::vector<MAT_tdst_MTLevel_> levels, uint32_t flags = 0) {
    MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTexture(nullptr);
    m->ul_Flags = flags;
    m->ul_Color = 0xFFFFFFFFu;
    m->ul_ConstantColor = 0x66E5E5E5u;
    // Points at the pointer to fill next, so the first level and the later ones are appended by
    // the same code.
    MAT_tdst_MTLevel_** link = &m->pst_FirstLevel;
    for (const MAT_tdst_MTLevel_& src : levels) {
      auto* l = static_cast<MAT_tdst_MTLevel_*>(_MEM_p_Alloc(sizeof(MAT_tdst_MTLevel_), nullptr));
      *l = src;
      // Keys differ within a test, so no two levels share a texture. The traces count on list
      // indices 0, 1, 2 in order of creation: the first number of a "blend" entry is this index.
      l->l_TextureId = TEX_w_List_AddTexture(0x900 + keys_++, 0, 0);
      // The reference held by the level, given back when the material is released.
      TEX_List_AddRefTexture(l->l_TextureId);
      *link = l;
      link = &l->pst_NextLevel;
    }
    MAT_Validate_Multitexture(m);
    made_.push_back(m);
    return m;
  }
  // Clears the trace first, so the result holds this draw alone even when a test draws several
  // times. The null display is harmless to the recording entries, which ignore it.
  std::vector<std::string> Draw(MAT_tdst_Material_* m) {
    trace_.clear();
    MAT_DrawIndexedTriangle(nullptr, &geo_, m);
    return trace_;
  }
  std::vector<std::string> Draw(MAT_tdst_MultiTexture_* m) { return Draw(reinterpret_cast<MAT_tdst_Material_*>(m)); }
  // Callers place the lighting mode from bit 13 and the blend mode from bit 16: 4u << 13 | 0x5u <<
  // 16 is 0x58000, the number seen in the trace.
  static MAT_tdst_MTLevel_ Lvl(uint32_t flags, uint32_t extended = 0) {
    MAT_tdst_MTLevel_ l = {};
    l.ul_Flags = flags;
    l.ul_ExtendedFlags = extended;
    return l;
  }

  std::vector<std::string> trace_;
  // A member, because SetUp hands out its address: it has to live until TearDown passes null.
  MAT_tdst_DeviceOps_ ops_ = {};
  MAT_tdst_DrawState_ saved_ = {};
  MAT_tdst_DrawGeometry_ geo_ = {};
  std::vector<MAT_tdst_MultiTexture_*> made_;
  uint32_t keys_ = 0;
};

using Trace = std::vector<std::string>;

// The flags 0x3 | 4 << 13 arrive as 8003. The last two entries put the display back to untextured
// and unbiased, and the other textured traces end the same way.
TEST_F(MatTraceTest, OpaqueLevelThenTheUntexturedReset) {
  MAT_tdst_MultiTexture_* m = Material({Lvl(0x3 | 4u << 13)});
  EXPECT_EQ(Draw(m), (Trace{"z 1 0", "blend 0 8003 0", "texgen 0", "draw", "blend -1 7 0", "z 1 0"}));
  EXPECT_EQ(MAT_gst_DrawState.ul_ConstantColor, 0xFFFFFFFFu);
  // Legacy arrays when the vertex buffer holds no positions.
  geo_.b_BufferHasPositions = 0;
  // Entry 3 follows the depth, blend and texgen entries, so it is the draw call itself.
  EXPECT_EQ(Draw(m)[3], "draw indexed 3");
}

// Three levels with lighting modes 0, 1 and 2. Mode 0 modulates the lights with the material
// colour, mode 1 replaces them with the ambient colour of the draw state, and mode 2 modulates
// with the constant colour. Each undoes its change before the next level starts.
TEST_F(MatTraceTest, ModesOfLighting) {
  MAT_tdst_MultiTexture_* m = Material({Lvl(0u << 13), Lvl(1u << 13), Lvl(2u << 13)});
  // A colour other than white is what brings out "modulate": the mode 0 level of the lightmap test
  // keeps the fixture's white and logs none.
  m->ul_Color = 0x80102030u;
  m->ul_ConstantColor = 0x11223344u;
  MAT_gst_DrawState.ul_AmbientColor = 0x445566;
  EXPECT_EQ(Draw(m), (Trace{"modulate 80102030", "z 1 0", "blend 0 0 0", "texgen 0", "draw", "restore lights",
                            "ambient 445566", "lighting 1", "reset lights", "z 1 0", "blend 1 2000 0", "texgen 0",
                            "draw", "lighting 1", "modulate 11223344", "z 1 0", "blend 2 4000 0", "texgen 0",
                            "draw", "restore lights", "blend -1 7 0", "z 1 0"}));
  // The constant colour 0x11223344 stays in the draw state with its alpha raised to FF.
  EXPECT_EQ(MAT_gst_DrawState.ul_ConstantColor, 0xFF223344u);
}

// The level's flags are 0x18110. The first pass sends 18350, which adds 0x200 and 0x40; the second
// sends 18300, which keeps 0x200 but drops 0x40 and 0x10. Coordinates are set once and serve both
// passes.
TEST_F(MatTraceTest, TwoPassesAndDepthBias) {
  MAT_tdst_MultiTexture_* m = Material({Lvl(4u << 13 | 0x100 | 0x10 | 1u << 16)}, MAT_Cul_Flag_DepthBias);
  EXPECT_EQ(Draw(m), (Trace{"z 1 bias", "blend 0 18350 0", "texgen 0", "draw", "blend 0 18300 0", "draw",
                            "blend -1 7 0", "z 1 0"}));
}

// Creation order gives the textures indices 0 for shadow, 1 for other and 2 for plain, so the
// blend entry tells whose level was drawn.
TEST_F(MatTraceTest, OverrideMaterialRules) {
  MAT_tdst_MultiTexture_* shadow = Material({Lvl(4u << 13 | 0x5u << 16)});
  MAT_tdst_MultiTexture_* other = Material({Lvl(4u << 13 | 0x9u << 16)});
  MAT_tdst_MultiTexture_* plain = Material({Lvl(4u << 13)});
  MAT_gst_DrawState.pst_ShadowMaterial = reinterpret_cast<MAT_tdst_Material_*>(shadow);
  MAT_gst_DrawState.pst_OverrideMaterial = reinterpret_cast<MAT_tdst_Material_*>(other);
  EXPECT_EQ(Draw(plain), (Trace{"z 1 0"}));  // refused by an override that is not the shadow
  plain->ul_Flags |= MAT_Cul_Flag_AcceptOverride;
  // Index 1 and 4 << 13 | 9 << 16 = 0x98000 are those of the override, not of the material passed
  // in.
  EXPECT_EQ(Draw(plain)[1], "blend 1 98000 0");
  plain->ul_Flags = 0;
  // The same material serves as shadow and override here, which is accepted although the accept
  // flag has been cleared again.
  MAT_gst_DrawState.pst_OverrideMaterial = reinterpret_cast<MAT_tdst_Material_*>(shadow);
  EXPECT_EQ(Draw(plain)[1], "blend 0 58000 0");
}

// The first level has no glow flag and is skipped, so drawing starts with texture 1. The visual is
// marked through the pointer, and a material without a glowing level yields just the closing
// reset.
TEST_F(MatTraceTest, GlowPassDrawsOnlyGlowingLevelsAndMarksTheVisual) {
  MAT_tdst_MultiTexture_* m = Material({Lvl(4u << 13), Lvl(4u << 13, MAT_Cul_EF_AlphaGlow)});
  uint8_t glow = 0;
  MAT_gst_DrawState.b_ObjectHasBase = 1;
  MAT_gst_DrawState.puc_VisualGlow = &glow;
  MAT_gst_DrawState.b_GlowPass = 1;
  EXPECT_EQ(Draw(m), (Trace{"z 1 0", "blend 1 8000 800000", "texgen 0", "draw", "blend -1 7 0", "z 1 0"}));
  EXPECT_EQ(glow, 0x8);
  MAT_tdst_MultiTexture_* dull = Material({Lvl(4u << 13)});
  EXPECT_EQ(Draw(dull), (Trace{"blend -1 7 0", "z 1 0"}));
}

TEST_F(MatTraceTest, LightmapPassAfterTheLevels) {
  MAT_tdst_MultiTexture_* m = Material({Lvl(0u << 13)});
  MAT_gst_DrawState.b_HasVisual = 1;
  MAT_gst_DrawState.ul_VisualFlags = 0x60;
  // Passed straight to the blend call as index 7; no texture is created for it. The pass runs
  // unlit and without a texture matrix.
  MAT_gst_DrawState.l_VisualTexture = 7;
  MAT_gst_DrawState.b_LightmapCoordinates = 1;
  EXPECT_EQ(Draw(m), (Trace{"z 1 0", "blend 0 0 0", "texgen 0", "draw", "blend 7 80007 0", "texgen 0 none",
                            "lighting 0", "draw", "blend -1 7 0", "z 1 0"}));
}

TEST_F(MatTraceTest, MissingAndDisabledMaterialsAndSpriteLevels) {
  // A multi-material without entries draws with the default material: untextured.
  MAT_tdst_Multi_* empty = MAT_pst_CreateMulti(nullptr);
  EXPECT_EQ(Draw(reinterpret_cast<MAT_tdst_Material_*>(empty)), (Trace{"blend -1 7 0", "draw", "blend -1 7 0", "z 1 0"}));
  // Freed directly, since no entry array was allocated for it.
  _MEM_Free(empty);
  EXPECT_EQ(Draw(static_cast<MAT_tdst_Material_*>(nullptr)), (Trace{"blend -1 7 0", "draw", "blend -1 7 0", "z 1 0"}));
  MAT_tdst_MultiTexture_* m = Material({Lvl(MAT_Cul_LF_Disabled), Lvl(4u << 13)});
  const Trace t = Draw(m);
  EXPECT_EQ(t[1], "blend 1 8000 0");  // the disabled level still counts
  MAT_gst_DrawState.ul_RenderFlags |= MAT_Cul_RF_NoMaterial;
  // With this flag not even the closing reset is sent.
  EXPECT_TRUE(Draw(m).empty());
  MAT_gst_DrawState.ul_RenderFlags = MAT_Cul_RF_Texturing;
  MAT_tdst_MultiTexture_* s = Material({Lvl(4u << 13)});
  // The flag sits on the texture, not on the level, and turns the "draw" entry into "sprites".
  TEX_List_GetTexture(s->pst_FirstLevel->l_TextureId)->uw_Flags |= TEX_Cuw_DF_SpriteGen;
  EXPECT_EQ(Draw(s)[3], "sprites");
}

TEST_F(MatTraceTest, AParticleTintLightsEachLevelAloneAndOffsetsScrollItsLevel) {
  // A 3D particle's colour and its texture scroll, as the particle renderer leaves them on the display:
  // the tint is each level's only light, the offsets move the second level's coordinates only.
  MAT_tdst_MultiTexture_* m = Material({Lvl(4u << 13), Lvl(4u << 13)});
  // A real display object is needed here, because the tint and the offsets are read from its
  // fields; Draw would pass null.
  GDInterface d;
  d.ul_ParticleTint = 0x8000FF00u;
  d.af_TexOffset[1][0] = 0.25f;
  d.af_TexOffset[1][1] = -0.5f;
  d.ul_TexOffsetFlags = 0x1;
  // Replaced after the table was installed and still used by the draw. std::to_string prints six
  // decimals, hence "0.250000".
  ops_.pfn_SetTexGen = [](GDInterface*, uint32_t, const MATH_tdst_Matrix_* g) {
    Log(g == nullptr ? "texgen none" : "texgen " + std::to_string(g->T.x) + " " + std::to_string(g->T.y));
  };
  trace_.clear();
  MAT_DrawIndexedTriangle(&d, &geo_, reinterpret_cast<MAT_tdst_Material_*>(m));
  EXPECT_EQ(trace_, (Trace{"ambient 8000FF00", "lighting 1", "reset lights", "z 1 0", "blend 0 8000 0",
                           "texgen 0.000000 0.000000", "draw", "lighting 1",
                           "ambient 8000FF00", "lighting 1", "reset lights", "z 1 0", "blend 1 8000 0",
                           "texgen 0.250000 -0.500000", "draw", "lighting 1", "blend -1 7 0", "z 1 0"}));
  // Without the enable bit and the tint the draw is the plain one.
  d.ul_ParticleTint = 0;
  d.ul_TexOffsetFlags = 0;
  trace_.clear();
  MAT_DrawIndexedTriangle(&d, &geo_, reinterpret_cast<MAT_tdst_Material_*>(m));
  // Without the tint a level takes four entries (depth, blend, texgen, draw), so the two texgen
  // entries are at 2 and 6.
  EXPECT_EQ(trace_[2], "texgen 0.000000 0.000000");
  EXPECT_EQ(trace_[6], "texgen 0.000000 0.000000");
}

}  // namespace

namespace {

class DrawingDevice : public GDInterface {
 public:
  // The index is unsigned in this method, so the reset's -1 is recorded as FFFFFFFF.
  void SetTextureBlending(uint32_t t, uint32_t f, uint32_t, int32_t) override { calls.push_back(Hex(t) + " " + Hex(f)); }
  void DrawTriangles() override { calls.push_back("draw"); }
  std::vector<std::string> calls;
};

// With no table set, the same draw goes through the display's virtual methods. Two of them are
// overridden, so the list holds blend and draw calls and nothing else.
TEST_F(MatTraceTest, WithoutATableTheDrawTalksToTheDisplayDevice) {
  MAT_SetDeviceOps(nullptr);
  MAT_tdst_MultiTexture_* m = Material({Lvl(4u << 13)});
  DrawingDevice device;
  MAT_DrawIndexedTriangle(&device, &geo_, reinterpret_cast<MAT_tdst_Material_*>(m));
  EXPECT_EQ(device.calls, (Trace{"0 8000", "draw", "FFFFFFFF 7"}));
}

}  // namespace

namespace {

int g_spriteCount = 0;

// Runs the real sprite generator from a material draw: the texture carries the generator, the
// geometry carries the surface, and the sprite table counts the results.
TEST_F(MatTraceTest, SpriteLevelsDrawTheirGeneratorOverTheElement) {
  MAT_SetDeviceOps(nullptr);
  MAT_tdst_SpriteOps_ sprites = {};
  sprites.pfn_AddSprite = [](GDInterface*, const MAT_tdst_Sprite_*) { ++g_spriteCount; };
  MAT_SetSpriteOps(&sprites);
  MAT_tdst_MultiTexture_* m = Material({Lvl(4u << 13)});
  TEX_tdst_Data_* t = TEX_List_GetTexture(m->pst_FirstLevel->l_TextureId);
  t->uw_Flags |= TEX_Cuw_DF_SpriteGen;
  MAT_tdst_SpriteGen_ gen = {0xC0DE1999u, 0xC0DE2000u, 0xFFFFFFFFu, 0, -1, 1.0f, 0.0f, 0, 0.0f, 0.0f, 1.0f, 1.2f,
                             0xFFFFFFFFu, nullptr, 1.0f, 0.0f, 0};
  t->p_Data = &gen;
  const MATH_tdst_Vector_ points[3] = {{-3, -3, 4}, {3, -3, 4}, {-3, 3, 4}};
  const MATH_tdst_Vector_ normals[3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  const float uv[6] = {0, 0, 1, 0, 0, 1};
  const uint16_t tri[3] = {0, 1, 2};
  MAT_tdst_SpriteSurface_ surface = {};
  surface.dst_Point = points;
  surface.dst_Normal = normals;
  surface.ul_NbPoints = 3;
  surface.df_UV = uv;
  surface.ul_NbUV = 3;
  surface.ul_ConstantColor = 0xFFFFFFFFu;
  surface.duw_Triangles = tri;
  surface.ul_NbTriangles = 1;
  surface.b_UVIndicesArePoints = 1;
  MATH_SetIdentityMatrix(&surface.st_ObjectToCamera);
  surface.f_FieldOfView = 3.14159265f / 2.0f;
  geo_.pst_SpriteSurface = &surface;
  g_spriteCount = 0;
  DrawingDevice device;
  MAT_DrawIndexedTriangle(&device, &geo_, reinterpret_cast<MAT_tdst_Material_*>(m));
  // The unit texture triangle covers grid rows of 32, 31, down to 1 points: 32 * 33 / 2 = 528.
  EXPECT_EQ(g_spriteCount, 528);
  // The generator is a local, so the texture must let go of it before TearDown releases the
  // material.
  t->p_Data = nullptr;
  MAT_SetSpriteOps(nullptr);
}

}  // namespace
