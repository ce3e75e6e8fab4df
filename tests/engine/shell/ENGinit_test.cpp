/*
 * Drives the shell's start-up and shut-down through display, application, engine and audio, and
 * checks the globals and managers that each step leaves behind. The fixture runs display init
 * before each test, because it provides the memory block, the time manager and the hook tables
 * that the rest builds on. Application init places the archive buffers inside that block, and
 * application close frees the block and the time manager along with its own managers. Much of this
 * state is global, so tests that change it put it back or leave it to TearDown. The later tests
 * call through the filled hook tables with objects made on the stack, without loading a world.
 */
#include "engine/shell/ENGinit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/anim/ANIhooks.h"
#include "engine/anim/EVEload.h"
#include "engine/audio/AudioManager.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_Shadow.h"
#include "engine/physics/INTSnP.h"
#include "engine/script/AI.h"
#include "engine/script/AIHypervisor.h"
#include "engine/script/AIModelManager.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/OBJhooks.h"
#include "engine/shell/ResetManager.h"
#include "engine/shell/WORhooks.h"
#include "engine/shell/WORinit.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/OBJload.h"
#include "framework/MEMdyn.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilityQuadtree.h"
#include "engine/physics/DYN.h"
#include "engine/physics/COL.h"
#include "engine/shell/cLoaderHooks.h"
#include "shell_environment.h"

namespace {

// Each test starts with display init done and may stop there or go on to application init;
// TearDown handles both. The framework scope is a member, so it is in place before SetUp and lasts
// until TearDown has freed its memory.
class EngineInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_speed_ = LOA_gb_SpeedMode;
    ENG_InitDisplay();
  }
  void TearDown() override {
    // The display block and the time manager outlive a cycle until application close frees them.
    if (BFManager::GetInstance() != nullptr) ENG_CloseApplication();
    // Both pointers are already null after an application close. A test that ended with display
    // init alone still has the block and the time manager to free here.
    _MEM_Free(SOFT_gpc_BigBuffer);
    SOFT_gpc_BigBuffer = nullptr;
    delete CTimeManager::sm_pInstance;
    CTimeManager::sm_pInstance = nullptr;
    BIG_gi_ReadMode = 0;
    LOA_gb_SpeedMode = saved_speed_;
  }
  shell_test::FrameworkScope framework_;
  uint32_t saved_speed_ = 1;
};

TEST_F(EngineInitTest, DisplayMemoryIsOneZeroedBlockInThreeRegions) {
  ASSERT_NE(SOFT_gpc_BigBuffer, nullptr);
  EXPECT_EQ(SIZE_BIG_BUFFER, 3293888u);
  EXPECT_EQ(size_SOFT_Compute, 62144u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(SOFT_gpc_BigBuffer) % 64, 0u);
  EXPECT_EQ(g_pstAfterFXMemory, SOFT_gpc_BigBuffer);
  // The regions lie end to end: 2969600 bytes from the start of the block, 262144 from DefaultFifo
  // and 62144 from SOFT_gp_Compute, which add up to the 3293888 of the whole.
  EXPECT_EQ(DefaultFifo - SOFT_gpc_BigBuffer, 2969600);
  EXPECT_EQ(SOFT_gp_Compute - SOFT_gpc_BigBuffer, 3231744);
  EXPECT_EQ(SOFT_gp_Compute + size_SOFT_Compute, SOFT_gpc_BigBuffer + SIZE_BIG_BUFFER);
  // Samples about 800 bytes of the block instead of reading all of it. The odd step makes the
  // samples fall on changing offsets within any power-of-two unit.
  for (uint32_t i = 0; i < SIZE_BIG_BUFFER; i += 4093) ASSERT_EQ(SOFT_gpc_BigBuffer[i], 0) << i;
  EXPECT_NE(CTimeManager::GetInstance(), nullptr);
  EXPECT_EQ(MAI_gst_MainHandles.pst_World, nullptr);
  EXPECT_EQ(MAI_gst_MainHandles.pst_DisplayData, nullptr);
}

