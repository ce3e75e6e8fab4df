#include "engine/shell/ENGloop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioManager_testing.h"
#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/FrameStages.h"
#include "engine/base/FrameStages_testing.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/INTSnP.h"
#include "engine/shell/ENGinit.h"
#include "engine/shell/MainWii.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORuniverse.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface_testing.h"
#include "graphics/gx/GXInterface.h"
#include "shell_environment.h"
#include "tools/bigwriter.h"

namespace {

// What the per-frame callbacks saw, in order.
std::vector<std::string> g_calls;

void RecordingEngine(uintptr_t) { g_calls.push_back("engine"); }

int g_viewUpdates[2];
void UpdateView0(WOR_tdst_View_*) { ++g_viewUpdates[0]; }
void UpdateView1(WOR_tdst_View_*) { ++g_viewUpdates[1]; }
WOR_tdst_View_ View(GDInterface* display, WOR_tdpfn_ViewUpdate update) {
  WOR_tdst_View_ v{};
  v.uc_Flags = 1;
  v.pst_Display = display;
  v.pfn_Update = update;
  return v;
}

// A running application with a display device and the universe key 0x3D00ABCD in its archive.
class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ENG_InitDisplay();
    ENG_InitApplication();
    display_ = GDInterface::Create();
    display_->AttachDisplay(nullptr);
    tools::BigWriter writer(43);
    writer.SetUniverseKey(0x3D00ABCDu);
    archive_ = writer.Build();
    BIGfile_MountMemoryFileForTesting("loop_test.bf", archive_.data(), archive_.size());
    BFManager::GetInstance()->OpenArchive("loop_test.bf", 1);
    ENG_InitEngine();
    g_calls.clear();
    g_viewUpdates[0] = g_viewUpdates[1] = 0;
    WOR_gul_UniverseKey = 0xFFFFFFFFu;
  }
  void TearDown() override {
    WOR_Universe_Close(0);
    if (WOR_gst_Universe.st_Worlds.base != nullptr) TAB_PFtable_Close(&WOR_gst_Universe.st_Worlds);
    WOR_gst_Universe.st_Worlds = {};
    ENG_CloseEngine();
    ENG_CloseApplication();
    BIGfile_MountMemoryFileForTesting("loop_test.bf", nullptr, 0);
    GDInterface::pst_Instance = nullptr;
    MAI_gst_MainHandles.pst_DisplayData = nullptr;  // the loop kept the device about to be deleted
    delete display_;
    WOR_gb_SkipDisplayAfterLoad = 0;
    ENG_gb_ForcePauseEngine = 0;
  }
  // Runs the loop for n frames.
  void Run(int64_t n) {
    shell_test::FrameLimit limit(n);
    ENG_Loop();
  }

  shell_test::FrameworkScope framework_;
  GDInterface* display_ = nullptr;
  std::string archive_;
};

TEST_F(FrameLoopTest, RunsTheGivenNumberOfFramesAndFlipsEach) {
  Run(3);
  EXPECT_EQ(display_->ul_FrameCounter, 3u);
  EXPECT_EQ(ENG_gb_EngineRunning, 0);
  EXPECT_EQ(ENG_gp_Display, &s_Display);
  Run(0);
  EXPECT_EQ(display_->ul_FrameCounter, 3u);
}

TEST_F(FrameLoopTest, TheFirstFrameOpensTheUniverseWithTheArchiveKey) {
  Run(1);
  EXPECT_EQ(WOR_gul_UniverseKey, 0x3D00ABCDu);
  EXPECT_EQ(WOR_gst_Universe.uc_PendingChange, WOR_Cuc_NoChange);
  EXPECT_EQ(ENG_gb_FirstFrame, 0);
}

TEST_F(FrameLoopTest, PendingChangeValuesAreServedOnceAndReset) {
  struct Case {
    uint8_t change;
    uint32_t openedKey;
  };
  const Case cases[] = {
      {WOR_Cuc_NoChange, 0xFFFFFFFFu}, {WOR_Cuc_OpenUniverse, 0x3D00ABCDu}, {3, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    WOR_gul_UniverseKey = 0xFFFFFFFFu;
    WOR_gst_Universe.uc_PendingChange = c.change;
    Run(1);
    EXPECT_EQ(WOR_gul_UniverseKey, c.openedKey) << int{c.change};
    EXPECT_EQ(WOR_gst_Universe.uc_PendingChange, WOR_Cuc_NoChange);
  }
}

TEST_F(FrameLoopTest, DisplayComesBeforeTheEngineCallAndPauseSkipsOnlyTheEngine) {
  ENG_gp_Engine = RecordingEngine;
  WOR_tdst_World_ world = {};
  WOR_tdst_View_ view = View(display_, UpdateView0);
  world.ul_NbViews = 1;
  world.dst_View = &view;
  // Opening the universe would clear the main world handle: the universe is open already.
  WOR_gst_Universe.uc_PendingChange = WOR_Cuc_NoChange;
  MAI_gst_MainHandles.pst_World = &world;
  Run(2);
  EXPECT_EQ(display_->pst_World, &world);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"engine", "engine"}));

  g_calls.clear();
  ENG_gb_ForcePauseEngine = 1;
  const uint32_t flips = display_->ul_FrameCounter;
  // The loop clears the pause when it starts; a pause raised meanwhile (here by the first engine call)
  // holds the engine call of the frames after it while drawing goes on.
  ENG_gp_Engine = [](uintptr_t) {
    g_calls.push_back("engine");
    ENG_gb_ForcePauseEngine = 1;
  };
  Run(3);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"engine"}));
  EXPECT_EQ(display_->ul_FrameCounter, flips + 3);
  MAI_gst_MainHandles.pst_World = nullptr;
}

