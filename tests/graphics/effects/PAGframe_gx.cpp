// Particles drawn through the real GX device, one frame for each of the three render modes: screen-facing
// quads (below and from the particle count at which their indices widen to 16 bits), strips with the
// embryo segment that joins the newest point to the emitter, and a small mesh drawn at each 3D particle.
// The camera sits at the origin looking along +z (x right, y down the screen); the embedded frame buffer
// is checked where particles must show in their colour and where nothing must be.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/display/SOFT.h"
#include "graphics/effects/GFX.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/effects/GFXBars.h"
#include "tests/graphics/effects/effect_family.h"
#include "tests/graphics/effects/frame_gx.h"
#include "tests/graphics/effects/particle_fixture.h"
#include "tests/graphics/gx_device_fixture.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

using gx_test::Channel;
using gx_test::kEfbHeight;
using gx_test::kEfbWidth;
using particles_test::ParticleObject;
using particles_test::Plain;

constexpr uint32_t kGreen = 0xFF00FF00u;

class ParticleFrameTest : public gx_test::KitDrawTest<particles_test::ParticleTest> {
 protected:
  void SetUp() override {
    gx_test::KitDrawTest<particles_test::ParticleTest>::SetUp();
    if (HasFatalFailure()) return;
    DeleteDevice();
    device_ = new fx_test::FrameGX;
    GFX_SetShellHooks(&fx_test::kShell);
    // The scratch object the renderers draw through.
    GFX_NeedGeomEx(4, 4, 1, 2, 1);
    gx_test::SetPerspectiveCamera(device_);
    device_->st_Camera.f_NearPlane = 0.05f;
    MATH_SetIdentityMatrix(&device_->st_Camera.st_Matrix);
    SOFT_l_MatrixStack_Init(&device_->st_MatrixStack);
    device_->ul_DrawMask = device_->ul_DefaultDrawMask;
    StartParticleFrame();
  }
  void TearDown() override {
    GFX_End();
    GFX_SetShellHooks(nullptr);
    gx_test::KitDrawTest<particles_test::ParticleTest>::TearDown();
  }
  // n particles of the first slot at the given places, in their main life and coloured.
  static void Place(ParticleObject& o, const std::vector<MATH_tdst_Vector_>& at) {
    o.Emit(0.0f, static_cast<int32_t>(at.size()));
    ASSERT_EQ(o.Slot().uw_Alive, at.size());
    for (size_t i = 0; i < at.size(); ++i) {
      PAG_tdst_P_& p = o.Slot().pst_P[i];
      p.st_Pos = at[i];
      p.st_Speed = {0, 0, 0};
      p.ul_Flags &= ~(PAG_P_Birth | PAG_P_Death | PAG_P_StripJoint);
    }
  }
  static tools::ParticleRecordDesc Green(uint32_t capacity, float size) {
    tools::ParticleRecordDesc d = Plain(capacity);
    d.width[0] = d.width[1] = size;
    d.height[0] = d.height[1] = size;
    d.birthColor = d.lifeColor = d.deathColor = d.endColor = kGreen;
    return d;
  }
  static bool IsGreen(uint32_t c) { return Channel(c, 8) > 0xC0 && Channel(c, 16) < 0x40 && Channel(c, 0) < 0x40; }
  static uint32_t At(const std::vector<uint32_t>& efb, int x, int y) {
    return efb[static_cast<size_t>(y) * kEfbWidth + x] & 0xFFFFFFu;
  }
  // Lit pixels of the frame outside the box [x0, x1) x [y0, y1).
  static int LitOutside(const std::vector<uint32_t>& efb, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = 0; y < kEfbHeight; ++y)
      for (int x = 0; x < kEfbWidth; ++x)
        if ((x < x0 || x >= x1 || y < y0 || y >= y1) && At(efb, x, y) != 0) ++n;
    return n;
  }
  // The screen pixel of a camera-space point under the fixture's camera: about the centre, 430 pixels
  // per unit of x / z and 400 per unit of y / z (the 4:3 screen on 640 x 448 pixels).
  static std::array<int, 2> Screen(const MATH_tdst_Vector_& v) {
    return {static_cast<int>(320.0f + 430.0f * v.x / v.z), static_cast<int>(224.0f + 400.0f * v.y / v.z)};
  }
  // A new frame: the camera loaded, the buffer cleared to black, the view at the camera.
  void StartParticleFrame() {
    device_->Clear(3, 0);
    device_->BeforeDisplay();
    CAM_Inverse(&device_->st_Camera);
    SOFT_MatrixStack_Reset(&device_->st_MatrixStack, &device_->st_Camera.st_InverseMatrix);
    device_->st_Camera.pst_ObjectToCameraMatrix = device_->st_MatrixStack.pst_CurrentMatrix;
  }
};