TEST_F(EngineInitTest, ArchiveLoadBufferFollowsSpeedAndReadMode) {
  struct Case {
    uint32_t speed;
    int32_t readMode;
    ptrdiff_t globalOffset;
    int32_t globalSize;
    bool tmpSet;
  };
  // Speed mode alone points both buffers at the start of the block, so they share its memory. Only
  // speed mode with read mode 2 splits it: the global buffer then starts 2097152 bytes in and gets
  // the remaining 3293888 - 2097152 = 1196736 bytes.
  const Case cases[] = {
      {0, 0, 0, 3293888, false},
      {0, 2, 0, 3293888, false},
      {1, 0, 0, 3293888, true},
      {1, 2, 2097152, 1196736, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " read mode " << c.readMode);
    // Both settings have to be in place before application init, which chooses the buffers from
    // them.
    LOA_gb_SpeedMode = c.speed;
    BIG_gi_ReadMode = c.readMode;
    // Cleared so that a pointer left from before cannot decide the result; the cases without speed
    // mode expect it to stay null.
    BIG_gp_GlobalTmpBuffer = nullptr;
    ENG_InitApplication();
    ASSERT_NE(BIG_gp_GlobalBuffer, nullptr);
    EXPECT_EQ(BIG_gp_GlobalBuffer - SOFT_gpc_BigBuffer, c.globalOffset);
    EXPECT_EQ(BIG_gi_GlobalBufferSize, c.globalSize);
    EXPECT_EQ(BIG_gp_GlobalTmpBuffer, c.tmpSet ? SOFT_gpc_BigBuffer : nullptr);
    ENG_CloseApplication();
    EXPECT_EQ(BIG_gp_GlobalBuffer, nullptr);
    // The close has freed the block that the offsets are measured from, so the next case needs a
    // new one. After the last case TearDown frees it.
    ENG_InitDisplay();
  }
}

TEST_F(EngineInitTest, ApplicationCloseUndoesApplicationInit) {
  ENG_InitApplication();
  EXPECT_NE(BFManager::GetInstance(), nullptr);
  EXPECT_NE(CAudioManager::ms_pInstance, nullptr);
  EXPECT_NE(SnP::Manager::sm_pInstance, nullptr);
  EXPECT_NE(CAIModelManager::m_pInstance, nullptr);
  EXPECT_NE(AIHypervisor::Instance(), nullptr);
  EXPECT_NE(GAO_ModifierAlphaOccluderManager::sm_pInstance, nullptr);
  EXPECT_NE(DrawListManager::sm_pInstance, nullptr);
  EXPECT_TRUE(VisibilityManagement::VisibilityManager::GetInstance()->IsInitialized());
  EXPECT_NE(CriticalSections::s_astAllCriticalSections[CriticalSections::eCS_ObjectsAndWorlds], nullptr);
  ASSERT_NE(g_WatchStrings, nullptr);
  ASSERT_NE(g_AllStrings, nullptr);
  // The capacity is checked, not the size: init reserves the room while the lists may still be
  // empty.
  EXPECT_GE(g_WatchStrings->capacity(), 448u);
  EXPECT_GE(g_AllStrings->capacity(), 150u);
  // Makes the close run with a list that is not empty. The string comes from the engine's
  // allocator and the test does not free it, so it passes to the list.
  g_AllStrings->push_back(static_cast<char*>(_MEM_p_Alloc(8, "test")));

  ENG_CloseApplication();
  EXPECT_EQ(BFManager::GetInstance(), nullptr);
  EXPECT_EQ(CAudioManager::ms_pInstance, nullptr);
  EXPECT_EQ(SnP::Manager::sm_pInstance, nullptr);
  EXPECT_EQ(CAIModelManager::m_pInstance, nullptr);
  EXPECT_EQ(AIHypervisor::Instance(), nullptr);
  EXPECT_EQ(GAO_ModifierAlphaOccluderManager::sm_pInstance, nullptr);
  EXPECT_FALSE(VisibilityManagement::VisibilityManager::GetInstance()->IsInitialized());
  EXPECT_EQ(CriticalSections::s_astAllCriticalSections[CriticalSections::eCS_ObjectsAndWorlds], nullptr);
  EXPECT_EQ(g_WatchStrings, nullptr);
  EXPECT_EQ(g_AllStrings, nullptr);
  // These two were made by SetUp's display init, not by application init, and the close takes them
  // down as well.
  EXPECT_EQ(SOFT_gpc_BigBuffer, nullptr);
  EXPECT_EQ(CTimeManager::GetInstance(), nullptr);
}

