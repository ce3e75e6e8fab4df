#include "engine/shell/WORload.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/script/AI.h"
#include "engine/shell/DynamicLoadingManager.h"
#include "engine/shell/ENGflags.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/MainWii.h"
#include "engine/shell/WAY.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORreinit.h"
#include "engine/shell/WORuniverse.h"
#include "engine/shell/cLoader_Helper.h"
#include "framework/MEMdyn.h"
#include "framework/MEMdyn_testing.h"
#include "framework/switcherhook.h"
#include "graphics/kit/STRstruct.h"
#include "graphics/kit/TEXlist.h"
#include "platform/os/os_report_testing.h"
#include "tools/eventtrackwriter.h"
#include "tools/texturewriter.h"
#include "world_fixture.h"

namespace {

using tools::DataForm;

class WorldListTest : public WorldTest {
 protected:
  // World file `key` holding `objects` objects keyed from `first`, placed at x = its own key's low byte.
  void AddWorld(tools::Level* level, uint32_t key, uint32_t first, uint32_t objects, uint32_t colour = 0) {
    tools::WorldDesc w;
    w.name = "w";
    w.objectCount = objects;
    w.objectList = key + 0x100;
    w.background = colour;
    w.hasBackground = colour != 0;
    level->AddWorld(key, w);
    std::vector<uint32_t> list;
    for (uint32_t i = 0; i < objects; ++i) {
      tools::ObjectDesc o;
      o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual;
      o.global = tools::Mat::Translation(static_cast<float>(first + i), 0, 0);
      level->AddObject(first + i, o);
      list.push_back(first + i);
    }
    level->AddObjectList(key + 0x100, list);
  }
  static std::vector<uint32_t> Merged() {
    return gp_MergedWOW != nullptr ? *gp_MergedWOW : std::vector<uint32_t>{};
  }
  uintptr_t Registered(uint32_t key) { return manager_->SearchAddressWithKey(key); }
};

TEST_F(WorldListTest, ListExpansionEndsOnCyclesAndTakesTheLastWorld) {
  tools::Level level;
  // 0xA: w1, then nested 0xB (w2, then 0xA again): a two-list cycle; the last entry is a nested list.
  level.AddWorldList(0xA, {{0x11, ".wow"}, {0xB, ".wol"}});
  level.AddWorldList(0xB, {{0x12, ".wow"}, {0xA, ".wol"}});
  // 0xC -> 0xD -> 0xE -> 0xC, and 0xC names itself.
  level.AddWorldList(0xC, {{0xC, ".wol"}, {0xD, ".wol"}, {0x13, ".wow"}});
  level.AddWorldList(0xD, {{0xE, ".wol"}});
  level.AddWorldList(0xE, {{0x14, ".wow"}, {0xC, ".wol"}, {0x15, ".xyz"}});
  Open(level, DataForm::kScript);
  std::set<uint32_t> set;
  EXPECT_EQ(WOR_ExpandWorldList(0xA, &set, 0), 0x12u);
  EXPECT_EQ(set, (std::set<uint32_t>{0x11, 0x12}));
  set.clear();
  EXPECT_EQ(WOR_ExpandWorldList(0xC, &set, 0), 0x13u);
  EXPECT_EQ(set, (std::set<uint32_t>{0x13, 0x14}));
  set.clear();
  EXPECT_EQ(WOR_ExpandWorldList(0x77, &set, 0), 0u);  // no such file
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(level.WorldsOf(0xA), (std::vector<uint32_t>{0x11, 0x12}));
}

TEST_F(WorldListTest, WorldFilesOfEachVersion) {
  struct Case {
    uint32_t version;
    uint32_t fileWord, hasBackground;
  };
  for (const Case& c : {Case{3, 0, 0}, Case{5, 0, 0}, Case{6, 0x66, 0}, Case{7, 0x66, 1}}) {
    for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
      tools::Level level;
      tools::WorldDesc w;
      w.version = c.version;
      w.fileWord = 0x66;
      w.hasBackground = 1;
      w.name = "Hall";
      w.focal = 2.5f;
      w.byteValue = 300;
      w.background = 0x123456;
      w.text = 0x50;  // names a file
      w.matrix = tools::Mat::Translation(0, 0, 9);
      level.AddWorld(0x40, w);
      level.AddRaw(0x50, "text");
      w.text = 0x51;  // names nothing
      level.AddWorld(0x41, w);
      Open(level, form);
      for (uint32_t key : {0x40u, 0x41u}) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " key " << key);
        WOR_tdst_World_* world = LoadWorld(key);
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->ul_FileWord, c.fileWord);
        EXPECT_EQ(world->b_HasBackgroundColor, c.hasBackground);
        EXPECT_STREQ(world->asz_Name, "Hall");
        EXPECT_EQ(world->dst_View[0].f_Focale, 0.9f);
        EXPECT_EQ(world->ul_FileByte, 0u);
        EXPECT_EQ(world->ul_BackgroundColor, 0x123456u);
        EXPECT_EQ(world->st_Matrix.T.z, 9.0f);
        EXPECT_EQ(world->ul_Key, key);
        EXPECT_EQ(world->ul_TextKey, key == 0x40 ? 0x50u : 0xFFFFFFFFu);
      }
      DestroyWorlds();
      BIG_CloseModule();
      BIG_InitModule();
      manager_->BeforeLoading();
    }
  }
}

