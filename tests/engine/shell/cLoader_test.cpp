#include "engine/shell/cLoader_Helper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <tuple>


#include "engine/base/CriticalSections.h"
#include "engine/script/AI.h"
#include "framework/switcherhook.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/shell/ENGinit.h"
#include "engine/shell/ResetManager.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORuniverse.h"
#include "engine/shell/WORload.h"
#include "framework/system.h"
#include "platform/os/os_alarm.h"
#include "platform/os/os_thread.h"
#include "platform/os/os_time.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_testing.h"
#include "ui/InterfaceManager.h"
#include "world_fixture.h"

namespace {

using tools::DataForm;

// The shell's loader services, with a retrace raised every so many resolved references: however the
// host schedules the retrace thread, a load meets retraces as the console's loader meets its retrace
// interrupt, so that it hands over to the main thread at its time checks.
constexpr uint32_t kReferencesPerRetrace = 128;
uint32_t g_Yields = 0;
const LOA_tdst_ShellHooks_ kRetracingHooks = {
    &CHECK_MediaError,
    &RESET_CheckForConsoleReset,
    [] {
      if (++g_Yields % kReferencesPerRetrace == 0) VIHostRetrace();
      if (gpLoader != nullptr) gpLoader->CheckUsedTime();
    },
    [](OBJ_tdst_GameObject_* object) { object->uw_Status2 |= OBJ_Status2_Handle; },
};

class LoaderTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    CriticalSections::Initialize();
    ENG_InitHooks();
    LOA_SetShellHooks(&kRetracingHooks);
    // Retraces come from a host thread of their own, as the console's interrupts do, only much faster, so
    // that even a short load spans several of them.
    VIHostUseManualRetrace(true);
    VIInit();
    retrace_ = std::thread([this] {
      while (!stop_.load()) {
        VIHostRetrace();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      done_ = true;
    });
  }
  void TearDown() override {
    stop_ = true;
    // The retrace thread may wait for the run token: give it up until that thread is done.
    while (!done_.load()) OSSleepTicks(OSMillisecondsToTicks(1));
    retrace_.join();
    StopStreamingThread();
    ENG_InitHooks();
    WorldTest::TearDown();
    CriticalSections::Shutdown();
  }
  void AddWorld(tools::Level* level, uint32_t key, uint32_t first, uint32_t objects, uint32_t colour,
                bool hasColour = true) {
    tools::WorldDesc w;
    w.name = "w";
    w.objectCount = objects;
    w.objectList = key + 0x100;
    w.background = colour;
    w.hasBackground = hasColour;
    level->AddWorld(key, w);
    std::vector<uint32_t> list;
    for (uint32_t i = 0; i < objects; ++i) {
      tools::ObjectDesc o;
      o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual;
      level->AddObject(first + i, o);
      list.push_back(first + i);
    }
    level->AddObjectList(key + 0x100, list);
  }
  // Lists A = {0x10, 0x20} and B = {0x20, 0x30}; 0x20 is shared.
  WOR_tdst_World_* OpenTwoLists(DataForm form) {
    tools::Level level;
    AddWorld(&level, 0x10, 0x10000, 3000, 0xAA);  // long enough to span frames
    AddWorld(&level, 0x20, 0x2000, 20, 0xBB);
    AddWorld(&level, 0x30, 0x3000, 40, 0xCC);
    level.AddWorldList(0xA, {{0x20, ".wow"}, {0x10, ".wow"}});
    level.AddWorldList(0xB, {{0x20, ".wow"}, {0x30, ".wow"}});
    Open(level, form);
    WOR_tdst_World_* super = WOR_pst_CreateSuperWorld();
    StartStreamingThread(super);
    return super;
  }
  // The main loop: one wake-up of the loader per frame, each after a retrace, until the list is merged.
  uint32_t RunFramesUntilMerged(uint32_t key) {
    uint32_t frames = 0;
    while (gpLoader->m_iIdle.load() != 1 || gpLoader->m_ulMergedWOL.load() != key) {
      OSSleepTicks(OSMillisecondsToTicks(1));
      gpLoader->WakeLoader();
      ++frames;
    }
    return frames;
  }
  static std::map<uint32_t, int32_t> States() { return gpLoader->m_LoadedMap; }

  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::thread retrace_;
};