// The loader and the timers mark the objects that handles and timers refer to through the hooks the
// shell fills at display init.
TEST_F(EngineInitTest, DisplayInitLetsTheBaseMarkObjects) {
  OBJ_tdst_GameObject_ object{};
  // The manager is global and the object lives on the stack. The reset here makes the handle a new
  // one, and the reset after the check drops it before the object goes away.
  LOA_g_HandleManager.Reset();
  ASSERT_NE(LOA_g_HandleManager.GetHandleForPtr(&object, 0), nullptr);
  EXPECT_NE(object.uw_Status2 & OBJ_Status2_Handle, 0);
  LOA_g_HandleManager.Reset();
  CTimerList timers{};
  ASSERT_NE(timers.AddTimer(&object, 1.0f), nullptr);
  EXPECT_NE(object.uw_Status2 & OBJ_Status2_Timers, 0);
  timers.Clear();
  // Event tracks name their objects through the game-object loader.
  ASSERT_NE(EVE_GetShellHooks(), nullptr);
  EXPECT_EQ(EVE_GetShellHooks()->pfnul_LoadGameObject, &OBJ_ul_GameObjectCallback);
}

// The number of empty slots of a table of function pointers.
template <typename Table>
int EmptySlots(const Table& table) {
  using Slot = void (*)();
  // The table must hold nothing but function pointers. This checks the size alone, so a data
  // member as large as a pointer would be counted as a slot.
  static_assert(sizeof(Table) % sizeof(Slot) == 0);
  int empty = 0;
  for (size_t at = 0; at < sizeof(Table); at += sizeof(Slot)) {
    Slot slot;
    // Copying the bytes reads a slot without treating the table as an array of another type, which
    // the language's aliasing rules do not allow.
    std::memcpy(&slot, reinterpret_cast<const char*>(&table) + at, sizeof slot);
    empty += slot == nullptr ? 1 : 0;
  }
  return empty;
}

// The shell's own tables, through which its lower parts call up, are filled whole by the start-up's hooks
// (which display init runs).
TEST_F(EngineInitTest, StartUpFillsTheShellsOwnTables) {
  // SetUp has already filled these tables through display init. They are unhooked first so that
  // full slots prove the work of the ENG_InitHooks call below.
  OBJ_SetWorldHooks(nullptr);
  WOR_SetLoaderHooks(nullptr);
  cLoader_SetEngineHooks(nullptr);
  RESET_SetMenuHooks(nullptr);
  ENG_InitHooks();
  EXPECT_EQ(EmptySlots(OBJ_WorldHooks()), 0);
  EXPECT_EQ(EmptySlots(WOR_LoaderHooks()), 0);
  EXPECT_EQ(EmptySlots(cLoader_EngineHooks()), 0);
  EXPECT_EQ(EmptySlots(RESET_MenuHooks()), 0);
  COL_SetGeometryHooks(nullptr);
  ENG_InitHooks();
  // This getter returns a pointer, not a reference, so it is checked for null before the slots are
  // counted.
  ASSERT_NE(COL_pst_GetGeometryHooks(), nullptr);
  EXPECT_EQ(EmptySlots(*COL_pst_GetGeometryHooks()), 0);
}