TEST_F(WorldListTest, ADamagedWorldFileIsRefused) {
  tools::WorldDesc w;
  const std::string whole = tools::WorldFile(w, DataForm::kScript);
  tools::BigWriter writer;
  for (uint32_t n = 0; n < whole.size(); ++n) writer.AddFile(0x100 + n, whole.substr(0, n));
  tools::WorldDesc v8 = w;
  v8.version = 8;
  writer.AddFile(0x90, tools::WorldFile(v8, DataForm::kScript));
  Open(writer.Build());
  for (uint32_t n = 0; n < whole.size(); ++n) EXPECT_EQ(WOR_pst_LoadWorld(0x100 + n), nullptr) << n;
  EXPECT_EQ(WOR_pst_LoadWorld(0x90), nullptr);
  EXPECT_EQ(LOA_ul_GetPendingCount(), 0u);
}

TEST_F(WorldListTest, SwitchingListsKeepsSharedWorldsAndDropsTheRest) {
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    SCOPED_TRACE(form == DataForm::kBinary ? "binary" : "script");
    tools::Level level;
    AddWorld(&level, 0x10, 0x1000, 3);        // only in A
    AddWorld(&level, 0x20, 0x2000, 2, 0xAA);  // shared
    AddWorld(&level, 0x30, 0x3000, 4, 0xBB);  // only in B
    level.AddWorldList(0xA, {{0x20, ".wow"}, {0x10, ".wow"}});
    level.AddWorldList(0xB, {{0x20, ".wow"}, {0x30, ".wow"}});
    Open(level, form);
    WOR_Universe_Open(0xFFFFFFFFu);
    EXPECT_EQ(WOR_gst_Universe.pst_UniverseInstance, nullptr);
    WOR_tdst_World_* super = WOR_pst_Universe_AddWorldListDyn(nullptr, 0xA, 0, 0xFFFFFFFFu, 0);
    ASSERT_NE(super, nullptr);
    EXPECT_EQ(super, WOR_GetSuperWorld());
    EXPECT_EQ(Merged(), (std::vector<uint32_t>{0x10, 0x20}));
    EXPECT_EQ(gul_LastWOW, 0x10u);
    EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 5u);
    EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_ActivObjects), 5u);
    const uintptr_t shared = Registered(0x20);
    const uintptr_t sharedObject = Registered(0x2000);
    EXPECT_EQ(MAI_gst_MainHandles.pst_World, super);

    // In speed mode the universe has a background loader, and every switch after the first goes
    // through it; the synchronous switch's own list of merged worlds then stays as it was.
    EXPECT_EQ(gpLoader != nullptr, form == DataForm::kBinary);
    EXPECT_EQ(WOR_pst_Universe_AddWorldListDyn(nullptr, 0xB, 0, 0xFFFFFFFFu, 0), super);
    if (form == DataForm::kScript) {
      EXPECT_EQ(Merged(), (std::vector<uint32_t>{0x20, 0x30}));
    }
    EXPECT_EQ(Registered(0x10), 0xFFFFFFFFu);
    EXPECT_EQ(Registered(0x1000), 0xFFFFFFFFu);
    EXPECT_EQ(Registered(0x20), shared);  // loaded once
    EXPECT_EQ(Registered(0x2000), sharedObject);
    EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 6u);
    EXPECT_EQ(super->ul_BackgroundColor, 0xBBu);  // the last world wins the merge
    // The synchronous entry returns the last world file's world.
    WOR_tdst_World_* last = WOR_pst_Universe_LoadWOLSync(0xA, 0, nullptr, 0, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(last), Registered(0x10));
    WOR_Universe_Close(0);
    EXPECT_EQ(Registered(0x20), 0xFFFFFFFFu);
    EXPECT_EQ(WOR_GetSuperWorld(), nullptr);
    BIG_CloseModule();
    BIG_InitModule();
    manager_->BeforeLoading();
  }
}

