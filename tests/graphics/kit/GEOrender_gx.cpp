// A mesh from its record to the frame: loaded by the geometry loader, drawn by the geometry draw through
// the GX device into the embedded frame buffer, floats and the 16-bit and 8-bit compressed forms alike.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/OBJstruct.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "tests/graphics/gx_device_fixture.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

MATH_tdst_Matrix_ Identity() {
  MATH_tdst_Matrix_ m = {};
  m.I.x = m.J.y = m.K.z = 1.0f;
  m.w = 1.0f;
  return m;
}

using gx_test::EfbAt;

// The kit's draws over the device; the meshes here have no material, so the geometry draw alone
// draws them.
class GeometryRenderTest : public gx_test::KitDrawTest<> {};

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
    gx_test::SetPerspectiveCamera(d);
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