// The animated-object render's probe answers for an object carrying a shadow modifier only, and runs the
// renderer's floor probe for it; the plane is given up once the bones are drawn.
TEST_F(EngineInitTest, TheAnimatedRenderProbesTheFloorOfShadowedObjectsOnly) {
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  ASSERT_NE(h.pfnb_SetupReflection, nullptr);
  ASSERT_NE(h.pfn_ClearReflection, nullptr);
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  OBJ_tdst_ExtraParts_ extended{};
  OBJ_tdst_GameObject_ o{};
  o.pst_GlobalMatrix = &m;
  o.pst_Extended = &extended;
  o.ul_IdentityFlags = OBJ_IdFlag_Extended;
  // The object has its extended part but no modifier yet, so the probe declines it.
  EXPECT_EQ(h.pfnb_SetupReflection(&o), 0);
  MDF_Modifier shadow;
  shadow.ul_Type = MDF_Cul_Type_Shadow;
  extended.pst_Modifiers = &shadow;
  // The probe on, but no floor under the object: the plane stays as it was.
  gs_st_Globals.ul_ReflectionProbe = 1;
  gs_st_Globals.ul_ReflectionValid = 0;
  // The answer is 1 because of the shadow modifier, whether or not a floor was found; the result
  // of the search shows in ul_ReflectionValid alone.
  EXPECT_EQ(h.pfnb_SetupReflection(&o), 1);
  EXPECT_EQ(gs_st_Globals.ul_ReflectionValid, 0u);
  gs_st_Globals.ul_ReflectionProbe = 0;
  // Set by hand as if a plane had been found, so that the clear has something to undo.
  gs_st_Globals.ul_ReflectionValid = 1;
  h.pfn_ClearReflection();
  EXPECT_EQ(gs_st_Globals.ul_ReflectionValid, 0u);
}

TEST_F(EngineInitTest, ASecondCycleGetsDisplayMemoryAndTimeManagerAgain) {
  ENG_InitApplication();
  ENG_CloseApplication();
  ASSERT_EQ(SOFT_gpc_BigBuffer, nullptr);
  // Display init is not called in between: application init has to make the block and the time
  // manager again when the close before it has freed them.
  ENG_InitApplication();
  EXPECT_NE(SOFT_gpc_BigBuffer, nullptr);
  EXPECT_EQ(DefaultFifo - SOFT_gpc_BigBuffer, 2969600);
  EXPECT_NE(CTimeManager::GetInstance(), nullptr);
  EXPECT_EQ(BIG_gp_GlobalBuffer, SOFT_gpc_BigBuffer);
}

TEST_F(EngineInitTest, EngineInitSetsTheEngineCallAndOpensTheUniverseNextFrame) {
  ENG_InitApplication();
  // These three get values other than the expected ones, so that nothing left by an earlier test
  // can pass for the work of ENG_InitEngine.
  ENG_gp_Engine = nullptr;
  ENG_gb_FirstFrame = 0;
  WOR_gst_Universe.uc_PendingChange = WOR_Cuc_NoChange;
  ENG_InitEngine();
  EXPECT_EQ(ENG_gp_Engine, &ENG_EngineCall);
  EXPECT_EQ(ENG_gb_FirstFrame, 1);
  // Init only records the request. The universe is not open yet at this point; the change is still
  // pending.
  EXPECT_EQ(WOR_gst_Universe.uc_PendingChange, WOR_Cuc_OpenUniverse);
  ENG_CloseEngine();
}

TEST_F(EngineInitTest, AudioStartsOnlyWhenSoundIsEnabled) {
  ENG_InitApplication();
  // The flag has to be set before ENG_InitAudio. The manager itself exists since application init,
  // so the flag decides whether it is started, not whether it is there. The second pass also
  // closes audio that never started.
  for (uint8_t enabled : {1, 0}) {
    CAudioManager::ms_bSoundEnabled = enabled;
    ENG_InitAudio();
    EXPECT_EQ(CAudioManager::ms_pInstance->IsActive(), enabled);
    ENG_CloseAudio();
    EXPECT_EQ(CAudioManager::ms_pInstance->IsActive(), 0);
  }
  CAudioManager::ms_bSoundEnabled = 1;
}

