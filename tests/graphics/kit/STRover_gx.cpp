// A text object in a frame through the real renderer: a lit, textured mesh fills the screen nearer to
// the camera than the text's letters, then the text object is drawn through the graphic-object table as
// a world's object is. Its letters must show over the mesh (text draws without the depth test), a
// blended font must be drawn at once rather than queued on the transparent list, and a text object met
// twice in one display frame draws once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/display/SOFT.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/STRrender.h"
#include "graphics/kit/STRstruct.h"
#include "graphics/kit/TEXfile.h"
#include "platform/gx/gx_testing.h"
#include "platform/os/os.h"
#include "platform/sc/sc_testing.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_testing.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// A 10 x 10 quad facing the camera in two halves, each on a bone of its own (both bones stay at the
// identity here), its texture over the whole of it.
tools::GeometryDesc Quad() {
  tools::GeometryDesc g;
  g.skinned = true;
  const float xs[2][2] = {{-5, 0}, {0, 5}};
  for (int half = 0; half < 2; ++half) {
    const float x0 = xs[half][0], x1 = xs[half][1];
    for (const auto& c : {std::pair{x0, -5.0f}, std::pair{x1, -5.0f}, std::pair{x1, 5.0f}, std::pair{x0, 5.0f}}) {
      g.vertices.positions.push_back({c.first, c.second, 0});
      g.vertices.normals.push_back({0, 0, -1});
      g.vertices.uv0.push_back({(c.first + 5) / 10, (c.second + 5) / 10});
    }
  }
  for (uint16_t bone = 0; bone < 2; ++bone) {
    tools::SkinList l;
    l.bone = static_cast<uint16_t>(1 - bone);
    l.words = {1};
    g.skin.lists.push_back(l);
  }
  g.blends = {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}};
  tools::BucketDesc bucket;
  bucket.blends[0] = 0;
  bucket.blends[1] = 1;
  bucket.indices = tools::TriangleList({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 1 | 2 | 8 | 32);
  bucket.indices.matrices = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 1 | 2 | 8);
  e.buckets = {bucket};
  g.elements = {e};
  return g;
}

class TextOverSceneTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    OSInit();
    VIHostUseManualRetrace(true);
  }
  void SetUp() override {
    LOA_SetIsSwapperActive(1);
    GEO_Init();
    MAT_Init();
    STR_Init();
    LIGHT_Init();
    GXI_ComputeXFBSize();
    device_ = static_cast<GXInterface*>(GDInterface::Create());
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    GXI_Texture_UnloadAll(device_);
    delete device_;
    GDInterface::pst_Instance = nullptr;
    STR_Close();
    GEO_SetDrawHooks(nullptr);
    MAT_SetDeviceOps(nullptr);
    MAT_ResetDrawState();
    VIHostSetTvFormat(VI_NTSC);
    SCResetForTesting();
  }
  GXInterface* device_ = nullptr;
};