TEST_F(LoaderTest, ListsLoadOnTheLoaderThreadWhileFramesRunAndLeftWorldsArePurged) {
  // The loader runs in speed mode, on binary data.
  {
    WOR_tdst_World_* super = OpenTwoLists(DataForm::kBinary);
    ASSERT_NE(gpLoader, nullptr);
    gpLoader->RequestWOL(0xA);
    const uint32_t frames = RunFramesUntilMerged(0xA);
    // The loader handed over at its time checks after each retrace, so the load spread over frames.
    EXPECT_GT(frames, 2u);
    EXPECT_GT(g_CPTWait, 0u);
    EXPECT_EQ(States(), (std::map<uint32_t, int32_t>{{0x10, cLoader::eMerged}, {0x20, cLoader::eMerged}}));
    EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 3020u);
    gpLoader->ChangeWorld(0xA, 0);
    EXPECT_EQ(gpLoader->m_ulShownWOL, 0xAu);
    EXPECT_EQ(super->ul_BackgroundColor, 0xAAu);  // the list's last world file gives its colour
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gpLoader->GetLastFetchedWorldPointer()),
              manager_->SearchAddressWithKey(0x10));

    // The next list: the world only in A stays held until the change makes B the list in play.
    const uintptr_t shared = manager_->SearchAddressWithKey(0x20);
    gpLoader->RequestWOL(0xB);
    RunFramesUntilMerged(0xB);
    EXPECT_EQ(States().size(), 3u);
    gpLoader->ChangeWorld(0xB, 0);
    EXPECT_EQ(States(), (std::map<uint32_t, int32_t>{{0x20, cLoader::eMerged}, {0x30, cLoader::eMerged}}));
    EXPECT_EQ(manager_->SearchAddressWithKey(0x10), 0xFFFFFFFFu);
    EXPECT_EQ(manager_->SearchAddressWithKey(0x10000), 0xFFFFFFFFu);
    EXPECT_EQ(manager_->SearchAddressWithKey(0x20), shared);  // loaded once
    EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 60u);
    EXPECT_EQ(super->ul_BackgroundColor, 0xCCu);

    StopStreamingThread();
    EXPECT_EQ(manager_->SearchAddressWithKey(0x20), 0xFFFFFFFFu);
    EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 0u);
    WOR_DestroySuperWorld();
  }
}

TEST_F(LoaderTest, ASynchronousSwitchRunsThePassAtOnceAndReturnsTheLastWorld) {
  WOR_tdst_World_* super = OpenTwoLists(DataForm::kBinary);
  WOR_tdst_World_* last = gpLoader->SyncLoadWOL(0xA, 0, 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(last), manager_->SearchAddressWithKey(0x10));
  EXPECT_EQ(gpLoader->m_iIdle.load(), 1);
  EXPECT_EQ(gpLoader->m_ulShownWOL, 0xAu);
  last = gpLoader->SyncLoadWOL(0xB, 0, 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(last), manager_->SearchAddressWithKey(0x30));
  EXPECT_EQ(States(), (std::map<uint32_t, int32_t>{{0x20, cLoader::eMerged}, {0x30, cLoader::eMerged}}));
  EXPECT_EQ(manager_->SearchAddressWithKey(0x10), 0xFFFFFFFFu);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 60u);
  EXPECT_EQ(gpLoader->m_bTimeSlicing.load(), 1u);
  StopStreamingThread();
  WOR_DestroySuperWorld();
}