// The services the shell gives the visibility system's projectors and the timers: volume overlap by kind
// pair, the projection material switch, and an owner's running state and time factor.
TEST_F(EngineInitTest, TheShellsServicesAnswerTheProjectorsAndTheTimers) {
  const VIS_tdst_Hooks_& vis = VIS_Hooks();
  ASSERT_NE(vis.pfn_BVOverlap, nullptr);
  struct Volume {
    MATH_tdst_Vector_ at, min, max;
    uint32_t kind;  // 0 box, 0xFFFFFFFF sphere (centre min, radius max.x)
  };
  struct Case {
    Volume a, b;
    bool overlap;
  };
  const uint32_t kSphere = 0xFFFFFFFFu;
  // Boxes reaching 1 each way overlap at a distance of 1.5, where the second begins at 0.5, but
  // not at 2.5, where it begins at 1.5. Spheres of radius 1 meet below a distance of 2. The box
  // corner at (0.8, 0.8, 0) is about 1.13 from the sphere's centre, farther than the radius, and
  // still counts as overlap.
  const Case cases[] = {
      {{{0, 0, 0}, {-1, -1, -1}, {1, 1, 1}, 0}, {{1.5f, 0, 0}, {-1, -1, -1}, {1, 1, 1}, 0}, true},
      {{{0, 0, 0}, {-1, -1, -1}, {1, 1, 1}, 0}, {{2.5f, 0, 0}, {-1, -1, -1}, {1, 1, 1}, 0}, false},
      {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, kSphere}, {{1.9f, 0, 0}, {0, 0, 0}, {1, 0, 0}, kSphere}, true},
      {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, kSphere}, {{2.1f, 0, 0}, {0, 0, 0}, {1, 0, 0}, kSphere}, false},
      // A sphere against a box goes by the per-axis test: a box corner within the radius on every axis
      // overlaps, one beyond it on an axis does not.
      {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, kSphere}, {{0.8f, 0.8f, 0}, {0, 0, 0}, {1, 1, 1}, 0}, true},
      {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, kSphere}, {{1.1f, 0.2f, 0}, {0, 0, 0}, {1, 1, 1}, 0}, false},
      {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, kSphere}, {{0.5f, 0.5f, 0}, {0, 0, 0}, {1, 1, 1}, 0}, true},
  };
  for (const Case& c : cases) {
    OBJ_tdst_GameObject_ objects[2]{};
    OBJ_tdst_BoundingVolume_ volumes[2]{};
    MATH_tdst_Matrix_ matrices[2]{};
    const Volume* v[2] = {&c.a, &c.b};
    for (int i = 0; i < 2; ++i) {
      MATH_SetIdentityMatrix(&matrices[i]);
      matrices[i].T = v[i]->at;
      volumes[i].st_GMin = v[i]->min;
      volumes[i].st_GMax = v[i]->max;
      // The sphere mark takes the place of the maximum's z. Its bits are copied because, read as a
      // float, the pattern is not a number. A box has kind 0 and keeps its own z.
      if (v[i]->kind != 0) std::memcpy(&volumes[i].st_GMax.z, &v[i]->kind, 4);
      objects[i].pst_GlobalMatrix = &matrices[i];
      objects[i].pst_BV = &volumes[i];
    }
    EXPECT_EQ(vis.pfn_BVOverlap(&objects[0], &objects[1]), c.overlap) << c.b.at.x << " " << c.b.at.y;
    // The same pair swapped, so that a sphere and a box are also tested with the box first.
    EXPECT_EQ(vis.pfn_BVOverlap(&objects[1], &objects[0]), c.overlap);
  }

  // The projection material: the first level reads projected coordinates and writes no depth for the
  // draw, and gets its word back after it; the material's flag 0x40 goes for good.
  MAT_tdst_MTLevel_ level{};
  level.ul_Flags = 0x00340011u;
  MAT_tdst_MultiTexture_ material{};
  material.st_Id.i_Type = GRO_MaterialMultiTexture;
  material.ul_Flags = 0xC0;
  material.pst_FirstLevel = &level;
  auto* header = reinterpret_cast<GRO_tdst_Struct_*>(&material);
  // Begin returns the level's old flags and End writes them back, so the caller has to carry the
  // value across the draw.
  const uint32_t saved = vis.pfn_BeginProjectionMaterial(header);
  EXPECT_EQ(saved, 0x00340011u);
  EXPECT_EQ(level.ul_Flags, 0x00C40211u);
  vis.pfn_EndProjectionMaterial(header, saved);
  EXPECT_EQ(level.ul_Flags, 0x00340011u);
  EXPECT_EQ(material.ul_Flags, 0x80u);

  const CTimerOwnerHooks* timers = CTimer_GetOwnerHooks();
  ASSERT_NE(timers, nullptr);
  OBJ_tdst_GameObject_ owner{};
  OBJ_tdst_ExtraParts_ extra{};
  EXPECT_FALSE(timers->pfn_IsRunning(&owner));
  owner.ul_StatusAndControlFlags = OBJ_StFlag_Active;
  EXPECT_TRUE(timers->pfn_IsRunning(&owner));
  owner.ul_StatusAndControlFlags |= OBJ_CtlFlag_ActivationBlocked;
  // Both bits are set now, and the block wins over the active flag.
  EXPECT_FALSE(timers->pfn_IsRunning(&owner));
  // Without an extended part the owner runs at normal speed, a factor of 1.
  EXPECT_EQ(timers->pfn_TimeFactor(&owner), 1.0f);
  extra.f_TimeFactor = 0.25f;
  owner.pst_Extended = &extra;
  // The extended part counts as soon as its pointer is set; the owner's identity flags are still 0
  // here.
  EXPECT_EQ(timers->pfn_TimeFactor(&owner), 0.25f);
}

