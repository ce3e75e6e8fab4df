// The script library's interface functions over the real interface manager (the stand-in of the other
// suite replaced by the table the library starts with).
#include <gtest/gtest.h>

#include <string>

#include "engine/script/AIfunctions_ui.h"
#include "ui/BIK.h"
#include "ui/InterfaceManager.h"

namespace {

// Each test gets a fresh manager behind the script functions, so the identifiers they hand out are
// resolved by the real lists and a check through manager sees the same element.
class ScriptOverManager : public ::testing::Test {
 protected:
  void SetUp() override {
    AI_SetInterfaceForwards(&AI_gst_ManagerInterfaceForwards);
    manager = new CInterfaceManager();
    CInterfaceManager::m_pInstance = manager;
    manager->Initialize();
  }
  void TearDown() override {
    // The instance pointer is cleared only after the delete, so it still names the manager while
    // the destructor runs.
    delete manager;
    CInterfaceManager::m_pInstance = nullptr;
  }
  CInterfaceManager* manager = nullptr;
};

TEST_F(ScriptOverManager, ClipsAndLayersAreNamedByTheirIdentifiers) {
  const int32_t clip = AI_EvalFunc_Interface_CreateClip_C();
  ASSERT_NE(clip, 0);
  EXPECT_EQ(AI_EvalFunc_Interface_IsAClip_C(uint32_t(clip)), 1);
  const int32_t quad = AI_EvalFunc_Interface_Clip_AddLayer_C(nullptr, uint32_t(clip), AI_Cl_LayerQuad);
  ASSERT_NE(quad, 0);
  EXPECT_EQ(AI_EvalFunc_Interface_IsALayer_C(uint32_t(quad)), 1);
  EXPECT_EQ(AI_EvalFunc_Interface_IsAClip_C(uint32_t(quad)), 0) << "a layer is not a clip";
  // Layer type 2 gives no layer here. Failure comes back as 0, which is why the identifiers above
  // are first checked against 0.
  EXPECT_EQ(AI_EvalFunc_Interface_Clip_AddLayer_C(nullptr, uint32_t(clip), 2), 0);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetPosition_C(uint32_t(quad), 0.25f, 0.5f), 1);
  Interface::CClipLayer* layer = manager->FindLayerByUniqueIdentifier(uint32_t(quad));
  ASSERT_NE(layer, nullptr);
  EXPECT_FLOAT_EQ(layer->GetViewport()->y, 0.5f);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetPosition_C(uint32_t(quad), 1.5f, 0.0f), 0) << "clamped";
  // The answer tells whether something changed: the first call hides the layer, the second finds
  // it hidden already.
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_Hide_C(uint32_t(quad)), 1);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_Hide_C(uint32_t(quad)), 0);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetVariableAsInt_C(uint32_t(quad), "v", 1), 1) << "an active quad layer";
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_GetVariableAsInt_C(uint32_t(quad), "v"), 0) << "but it keeps nothing";
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_Deactivate_C(uint32_t(quad)), 0) << "its activation held nothing";
  EXPECT_EQ(AI_EvalFunc_Interface_Game_Pause_C(), 1);
  EXPECT_EQ(AI_EvalFunc_Interface_Game_Resume_C(), 1);
  manager->ClearClips(1);
  EXPECT_EQ(AI_EvalFunc_Interface_IsAClip_C(uint32_t(clip)), 0);
}

TEST_F(ScriptOverManager, WithoutAFontConfigurationIdentifiersStandForThemselves) {
  const char* source = "Press ID_PLAY now";
  const void* text = AI_STRING_Translate(source);
  ASSERT_NE(text, nullptr);
  // The function returns either the input pointer itself, still 8-bit text, or a wide buffer. Only
  // comparing the pointers tells which type it is, so the cast must stay behind this test.
  if (text != source) {
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(text)), u"Press ID_PLAY now");
  }
}

}  // namespace

namespace {

TEST(ScriptVideo, PlayStretchesOverTheRectangleAndNamesThePlayer) {
  BIKmng.m_bNoThread = true;
  EXPECT_EQ(AI_EvalFunc_Video_Play_C("", 0, 0, 1, 1, 1), -1);
  const int32_t i = AI_EvalFunc_Video_Play_C("intro.bik", 0.25f, 0.5f, 0.5f, 0.25f, 3);
  ASSERT_GE(i, 0);
  BIKPlayer* p = BIKmng.Get(i);
  EXPECT_EQ(p->m_ulRenderPriority, 3u);
  EXPECT_EQ(std::string(p->m_aszTracks[0]), "intro.bik");
  // The right edge is 0.25 + 0.5 = 0.75 and the left one 0.25, a ratio of 3. Dividing the two
  // cancels whatever scale the player applies to both.
  EXPECT_FLOAT_EQ(p->m_afBottomRight[0] / p->m_afUpperLeft[0], 3.0f) << "x + width";
  AI_EvalFunc_Video_SyncWithSound_C(i, 12, 0.5f);
  EXPECT_EQ(p->m_iSyncSound, 12);
  AI_EvalFunc_Video_SetAlpha_C(i, 0.5f);
  EXPECT_FLOAT_EQ(p->m_fAlpha, 0.5f);
  EXPECT_EQ(AI_EvalFunc_Video_IsPlaying_C(i), 1);
  AI_EvalFunc_Video_Stop_C(i);
  EXPECT_EQ(AI_EvalFunc_Video_IsPlaying_C(i), 0);
  EXPECT_EQ(AI_EvalFunc_Video_IsPlaying_C(i + 1), 0) << "no such player";
  AI_EvalFunc_Video_PauseAll_C(1);
  EXPECT_EQ(BIKmng.m_iSuspendCount.load(), 1);
  AI_EvalFunc_Video_PauseAll_C(0);
  EXPECT_EQ(BIKmng.m_iSuspendCount.load(), 0);
  // The players belong to the global BIKmng and would otherwise outlive this test.
  BIKDestroyAll();
}

}  // namespace