TEST_F(WorldListTest, AChangeThroughTheLoaderThatMergesNoLastWorldKeepsTheScreensColour) {
  tools::Level level;
  AddWorld(&level, 0x10, 0x1000, 2, 0xAA);
  AddWorld(&level, 0x20, 0x2000, 2);  // no colour of its own
  level.AddWorldList(0xA, {{0x10, ".wow"}});
  // B's last world is the start list's, which the loader holds from the first switch.
  level.AddWorldList(0xB, {{0x20, ".wow"}, {0x10, ".wow"}});
  Open(level, DataForm::kBinary);
  WOR_Universe_Open(0xFFFFFFFFu);
  WOR_tdst_World_* super = WOR_pst_Universe_AddWorldListDyn(nullptr, 0xA, 0, 0xFFFFFFFFu, 0);
  ASSERT_NE(super, nullptr);
  ASSERT_NE(gpLoader, nullptr);
  EXPECT_EQ(super->ul_BackgroundColor, 0xAAu);
  EXPECT_EQ(WOR_pst_Universe_AddWorldListDyn(nullptr, 0xB, 0, 0xFFFFFFFFu, 0), super);
  EXPECT_NE(Registered(0x20), 0xFFFFFFFFu);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 4u);
  EXPECT_EQ(super->ul_BackgroundColor, 0xAAu) << "the change must not hand the screen a colour no world gave";
  WOR_Universe_Close(0);
}

TEST_F(WorldListTest, AWorldListLargerThanTheBanksFailsToLoadCleanly) {
  // 3,000 objects of 32 KiB of vertex colours each, more than both banks hold; the archive is test data,
  // made and served from the host's memory. A small list loads after it: the program goes on.
  constexpr uint32_t kObjects = 3000;
  {
    const MEM_GlobalNewScopeForTesting host(true);
    tools::Level level;
    tools::WorldDesc w;
    w.objectCount = kObjects;
    w.objectList = 0x11;
    level.AddWorld(0x10, w);
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < kObjects; ++i) {
      tools::ObjectDesc o;
      o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Extended | OBJ_IdFlag_InitialMatrix |
                   (i % 4 != 0 ? OBJ_IdFlag_Hierarchy : 0);
      o.father = i % 4 != 0 ? 0x10000 + i - 1 : tools::kNoKey;
      o.visual.colours.assign(8192, 0xFF00FF00u);
      level.AddObject(0x10000 + i, o);
      keys.push_back(0x10000 + i);
    }
    keys.push_back(0x10000);  // listed twice: freed once with the refused world
    level.AddObjectList(0x11, keys);
    level.AddWorldList(0xA, {{0x10, ".wow"}});
    AddWorld(&level, 0x20, 0x2000, 3);
    level.AddWorldList(0xB, {{0x20, ".wow"}});
    Open(level, DataForm::kBinary);
  }
  WOR_Universe_Open(0xFFFFFFFFu);
  OSHostBeginReportCapture();
  WOR_tdst_World_* super = WOR_pst_Universe_AddWorldListDyn(nullptr, 0xA, 0, 0xFFFFFFFFu, 0);
  const std::string report = OSHostEndReportCapture();
  EXPECT_NE(report.find("WOR: world 00000010 does not fit in memory; not loaded"), std::string::npos)
      << report;
  EXPECT_EQ(Registered(0x10), 0xFFFFFFFFu);
  EXPECT_EQ(Registered(0x10000), 0xFFFFFFFFu) << "the objects that loaded went with the world";
  if (super != nullptr) {
    EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 0u);
  }
  super = WOR_pst_Universe_AddWorldListDyn(nullptr, 0xB, 0, 0xFFFFFFFFu, 0);
  ASSERT_NE(super, nullptr);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 3u);
  WOR_Universe_Close(0);
}