// The visibility system asks collision and dynamics through the table start-up fills: a collision map
// whose first collision object moves keeps its object out of quadtrees, and the first main actor's
// dynamics speed (flat, 7.5 to 15 units a second) scales the fades.
TEST_F(EngineInitTest, VisibilityLeavesMovingMapsOutAndFadesByTheMainActorsSpeed) {
  const VIS_tdst_Hooks_& vis = VIS_Hooks();
  ASSERT_NE(vis.pfn_ColMapExcluded, nullptr);
  ASSERT_NE(vis.pfn_GetSpeed, nullptr);
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  COL_tdst_Base_ base{};
  COL_tdst_Cob_ cob{};
  COL_tdst_Cob_* cobs[1] = {&cob};
  COL_tdst_ColMap_ map{};
  map.uc_NbCob = 1;
  map.dpst_Cob = cobs;
  base.pst_ColMap = &map;
  x.pst_Col = &base;
  o.pst_Extended = &x;
  o.ul_IdentityFlags = OBJ_IdFlag_Extended | OBJ_IdFlag_ColMap | OBJ_IdFlag_Visual;
  // The pass without the flag shows that the object is otherwise accepted, so the refusal in the
  // second pass comes from the flag alone.
  for (const uint8_t flags : {uint8_t{0}, COL_C_Cob_NoMotionCulling}) {
    cob.uc_Flags = flags;
    EXPECT_EQ(VisibilityManagement::NodeQuadtree::IsObjectValid(&o), flags == 0 ? 1 : 0) << int{flags};
  }

  OBJ_tdst_GameObject_ actor{};
  OBJ_tdst_BasicParts_ parts{};
  DYN_tdst_Dyna_ dyna{};
  actor.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Dyna;
  actor.pst_Base = &parts;
  parts.pst_Dyna = &dyna;
  dyna.f_InvMass = 0.5f;
  OBJ_tdst_GameObject_* saved = AI_gpst_MainActors[0];
  AI_gpst_MainActors[0] = &actor;
  struct Case {
    MATH_tdst_Vector_ momentum;
    float factor;
  };
  // Speed is momentum times the inverse mass of 0.5. (12, 16, 0) has length 20 and gives speed 10,
  // so the factor is 1 + (10 - 7.5) / 7.5, about 1.33. (40, 0, 0) gives 20, above 15, and stops at
  // 2. (0, 0, 60) is purely vertical and leaves the factor at 1.
  const Case cases[] = {{{0, 0, 0}, 1.0f}, {{12, 16, 0}, 1.0f + 2.5f / 7.5f}, {{40, 0, 0}, 2.0f}, {{0, 0, 60}, 1.0f}};
  for (const Case& c : cases) {
    dyna.st_P = c.momentum;
    VisibilityManagement::VisibilityManager::GetInstance()->UpdateFadeState({0, 0, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(VisibilityManagement::s_fFadeSpeedFactor, c.factor) << c.momentum.x << " " << c.momentum.y << " " << c.momentum.z;
  }
  // The global must not keep the address of an actor that lives on this stack. The fade factor is
  // global as well and goes back to its neutral 1 for the tests that follow.
  AI_gpst_MainActors[0] = saved;
  VisibilityManagement::s_fFadeSpeedFactor = 1.0f;
}

}  // namespace