// A grid of particles, 8 per row, 0.5 apart, 8 units ahead.
std::vector<MATH_tdst_Vector_> Grid(int n) {
  std::vector<MATH_tdst_Vector_> at;
  for (int i = 0; i < n; ++i) at.push_back({-1.75f + 0.5f * static_cast<float>(i % 8), -1.75f + 0.5f * static_cast<float>(i / 8), 8.0f});
  return at;
}

TEST_F(ParticleFrameTest, QuadsShowEveryParticleOnBothSidesOfTheIndexSwitch) {
  for (int n : {63, 64}) {
    SCOPED_TRACE(n);
    StartParticleFrame();
    ParticleObject o;
    o.Make(Green(64, 0.1f));
    const std::vector<MATH_tdst_Vector_> at = Grid(n);
    Place(o, at);
    PAG_Render2DParticles(&o.object);
    const std::vector<uint32_t> efb = gx_test::ReadEfb();
    int shown = 0;
    for (const MATH_tdst_Vector_& v : at) {
      const auto [x, y] = Screen(v);
      shown += IsGreen(At(efb, x, y));
      // Between neighbours (a quarter of the spacing off the centre) nothing is drawn.
      EXPECT_EQ(At(efb, x + 10, y + 10), 0u) << x << "," << y;
    }
    EXPECT_EQ(shown, n);
    EXPECT_EQ(LitOutside(efb, 215, 125, 425, 325), 0);
  }
}

TEST_F(ParticleFrameTest, StripsShowARibbonThroughTheirPointsAndTheEmbryoReachesTheEmitter) {
  // Four points along x, 8 units ahead; the strip's direction is X, so its sides run up and down the
  // screen, 0.1 either way: a band about 10 pixels high from x -1 to 1.
  for (const bool embryo : {false, true}) {
    SCOPED_TRACE(embryo);
    StartParticleFrame();
    tools::ParticleRecordDesc d = Green(8, 0.1f);
    d.renderMode = PAG_Render_Strips;
    d.stripA = 0;
    d.stripB = embryo ? 1 : 0;
    ParticleObject o;
    o.matrix.T = {2, 0, 8};  // the emitter, right of the newest point
    o.Make(d);
    Place(o, {{-1, 0, 8}, {-1.0f / 3, 0, 8}, {1.0f / 3, 0, 8}, {1, 0, 8}});
    PAG_RenderStripParticles(&o.object);
    const std::vector<uint32_t> efb = gx_test::ReadEfb();
    const int left = Screen({-1, 0, 8})[0], right = Screen({1, 0, 8})[0], emitter = Screen({2, 0, 8})[0];
    // The ribbon is whole and green from the oldest point to the newest, and no higher than its width.
    for (int x = left + 2; x < right - 1; x += 3) {
      EXPECT_TRUE(IsGreen(At(efb, x, 224))) << x;
      EXPECT_TRUE(IsGreen(At(efb, x, 222))) << x;
      EXPECT_EQ(At(efb, x, 224 - 8), 0u) << x;
      EXPECT_EQ(At(efb, x, 224 + 8), 0u) << x;
    }
    EXPECT_EQ(At(efb, left - 3, 224), 0u);
    // The embryo joins the newest point to the emitter and fades in from there: its colour grows
    // towards the newest point. Without it nothing lies right of the newest point.
    const uint32_t near = Channel(At(efb, right + 6, 224), 8), far = Channel(At(efb, emitter - 6, 224), 8);
    if (embryo) {
      EXPECT_GT(near, far);
      EXPECT_GT(near, 0x60u);
      EXPECT_EQ(LitOutside(efb, left - 1, 216, emitter + 2, 233), 0);
    } else {
      EXPECT_EQ(LitOutside(efb, left - 1, 216, right + 2, 233), 0);
    }
  }
}