TEST_F(LoaderTest, ALastWorldWithoutAColourKeepsTheScreensColourAtTheChange) {
  tools::Level level;
  AddWorld(&level, 0x10, 0x1000, 3, 0xAA);
  AddWorld(&level, 0x40, 0x4000, 1, 0x11, false);  // its colour word is not a colour
  level.AddWorldList(0xA, {{0x10, ".wow"}});
  level.AddWorldList(0xC, {{0x10, ".wow"}, {0x40, ".wow"}});
  Open(level, DataForm::kBinary);
  WOR_tdst_World_* super = WOR_pst_CreateSuperWorld();
  StartStreamingThread(super);
  gpLoader->SyncLoadWOL(0xA, 0, 0);
  EXPECT_EQ(super->ul_BackgroundColor, 0xAAu);
  // The colour the screen has when the next list adds a world without one (the start list's switch,
  // which does not go through the loader, sets it so): the change keeps it.
  super->ul_BackgroundColor = 0x55;
  gpLoader->SyncLoadWOL(0xC, 0, 0);
  EXPECT_EQ(States(), (std::map<uint32_t, int32_t>{{0x10, cLoader::eMerged}, {0x40, cLoader::eMerged}}));
  EXPECT_EQ(super->ul_BackgroundColor, 0x55u);
  StopStreamingThread();
  WOR_DestroySuperWorld();
}

TEST_F(LoaderTest, AnObjectHeldByTwoPurgedWorldsIsDestroyedOnce) {
  tools::Level level;
  AddWorld(&level, 0x10, 0x1000, 3, 0xAA);
  AddWorld(&level, 0x20, 0x2000, 3, 0xBB);
  AddWorld(&level, 0x30, 0x3000, 3, 0xCC);
  // Both worlds of A also list object 0x1000.
  level.AddObjectList(0x120, {0x2000, 0x2001, 0x2002, 0x1000});
  level.AddWorldList(0xA, {{0x20, ".wow"}, {0x10, ".wow"}});
  level.AddWorldList(0xB, {{0x30, ".wow"}});
  Open(level, DataForm::kBinary);
  WOR_tdst_World_* super = WOR_pst_CreateSuperWorld();
  StartStreamingThread(super);
  gpLoader->SyncLoadWOL(0xA, 0, 0);
  auto* shared = reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(0x1000));
  ASSERT_NE(reinterpret_cast<uintptr_t>(shared), 0xFFFFFFFFu);
  EXPECT_EQ(shared->w_WorldCount, 2);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 6u);  // held once
  // Both worlds go at once: the shared object is freed by one of them only (the sanitizer sees a second).
  gpLoader->SyncLoadWOL(0xB, 0, 0);
  EXPECT_EQ(manager_->SearchAddressWithKey(0x1000), 0xFFFFFFFFu);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 3u);
  StopStreamingThread();
  WOR_DestroySuperWorld();
}

// A world whose one visual object draws with a material of one texture level.
struct TexturedWorld {
  explicit TexturedWorld(int32_t texture) {
    level.l_TextureId = texture;
    material.st_Id.i_Type = GRO_MaterialMultiTexture;
    material.pst_FirstLevel = &level;
    visual.pst_Material = reinterpret_cast<GRO_tdst_Struct_*>(&material);
    visual.w_TextureIndex = -1;
    base.pst_Visu = &visual;
    object.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Visual;
    object.pst_Base = &base;
    elem.p = &object;
    world.st_AllObjects.base = &elem;
    world.st_AllObjects.next = &elem + 1;
  }
  MAT_tdst_MTLevel_ level = {};
  MAT_tdst_MultiTexture_ material = {};
  GRO_tdst_Visu_ visual = {};
  OBJ_tdst_BasicParts_ base = {};
  OBJ_tdst_GameObject_ object = {};
  TAB_tdst_PFelem_ elem = {};
  WOR_tdst_World_ world = {};
};

// Textures in the display that no held world (in any state but still loading) nor the super world uses
// leave the display, unless flagged never to be unloaded; the others stay.
// The texture list's tables come from the second bank, whose allocator the framework makes at its start
// when the program has placed it, as the program does.
class TexturePurgeTest : public LoaderTest {
 protected:
  static void SetUpTestSuite() {
    RegisterMemoryHook();
    AllocMEM2AllocatorInMEM2();
  }
};