TEST_F(WorldListTest, AWorldLoadsItsWaypointNetworksWithTheirLengths) {
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    SCOPED_TRACE(form == DataForm::kBinary ? "binary" : "script");
    tools::Level level;
    tools::WorldDesc w;
    w.objectList = 0x41;
    w.waypoints = 0x42;
    level.AddWorld(0x40, w);
    level.AddObjectList(0x41, {0x50, 0x51});
    level.AddAllNetworks(0x42, {0x43});
    level.AddNetwork(0x43, 0x50, 0);
    tools::ObjectDesc a;
    a.identity = OBJ_IdFlag_Extended | OBJ_IdFlag_Waypoint | OBJ_IdFlag_WaypointLinks;
    a.waypointLinks = 0x44;
    tools::ObjectDesc b = a;
    b.waypointLinks = tools::kNoKey;
    b.identity = OBJ_IdFlag_Waypoint | OBJ_IdFlag_InitialMatrix;
    b.global = b.initial = tools::Mat::Translation(3, 4, 0);
    level.AddObject(0x50, a);
    level.AddObject(0x51, b);
    level.AddLinkLists(0x44, {{0x43, {{1, 0x51, 2}}}});
    Open(level, form);
    WOR_tdst_World_* world = LoadWorld(0x40);
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->pst_AllNetworks, nullptr);
    ASSERT_EQ(world->pst_AllNetworks->ul_Num, 1u);
    auto* root = reinterpret_cast<OBJ_tdst_GameObject_*>(Registered(0x50));
    EXPECT_EQ(world->pst_AllNetworks->ppst_AllNetworks[0]->pst_Root, root);
    ASSERT_NE(root->pst_Extended->pst_Links, nullptr);
    ASSERT_EQ(root->pst_Extended->pst_Links->ul_Num, 1u);
    const WAY_tdst_Link_& link = root->pst_Extended->pst_Links->pst_AllLinks[0].pst_Links[0];
    EXPECT_EQ(link.pst_Next, reinterpret_cast<OBJ_tdst_GameObject_*>(Registered(0x51)));
    EXPECT_FLOAT_EQ(link.f_Pound, 5.0f);
    // A reinitialisation (the first frame's) puts the objects back and measures again.
    ENG_ReinitOneWorld(world, 15);
    EXPECT_FLOAT_EQ(link.f_Pound, 5.0f);
    DestroyWorlds();
    BIG_CloseModule();
    BIG_InitModule();
    manager_->BeforeLoading();
  }
}