// A 1 x 1 square turned to the camera (its front face under the device's culling), without colours of its
// own, on a material of one untextured level.
struct SquareMesh {
  GEO_tdst_Object_* mesh = nullptr;
  MAT_tdst_MultiTexture_* material = nullptr;
  MAT_tdst_MTLevel_ level = {};
  GRO_tdst_Visu_ visual{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_GameObject_ object{};
  MATH_tdst_Matrix_ matrix;

  void Build() {
    tools::GeometryDesc g;
    g.vertices.positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    g.vertices.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    tools::ElementDesc e;
    e.indices = tools::TriangleList({0, 2, 1, 0, 3, 2}, 1 | 2);
    g.elements = {e};
    std::string record = tools::GeometryRecord(g, tools::DataForm::kScript);
    mesh = static_cast<GEO_tdst_Object_*>(
        GEO_p_CreateFromRecord(record.data(), static_cast<uint32_t>(record.size()), 1, nullptr));
    ASSERT_NE(mesh, nullptr);
    material = MAT_pst_CreateMultiTexture(nullptr);
    ASSERT_NE(material, nullptr);
    level.l_TextureId = -1;
    level.pst_NextLevel = nullptr;
    material->pst_FirstLevel = &level;
    MAT_Validate_Multitexture(material);
    MATH_SetIdentityMatrix(&matrix);
    visual.pst_Object = &mesh->st_Id;
    visual.pst_Material = &material->st_Id;
    visual.ul_DrawMask = GRO_Cul_NewVisuDrawMask;
    visual.w_TextureIndex = -1;
    base.pst_Visu = &visual;
    object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    object.pst_GlobalMatrix = &matrix;
    object.pst_Base = &base;
  }
  ~SquareMesh() {
    if (GDInterface* d = GDInterface::GetCurrent()) {
      d->pst_CurrentGraphicObject = nullptr;
      d->pst_CurrentObject = nullptr;
    }
    if (material != nullptr) {
      material->pst_FirstLevel = nullptr;
      _MEM_Free(material);
    }
    if (mesh != nullptr) GEO_Free(mesh);
  }
};

TEST_F(ParticleFrameTest, ThreeDParticlesDrawTheirObjectAtEachParticleInTheParticleColour) {
  SquareMesh square;
  square.Build();
  if (HasFatalFailure()) return;
  square.matrix.T = {9, 9, 9};
  tools::ParticleRecordDesc d = Green(16, 0.2f);
  d.renderMode = PAG_Render_Objects;
  d.scale3D[0] = d.scale3D[1] = 1;
  ParticleObject o;
  o.Make(d);
  o.s->pst_Object3D = &square.object;
  const std::vector<MATH_tdst_Vector_> at = Grid(16);
  Place(o, at);
  PAG_Render3DParticles(&o.object);
  const std::vector<uint32_t> efb = gx_test::ReadEfb();
  int shown = 0;
  for (const MATH_tdst_Vector_& v : at) {
    const auto [x, y] = Screen(v);
    shown += IsGreen(At(efb, x, y));
    EXPECT_EQ(At(efb, x + 12, y + 12), 0u) << x << "," << y;
  }
  EXPECT_EQ(shown, 16);
  EXPECT_EQ(LitOutside(efb, 215, 125, 425, 215), 0);
  EXPECT_EQ(square.matrix.T.x, 9.0f) << "the object's own matrix comes back";
}

// Lit pixels of the rows [y0, y1) between the columns [x0, x1).
int LitOnRows(const std::vector<uint32_t>& efb, int y0, int y1, int x0, int x1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += (efb[static_cast<size_t>(y) * kEfbWidth + x] & 0xFFFFFFu) != 0;
  return n;
}

TEST_F(ParticleFrameTest, AGaugeDrawnAfterQuadsShowsInItsPlace) {
  // The quads fill the scratch geometry's buffers in frame memory; the screen pass's gauge after them
  // draws through the scratch points, and only those.
  ParticleObject o;
  o.Make(Green(8, 0.1f));
  Place(o, {{0, 0, 8}});
  PAG_Render2DParticles(&o.object);
  StartParticleFrame();
  OBJ_tdst_GameObject_* owner = fx_test::MakeObject(OBJ_IdFlag_Visual);
  GFX_tdst_List_* list = nullptr;
  ASSERT_EQ(GFX_i_AddSorted(&list, GFX_Bar, 1, owner), 1);
  GFX_FlagSet(list, 1, 0, 1);
  const float f[] = {0.1f, 0.1f, 0.2f, 0.05f, 1.0f};
  for (int k = 0; k < 5; ++k) GFX_Setf(list, 1, 23000 + k, f[k]);
  GFX_Seti(list, 1, 23101, 0);  // a gauge filled from the left
  CTimeManager time;
  time.m_DT = time.m_RealDT = 1.0f / 60;
  CTimeManager::sm_pInstance = &time;
  device_->ul_RenderMode |= 0x800;
  GFX_Render(&list, 1);
  device_->ul_RenderMode &= ~0x800u;
  CTimeManager::sm_pInstance = nullptr;
  const std::vector<uint32_t> efb = gx_test::ReadEfb();
  const uint32_t c = At(efb, 96, 55);
  EXPECT_NEAR(Channel(c, 16), 0x80, 2);
  EXPECT_NEAR(Channel(c, 8), 0x80, 2);
  EXPECT_EQ(LitOnRows(efb, 0, 200, 0, kEfbWidth), LitOnRows(efb, 43, 69, 63, 194)) << "nothing else above the particle";
  EXPECT_GE(LitOnRows(efb, 45, 67, 64, 192), 21 * 128) << "the gauge whole";
  GFX_Free(&list, 0);
  fx_test::RemoveObject(owner, 0);
}

}  // namespace