TEST_F(TexturePurgeTest, TheTexturePurgeUnloadsWhatNoHeldWorldUses) {
  TEX_List_Init();
  enum { kHeld, kDying, kSuper, kStillLoading, kUnused, kNeverUnload, kNotInDisplay, kCount };
  int16_t t[kCount];
  for (int i = 0; i < kCount; ++i) {
    t[i] = TEX_w_List_AddTexture(0x700u + static_cast<uint32_t>(i), 0, 0);
    ASSERT_GE(t[i], 0);
    if (i != kNotInDisplay) TEX_List_SetTextureHWLoaded(t[i]);
  }
  TEX_List_GetTexture(t[kNeverUnload])->uw_Flags |= TEX_Cuw_DF_NeverUnload;
  TexturedWorld held(t[kHeld]), dying(t[kDying]), super(t[kSuper]), loading(t[kStillLoading]);
  StartStreamingThread(&super.world);
  const std::pair<uint32_t, TexturedWorld*> worlds[] = {{0x10, &held}, {0x20, &dying}, {0x30, &loading}};
  for (const auto& [key, w] : worlds) manager_->AddAddressWithKey(key, reinterpret_cast<uintptr_t>(&w->world));
  gpLoader->m_LoadedMap = {{0x10, cLoader::eMerged},
                           {0x20, cLoader::eToPurge},
                           {0x30, cLoader::eStillLoading},
                           {0x40, cLoader::eLoaded}};  // no world registered for it
  gpLoader->PurgeUnUsedTextures();
  for (int i = 0; i < kCount; ++i) {
    const bool inDisplay = i == kHeld || i == kDying || i == kSuper || i == kNeverUnload;
    EXPECT_EQ(TEX_List_GetTexture(t[i])->ul_State & TEX_Cul_State_InDisplay, inDisplay ? 1u : 0u) << i;
  }
  // The worlds are the test's own: nothing for the loader to remove when it stops.
  gpLoader->m_LoadedMap.clear();
  for (const auto& [key, w] : worlds) manager_->DeleteAddress(reinterpret_cast<uintptr_t>(&w->world));
  StopStreamingThread();
  TEX_List_Free();
}

// A world switch unloads from the display the textures that no object of the super world uses, by its
// materials or as its visual's own texture, unless flagged never to be unloaded.
TEST_F(TexturePurgeTest, TheSwitchUnloadsWhatTheSuperWorldDoesNotUse) {
  TEX_List_Init();
  enum { kMaterial, kVisual, kUnused, kNeverUnload, kCount };
  int16_t t[kCount];
  for (int i = 0; i < kCount; ++i) {
    t[i] = TEX_w_List_AddTexture(0x800u + static_cast<uint32_t>(i), 0, 0);
    ASSERT_GE(t[i], 0);
    TEX_List_SetTextureHWLoaded(t[i]);
  }
  TEX_List_GetTexture(t[kNeverUnload])->uw_Flags |= TEX_Cuw_DF_NeverUnload;
  // One object draws with a material of the first texture, another's visual (a graphic object of a type
  // that uses no texture) names the second as its own.
  TexturedWorld super(t[kMaterial]), lit(-1);
  GRO_tdst_Struct_ plain = {};
  plain.i_Type = GRO_Waypoint;
  lit.visual.pst_Material = nullptr;
  lit.visual.pst_Object = &plain;
  lit.visual.w_TextureIndex = t[kVisual];
  TAB_tdst_PFelem_ objects[2] = {super.elem, lit.elem};
  super.world.st_AllObjects.base = objects;
  super.world.st_AllObjects.next = objects + 2;
  WOR_ReclaimUnusedTextures(&super.world);
  for (int i = 0; i < kCount; ++i)
    EXPECT_EQ(TEX_List_GetTexture(t[i])->ul_State & TEX_Cul_State_InDisplay, i == kUnused ? 0u : 1u) << i;
  TEX_List_Free();
}