TEST_F(WorldListTest, AMergedWorldsWaypointLinksKeepTheirLengths) {
  tools::Level level;
  tools::WorldDesc w;
  w.objectList = 0x41;
  w.waypoints = 0x42;
  level.AddWorld(0x40, w);
  level.AddObjectList(0x41, {0x50, 0x51, 0x52});
  level.AddAllNetworks(0x42, {0x43});
  level.AddNetwork(0x43, 0x50, 0);
  tools::ObjectDesc a;
  a.identity =
      OBJ_IdFlag_Extended | OBJ_IdFlag_Waypoint | OBJ_IdFlag_WaypointLinks | OBJ_IdFlag_InitialMatrix;
  a.waypointLinks = 0x44;
  tools::ObjectDesc b;
  b.identity = OBJ_IdFlag_Waypoint | OBJ_IdFlag_InitialMatrix;
  b.global = b.initial = tools::Mat::Translation(3, 4, 0);
  tools::ObjectDesc c = b;
  c.global = c.initial = tools::Mat::Translation(0, 0, 12);
  level.AddObject(0x50, a);
  level.AddObject(0x51, b);
  level.AddObject(0x52, c);
  level.AddLinkLists(0x44, {{0x43, {{1, 0x51, 2}, {1, 0x52, 2}}}});
  level.AddWorldList(0xA, {{0x40, ".wow"}});
  Open(level, DataForm::kBinary);
  WOR_Universe_Open(0xFFFFFFFFu);
  WOR_tdst_World_* super = WOR_pst_Universe_AddWorldListDyn(nullptr, 0xA, 0, 0xFFFFFFFFu, 0);
  ASSERT_NE(super, nullptr);
  auto* root = reinterpret_cast<OBJ_tdst_GameObject_*>(Registered(0x50));
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->pst_Extended->pst_Links, nullptr);
  const WAY_tdst_LinkList_& list = root->pst_Extended->pst_Links->pst_AllLinks[0];
  ASSERT_EQ(list.ul_Num, 2u);
  EXPECT_FLOAT_EQ(list.pst_Links[0].f_Pound, 5.0f);
  EXPECT_FLOAT_EQ(list.pst_Links[1].f_Pound, 12.0f);
  ENG_ReinitOneWorld(super, 15);
  EXPECT_FLOAT_EQ(list.pst_Links[0].f_Pound, 5.0f);
  EXPECT_FLOAT_EQ(list.pst_Links[1].f_Pound, 12.0f);
  // The first frame as the loop runs it: the engine call with the reinitialisation the load asked for,
  // then the world's own step (global matrices, hierarchy); the lengths stay the waypoints' distances.
  for (int frame = 0; frame < 2; ++frame) {
    ENG_gb_NeedToReinit = frame == 0 ? 1 : 0;
    ENG_EngineCall(0);
    ENG_OneWorldEngineCall(super);
    EXPECT_FLOAT_EQ(list.pst_Links[0].f_Pound, 5.0f) << "frame " << frame;
    EXPECT_FLOAT_EQ(list.pst_Links[1].f_Pound, 12.0f) << "frame " << frame;
  }
  WOR_Universe_Close(0);
}

TEST_F(WorldListTest, AnObjectListedTwiceOrLitByAListedLightIsHeldOnce) {
  tools::Level level;
  tools::WorldDesc w;
  w.objectList = 0x41;
  level.AddWorld(0x40, w);
  level.AddObjectList(0x41, {0x50, 0x51, 0x50});
  tools::ObjectDesc lit;
  lit.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual;
  lit.visual.ambient = 0x51;
  level.AddObject(0x50, lit);
  level.AddObject(0x51, tools::ObjectDesc{});
  Open(level, DataForm::kScript);
  WOR_tdst_World_* world = WOR_pst_LoadWorld(0x40);
  ASSERT_NE(world, nullptr);
  worlds_.push_back(world);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&world->st_AllObjects), 2u);
  auto* light = reinterpret_cast<OBJ_tdst_GameObject_*>(Registered(0x51));
  EXPECT_NE(light->uc_MiscFlags & OBJ_MiscFlag_Attached, 0);
  // The load's passes leave no mark behind, on the object met twice either.
  for (uint32_t key : {0x50u, 0x51u})
    EXPECT_EQ(reinterpret_cast<OBJ_tdst_GameObject_*>(Registered(key))->uw_Status2 & OBJ_Status2_PassMark, 0)
        << key;
  // Closing the world frees each object once.
  DestroyWorlds();
}

TEST_F(WorldListTest, HandlesRelinkAfterAReload) {
  tools::Level level;
  AddWorld(&level, 0x10, 0x1000, 1);
  AddWorld(&level, 0x30, 0x3000, 1);
  level.AddWorldList(0xA, {{0x10, ".wow"}});
  level.AddWorldList(0xB, {{0x30, ".wow"}});
  Open(level, DataForm::kScript);
  LOA_g_HandleManager.Reset();
  LOA_Handle h = LOA_g_HandleManager.GetHandleForKey(0x1000, 0);
  ASSERT_NE(h, nullptr);
  WOR_Universe_Open(0xFFFFFFFFu);
  OBJ_tdst_GameObject_* o = nullptr;
  WOR_pst_Universe_AddWorldListDyn(nullptr, 0xA, 0, 0xFFFFFFFFu, 0);
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(h, &o);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(o), Registered(0x1000));
  WOR_pst_Universe_AddWorldListDyn(nullptr, 0xB, 0, 0xFFFFFFFFu, 0);
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(h, &o);
  EXPECT_EQ(o, nullptr);
  WOR_pst_Universe_AddWorldListDyn(nullptr, 0xA, 0, 0xFFFFFFFFu, 0);
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(h, &o);
  EXPECT_NE(o, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(o), Registered(0x1000));
  LOA_g_HandleManager.ReleaseHandle(h);
  LOA_g_HandleManager.Reset();
}

