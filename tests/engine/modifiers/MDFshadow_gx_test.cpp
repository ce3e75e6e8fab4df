// A drawn shadow through the GX device: the owner's silhouette in the 256 x 256 texture, as the receivers
// look it up (square, centred on the projector's axis, the figure's outline in the shadow's colour).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_Shadow.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "platform/os/os.h"
#include "platform/vi/vi_testing.h"
#include "tools/mdfwriter.h"
#include "tools/meshwriter/meshwriter.h"
#include "tests/engine/modifiers/shadow_figure.h"

namespace {

struct Object {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m{};
  OBJ_tdst_BoundingVolume_ bv{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visual{};
  explicit Object(uint32_t identity) {
    MATH_SetIdentityMatrix(&m);
    o.ul_IdentityFlags = identity;
    o.ul_StatusAndControlFlags = OBJ_StFlag_Visible | OBJ_CtlFlag_Process;
    o.pst_GlobalMatrix = &m;
    o.pst_BV = &bv;
    o.pst_Base = &base;
    base.pst_Visu = &visual;
    bv.st_GMin = {-1.8f, -0.5f, 0};
    bv.st_GMax = {1.8f, 0.5f, 3.6f};
    visual.w_TextureIndex = -1;
  }
};

// A texel of the 4-bit shadow texture: 8 x 8 tiles of 32 bytes, the even texel in the high nibble.
int Texel(const GXITexture* t, int x, int y) {
  const uint8_t* tile = t->p_Data + (static_cast<size_t>(y / 8) * 32 + x / 8) * 32;
  const int i = (y % 8) * 8 + x % 8;
  return i % 2 == 0 ? tile[i / 2] >> 4 : tile[i / 2] & 15;
}

TEST(ShadowGX, TheDrawnTextureHoldsTheOwnersSilhouetteSquareAndCentred) {
  OSInit();
  VIHostUseManualRetrace(true);
  MATH_InitModule();
  GEO_Init();
  MAT_Init();
  GEO_UseMaterialDraw();
  MDF_Modifier_Init();
  GXI_ComputeXFBSize();
  auto* d = static_cast<GXInterface*>(GDInterface::Create());
  ASSERT_NE(d, nullptr);
  shadow_figure::LookAtTheFigures(d);

  std::vector<std::unique_ptr<Object>> projectors;
  shadow_figure::Hooks<Object>::projectors = &projectors;
  MDF_SetShadowHooks(&shadow_figure::Hooks<Object>::kHooks);
  GEO_tdst_Object_* mesh = shadow_figure::FigureMesh();
  ASSERT_NE(mesh, nullptr);
  MAT_tdst_MultiTexture_* plain = MAT_pst_CreateMultiTexture(nullptr);
  Object figure(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
  figure.visual.pst_Object = &mesh->st_Id;
  figure.visual.pst_Material = &plain->st_Id;
  tools::MdfShadowDesc desc;
  desc.color = 0xFF404040u;
  std::string payload = tools::MdfShadowPayload(desc);
  MDF_Modifier* m = MDF_pst_Modifier_Create(&figure.o, 6u, nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->Load(payload.data(), payload.data() + payload.size()), MDF_Cul_LoadFailed);
  // The draw masks of the demo's display and dancer: drawn, lit, depth-tested, faces culled.
  d->ul_DefaultDrawMask = 0x052A517Du;
  figure.visual.ul_DrawMask = 0x852E51BFu;
  GAO_ModifierShadow_Apply_All();
  GXDrawDone();

  const auto* t = static_cast<const GXITexture*>(static_cast<MDF_Shadow*>(m)->p_RenderTexture);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->p_Data, nullptr);
  // White copies as intensity 14, the shadow's grey a good deal lower.
  auto dark = [&](int x, int y) { return Texel(t, x, y) < 10; };
  // The body under the projector's axis, the square's corners clear.
  EXPECT_TRUE(dark(128, 128));
  for (const auto& c : {std::pair{4, 4}, {251, 4}, {4, 251}, {251, 251}}) EXPECT_FALSE(dark(c.first, c.second));
  // The outline, from the centre out along the square's axes: the arms reach far out one way, the body
  // stays narrow the other, and each pair of halves matches (centred, not a disc).
  auto reach = [&](int dx, int dy) {
    int k = 1;
    while (k < 128 && dark(128 + k * dx, 128 + k * dy)) ++k;
    return k;
  };
  const int left = reach(-1, 0), right = reach(1, 0), up = reach(0, -1), down = reach(0, 1);
  EXPECT_NEAR(left, right, 2);
  EXPECT_NEAR(up, down, 2);
  const int longer = std::max(left, up), shorter = std::min(left, up);
  EXPECT_GT(longer, 60);
  EXPECT_GT(longer, 3 * shorter) << left << " " << up;
  MDF_Modifier_Destroy(m);
  for (auto& p : projectors)
    if (p->visual.pst_Object != nullptr && p->visual.pst_Object->i_Type == GRO_TextureProjector)
      PRO_TextureProjector_Free(p->visual.pst_Object);
  MDF_SetShadowHooks(nullptr);
  shadow_figure::Hooks<Object>::projectors = nullptr;
  MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(plain));
  d->pst_CurrentGraphicObject = nullptr;
  d->pst_CurrentObject = nullptr;
  GEO_Free(mesh);
  delete d;
  GDInterface::pst_Instance = nullptr;
}

}  // namespace
