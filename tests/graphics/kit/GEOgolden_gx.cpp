// One frame through the real renderer: a skinned mesh with a textured, lit material and a line of
// text, drawn by the geometry and text draws through the materials onto the GX device. The picture is
// checked where it must differ (the moved half, the lit texture, the letters) and as a whole against
// its checksum, taken over colours quantised to 4 bits so that rounding does not change it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/LIGHT.h"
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

std::vector<uint32_t> ReadEfb() {
  std::vector<uint32_t> efb(640 * 448);
  GXHostReadEfb(efb.data(), 640, 448);
  return efb;
}
uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Two 5 x 10 halves of a quad facing the camera, each on a bone of its own: the left one on bone 0
// (the identity), the right one on bone 1 (2 units up). Normals face the camera; the texture's
// coordinates run over the whole quad.
tools::GeometryDesc SkinnedQuad() {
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
    l.bone = static_cast<uint16_t>(1 - bone);  // the file's first list is the skin's last
    l.words = {1};
    g.skin.lists.push_back(l);
  }
  g.blends = {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}};
  tools::BucketDesc bucket;
  bucket.blends[0] = 0;
  bucket.blends[1] = 1;
  bucket.indices = tools::TriangleList({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 1 | 2 | 8 | 32);
  // Matrix slot 0 for the left half, slot 1 for the right.
  bucket.indices.matrices = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 1 | 2 | 8);
  e.buckets = {bucket};
  g.elements = {e};
  return g;
}

class GoldenFrameTest : public testing::Test {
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

TEST_F(GoldenFrameTest, ALitSkinnedTexturedMeshAndALineOfText) {
  GXInterface* d = device_;
  d->st_Camera.ul_Flags = CAM_Cul_Flags_Perspective;
  d->st_Camera.f_FieldOfVision = 1.5707964f;
  d->st_Camera.f_NearPlane = 1.0f, d->st_Camera.f_FarPlane = 1000.0f, d->st_Camera.f_YoverX = 1.0f;
  d->st_Camera.f_ViewportWidth = d->st_Camera.f_ViewportHeight = d->st_Camera.f_ViewportRatio = 1.0f;
  d->st_ScreenFormat = {4, 1.0f, 0.75f, 2};
  d->l_Width = 640, d->l_Height = 448;
  // The frame's start fits the camera to the screen (the text's screen-to-camera step needs it),
  // loads the projection and clears to black.
  d->BeforeDisplay();

  // The texture: an 8 x 8 checker of red and yellow in cells of 4 texels (blue, green, red, alpha).
  ASSERT_EQ(d->InitTexture(4, 0), 1);
  static uint8_t texels[8 * 8 * 4];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* t = &texels[(y * 8 + x) * 4];
      const bool yellow = ((x / 4) + (y / 4)) % 2 == 1;
      t[0] = 0, t[1] = yellow ? 255 : 0, t[2] = 255, t[3] = 255;
    }
  TEX_tdst_File_Desc_ tex = {};
  tex.uw_Width = tex.uw_Height = 8;
  tex.uc_BPP = 32;
  tex.p_Bitmap = texels;
  tex.ul_BitmapSize = sizeof texels;
  d->LoadTexture(nullptr, &tex, 1);

  // The material: one level on texture 1, lit (lighting mode 0), repeated.
  MAT_tdst_MultiTexture_* material = MAT_pst_CreateMultiTexture(nullptr);
  ASSERT_NE(material, nullptr);
  MAT_tdst_MTLevel_ level = {};
  level.l_TextureId = 1;
  level.ul_Flags = MAT_Cul_LF_TileU | MAT_Cul_LF_TileV;
  level.ul_UVAnimU = level.ul_UVAnimV = 0x3F800000u;
  level.pst_NextLevel = nullptr;
  material->pst_FirstLevel = &level;
  MAT_Validate_Multitexture(material);

