// What start-up gives the visibility system and the lighting of an object's own records: the byte the box
// cull writes its clip flags into, a visual's reflection bit, and the world's ambient light.
#include "engine/shell/ENGrenderhooks.h"

#include <gtest/gtest.h>

#include "engine/anim/ANI.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"

namespace {

// One object is re-pointed for every row. The base record's pst_Visu holds either kind of record,
// so the identity flag alone decides which type it is read as. That is why the last row, a real
// visual under OBJ_IdFlag_Base, must give null, just as a null record does under either flag.
TEST(RenderHooks, TheClipFlagsGoToTheAnimationPartElseToTheVisual) {
  GRO_tdst_Visu_ visual = {};
  ANI_st_GameObjectAnim_ part = {};
  OBJ_tdst_BasicParts_ base = {};
  OBJ_tdst_GameObject_ o = {};
  o.pst_Base = &base;
  struct Case {
    uint32_t identity;
    void* record;
    const uint8_t* byte;
  };
  const Case cases[] = {
      {OBJ_IdFlag_Anim, &part, &part.uc_ClipFlags},
      {OBJ_IdFlag_Visual, &visual, &visual.uc_ClipFlags},
      {OBJ_IdFlag_Anim, nullptr, nullptr},
      {OBJ_IdFlag_Visual, nullptr, nullptr},
      {OBJ_IdFlag_Base, &visual, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    o.ul_IdentityFlags = c.identity;
    base.pst_Visu = c.record;
    EXPECT_EQ(ENG_puc_GetClipFlags(&o), c.byte);
  }
  o.pst_Base = nullptr;
  EXPECT_EQ(ENG_puc_GetClipFlags(&o), nullptr);
  EXPECT_EQ(ENG_puc_GetClipFlags(nullptr), nullptr);
}

TEST(RenderHooks, AVisualReflectsByItsReflectionBit) {
  GRO_tdst_Visu_ visual = {};
  OBJ_tdst_BasicParts_ base = {};
  base.pst_Visu = &visual;
  OBJ_tdst_GameObject_ o = {};
  o.ul_IdentityFlags = OBJ_IdFlag_Visual;
  o.pst_Base = &base;
  EXPECT_FALSE(ENG_b_VisualReflects(&o));
  // 0xFB sets every bit except 0x04, so a false result here shows that the other seven bits do not
  // count as reflecting.
  visual.uc_ReflectionFlags = 0xFB;
  EXPECT_FALSE(ENG_b_VisualReflects(&o));
  visual.uc_ReflectionFlags = GRO_Cuc_Reflection_Reflects;
  EXPECT_TRUE(ENG_b_VisualReflects(&o));
  // The record still has its reflection bit set; only the object's identity changes, so the answer
  // must depend on both.
  o.ul_IdentityFlags = OBJ_IdFlag_Anim;
  EXPECT_FALSE(ENG_b_VisualReflects(&o)) << "only a visual has the bit";
}

TEST(RenderHooks, AnObjectOutsideSectorsTakesItsWorldsMainLightAsItsAmbient) {
  ENG_FillRenderHooks();
  LIGHT_tdst_Light_ light = {};
  light.st_Id.i_Type = GRO_Light;
  light.st_Id.ul_Flags = LIGHT_Cul_LF_Ambient | LIGHT_Cul_LF_MainLight;
  light.ul_Color = 0x00302010;
  // The light is reached from the world through the main object and its extended record, so the
  // object needs both the light and the extended identity flag.
  OBJ_tdst_ExtraParts_ lightExtra = {};
  lightExtra.pst_Light = &light.st_Id;
  OBJ_tdst_GameObject_ main = {};
  main.ul_IdentityFlags = OBJ_IdFlag_Light | OBJ_IdFlag_Extended;
  main.pst_Extended = &lightExtra;
  WOR_tdst_World_ world = {};
  world.pst_MainLight = &main;

  MATH_tdst_Matrix_ m = {};
  m.I.x = m.J.y = m.K.z = 1.0f;
  OBJ_tdst_GameObject_ o = {};
  o.pst_GlobalMatrix = &m;
  o.pst_World = &world;
  EXPECT_EQ(ENG_pst_SectorAmbient(&o), nullptr);
  EXPECT_EQ(ENG_pst_WorldAmbient(&world), &main);
  EXPECT_EQ(ENG_pst_WorldAmbient(nullptr), nullptr);
  LIGHT_tdst_LightingInfo_ info = {};
  // The starting ambient differs from the light's colour, so a replaced value can be told from one
  // left alone. The comparisons mask off the top byte and look only at the three colour bytes.
  info.ul_CurrentAmbient = 0x00050505;
  EXPECT_EQ(LIGHT_GetAmbientForGAO(&o, &info, nullptr, 0, nullptr, nullptr) & 0x00FFFFFFu, 0x00302010u);
  EXPECT_EQ(info.ul_CurrentAmbient & 0x00FFFFFFu, 0x00302010u);
  world.pst_MainLight = nullptr;
  info.ul_CurrentAmbient = 0x00050505;
  LIGHT_GetAmbientForGAO(&o, &info, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(info.ul_CurrentAmbient & 0x00FFFFFFu, 0x00050505u) << "without an ambient the info's own stays";
}

}  // namespace
