// A text object in a frame through the real renderer: a lit, textured mesh fills the screen nearer to
// the camera than the text's letters, then the text object is drawn through the graphic-object table as
// a world's object is. Its letters must show over the mesh (text draws without the depth test), a
// blended font must be drawn at once rather than queued on the transparent list, and a text object met
// twice in one display frame draws once.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/display/DrawList.h"
#include "graphics/display/GRO.h"
#include "graphics/display/SOFT.h"
#include "graphics/kit/STRrender.h"
#include "tests/graphics/kit/lit_quad_scene.h"

namespace {

using gx_test::Channel;
using gx_test::EfbAt;

class TextOverSceneTest : public litscene::RenderFrameTest {};

TEST_F(TextOverSceneTest, LettersShowOverANearerLitMeshAndDrawOncePerFrame) {
  GXInterface* d = device_;
  StartFrame();

  // The mesh 10 units ahead, both bones at the identity: it covers x 107 to 533 and y 25 to 423. Its
  // texture: red and yellow stripes of 4 texels.
  litscene::LitQuadScene quad;
  quad.Build(d, [](int x, int) { return x / 4 == 1; }, 0.0f);
  if (HasFatalFailure()) return;

  d->SetViewMatrix(&quad.placement);
  Mtx sceneView;
  std::memcpy(sceneView, gs_st_Globals.st_ViewMatrix, sizeof sceneView);
  d->ul_DrawMask = 0x8 | 0x1 | GXI_Cul_DM_NormalMatrix | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
  GEO_Render(&quad.object);
  // The scene's matrices under the text object (whose own matrix is the identity).
  SOFT_MatrixStack_Reset(&d->st_MatrixStack, &quad.placement);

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

  // Beside the letters the lit mesh; on them the white letters.
  const uint32_t scene = EfbAt(150, 392);
  EXPECT_GT(Channel(scene, 16), 80u) << std::hex << scene;
  EXPECT_LT(Channel(scene, 0), 16u) << std::hex << scene;
  const uint32_t letter = EfbAt(370, 392);
  for (int shift : {0, 8, 16}) EXPECT_GT(Channel(letter, shift), 240u) << std::hex << letter;

  // Met again in the same display frame, recoloured red: nothing is drawn.
  STR_SetColor(text, 0, 0, 0, 0xFF0000FFu);
  GRO_Render(&textObject);
  EXPECT_GT(Channel(EfbAt(370, 392), 0), 240u) << "drawn twice in one frame";
  // In the next frame it is drawn again, in red.
  ++d->ul_FrameCounter;
  GRO_Render(&textObject);
  const uint32_t red = EfbAt(370, 392);
  EXPECT_GT(Channel(red, 16), 240u) << std::hex << red;
  EXPECT_LT(Channel(red, 0), 16u) << std::hex << red;

  text->st_Id.l_NbRef = 1;
  STR_Free(text);
  font->pst_FirstLevel = nullptr;
  _MEM_Free(font);
}

}  // namespace