  // The mesh, its bones and its object, 10 units ahead.
  std::string record = tools::GeometryRecord(SkinnedQuad(), tools::DataForm::kScript);
  auto* mesh = static_cast<GEO_tdst_Object_*>(
      GEO_p_CreateFromRecord(record.data(), static_cast<uint32_t>(record.size()), 1, nullptr));
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->dst_Element[0].uc_NbStitchBuckets, 1);
  MATH_tdst_Matrix_ placement;
  MATH_SetIdentityMatrix(&placement);
  placement.T.z = 10.0f;
  MATH_tdst_Matrix_ bones[2];
  MATH_SetIdentityMatrix(&bones[0]);
  MATH_SetIdentityMatrix(&bones[1]);
  bones[1].T.y = 2.0f;
  bones[1].lType |= MATH_Ci_Translation;
  OBJ_tdst_GizmoSet_ gizmos{};
  gizmos.l_NbGizmos = 2;
  gizmos.p_Gizmos = bones;
  gizmos.ul_SkinFrame = 0xFFFFFFFFu;
  GRO_tdst_Visu_ visual{};
  visual.pst_Object = &mesh->st_Id;
  visual.pst_Material = &material->st_Id;
  visual.ul_DrawMask = 0x20;  // lit by the lights
  visual.w_TextureIndex = -1;
  OBJ_tdst_BasicParts_ base{};
  base.pst_Visu = &visual;
  base.pst_AddMatrix = &gizmos;
  OBJ_tdst_GameObject_ object{};
  object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
  object.pst_GlobalMatrix = &placement;
  object.pst_Base = &base;

  // A grey directional light from the camera's side, half-way to the right.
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
  d->ul_DrawMask = 0x8 | 0x1 | GXI_Cul_DM_NormalMatrix | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
  gs_st_Globals.ul_ReflectionValid = 1;
  GEO_Render(&object);
  // Drawn without a light owner: the reflection plane is released.
  EXPECT_EQ(gs_st_Globals.ul_ReflectionValid, 0u);

  // The text: "ab" low on the screen, drawn with a material without levels (plain letters).
  MAT_tdst_MultiTexture_* font = MAT_pst_CreateMultiTexture(nullptr);
  STR_tdst_Struct_* text = STR_pst_Create(16);
  ASSERT_NE(text, nullptr);
  const MATH_tdst_Vector_ pivot = {0.5f, 0.85f, 0.0f};
  STR_SetPivot(text, 0, &pivot);
  STR_SetStringOf(text, reinterpret_cast<MAT_tdst_Material_*>(font), 0, "ab");
  text->ul_LastFrame = 0xFFFFFFFFu;
  EXPECT_EQ(STR_RenderText(d, text, reinterpret_cast<MAT_tdst_Material_*>(font)), 2u);

  const std::vector<uint32_t> efb = ReadEfb();
  auto at = [&](int x, int y) { return efb[static_cast<size_t>(y) * 640 + x]; };
  // 10 units at 10 ahead fill x 107 to 533 and y 25 to 423. The left half stays; the right half, on its
  // bone, is drawn 2 units lower (camera y points down the screen): 80 rows.
  EXPECT_NE(at(250, 60) & 0xFFFFFF, 0u) << "the left half at its top";
  EXPECT_EQ(at(420, 60) & 0xFFFFFF, 0u) << "the right half left its top";
  EXPECT_NE(at(420, 440) & 0xFFFFFF, 0u) << "the right half below the left";
  EXPECT_EQ(at(250, 440) & 0xFFFFFF, 0u) << "nothing below the left half";
  // The lit texture: the red and yellow cells, each dimmed by the light (its grey at 45 degrees).
  const uint32_t red = at(200, 120), yellow = at(200, 320);
  for (uint32_t c : {red, yellow}) {
    EXPECT_GT(Channel(c, 16), 100u) << std::hex << c;
    EXPECT_LT(Channel(c, 16), 200u) << std::hex << c;
    EXPECT_LT(Channel(c, 0), 16u) << std::hex << c;
  }
  EXPECT_LT(Channel(red, 8), 16u) << std::hex << red;
  EXPECT_NEAR(Channel(yellow, 8), Channel(yellow, 16), 4) << std::hex << yellow;
  // The letters: white quads at the pivot, in front of the mesh.
  const uint32_t letter = at(370, 392);
  for (int shift : {0, 8, 16}) EXPECT_GT(Channel(letter, shift), 240u) << std::hex << letter;
  EXPECT_EQ(at(20, 392) & 0xFFFFFF, 0u);

  uint32_t hash = 2166136261u;
  for (uint32_t p : efb) {
    const uint32_t q = (p >> 4) & 0x0F0F0F;
    for (int k = 0; k < 3; ++k) hash = (hash ^ ((q >> (8 * k)) & 0xFF)) * 16777619u;
  }
  EXPECT_EQ(hash, 545772864u) << "checksum of the frame";

  text->st_Id.l_NbRef = 1;
  STR_Free(text);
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
