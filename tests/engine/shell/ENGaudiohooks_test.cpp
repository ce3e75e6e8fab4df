#include <gtest/gtest.h>

#include "FakeSoundEngine.h"
#include "engine/audio/AudioData.h"
#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/RuloInterface.h"
#include "engine/physics/DYN.h"
#include "engine/script/AI.h"
#include "engine/script/AIObjectManager.h"
#include "engine/shell/ENGaihooks.h"
#include "engine/shell/OBJmain.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "platform/pad/wpad.h"
#include "ui/BIK.h"
#include "world_fixture.h"

namespace {

// The audio manager over the recording sound engine, with the hook table the shell fills.
class AudioHooksTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    fake_sound::Get().Clear();
    CRuloInterface::SetCalls(fake_sound::Calls());
    SetAudioHooks(nullptr);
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
    SetAudioHooks(nullptr);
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
  ASSERT_NE(AudioHooks().pfn_GetObjectWorldKey, nullptr);
  OBJ_tdst_GameObject_* object = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  ASSERT_NE(object, nullptr);
  WOR_tdst_World_ world{};
  world.ul_Key = 0x3D000200u;
  object->pst_World = nullptr;
  EXPECT_EQ(AudioHooks().pfn_GetObjectWorldKey(object), 0xFFFFFFFFu);
  object->pst_World = &world;
  EXPECT_EQ(AudioHooks().pfn_GetObjectWorldKey(object), 0x3D000200u);
  object->pst_World = nullptr;
  EXPECT_EQ(AudioHooks().pfn_GetObjectWorldKey(nullptr), 0xFFFFFFFFu);
  OBJ_GameObject_Remove(object, 0);
}

// The first main actor's collision report with an object of another world chooses that world's inaudible
// sectors, walked once per engine time; a time with no such report keeps the list in force.
COL_tdst_Report_ Pair(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b, uint32_t flags) {
  COL_tdst_Report_ r{};
  r.pst_A = a;
  r.pst_B = b;
  r.ul_Flags = flags;
  return r;
}

TEST_F(AudioHooksTest, TheMainActorsReportChoosesTheInaudibleSectors) {
  static double now = 1.0;
  static SAudioHooks hooks;
  hooks = AudioHooks();
  hooks.pfn_NowSeconds = [] { return now; };
  SetAudioHooks(&hooks);
  uint32_t keys[] = {0x3D000300u};
  SInaudibleSector silent{1, keys};
  WOR_tdst_World_ stage{};
  WOR_tdst_World_ room{};
  room.pst_InaudibleSectors = &silent;
  std::vector<COL_tdst_Report_> reports(4);
  stage.st_Collision.p_ReportBuffer = reports.data();
  WOR_tdst_World_* savedWorld = WOR_gpst_CurrentWorld;
  WOR_gpst_CurrentWorld = &stage;
  OBJ_tdst_GameObject_ actor{};
  OBJ_tdst_GameObject_ wall{};
  OBJ_tdst_GameObject_ floor{};
  wall.pst_World = &room;
  OBJ_tdst_GameObject_* savedActor = AI_gpst_MainActors[0];
  AI_gpst_MainActors[0] = &actor;
  CInaudibleSectors::SetCurrent(nullptr);

  // A report without the sector flag, and one whose other object has no world, choose nothing.
  reports[0] = Pair(&actor, &wall, 0);
  reports[1] = Pair(&floor, &actor, COL_Cul_ReportChoosesSector);
  reports[2] = Pair(&wall, &actor, COL_Cul_ReportChoosesSector);
  stage.st_Collision.ul_NbReports = 2;
  EXPECT_TRUE(CInaudibleSectors::IsAudibleInWorld(0x3D000300u));
  stage.st_Collision.ul_NbReports = 3;
  EXPECT_FALSE(CInaudibleSectors::IsAudibleInWorld(0x3D000300u));
  // Once chosen at this time, the reports are not walked again until the time moves.
  stage.st_Collision.ul_NbReports = 0;
  room.pst_InaudibleSectors = nullptr;
  reports[0] = Pair(&actor, &wall, COL_Cul_ReportChoosesSector);
  stage.st_Collision.ul_NbReports = 1;
  EXPECT_FALSE(CInaudibleSectors::IsAudibleInWorld(0x3D000300u));
  now = 2.0;
  EXPECT_TRUE(CInaudibleSectors::IsAudibleInWorld(0x3D000300u));

  CInaudibleSectors::SetCurrent(nullptr);
  AI_gpst_MainActors[0] = savedActor;
  WOR_gpst_CurrentWorld = savedWorld;
}

TEST_F(AudioHooksTest, VelocityRolloffAndSpeakerVolumeComeFromTheObjectAndTheConsole) {
  DYN_tdst_Dyna_ dyna{};
  // A mass of 2 moving at (1.5, 0, -2).
  dyna.f_InvMass = 0.5f;
  dyna.st_P = {3.0f, 0.0f, -4.0f};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_ExtraParts_ extra{};
  int rolloff = 0;
  OBJ_tdst_GameObject_ object{};
  float v[3] = {9, 9, 9};
  EXPECT_FALSE(AudioHooks().pfn_GetObjectVelocity(&object, v));
  EXPECT_EQ(AudioHooks().pfn_GetSoundRolloff(&object), nullptr);
  object.pst_Base = &base;
  base.pst_Dyna = &dyna;
  EXPECT_FALSE(AudioHooks().pfn_GetObjectVelocity(&object, v));  // no dynamics flag
  object.ul_IdentityFlags = OBJ_IdFlag_Dyna;
  ASSERT_TRUE(AudioHooks().pfn_GetObjectVelocity(&object, v));
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_EQ(v[2], -2.0f);
  object.pst_Extended = &extra;
  extra.pst_SoundRolloff = &rolloff;
  EXPECT_EQ(AudioHooks().pfn_GetSoundRolloff(&object), &rolloff);

  const uint8_t saved = WPADGetSpeakerVolume();
  WPADSetSpeakerVolume(0);
  EXPECT_EQ(AudioHooks().pfn_GetSpeakerVolume(), 0);
  WPADSetSpeakerVolume(77);
  EXPECT_EQ(AudioHooks().pfn_GetSpeakerVolume(), 77);
  WPADSetSpeakerVolume(saved);
}

// Every sound-engine update of the audio manager, started or not, runs the videos' audio synchronisation
// (which asks first whether the HOME menu is open), so that a video tied to a sound follows it.
TEST_F(AudioHooksTest, EverySoundEngineUpdateRunsTheVideosAudioSync) {
  static int asked = 0;
  asked = 0;
  const BIK_tdst_Hooks_* saved = BIK_pst_GetHooks();
  static BIK_tdst_Hooks_ watched;
  watched = saved != nullptr ? *saved : BIK_tdst_Hooks_{};
  BIK_SetHooks(&watched);
  watched.pfn_IsHomeMenuOpen = [] {
    ++asked;
    return false;
  };
  manager_.UpdateSoundEngine();
  EXPECT_EQ(asked, 1);
  manager_.Stop();
  manager_.UpdateSoundEngine();
  EXPECT_EQ(asked, 2) << "also with the sound engine stopped";
  manager_.Start();
  BIK_SetHooks(saved);
}

}  // namespace
