// Frames of a grass patch through the real renderer: a 16 x 16 patch laid 2 units below the eye and 6
// ahead, its 120 blades (thin triangles) placed, coloured and leant from the instance stream, the
// field's sway and wind and the disturbers, in one instanced geometry draw with the slot's plain
// material. The picture is checked where blades must and must not be, for the patch's colour, and as a
// whole against its checksum, taken over colours quantised to 4 bits so that rounding does not change it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "framework/MEMdyn.h"
#include "graphics/display/SOFT.h"
#include "graphics/effects/GRA.h"
#include "graphics/effects/GrassField.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/kit/GEOload.h"
#include "graphics/visibility/OBJculling.h"
#include "tests/graphics/effects/grass_fixture.h"
#include "tests/graphics/gx_device_fixture.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

using gx_test::Channel;

// A blade: a triangle 0.2 wide at its foot and 1 tall, along z.
tools::GeometryDesc Blade() {
  tools::GeometryDesc g;
  for (const auto& p :
       {std::array<float, 3>{-0.1f, 0, 0}, std::array<float, 3>{0.1f, 0, 0}, std::array<float, 3>{0, 0, 1}}) {
    g.vertices.positions.push_back({p[0], p[1], p[2]});
    g.vertices.normals.push_back({0, -1, 0});
    g.vertices.uv0.push_back({0, 0});
  }
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2}, 1 | 2 | 8);
  g.elements = {e};
  return g;
}

// The patch's frame: a field read afresh (its wind phase from 0), drawn at game time `seconds` with
// the disturbers given recorded in the frame before.
class GrassFrameTest : public gx_test::KitDrawTest<> {
 protected:
  std::vector<uint32_t> Frame(float seconds, const std::vector<GRA_Disturber>& disturbers = {}) {
    GXInterface* d = device_;
    StartFrame();
    const CullingVars saved = g_stCullingVars;
    g_stCullingVars = CullingVars{};
    CTimeManager time;
    time.m_GameTimeUs = static_cast<uint64_t>(seconds * 1e6f);
    CTimeManager::sm_pInstance = &time;

    const std::string record = tools::GeometryRecord(Blade(), tools::DataForm::kScript);
    auto* mesh = static_cast<GEO_tdst_Object_*>(GEO_p_CreateFromRecord(
        const_cast<char*>(record.data()), static_cast<uint32_t>(record.size()), 1, nullptr));
    EXPECT_NE(mesh, nullptr);
    MAT_tdst_MultiTexture_* plain = MAT_pst_CreateMultiTexture(nullptr);
    grass_test::SlotObject blade;
    blade.visual.pst_Object = mesh != nullptr ? &mesh->st_Id : nullptr;
    blade.visual.pst_Material = &plain->st_Id;

    tools::GrassFieldDesc desc = grass_test::Field(5, 1);
    GRA_tdst_GrassField* field = grass_test::Read(desc);
    EXPECT_NE(field, nullptr);
    std::vector<uint32_t> efb;
    if (field != nullptr && mesh != nullptr) {
      field->ast_Slots[0].pst_Object = &blade.object;
      field->ast_Slots[0].f_Height = 1.5f;
      grass_test::SlotObject object;
      object.visual.pst_Object = &field->st_Id;
      object.bv.st_GMin = {0, 0, 0};

      GRA_GrassField_Reset();
      for (const GRA_Disturber& r : disturbers) g_GRA_Disturbers.Write().push_back(r);
      GRA_GrassField_BeforeDraw();
      // Field space to camera space: x right, the field's y ahead, its z up (the camera's y points down).
      MATH_tdst_Matrix_ placement;
      MATH_SetIdentityMatrix(&placement);
      placement.I = {1, 0, 0};
      placement.J = {0, 0, 1};
      placement.K = {0, -1, 0};
      placement.T = {-8.0f, 2.0f, 6.0f};
      placement.lType |= MATH_Ci_Rotation | MATH_Ci_Translation;
      SOFT_MatrixStack_Reset(&d->st_MatrixStack, &placement);
      d->st_Camera.st_Matrix.T = {8.0f, -6.0f, 2.0f};  // the eye in field space, for the levels
      d->ul_DrawMask = 0x8 | 0x1 | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
      GRA_GrassField_Render(&object.object);
      efb = gx_test::ReadEfb();
      GRA_GrassField_Reset();
      grass_test::Drop(field);
    }
    GRA_PatchCache::PurgeDeleteStreams();
    GRA_PatchCache::PurgeDeleteStreams();
    _MEM_Free(plain);
    d->pst_CurrentGraphicObject = nullptr;
    d->pst_CurrentObject = nullptr;
    if (mesh != nullptr) GEO_Free(mesh);
    CTimeManager::sm_pInstance = nullptr;
    g_stCullingVars = saved;
    return efb;
  }
};