// After a pass that keeps the prefetched worlds, the held worlds that the list does not name are no longer
// wanted by it but in play; without pre-built information for the list nothing moves.
TEST_F(LoaderTest, ThePrefetchUpdateMovesHeldWorldsTheListDoesNotName) {
  OpenTwoLists(DataForm::kBinary);
  gpLoader->SyncLoadWOL(0xA, 0, 0);
  ASSERT_EQ(States(), (std::map<uint32_t, int32_t>{{0x10, cLoader::eMerged}, {0x20, cLoader::eMerged}}));
  for (const auto& [list, wanted, active] :
       {std::tuple{0xBu, std::set<uint32_t>{0x20, 0x30}, std::set<uint32_t>{0x10}},
        std::tuple{0xCu, std::set<uint32_t>{0x10, 0x20, 0x30}, std::set<uint32_t>{}}}) {
    gpLoader->m_ulCurrentWOL = list;
    *gpLoader->m_pWantedSet = {0x10, 0x20, 0x30};
    gpLoader->m_pActiveSet->clear();
    gpLoader->UpdatePrefetchSet();
    EXPECT_EQ(*gpLoader->m_pWantedSet, wanted) << list;
    EXPECT_EQ(*gpLoader->m_pActiveSet, active) << list;
  }
  StopStreamingThread();
  WOR_DestroySuperWorld();
}

// Each pass of the loader starts from no interface clip (kept or not), no engine timer and no script
// string registered since the last pass.
TEST_F(LoaderTest, ALoaderPassClearsClipsTimersAndScriptStrings) {
  tools::Level level;
  AddWorld(&level, 0x20, 0x2000, 2, 0xBB);
  level.AddWorldList(0xA, {{0x20, ".wow"}});
  Open(level, DataForm::kBinary);
  std::vector<char*>* saved = g_AllStrings;
  std::vector<char*> strings;
  g_AllStrings = &strings;
  for (const char* text : {"one", "two"}) {
    char* copy = static_cast<char*>(_MEM_p_Alloc(static_cast<uint32_t>(std::strlen(text)) + 1, nullptr));
    std::strcpy(copy, text);
    strings.push_back(copy);
  }
  strings.push_back(nullptr);
  CInterfaceManager interface;
  CInterfaceManager::m_pInstance = &interface;
  Interface::CClip* kept = interface.CreateClip();
  ASSERT_NE(kept, nullptr);
  kept->SetFlags(kept->GetFlags() & ~Interface::CListElement::kDisposable);
  CTimeManager* savedTime = CTimeManager::sm_pInstance;
  CTimeManager time;
  CTimeManager::sm_pInstance = &time;
  OBJ_tdst_GameObject_ owner = {};
  const CTimer* timer = time.GetTimerList()->AddTimer(&owner, 5.0f);
  ASSERT_NE(timer, nullptr);
  const uint32_t timerId = timer->id;

  WOR_tdst_World_* super = WOR_pst_CreateSuperWorld();
  StartStreamingThread(super);
  gpLoader->SyncLoadWOL(0xA, 0, 0);
  EXPECT_TRUE(strings.empty());
  EXPECT_EQ(interface.GetClips().GetCount(), 0u);
  EXPECT_EQ(time.GetTimerList()->FindTimer(timerId), nullptr);
  StopStreamingThread();
  WOR_DestroySuperWorld();
  FreeAllStrings();  // an empty registry stays empty
  EXPECT_TRUE(strings.empty());
  CTimeManager::sm_pInstance = savedTime;
  CInterfaceManager::m_pInstance = nullptr;
  g_AllStrings = saved;
}