TEST_F(WorldListTest, SwitchingListsOnADisplayClearsTheThreeDStrings) {
  tools::Level level;
  AddWorld(&level, 0x10, 0x1000, 1);
  level.AddWorldList(0xA, {{0x10, ".wow"}});
  Open(level, DataForm::kScript);
  WOR_Universe_Open(0xFFFFFFFFu);
  // Without a main display the strings stay as they are.
  STR_gi_3DStringCount = 4;
  WOR_pst_Universe_AddWorldListDyn(nullptr, 0xA, 0, 0xFFFFFFFFu, 0);
  EXPECT_EQ(STR_gi_3DStringCount, 4);
  MAI_gst_MainHandles.pst_DisplayData = display_.get();
  WOR_pst_Universe_AddWorldListDyn(nullptr, 0xA, 0, 0xFFFFFFFFu, 0);
  EXPECT_EQ(STR_gi_3DStringCount, 0);
  MAI_gst_MainHandles.pst_DisplayData = nullptr;
  STR_gi_3DStringCount = 0;
}

// The texture list's tables live in the second bank: its allocator is set up before the framework
// starts, as the program does.
struct SecondBank {
  SecondBank() {
    RegisterMemoryHook();
    AllocMEM2AllocatorInMEM2();
  }
};

// What the display's texture load saw each time it ran.
struct TextureLoad {
  WOR_tdst_World_* world;
  bool merged;    // the world's object was already in the super world
  bool inStream;  // the archive was still reading the world's load stream
  bool sent;      // after the load the world's texture (its key + 0x7000) was in the display
};
std::vector<TextureLoad> g_textureLoads;
GDI_tdst_TextureHooks_ g_loadHooks;
const GDI_tdst_TextureHooks_* g_gameHooks = nullptr;

class WorldTextureTest : private SecondBank, public WorldListTest {
 protected:
  void SetUp() override {
    WorldListTest::SetUp();
    TEX_List_Init();
    g_gameHooks = GDI_pst_TextureHooks();
    ASSERT_NE(g_gameHooks, nullptr);
    g_loadHooks = *g_gameHooks;
    g_loadHooks.pfn_LoadWorldTextures = [](GDInterface* d, WOR_tdst_World_* w) {
      const auto* o = w != nullptr && w->st_AllObjects.base != nullptr
                          ? static_cast<const OBJ_tdst_GameObject_*>(w->st_AllObjects.base->p)
                          : nullptr;
      const bool merged = o != nullptr && (o->uc_ProcessMarks & OBJ_Process_LoadMark) != 0;
      const bool inStream = BIG_gi_ReadMode == 2;
      g_gameHooks->pfn_LoadWorldTextures(d, w);
      const TEX_tdst_Data_* t = w != nullptr ? TEX_pst_List_FindTexture(w->ul_Key + 0x7000) : nullptr;
      g_textureLoads.push_back(
          {w, merged, inStream, t != nullptr && (t->ul_State & TEX_Cul_State_InDisplay) != 0});
    };
    GDI_SetTextureHooks(&g_loadHooks);
    g_textureLoads.clear();
    MAI_gst_MainHandles.pst_DisplayData = display_.get();
  }
  void TearDown() override {
    MAI_gst_MainHandles.pst_DisplayData = nullptr;
    WorldListTest::TearDown();
    GDI_SetTextureHooks(g_gameHooks);
    TEX_List_Free();
  }
};

