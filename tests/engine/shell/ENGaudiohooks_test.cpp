#include <gtest/gtest.h>

#include "FakeSoundEngine.h"
#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/RuloInterface.h"
#include "engine/script/AIObjectManager.h"
#include "engine/shell/ENGaihooks.h"
#include "engine/shell/OBJmain.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "world_fixture.h"

namespace {

// The audio manager over the recording sound engine, with the hook table the shell fills.
class AudioHooksTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    fake_sound::Get().Clear();
    CRuloInterface::SetCalls(fake_sound::Calls());
    g_AudioHooks = {};
    ENG_FillAudioHooks();
    AIObjectManager::Initialize();
    CAudioManager::ms_bSoundEnabled = 1;
    saved_ = CAudioManager::ms_pInstance;
    CAudioManager::ms_pInstance = &manager_;
    manager_.Start();
    ASSERT_TRUE(manager_.IsActive());
  }
  void TearDown() override {
    manager_.Stop();
    CAudioManager::ms_pInstance = saved_;
    CRuloInterface::SetCalls(nullptr);
    g_AudioHooks = {};
    AIObjectManager::Shutdown();
    WorldTest::TearDown();
  }
  int32_t Play(uint32_t eventId, uint32_t type, OBJ_tdst_GameObject_* object) {
    return manager_.SendMessage(CAudioManager::eMsg_PlayEvent, eventId, object, type, nullptr);
  }

  CAudioManager manager_;
  CAudioManager* saved_ = nullptr;
  shell_test::FrameworkScope framework_;
};

TEST_F(AudioHooksTest, ASoundOnAnObjectMarksItAndDeletionStopsItAndClearsTheListener) {
  OBJ_tdst_GameObject_* object = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->uw_Status2 & OBJ_Status2_Audio, 0);
  ASSERT_GT(Play(0x51, 13, object), 0);
  EXPECT_NE(object->uw_Status2 & OBJ_Status2_Audio, 0);

  ASSERT_NE(CMicrophone::m_Instance, nullptr);
  CMicrophone::m_Instance->SetMicrophoneMode(eMicro_OnObject);
  CMicrophone::m_Instance->SetPosition(object, nullptr, 0.0f);
  ASSERT_EQ(CMicrophone::m_Instance->GetPositionObject(), object);
  fake_sound::Get().calls.clear();
  OBJ_GameObject_Remove(object, 0);
  EXPECT_FALSE(fake_sound::Get().With("killObject").empty());
  EXPECT_EQ(CMicrophone::m_Instance->GetPositionObject(), nullptr);
}

TEST_F(AudioHooksTest, AcceptedMusicPostsMessage210ToTheScripts) {
  ASSERT_GT(Play(0xA1, 4, nullptr), 0);
  AIObjectManager* scripts = AIObjectManager::GetInstance();
  ASSERT_NE(scripts, nullptr);
  EXPECT_EQ(scripts->WaitingCount(AI_Cul_DefaultSenderKey) + scripts->QueuedCount(AI_Cul_DefaultSenderKey), 1u);
  // The same music again is refused: no second message.
  EXPECT_EQ(Play(0xA1, 4, nullptr), -1);
  EXPECT_EQ(scripts->WaitingCount(AI_Cul_DefaultSenderKey) + scripts->QueuedCount(AI_Cul_DefaultSenderKey), 1u);
}

// Inaudible sectors are keyed by world: the hook gives the key of the object's world, none without one.
TEST_F(AudioHooksTest, AnObjectsWorldKeyComesFromItsWorld) {
  ASSERT_NE(g_AudioHooks.pfn_GetObjectWorldKey, nullptr);
  OBJ_tdst_GameObject_* object = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  ASSERT_NE(object, nullptr);
  WOR_tdst_World_ world{};
  world.ul_Key = 0x3D000200u;
  object->pst_World = nullptr;
  EXPECT_EQ(g_AudioHooks.pfn_GetObjectWorldKey(object), 0xFFFFFFFFu);
  object->pst_World = &world;
  EXPECT_EQ(g_AudioHooks.pfn_GetObjectWorldKey(object), 0x3D000200u);
  object->pst_World = nullptr;
  EXPECT_EQ(g_AudioHooks.pfn_GetObjectWorldKey(nullptr), 0xFFFFFFFFu);
  OBJ_GameObject_Remove(object, 0);
}

}  // namespace
