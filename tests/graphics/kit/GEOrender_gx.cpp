// A mesh from its record to the frame: loaded by the geometry loader, drawn by the geometry draw through
// the GX device into the embedded frame buffer, floats and the 16-bit and 8-bit compressed forms alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "platform/gx/gx_testing.h"
#include "platform/os/os.h"
#include "platform/sc/sc_testing.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_testing.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

MATH_tdst_Matrix_ Identity() {
  MATH_tdst_Matrix_ m = {};
  m.I.x = m.J.y = m.K.z = 1.0f;
  m.w = 1.0f;
  return m;
}

uint32_t EfbAt(int x, int y) {
  static std::vector<uint32_t> efb(640 * 448);
  GXHostReadEfb(efb.data(), 640, 448);
  return efb[static_cast<size_t>(y) * 640 + x];
}

class GeometryRenderTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    OSInit();
    VIHostUseManualRetrace(true);
  }
  void SetUp() override {
    LOA_SetIsSwapperActive(1);
    GEO_Init();
    GXI_ComputeXFBSize();
    device_ = static_cast<GXInterface*>(GDInterface::Create());
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    GXI_Texture_UnloadAll(device_);
    delete device_;
    GDInterface::pst_Instance = nullptr;
    VIHostSetTvFormat(VI_NTSC);
    SCResetForTesting();
  }
  GXInterface* device_ = nullptr;
};

// A red quad facing the camera, 10 x 10 (1.8 x 1.8 in the 8-bit form, whose positions stay within 1).
tools::GeometryDesc ColouredQuad(uint32_t compression) {
  tools::GeometryDesc g;
  g.vertices.compression = compression;
  const float h = compression == 2 ? 0.9f : 5.0f;
  g.vertices.positions = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
  g.vertices.colours = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2, 0, 2, 3}, 1 | 4);
  g.elements = {e};
  return g;
}

TEST_F(GeometryRenderTest, ALoadedMeshDrawsIntoTheFrame) {
  for (uint32_t compression : {0u, 1u, 2u}) {
    SCOPED_TRACE(compression);
    GXInterface* d = device_;
    d->Clear(3, 0xFF000000u);
    d->BeforeDisplay();
    d->st_Camera.ul_Flags = CAM_Cul_Flags_Perspective;
    d->st_Camera.f_FieldOfVision = 1.5707964f;
    d->st_Camera.f_NearPlane = 1.0f, d->st_Camera.f_FarPlane = 1000.0f, d->st_Camera.f_YoverX = 1.0f;
    d->st_Camera.f_ViewportWidth = d->st_Camera.f_ViewportHeight = d->st_Camera.f_ViewportRatio = 1.0f;
    d->st_ScreenFormat = {4, 1.0f, 0.75f, 2};
    d->l_Width = 640, d->l_Height = 448;
    d->SetProjectionMatrix(&d->st_Camera);
    MATH_tdst_Matrix_ placement = Identity();
    placement.T.z = compression == 2 ? 1.8f : 10.0f;
    d->SetViewMatrix(&placement);
    d->SetTextureBlending(0xFFFFFFFF, 0, 0, 0);

    std::string record = tools::GeometryRecord(ColouredQuad(compression), tools::DataForm::kScript);
    auto* mesh = static_cast<GEO_tdst_Object_*>(
        GEO_p_CreateFromRecord(record.data(), static_cast<uint32_t>(record.size()), 1, nullptr));
    ASSERT_NE(mesh, nullptr);
    // Vertex formats 0, 4 and 6.
    EXPECT_EQ(mesh->dst_Element[0].st_IndexBuffer.GetCommand(), 0x90 | (compression == 0 ? 0 : compression * 2 + 2));
    GRO_tdst_Visu_ visual{};
    visual.pst_Object = &mesh->st_Id;
    visual.w_TextureIndex = -1;
    OBJ_tdst_BasicParts_ base{};
    base.pst_Visu = &visual;
    OBJ_tdst_GameObject_ object{};
    object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    object.pst_GlobalMatrix = &placement;
    object.pst_Base = &base;
    d->ul_DrawMask = 0x8 | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
    d->ul_UseVertexColors = 1;
    GEO_Render(&object);

    const uint32_t inside = EfbAt(320, 224), outside = EfbAt(20, 224);
    EXPECT_GT((inside >> 16) & 0xFF, 200u) << std::hex << inside;
    EXPECT_LT((inside >> 8) & 0xFF, 40u) << std::hex << inside;
    EXPECT_EQ(outside & 0xFFFFFFu, 0u);
    // Its left edge, half a width left of the centre, lands at x 107 in every form.
    EXPECT_GT((EfbAt(112, 224) >> 16) & 0xFF, 200u);
    EXPECT_EQ(EfbAt(102, 224) & 0xFFFFFFu, 0u);
    // The next object's render clears these; the mesh goes before that.
    d->pst_CurrentGraphicObject = nullptr;
    d->pst_CurrentObject = nullptr;
    GEO_Free(mesh);
  }
}

}  // namespace