// The switch sends each world's textures to the display once the world is merged, world after world in
// the order they are loaded (the last world last), not all at once when the super world is attached; in
// speed mode too, where the world's load stream holds no textures and they are read by key. The
// attach that follows finds nothing new. The background loader sends them as it loads each world.
TEST_F(WorldTextureTest, EachWorldsTexturesLoadOnceItIsMerged) {
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    SCOPED_TRACE(form == DataForm::kBinary ? "binary" : "script");
    tools::Level level;
    const uint32_t worlds[] = {0x30, 0x10, 0x20, 0x40};  // list A names the first three, 0x20 last
    for (uint32_t k : worlds) {
      tools::WorldDesc w;
      w.name = "w";
      w.objectCount = 1;
      w.objectList = k + 0x100;
      level.AddWorld(k, w);
      tools::ObjectDesc o;
      o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual;
      o.visual.texture = k + 0x7000;
      level.AddObject(k + 0x1000, o);
      level.AddObjectList(k + 0x100, {k + 0x1000});
      level.AddRaw(k + 0x7000, tools::TextureFile({.kind = 1, .format = 0x10},
                                                  tools::TgaPayload(2, 2, 32, std::string(16, 'q'), false)));
    }
    level.AddWorldList(0xA, {{0x30, ".wow"}, {0x10, ".wow"}, {0x20, ".wow"}});
    level.AddWorldList(0xB, {{0x20, ".wow"}, {0x40, ".wow"}});
    Open(level, form);
    WOR_Universe_Open(0xFFFFFFFFu);
    g_textureLoads.clear();
    ASSERT_NE(WOR_pst_Universe_AddWorldListDyn(nullptr, 0xA, 0, 0xFFFFFFFFu, 0), nullptr);
    const uint32_t order[] = {0x10, 0x30, 0x20};
    ASSERT_EQ(g_textureLoads.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(g_textureLoads[i].world), Registered(order[i])) << i;
      EXPECT_TRUE(g_textureLoads[i].merged) << i;
      EXPECT_FALSE(g_textureLoads[i].inStream) << i;
      EXPECT_TRUE(g_textureLoads[i].sent) << i;
    }
    // In speed mode the next switch goes through the background loader, which sends a world's textures
    // as it loads the world, before its merge pass.
    g_textureLoads.clear();
    WOR_pst_Universe_AddWorldListDyn(nullptr, 0xB, 0, 0xFFFFFFFFu, 0);
    ASSERT_EQ(g_textureLoads.size(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_textureLoads[0].world), Registered(0x40));
    EXPECT_EQ(g_textureLoads[0].merged, form == DataForm::kScript);
    EXPECT_FALSE(g_textureLoads[0].inStream);
    EXPECT_TRUE(g_textureLoads[0].sent);
    WOR_Universe_Close(0);
    BIG_CloseModule();
    BIG_InitModule();
    manager_->BeforeLoading();
  }
}

}  // namespace

namespace {

class PortalSwitchTest : public WorldListTest {};

TEST_F(PortalSwitchTest, GoingThroughAPortalSwitchesTheUniverseToTheListBehindIt) {
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    SCOPED_TRACE(form == DataForm::kBinary ? "binary: through the background loader" : "script: synchronous");
    tools::Level level;
    // The actor's world 0x30 is in both lists, as a main actor's world is.
    AddWorld(&level, 0x10, 0x1000, 2);
    AddWorld(&level, 0x20, 0x2000, 2);
    AddWorld(&level, 0x30, 0x3000, 1);
    level.AddWorldList(0xA, {{0x30, ".wow"}, {0x10, ".wow"}});
    level.AddWorldList(0xB, {{0x30, ".wow"}, {0x20, ".wow"}});
    Open(level, form);
    DynamicLoading::Manager::InitializeInstance();
    WOR_Universe_Open(0xFFFFFFFFu);
    WOR_tdst_World_* super = WOR_pst_Universe_AddWorldListDyn(nullptr, 0xA, 0, 0xFFFFFFFFu, 0);
    ASSERT_NE(super, nullptr);
    auto* actor = reinterpret_cast<OBJ_tdst_GameObject_*>(Registered(0x3000));
    ASSERT_NE(reinterpret_cast<uintptr_t>(actor), 0xFFFFFFFFu);
    // A portal owned by the actor, forced through: the next tick crosses it.
    cPortal portal;
    MATH_SetIdentityMatrix(&portal.st_BoxMatrix);
    portal.pst_Owner = actor;
    portal.ul_TargetWOL = 0xB;
    portal.ul_ActorWorldKey = 0x20;
    portal.b_ForcedThrough = 1;
    portal.MoveToWorld(super);
    AI_gpst_MainActors[0] = actor;
    DynamicLoading::Manager::Tick();
    if (gpLoader != nullptr) gpLoader->FinishCurrentLoad();
    EXPECT_NE(Registered(0x20), 0xFFFFFFFFu) << "the list behind the portal is loaded";
    EXPECT_EQ(DynamicLoading::Manager::GetInstance()->pst_CurrentPortal, nullptr);
    EXPECT_EQ(portal.b_ForcedThrough, 0u);
    EXPECT_NE(Registered(0x3000), 0xFFFFFFFFu) << "the actor's world is in both lists";
    AI_gpst_MainActors[0] = nullptr;
    // Passing through put the portal back in the world its owner came from.
    for (uint32_t key : {0x10u, 0x20u, 0x30u})
      if (Registered(key) != 0xFFFFFFFFu)
        WOR_DestroyPortals(reinterpret_cast<WOR_tdst_World_*>(Registered(key)));
    WOR_DestroyPortals(super);
    WOR_Universe_Close(0);
    DynamicLoading::Manager::ShutdownInstance();
    BIG_CloseModule();
    BIG_InitModule();
    manager_->BeforeLoading();
  }
}