GRA_Disturber DisturberAt(float x, float y, float z, float radius) {
  GRA_Disturber r{};
  r.ul_Touches = 1;
  r.st_Position = {x, y, z};
  r.f_Radius = radius;
  return r;
}

TEST_F(GrassFrameTest, APatchOfBlades) {
  const std::vector<uint32_t> efb = Frame(0.0f);
  ASSERT_EQ(efb.size(), size_t{640} * 448);
  size_t lit = 0, ofThePatch = 0;
  for (uint32_t p : efb) {
    lit += (p & 0xFFFFFF) != 0 ? 1 : 0;
    // Every blade takes its colour from the patch's samples: red 63, green 0, blue 32 of 63.
    ofThePatch += (p & 0xFFFFFF) == 0xFF0082u ? 1 : 0;
  }
  EXPECT_EQ(ofThePatch, lit);
  // Blades stand on the ground below the horizon (the screen's middle row) and reach above it; nothing
  // is drawn in the top rows, which look over the blades' tips.
  EXPECT_GT(lit, 2000u);
  size_t top = 0, belowMiddle = 0;
  for (int y = 0; y < 448; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool on = (efb[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF) != 0;
      if (on && y < 40) ++top;
      if (on && y > 240) ++belowMiddle;
    }
  EXPECT_EQ(top, 0u);
  EXPECT_GT(belowMiddle, 1000u);

  uint32_t hash = 2166136261u;
  for (uint32_t p : efb) {
    const uint32_t q = (p >> 4) & 0x0F0F0F;
    for (int k = 0; k < 3; ++k) hash = (hash ^ ((q >> (8 * k)) & 0xFF)) * 16777619u;
  }
  EXPECT_EQ(hash, 1650640454u) << "checksum of the frame";
}

TEST_F(GrassFrameTest, DisturbersBendTheBladesInTheirReachAndTheSwayMovesThem) {
  const std::vector<uint32_t> still = Frame(0.0f);
  ASSERT_FALSE(still.empty());
  // A disturber that reaches the field's box but no blade leaves the frame as it was; one in the
  // middle of the patch pushes the blades around it away; later in the song the blades have swayed.
  EXPECT_EQ(Frame(0.0f, {DisturberAt(8, -3, 1, 2)}), still);
  const std::vector<uint32_t> pushed = Frame(0.0f, {DisturberAt(8, 8, 1, 4)});
  EXPECT_NE(pushed, still);
  size_t moved = 0;
  for (size_t i = 0; i < still.size(); ++i) moved += pushed[i] != still[i] ? 1 : 0;
  EXPECT_GT(moved, 50u);
  EXPECT_NE(Frame(1.3f), still);
}

// The wind that the test's wind field gives at the field's object; none while it is 0.
MATH_tdst_Vector_ g_Wind = {0, 0, 0};

int32_t WindAtObject(OBJ_tdst_GameObject_*, MATH_tdst_Vector_* wind) {
  *wind = g_Wind;
  return g_Wind.x != 0.0f || g_Wind.y != 0.0f || g_Wind.z != 0.0f ? 1 : 0;
}

// The mean screen column of the frame's blades.
double MeanColumn(const std::vector<uint32_t>& efb) {
  double sum = 0.0, count = 0.0;
  for (size_t i = 0; i < efb.size(); ++i)
    if ((efb[i] & 0xFFFFFF) != 0) sum += static_cast<double>(i % 640), count += 1.0;
  return count > 0.0 ? sum / count : 0.0;
}

TEST_F(GrassFrameTest, AWindAtTheFieldLeansTheBladesItsWay) {
  const std::vector<uint32_t> still = Frame(0.0f);
  ASSERT_FALSE(still.empty());
  const PAG_tdst_ShellHooks_* saved = PAG_pst_GetShellHooks();
  PAG_tdst_ShellHooks_ hooks = saved != nullptr ? *saved : PAG_tdst_ShellHooks_{};
  hooks.pfnb_GetWind = &WindAtObject;
  PAG_SetShellHooks(&hooks);
  // Where no wind blows the blades keep the field's own lean; a wind along the field's x leans them one
  // way, a wind against it the other.
  g_Wind = {0, 0, 0};
  EXPECT_EQ(Frame(0.0f), still);
  g_Wind = {5, 0, 0};
  const std::vector<uint32_t> along = Frame(0.0f);
  g_Wind = {-5, 0, 0};
  const std::vector<uint32_t> against = Frame(0.0f);
  g_Wind = {0, 0, 0};
  PAG_SetShellHooks(saved);
  EXPECT_NE(along, still);
  EXPECT_GT(std::abs(MeanColumn(along) - MeanColumn(against)), 1.0);
}

}  // namespace