// A group member deleted with its own world is not listed again when the group's owner goes later in the
// same purge, nor in a later one (the sanitizer sees a second removal or a read of the freed member).
TEST_F(LoaderTest, AGroupMemberDeletedWithItsWorldIsNotRemovedAgainWithTheGroupOwner) {
  tools::Level level;
  AddWorld(&level, 0x10, 0x1000, 2, 0xAA);
  AddWorld(&level, 0x20, 0x2000, 2, 0xBB);
  AddWorld(&level, 0x30, 0x3000, 2, 0xCC);
  AddWorld(&level, 0x40, 0x4000, 2, 0xDD);
  // Object 0x2000 of world 0x20 owns a group listing 0x1000 of world 0x10; 0x4000 of world 0x40 owns
  // one listing 0x3000 of world 0x30.
  auto owner = [&](uint32_t key, uint32_t group) {
    tools::ObjectDesc o;
    o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Extended | OBJ_IdFlag_Group;
    o.group = group;
    level.AddObject(key, o);
    level.AddGroup(group, group + 1, 0);
  };
  owner(0x2000, 0x70);
  level.AddObjectList(0x71, {0x1000});
  owner(0x4000, 0x80);
  level.AddObjectList(0x81, {0x3000});
  level.AddWorldList(0xA, {{0x10, ".wow"}, {0x20, ".wow"}, {0x30, ".wow"}});
  level.AddWorldList(0xB, {{0x30, ".wow"}, {0x40, ".wow"}});
  level.AddWorldList(0xC, {{0x40, ".wow"}});
  level.AddWorldList(0xD, {{0x10, ".wow"}});
  Open(level, DataForm::kBinary);
  WOR_tdst_World_* super = WOR_pst_CreateSuperWorld();
  StartStreamingThread(super);
  gpLoader->SyncLoadWOL(0xA, 0, 0);
  ASSERT_NE(manager_->SearchAddressWithKey(0x2000), 0xFFFFFFFFu);
  // 0x10 goes before 0x20 in the purge: the member is deleted first, then its group's owner.
  gpLoader->SyncLoadWOL(0xB, 0, 0);
  EXPECT_EQ(manager_->SearchAddressWithKey(0x1000), 0xFFFFFFFFu);
  EXPECT_EQ(manager_->SearchAddressWithKey(0x2000), 0xFFFFFFFFu);
  // The member's world goes in one pass, its group's owner in the next.
  gpLoader->SyncLoadWOL(0xC, 0, 0);
  EXPECT_EQ(manager_->SearchAddressWithKey(0x3000), 0xFFFFFFFFu);
  gpLoader->SyncLoadWOL(0xD, 0, 0);
  EXPECT_EQ(manager_->SearchAddressWithKey(0x4000), 0xFFFFFFFFu);
  EXPECT_EQ(GroupObjList.Count(), 0u);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 2u);
  StopStreamingThread();
  WOR_DestroySuperWorld();
}

std::atomic<bool> g_rescued{false};
cLoader* g_rescuedLoader = nullptr;
void RescueLoader(OSAlarm*, OSContext*) {
  g_rescued = true;
  g_rescuedLoader->m_pSynchro->LetThreadExit();
}

// A stop asked for while the loader thread is on its way back to its wait (woken, then kept from running
// by a thread of higher priority) ends the thread; the wake-up it drains on the way must not be the
// stop's. Without that the stop waits for ever: here an alarm lets the loader go after 20 seconds (far
// longer than a stop takes on the busiest host).
TEST_F(LoaderTest, AStopAskedForWhileTheLoaderIsOnItsWayBackToItsWaitEndsTheThread) {
  tools::Level level;
  AddWorld(&level, 0x10, 0x1000, 3, 0xAA);
  level.AddWorldList(0xA, {{0x10, ".wow"}});
  Open(level, DataForm::kBinary);
  WOR_tdst_World_* super = WOR_pst_CreateSuperWorld();
  StartStreamingThread(super);
  cLoader* loader = gpLoader;
  Quor::System::Sleep(10);  // the loader waits for its next wake-up
  OSThread* self = OSGetCurrentThread();
  const int32_t priority = OSGetThreadPriority(self);
  OSSetThreadPriority(self, priority - 1);
  CriticalSections::Enter(CriticalSections::eCS_BackgroundLoader);
  loader->m_pSynchro->Start();
  Quor::System::Sleep(1);  // the loader wakes and waits for the section
  CriticalSections::Leave(CriticalSections::eCS_BackgroundLoader);
  // The loader is ready; it runs again only once this thread waits, for the stop.
  OSSetThreadPriority(self, priority);
  g_rescued = false;
  g_rescuedLoader = loader;
  OSAlarm watchdog;
  OSCreateAlarm(&watchdog);
  OSSetAlarm(&watchdog, OSSecondsToTicks(OSTime{20}), &RescueLoader);
  loader->m_pSynchro->StopThread();
  OSCancelAlarm(&watchdog);
  EXPECT_FALSE(g_rescued.load());
  StopStreamingThread();
  WOR_DestroySuperWorld();
}

}  // namespace