// An object whose file names an event-track list plays it once its world is loaded: the list is resolved
// with a running parameter per track and one user, and the event pass moves the object by its keys.
TEST_F(WorldListTest, ALoadedObjectPlaysItsEventTracks) {
  tools::Level level;
  tools::WorldDesc w;
  w.objectList = 0x41;
  level.AddWorld(0x40, w);
  level.AddObjectList(0x41, {0x50});
  tools::ObjectDesc o;
  o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Extended | OBJ_IdFlag_Events;
  o.events = 0x60;
  level.AddObject(0x50, o);
  auto key = [](float x) {
    tools::KeySpec k;
    k.type = EVE_C_Key_Pos;
    k.value = tools::KeyVector(x, 0, 0);
    tools::EventSpec e;
    e.duration = 60;
    e.flags = EVE_C_EventFlag_InterpolationKey;
    e.payload = tools::EncodeKey(k);
    e.blockBytes = 16;
    return e;
  };
  tools::ListDesc list;
  tools::TrackSpec track;
  track.flags = 0x8000 | EVE_C_Track_RunningInit;
  track.gizmo = 0xFFFF;
  track.events = {key(0), key(2)};
  list.tracks = {track};
  level.AddRaw(0x60, tools::EncodeListFile(list));
  Open(level, DataForm::kScript);
  WOR_tdst_World_* world = WOR_pst_LoadWorld(0x40);
  ASSERT_NE(world, nullptr);
  worlds_.push_back(world);
  WOR_World_ResolveAIRef(world);  // as the universe does once its worlds are loaded
  auto* object = reinterpret_cast<OBJ_tdst_GameObject_*>(Registered(0x50));
  ASSERT_NE(object, nullptr);
  auto* data = static_cast<EVE_tdst_Data_*>(object->pst_Extended->pst_Events);
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->pst_ListTracks, nullptr);
  EXPECT_EQ(data->pst_ListTracks->ul_NbOfInstances, 1u);
  ASSERT_EQ(data->uw_NumParams, 1);
  EXPECT_EQ(data->pst_ListParam[0].uw_Flags & EVE_C_Params_Running, EVE_C_Params_Running);

  // The super world's event table holds it once the universe activates its worlds' objects.
  WOR_tdst_World_* super = NewWorld();
  ASSERT_TRUE(
      TAB_PFtable_AddElemWithDataAndResize(&super->st_EOT.st_Events, object, object->ul_IdentityFlags));
  object->ul_StatusAndControlFlags |= OBJ_CtlFlag_Process;
  CTimeManager* saved = CTimeManager::sm_pInstance;
  CTimeManager time;
  CTimeManager::sm_pInstance = &time;
  time.m_DT = 0.5f;
  EVE_MainCall(super);
  EXPECT_FLOAT_EQ(object->pst_GlobalMatrix->T.x, 1.0f);
  CTimeManager::sm_pInstance = saved;
  DestroyWorlds();
}

}  // namespace