TEST_F(TextOverSceneTest, LettersShowOverANearerLitMeshAndDrawOncePerFrame) {
  GXInterface* d = device_;
  d->st_Camera.ul_Flags = CAM_Cul_Flags_Perspective;
  d->st_Camera.f_FieldOfVision = 1.5707964f;
  d->st_Camera.f_NearPlane = 1.0f, d->st_Camera.f_FarPlane = 1000.0f, d->st_Camera.f_YoverX = 1.0f;
  d->st_Camera.f_ViewportWidth = d->st_Camera.f_ViewportHeight = d->st_Camera.f_ViewportRatio = 1.0f;
  d->st_ScreenFormat = {4, 1.0f, 0.75f, 2};
  d->l_Width = 640, d->l_Height = 448;
  d->BeforeDisplay();

  // The mesh's texture: red and yellow stripes of 4 texels (blue, green, red, alpha).
  ASSERT_EQ(d->InitTexture(4, 0), 1);
  static uint8_t texels[8 * 8 * 4];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* t = &texels[(y * 8 + x) * 4];
      t[0] = 0, t[1] = x / 4 == 1 ? 255 : 0, t[2] = 255, t[3] = 255;
    }
  TEX_tdst_File_Desc_ tex = {};
  tex.uw_Width = tex.uw_Height = 8;
  tex.uc_BPP = 32;
  tex.p_Bitmap = texels;
  tex.ul_BitmapSize = sizeof texels;
  d->LoadTexture(nullptr, &tex, 1);
  MAT_tdst_MultiTexture_* material = MAT_pst_CreateMultiTexture(nullptr);
  ASSERT_NE(material, nullptr);
  MAT_tdst_MTLevel_ level = {};
  level.l_TextureId = 1;
  level.ul_Flags = MAT_Cul_LF_TileU | MAT_Cul_LF_TileV;
  level.ul_UVAnimU = level.ul_UVAnimV = 0x3F800000u;
  material->pst_FirstLevel = &level;
  MAT_Validate_Multitexture(material);

  // The mesh 10 units ahead: it covers x 107 to 533 and y 25 to 423.
  std::string record = tools::GeometryRecord(Quad(), tools::DataForm::kScript);
  auto* mesh = static_cast<GEO_tdst_Object_*>(
      GEO_p_CreateFromRecord(record.data(), static_cast<uint32_t>(record.size()), 1, nullptr));
  ASSERT_NE(mesh, nullptr);
  MATH_tdst_Matrix_ placement;
  MATH_SetIdentityMatrix(&placement);
  placement.T.z = 10.0f;
  GRO_tdst_Visu_ visual{};
  visual.pst_Object = &mesh->st_Id;
  visual.pst_Material = &material->st_Id;
  visual.ul_DrawMask = 0x20;  // lit
  visual.w_TextureIndex = -1;
  MATH_tdst_Matrix_ bones[2];
  MATH_SetIdentityMatrix(&bones[0]);
  MATH_SetIdentityMatrix(&bones[1]);
  OBJ_tdst_GizmoSet_ gizmos{};
  gizmos.l_NbGizmos = 2;
  gizmos.p_Gizmos = bones;
  gizmos.ul_SkinFrame = 0xFFFFFFFFu;
  OBJ_tdst_BasicParts_ base{};
  base.pst_Visu = &visual;
  base.pst_AddMatrix = &gizmos;
  OBJ_tdst_GameObject_ object{};
  object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
  object.pst_GlobalMatrix = &placement;
  object.pst_Base = &base;

  // A grey directional light, half-way to the right.
  LIGHT_tdst_Light_* light = LIGHT_pst_Create();
  ASSERT_NE(light, nullptr);
  light->st_Id.ul_Flags = LIGHT_Cul_LF_Direct | LIGHT_Cul_LF_On | LIGHT_Cul_LF_Listed;
  light->ul_Color = 0xFFC0C0C0u;
  MATH_tdst_Matrix_ lightMatrix;
  MATH_SetIdentityMatrix(&lightMatrix);
  lightMatrix.J = {0.7071068f, 0.0f, -0.7071068f};
  lightMatrix.K = {0.7071068f, 0.0f, 0.7071068f};
  lightMatrix.lType |= MATH_Ci_Rotation;
  OBJ_tdst_ExtraParts_ lightParts{};
  lightParts.pst_Light = &light->st_Id;
  OBJ_tdst_GameObject_ lightObject{};
  lightObject.ul_IdentityFlags = OBJ_IdFlag_Light | OBJ_IdFlag_Extended;
  lightObject.pst_GlobalMatrix = &lightMatrix;
  lightObject.pst_Extended = &lightParts;
  LIGHT_List_AddLight(&d->st_LightList, &lightObject);

  d->SetViewMatrix(&placement);
  Mtx sceneView;
  std::memcpy(sceneView, gs_st_Globals.st_ViewMatrix, sizeof sceneView);
  d->ul_DrawMask = 0x8 | 0x1 | GXI_Cul_DM_NormalMatrix | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
  GEO_Render(&object);
  // The scene's matrices under the text object (whose own matrix is the identity).
  SOFT_MatrixStack_Reset(&d->st_MatrixStack, &placement);

  // The text: "ab" at depth 0.06 + 0.01 x 2000, behind the mesh, in a blended font (a material whose
  // level blends and has no texture: plain letters).
  MAT_tdst_MultiTexture_* font = MAT_pst_CreateMultiTexture(nullptr);
  ASSERT_NE(font, nullptr);
  MAT_tdst_MTLevel_ fontLevel = {};
  fontLevel.l_TextureId = -1;
  fontLevel.ul_Flags = 1u << 16;  // blend mode 1: source alpha
  fontLevel.ul_UVAnimU = fontLevel.ul_UVAnimV = 0x3F800000u;
  font->pst_FirstLevel = &fontLevel;
  MAT_Validate_Multitexture(font);
  STR_tdst_Struct_* text = STR_pst_Create(16);
  ASSERT_NE(text, nullptr);
  const MATH_tdst_Vector_ pivot = {0.5f, 0.85f, 2000.0f};
  STR_SetPivot(text, 0, &pivot);
  STR_SetStringOf(text, reinterpret_cast<MAT_tdst_Material_*>(font), 0, "ab");
  GRO_tdst_Visu_ textVisual{};
  textVisual.pst_Object = &text->st_Id;
  textVisual.pst_Material = &font->st_Id;
  textVisual.ul_DrawMask = 0x8 | GXI_Cul_DM_ZTest;  // drawn, and depth-tested as far as the object asks
  textVisual.w_TextureIndex = -1;
  OBJ_tdst_BasicParts_ textBase{};
  textBase.pst_Visu = &textVisual;
  MATH_tdst_Matrix_ textPlacement;
  MATH_SetIdentityMatrix(&textPlacement);
  OBJ_tdst_GameObject_ textObject{};
  textObject.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
  textObject.pst_GlobalMatrix = &textPlacement;
  textObject.pst_Base = &textBase;
  ASSERT_EQ(STR_pst_Get(&textObject), text);

  const uint32_t queuedBefore =
      DrawListManager::sm_pInstance != nullptr ? DrawListManager::sm_pInstance->m_Transparent.ul_Size : 0;
  GRO_Render(&textObject);
  // Drawn at once: nothing queued, and the object's flags are back.
  const uint32_t queuedAfter =
      DrawListManager::sm_pInstance != nullptr ? DrawListManager::sm_pInstance->m_Transparent.ul_Size : 0;
  EXPECT_EQ(queuedAfter, queuedBefore);
  EXPECT_EQ(d->ul_ObjectDrawFlags & GEO_C_ODF_DrawAtOnce, 0u);
  // The scene's view matrix is loaded again for whatever draws next.
  EXPECT_EQ(std::memcmp(sceneView, gs_st_Globals.st_ViewMatrix, sizeof sceneView), 0);

  auto pixel = [](int x, int y) {
    std::vector<uint32_t> efb(640 * 448);
    GXHostReadEfb(efb.data(), 640, 448);
    return efb[static_cast<size_t>(y) * 640 + x];
  };
  // Beside the letters the lit mesh; on them the white letters.
  const uint32_t scene = pixel(150, 392);
  EXPECT_GT(Channel(scene, 16), 80u) << std::hex << scene;
  EXPECT_LT(Channel(scene, 0), 16u) << std::hex << scene;
  const uint32_t letter = pixel(370, 392);
  for (int shift : {0, 8, 16}) EXPECT_GT(Channel(letter, shift), 240u) << std::hex << letter;

  // Met again in the same display frame, recoloured red: nothing is drawn.
  STR_SetColor(text, 0, 0, 0, 0xFF0000FFu);
  GRO_Render(&textObject);
  EXPECT_GT(Channel(pixel(370, 392), 0), 240u) << "drawn twice in one frame";
  // In the next frame it is drawn again, in red.
  ++d->ul_FrameCounter;
  GRO_Render(&textObject);
  const uint32_t red = pixel(370, 392);
  EXPECT_GT(Channel(red, 16), 240u) << std::hex << red;
  EXPECT_LT(Channel(red, 0), 16u) << std::hex << red;

  text->st_Id.l_NbRef = 1;
  STR_Free(text);
  font->pst_FirstLevel = nullptr;
  _MEM_Free(font);
  LIGHT_List_Reset(&d->st_LightList);
  LIGHT_Free(light);
  material->pst_FirstLevel = nullptr;
  _MEM_Free(material);
  _MEM_Free(gizmos.dst_Deform);
  _MEM_Free(visual.pul_Occlusion);
  d->pst_CurrentGraphicObject = nullptr;
  d->pst_CurrentObject = nullptr;
  GEO_Free(mesh);
}

}  // namespace