int g_attaches = 0;

// The world is attached again only when it changed, was renamed, or an attach is forced.
TEST_F(FrameLoopTest, TheWorldIsAttachedAgainWhenRenamedOrForced) {
  WOR_tdst_World_ world = {};
  WOR_tdst_View_ view = View(display_, UpdateView0);
  world.ul_NbViews = 1;
  world.dst_View = &view;
  std::snprintf(world.asz_Name, sizeof world.asz_Name, "first");
  WOR_gst_Universe.uc_PendingChange = WOR_Cuc_NoChange;
  MAI_gst_MainHandles.pst_World = &world;
  g_attaches = 0;
  gdi_testing::SetAttachObserver([](GDInterface*, WOR_tdst_World_*) { ++g_attaches; });
  struct Step {
    const char* what;
    void (*change)(WOR_tdst_World_&);
    int attaches;
  } steps[] = {
      {"first frame", [](WOR_tdst_World_&) {}, 1},
      {"same world", [](WOR_tdst_World_&) {}, 1},
      {"renamed", [](WOR_tdst_World_& w) { std::snprintf(w.asz_Name, sizeof w.asz_Name, "second"); }, 2},
      {"same name again", [](WOR_tdst_World_&) {}, 2},
      {"forced", [](WOR_tdst_World_&) { ENG_gb_ForceAttach = 1; }, 3},
  };
  for (const Step& s : steps) {
    s.change(world);
    Run(1);
    EXPECT_EQ(g_attaches, s.attaches) << s.what;
  }
  gdi_testing::SetAttachObserver(nullptr);
  MAI_gst_MainHandles.pst_World = nullptr;
}

TEST_F(FrameLoopTest, WithoutADisplayNothingIsDrawnButTheEngineRuns) {
  ENG_gp_Engine = RecordingEngine;
  GDInterface::pst_Instance = nullptr;
  Run(2);
  EXPECT_EQ(display_->ul_FrameCounter, 0u);
  EXPECT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(MAI_gst_MainHandles.pst_DisplayData, nullptr);
}

TEST_F(FrameLoopTest, SkipFlipCountsDownTheAfterDisplaySteps) {
  ENG_gb_SkipFlip = 2;
  Run(3);
  EXPECT_EQ(ENG_gb_SkipFlip, 0);
  EXPECT_EQ(display_->ul_FrameCounter, 1u);
}

TEST_F(FrameLoopTest, OnlyActiveWorldsAreSteppedAndARefreshEntersTheWorldsObjectsInTheBroadPhase) {
  WOR_tdst_World_ worlds[2] = {};
  // Two objects of the first world: one that runs in the broad phase, one that does not run.
  OBJ_tdst_GameObject_ objects[2] = {};
  for (OBJ_tdst_GameObject_& o : objects) o.uw_BroadPhaseIndex = 0xFFFF;
  objects[0].ul_StatusAndControlFlags = OBJ_StFlag_BroadPhase | OBJ_CtlFlag_Process;
  objects[1].ul_StatusAndControlFlags = OBJ_StFlag_BroadPhase;
  TAB_PFtable_Init(&worlds[0].st_AllObjects, 4, 1.0f);
  for (OBJ_tdst_GameObject_& o : objects) TAB_PFtable_AddElemWithData(&worlds[0].st_AllObjects, &o, 0);
  WOR_tdst_View_ views[2] = {View(display_, UpdateView0), View(display_, UpdateView1)};
  for (int i = 0; i < 2; ++i) {
    worlds[i].ul_NbViews = 1;
    worlds[i].dst_View = &views[i];
  }
  worlds[0].b_BroadPhaseRefresh = 1;
  TAB_PFtable_Init(&WOR_gst_Universe.st_Worlds, 4, 1.0f);
  TAB_PFtable_AddElemWithData(&WOR_gst_Universe.st_Worlds, &worlds[0], 1);
  TAB_PFtable_AddElemWithData(&WOR_gst_Universe.st_Worlds, &worlds[1], 0);
  Run(3);
  EXPECT_EQ(g_viewUpdates[0], 3);
  EXPECT_EQ(g_viewUpdates[1], 0);
  SnP::Manager* snp = SnP::Manager::sm_pInstance;
  EXPECT_EQ(objects[0].uw_BroadPhaseIndex, SnP::Cul_MaxDynamicObjects);  // the first static ID
  EXPECT_EQ(objects[1].uw_BroadPhaseIndex, 0xFFFF);
  EXPECT_EQ(snp->uw_GetEdgeCount(), 2u);
  // The deferred add was sorted in by the frame's own updates.
  EXPECT_EQ(snp->uw_GetState(), 0u);
  EXPECT_EQ(worlds[0].b_BroadPhaseRefresh, 0u);
  EXPECT_EQ(WOR_gpst_CurrentWorld, &worlds[0]);
  snp->RemoveObject(&objects[0], 0);
  TAB_PFtable_Close(&worlds[0].st_AllObjects);
}

TEST_F(FrameLoopTest, AReinitRequestInTheEngineCallSkipsTheNextDisplay) {
  WOR_tdst_World_ world = {};
  MAI_gst_MainHandles.pst_World = &world;
  ENG_gb_NeedToReinit = 0;
  WOR_gb_FirstTrameAfterLoad = 1;
  ENG_EngineCall(0);
  EXPECT_EQ(WOR_gb_FirstTrameAfterLoad, 0);
  EXPECT_EQ(WOR_gb_SkipDisplayAfterLoad, 0);
  ENG_gb_NeedToReinit = 1;
  ENG_EngineCall(0);
  EXPECT_EQ(ENG_gb_NeedToReinit, 0);
  EXPECT_EQ(WOR_gb_SkipDisplayAfterLoad, 1);
  ENG_EngineCall(0);
  EXPECT_EQ(WOR_gb_SkipDisplayAfterLoad, 0);
  MAI_gst_MainHandles.pst_World = nullptr;
}

std::vector<uint32_t> g_audioMessages;

TEST_F(FrameLoopTest, AfterTheLoopAllSoundsAreStopped) {
  CAudioManager::ms_bSoundEnabled = 1;
  ENG_InitAudio();
  g_audioMessages.clear();
  audio_testing::SetMessageObserver([](uint32_t message, uint32_t id, OBJ_tdst_GameObject_* object) {
    if (id == 0xFFFFFFFFu && object == nullptr) g_audioMessages.push_back(message);
  });
  Run(1);
  audio_testing::SetMessageObserver(nullptr);
  EXPECT_EQ(ENG_gb_EngineRunning, 0);
  EXPECT_EQ(g_audioMessages, std::vector<uint32_t>{CAudioManager::eMsg_StopAll});
  ENG_CloseAudio();
}

// The frame's stages on a clock that every read moves on by a millisecond: a stage gets a millisecond for
// each stretch between two switches it holds, and a scope nested in another gives the time back to the
// outer stage when it ends.
int64_t g_clockNs = 0;
int64_t StepClock() { return g_clockNs += 1000000; }
void StagedEngine(uintptr_t) {
  const BAS_FrameStageScope scripts(BAS_FrameStage_Scripts);
  const BAS_FrameStageScope animation(BAS_FrameStage_Animation);
}
void NestedEngine(uintptr_t) {
  const BAS_FrameStageScope scripts(BAS_FrameStage_Scripts);
  { const BAS_FrameStageScope animation(BAS_FrameStage_Animation); }
  { const BAS_FrameStageScope dynamics(BAS_FrameStage_Dynamics); }
}

TEST_F(FrameLoopTest, TheFrameStagesChargeEachStageItsOwnTimeOverTheLastFrames) {
  BAS_FrameStages_SetClockForTesting(&StepClock);
  BAS_FrameStages_ResetForTesting();
  double means[BAS_FrameStage_Count];
  ENG_gp_Engine = StagedEngine;
  Run(2);
  ENG_gp_Engine = NestedEngine;
  Run(1);
  // Outside the loop nothing is measured.
  { const BAS_FrameStageScope scripts(BAS_FrameStage_Scripts); }
  EXPECT_FALSE(BAS_b_FrameStageMeans(4, means));
  EXPECT_FALSE(BAS_b_FrameStageMeans(0, means));
  ASSERT_TRUE(BAS_b_FrameStageMeans(1, means));
  EXPECT_EQ(means[BAS_FrameStage_Scripts], 3.0);
  EXPECT_EQ(means[BAS_FrameStage_Animation], 1.0);
  EXPECT_EQ(means[BAS_FrameStage_Dynamics], 1.0);
  ASSERT_TRUE(BAS_b_FrameStageMeans(3, means));
  EXPECT_EQ(means[BAS_FrameStage_Scripts], 7.0 / 3.0);
  EXPECT_EQ(means[BAS_FrameStage_Animation], 1.0);
  EXPECT_EQ(means[BAS_FrameStage_Dynamics], 1.0 / 3.0);
  // Every stage of the loop's own has its part; the frame is the sum of the stages.
  EXPECT_GT(means[BAS_FrameStage_Input], 0.0);
  EXPECT_GT(means[BAS_FrameStage_Render], 0.0);
  EXPECT_GT(means[BAS_FrameStage_Present], 0.0);
  // The device's flip charges its wait for the retrace and its copy and wait for drawing apart.
  EXPECT_GT(means[BAS_FrameStage_Retrace], 0.0);
  EXPECT_GT(means[BAS_FrameStage_DrawDone], 0.0);
  BAS_FrameStages_SetClockForTesting(nullptr);
}

}  // namespace
