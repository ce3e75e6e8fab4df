// The game's own start-up fills every hook: the engine starts as the program starts it, on the demo disc
// that the tools make, and once its frame loop runs every slot of every hook table, callback table and
// render-operation table is set, save those on the one list below, each with the subsystem that will
// fill it. A listed slot that the game fills is a finding too: it leaves the list. The same run plays the
// stage, whose spot is a texture projector: the game loads its receiver subset, draws it and projects it;
// the universe's logo video, which follows the music; and the backdrop, whose visual carries a baked light
// texture of its own that its lightmap pass draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "demo/scripts/DemoKeys.h"
#include "demo/scripts/DemoPhysics.h"
#include "demo/stage_texts.h"
#include "engine/anim/ANIhooks.h"
#include "engine/anim/EVEplay.h"
#include "engine/anim/EVEplay_keys.h"
#include "engine/audio/AudioHooks.h"
#include "engine/audio/RuloInterface.h"
#include "engine/base/LOAref.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/base/revoINOsaving.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_AlphaOccluder.h"
#include "engine/modifiers/MDFmodifier_CharacterFXBeam.h"
#include "engine/modifiers/MDFmodifier_Shadow.h"
#include "engine/modifiers/MDFmodifier_RotC.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLray.h"
#include "engine/physics/DYN.h"
#include "engine/physics/WIND.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_ui.h"
#include "engine/script/AIgao.h"
#include "engine/script/AIshell.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/MainWii.h"
#include "engine/shell/OBJscript.h"
#include "engine/shell/WORinit.h"
#include "framework/initializer.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/GFX.h"
#include "graphics/gx/GXInterface.h"
#include "ui/Text.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "graphics/visibility/VIShooks.h"
#include "platform/host/hook_table.h"
#include "platform/os/os.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/vi/vi.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndnotifyhooks.h"
#include "ui/BIK.h"

namespace {

// One table as the running game holds it: its slots, all pointer-sized.
struct Table {
  const char* name;
  size_t size;
  const host::HookTableEntry* entry;  // the table in force is asked of it
  const void* Installed() const { return entry->Installed(); }
};

template <typename T>
constexpr size_t Slots() {
  static_assert(sizeof(T) % sizeof(void*) == 0, "a hook table holds pointers only");
  return sizeof(T) / sizeof(void*);
}

constexpr size_t kMaxTables = 96;

// Every table, found in the list that the host::HookTable objects link themselves into.
std::vector<Table> AllTables() {
  std::vector<Table> tables;
  for (const host::HookTableEntry* e = host::HookTableEntry::First(); e != nullptr; e = e->Next())
    tables.push_back(Table{e->Name(), e->Size(), e});
  return tables;
}
const std::vector<Table> kTables = AllTables();

// The slots left empty: only the one that nothing fills by design, now that every subsystem is built.
// Table, slot number (in pointer-sized words), slot, reason.
struct Unbuilt {
  const char* table;
  size_t slot;
  const char* name;
  const char* reason;
};
#define UNBUILT(table, type, member, reason) \
  Unbuilt { table, offsetof(type, member) / sizeof(void*), #member, reason }
const Unbuilt kUnbuilt[] = {
    // Not a later subsystem's: the sound data loading calls a loaded-object callback only when one is
    // installed, and nothing in the system installs one.
    UNBUILT("sound data loads", Rulo::Private::DataLoadHooks, atomicObjectLoaded,
            "no part of the system installs one"),
};
#undef UNBUILT

// The render-operation table: the words of each graphic-object type's row that its module sets (every
// other word keeps the unknown type's operation), in the row's order after the type word.
enum Word : uint32_t {
  kCreateDefault = 1u << 0,
  kCreateFromBuffer = 1u << 1,
  kDuplicate = 1u << 2,
  kRelease = 1u << 3,
  kGetTexturesUsed = 1u << 4,
  kHasSomethingToRender = 1u << 5,
  kRender = 1u << 6,
  kAddRef = 1u << 7,
  kReinit = 1u << 8,
  kUser0 = 1u << 9,
};
constexpr uint32_t kRowWords = 10;
const uint32_t kOwnWords[GRO_Cul_NbTypes] = {
    0,
    kCreateFromBuffer | kDuplicate | kRelease | kGetTexturesUsed | kHasSomethingToRender | kRender,
    kCreateDefault | kCreateFromBuffer | kDuplicate | kRelease | kHasSomethingToRender,
    0,
    kCreateDefault | kCreateFromBuffer | kRelease | kAddRef | kUser0,
    kCreateDefault | kCreateFromBuffer | kDuplicate | kRelease | kUser0,
    kCreateFromBuffer | kRelease | kHasSomethingToRender,
    kRelease,
    kCreateFromBuffer | kRelease | kAddRef | kGetTexturesUsed | kHasSomethingToRender | kRender,
    0,
    kCreateFromBuffer | kRelease | kGetTexturesUsed | kHasSomethingToRender | kRender | kReinit,
    kCreateFromBuffer | kDuplicate | kRelease | kGetTexturesUsed | kHasSomethingToRender | kRender | kReinit,
    // The sub-geometry names the textures of its own elements, as a level of detail drawn as one needs.
    kCreateFromBuffer | kRelease | kGetTexturesUsed | kHasSomethingToRender | kRender,
    kCreateFromBuffer | kRelease | kGetTexturesUsed | kHasSomethingToRender | kRender,
    kCreateFromBuffer | kDuplicate | kRelease | kGetTexturesUsed | kHasSomethingToRender | kRender | kReinit,
    kCreateFromBuffer | kDuplicate | kRelease | kGetTexturesUsed | kHasSomethingToRender | kRender,
};
// Rows whose module is not built yet: they keep the unknown type's operations.
const std::set<uint32_t> kUnbuiltTypes = {};

// A row's operation words, in order.
std::vector<const void*> RowWords(const GRO_tdst_Interface_& r) {
  return {reinterpret_cast<const void*>(r.pfnp_CreateDefault),
          reinterpret_cast<const void*>(r.pfnp_CreateFromBuffer),
          reinterpret_cast<const void*>(r.pfnp_Duplicate),
          reinterpret_cast<const void*>(r.pfn_Destroy),
          reinterpret_cast<const void*>(r.pfn_GetTexturesUsed),
          reinterpret_cast<const void*>(r.pfnl_HasSomethingToRender),
          reinterpret_cast<const void*>(r.pfn_Render),
          reinterpret_cast<const void*>(r.pfn_AddRef),
          reinterpret_cast<const void*>(r.pfn_Reinit),
          reinterpret_cast<const void*>(r.pfnul_User_0)};
}

constexpr size_t kMaxSlots = 64;

// What the first retrace of the running frame loop found; taken at interrupt level, so into fixed room.
struct Snapshot {
  bool installed[kMaxTables];
  uintptr_t slots[kMaxTables][kMaxSlots];
  GRO_tdst_Interface_ rows[GRO_Cul_NbTypes];
};
Snapshot g_snapshot;
std::atomic<bool> g_taken{false};
VIRetraceCallback g_previous = nullptr;

// What the frames drew of the stage's spot: the most projectors drawn in a frame and receivers drawn
// with them, and the first drawn projector's receiver list.
struct SpotSeen {
  size_t projectors = 0, candidates = 0, receivers = 0, subsets = 0;
};
SpotSeen g_spot;
// What the stage's objects hold of their collision data once loaded: the most objects of the current world
// with a resolved collision map, and with a resolved collision instance.
struct CollisionSeen {
  size_t maps = 0, instances = 0, dynas = 0;
};
CollisionSeen g_collision;
// The frames of the universe's logo, tied to the music: the first and last frame it was to show.
int32_t g_firstSyncFrame = -1, g_lastSyncFrame = -1;

void LookAtTheLogo() {
  for (uint32_t i = 0; i < BIKmng.GetCount(); ++i) {
    const BIKPlayer* p = BIKmng.Get(static_cast<int32_t>(i));
    if (p == nullptr || p->m_iSyncSound < 0 || p->m_iSyncTargetFrame.load() < 0) continue;
    if (g_firstSyncFrame < 0) g_firstSyncFrame = p->m_iSyncTargetFrame.load();
    g_lastSyncFrame = p->m_iSyncTargetFrame.load();
  }
}

void LookAtTheSpot() {
  g_spot.projectors = std::max(g_spot.projectors, g_VisibleTextureProjectorList.size());
  g_spot.candidates = std::max(g_spot.candidates, g_DynamicObjectList.size());
  for (OBJ_tdst_GameObject_* o : g_VisibleTextureProjectorList) {
    const auto* v =
        o->pst_Base != nullptr ? static_cast<const GRO_tdst_Visu_*>(o->pst_Base->pst_Visu) : nullptr;
    if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_TextureProjector) continue;
    const auto* p = reinterpret_cast<const PRO_tdst_TextureProjector_*>(v->pst_Object);
    // The dancer's shadow projects on what it meets, with no list of its own.
    if (p->st_Receivers.empty()) continue;
    g_spot.receivers = p->st_Receivers.size();
    g_spot.subsets = 0;
    for (const PRO_ReceiverInfo& r : p->st_Receivers)
      if (r.pst_Receiver != nullptr && r.p_IndexBuffer != nullptr) ++g_spot.subsets;
  }
}

void LookAtTheCollisionData() {
  const WOR_tdst_World_* w = WOR_gpst_CurrentWorld;
  if (w == nullptr || w->st_AllObjects.base == nullptr) return;
  size_t maps = 0, instances = 0, dynas = 0;
  for (const TAB_tdst_PFelem_* e = w->st_AllObjects.base; e < w->st_AllObjects.next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    const auto* o = static_cast<const OBJ_tdst_GameObject_*>(e->p);
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0 && o->pst_Base != nullptr && o->pst_Base->pst_Dyna != nullptr)
      ++dynas;
    const COL_tdst_Base_* b = o->pst_Extended != nullptr ? o->pst_Extended->pst_Col : nullptr;
    if (b == nullptr) continue;
    if ((o->ul_IdentityFlags & OBJ_IdFlag_ColMap) != 0 && b->pst_ColMap != nullptr && b->pst_ColMap->uc_NbCob != 0 &&
        b->pst_ColMap->dpst_Cob[0] != nullptr && b->pst_ColMap->dpst_Cob[0]->uw_RefCount != 0)
      ++maps;
    const COL_tdst_Instance_* i = b->pst_Instance;
    if ((o->ul_IdentityFlags & OBJ_IdFlag_ColInstance1) != 0 && i != nullptr && i->pst_ColSet != nullptr &&
        i->uc_NbZones != 0 && i->apst_Zones[0] == &i->pst_ColSet->ast_Zones[0])
      ++instances;
  }
  g_collision.maps = std::max(g_collision.maps, maps);
  g_collision.instances = std::max(g_collision.instances, instances);
  g_collision.dynas = std::max(g_collision.dynas, dynas);
}

// The backdrop's baked light: the demo disc's texture that the backdrop's visual names, the list's entry
// for its key, and whether a lightmap pass drew with it.
constexpr uint32_t kBackdropLight = 0x3D000533;
constexpr uint32_t kLightmapBlending = 0x80007;
struct BackdropSeen {
  int32_t visualTexture = -1;  // the index a visual of the current world holds for the key
  uint32_t state = 0;          // the entry's state when it was drawn
  bool drawn = false;          // a lightmap pass set it as its texture
};
BackdropSeen g_backdrop;
MAT_tdst_DeviceOps_ g_watchedOps;
const MAT_tdst_DeviceOps_* g_gameOps = nullptr;

int32_t g_lastTexture = -1;
uint32_t g_lastBlending = 0;

void WatchTextureBlending(GDInterface* d, int32_t texture, uint32_t flags, uint32_t extended,
                          uint32_t custom) {
  g_lastTexture = texture;
  g_lastBlending = flags;
  g_gameOps->pfn_SetTextureBlending(d, texture, flags, extended, custom);
}

// A draw with the visual's texture set as a lightmap, in the mesh's second coordinates.
void WatchDrawTriangles(GDInterface* d) {
  if (g_backdrop.visualTexture >= 0 && g_lastTexture == g_backdrop.visualTexture &&
      g_lastBlending == kLightmapBlending && MAT_gst_DrawState.b_SecondUVSet != 0) {
    g_backdrop.drawn = true;
    if (const TEX_tdst_Data_* t = TEX_List_GetTexture(g_lastTexture)) g_backdrop.state = t->ul_State;
  }
  g_gameOps->pfn_DrawTriangles(d);
}

void LookAtTheBackdrop() {
  const TEX_tdst_Data_* t = TEX_pst_List_FindTexture(kBackdropLight);
  WOR_tdst_World_* w = WOR_gpst_CurrentWorld;
  if (t == nullptr || w == nullptr || w->st_AllObjects.base == nullptr) return;
  for (TAB_tdst_PFelem_* e = w->st_AllObjects.base; e < w->st_AllObjects.next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    const auto* o = static_cast<const OBJ_tdst_GameObject_*>(e->p);
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr) continue;
    const auto* v = static_cast<const GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
    if (v != nullptr && v->w_TextureIndex == t->w_Index) g_backdrop.visualTexture = v->w_TextureIndex;
  }
  // The game's own device operations, watched from the frame after the tables were read.
  if (g_gameOps == nullptr && g_taken.load() && MAT_GetDeviceOps() != nullptr &&
      MAT_GetDeviceOps()->pfn_SetTextureBlending != nullptr &&
      MAT_GetDeviceOps()->pfn_DrawTriangles != nullptr) {
    g_gameOps = MAT_GetDeviceOps();
    g_watchedOps = *g_gameOps;
    g_watchedOps.pfn_SetTextureBlending = &WatchTextureBlending;
    g_watchedOps.pfn_DrawTriangles = &WatchDrawTriangles;
    MAT_SetDeviceOps(&g_watchedOps);
  }
}

// The tassel on the dancer, a dangling bone: whether the world holds it, whether its step ran (the step
// after its reinitialisation is skipped), and the least height of its knot above its tie, in the tie's space
// (at rest the tassel stands out a third of the way to level: -0.52 of its cord of 0.6).
struct TasselSeen {
  bool found = false, stepped = false;
  float lowest = 0.0f, longest = 0.0f, shortest = 1.0f;
};
TasselSeen g_tassel;

void LookAtTheTassel() {
  const WOR_tdst_World_* w = WOR_gpst_CurrentWorld;
  if (w == nullptr || w->st_AllObjects.base == nullptr) return;
  for (const TAB_tdst_PFelem_* e = w->st_AllObjects.base; e < w->st_AllObjects.next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    const auto* o = static_cast<const OBJ_tdst_GameObject_*>(e->p);
    const MDF_Modifier* m = MDF_pst_GetFirst(o);
    if (m == nullptr || m->ul_Type != MDF_Cul_Type_RotC || o->pst_Base == nullptr ||
        o->pst_Base->pst_Hierarchy == nullptr)
      continue;
    g_tassel.found = true;
    if ((static_cast<const MDF_RotC*>(m)->ul_RotFlags & MDF_Cul_RotC_SkipStep) != 0) continue;
    g_tassel.stepped = true;
    const MATH_tdst_Vector_& t = o->pst_Base->pst_Hierarchy->st_LocalMatrix.T;
    const float length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
    g_tassel.lowest = std::min(g_tassel.lowest, t.z);
    g_tassel.longest = std::max(g_tassel.longest, length);
    g_tassel.shortest = std::min(g_tassel.shortest, length);
  }
}

// The stage's localised texts: its world names a text key, and once the world's loading pass ends the
// text module holds a world of that key (its text set is empty: the loader reads the file, builds nothing).
bool g_stageTextsLoaded = false;

void LookAtTheTexts() {
  const Text::CWorldList* texts = Text::g_pclWorldList;
  for (uint32_t t = 0; texts != nullptr && t < texts->GetCount(); ++t)
    if (texts->GetItem(t)->ul_Key == demo::kStageTextKey) g_stageTextsLoaded = true;
}

// The slots that this round filled, watched from the frame after the tables were read: each watcher counts
// the game's calls and passes them on to the game's own entry.
struct Reached {
  std::atomic<uint32_t> clipFlags{0}, clipBytes{0}, reflects{0}, followDynamics{0}, skeletons{0},
      sectorAmbient{0}, worldAmbient{0};
};
Reached g_reached;
VIS_tdst_Hooks_ g_watchedVis;
const VIS_tdst_Hooks_* g_gameVis = nullptr;
DYN_tdst_ShellHooks_ g_watchedDyn;
const DYN_tdst_ShellHooks_* g_gameDyn = nullptr;
MAT_tdst_UsedTextureHooks_ g_watchedUsed;
const MAT_tdst_UsedTextureHooks_* g_gameUsed = nullptr;
LIGHT_tdst_AmbientHooks_ g_watchedAmbient;
const LIGHT_tdst_AmbientHooks_* g_gameAmbient = nullptr;

void WatchTheFilledSlots() {
  if (g_gameVis != nullptr || VIS_GetHooks() == nullptr || DYN_pst_GetShellHooks() == nullptr ||
      MAT_pst_GetUsedTextureHooks() == nullptr || LIGHT_pst_GetAmbientHooks() == nullptr)
    return;
  g_gameVis = VIS_GetHooks();
  g_watchedVis = *g_gameVis;
  g_watchedVis.pfn_GetClipFlags = [](OBJ_tdst_GameObject_* o) {
    ++g_reached.clipFlags;
    uint8_t* byte = g_gameVis->pfn_GetClipFlags(o);
    if (byte != nullptr) ++g_reached.clipBytes;
    return byte;
  };
  g_watchedVis.pfn_VisualReflects = [](OBJ_tdst_GameObject_* o) {
    ++g_reached.reflects;
    return g_gameVis->pfn_VisualReflects(o);
  };
  VIS_SetHooks(&g_watchedVis);
  g_gameDyn = DYN_pst_GetShellHooks();
  g_watchedDyn = *g_gameDyn;
  g_watchedDyn.pfn_AnimFollowDynamics = [](OBJ_tdst_GameObject_* o, const MATH_tdst_Vector_* move) {
    ++g_reached.followDynamics;
    g_gameDyn->pfn_AnimFollowDynamics(o, move);
  };
  DYN_SetShellHooks(&g_watchedDyn);
  g_gameUsed = MAT_pst_GetUsedTextureHooks();
  g_watchedUsed = *g_gameUsed;
  g_watchedUsed.pfn_MarkSkeleton = [](OBJ_tdst_GameObject_* o, uint8_t* used) {
    ++g_reached.skeletons;
    g_gameUsed->pfn_MarkSkeleton(o, used);
  };
  MAT_SetUsedTextureHooks(&g_watchedUsed);
  g_gameAmbient = LIGHT_pst_GetAmbientHooks();
  g_watchedAmbient = *g_gameAmbient;
  g_watchedAmbient.pfnp_SectorAmbient = [](OBJ_tdst_GameObject_* o) {
    ++g_reached.sectorAmbient;
    return g_gameAmbient->pfnp_SectorAmbient(o);
  };
  g_watchedAmbient.pfnp_WorldAmbient = [](WOR_tdst_World_* w) {
    ++g_reached.worldAmbient;
    return g_gameAmbient->pfnp_WorldAmbient(w);
  };
  LIGHT_SetAmbientHooks(&g_watchedAmbient);
}

// The game's own tables back in place once the run is over.
void UnwatchTheFilledSlots() {
  if (g_gameVis == nullptr) return;
  if (VIS_GetHooks() == &g_watchedVis) VIS_SetHooks(g_gameVis);
  if (DYN_pst_GetShellHooks() == &g_watchedDyn) DYN_SetShellHooks(g_gameDyn);
  if (MAT_pst_GetUsedTextureHooks() == &g_watchedUsed) MAT_SetUsedTextureHooks(g_gameUsed);
  if (LIGHT_pst_GetAmbientHooks() == &g_watchedAmbient) LIGHT_SetAmbientHooks(g_gameAmbient);
}

// Whether the stage's world was active in the universe, so that the engine call stepped it.
bool g_worldStepped = false;

void OnRetrace(uint32_t count) {
  if (ENG_gb_EngineRunning != 0) {
    if (WOR_tdst_World_* active = WOR_pst_Universe_GetActiveWorld(0))
      g_worldStepped = g_worldStepped || active == WOR_gpst_CurrentWorld;
    LookAtTheSpot();
    LookAtTheCollisionData();
    LookAtTheLogo();
    LookAtTheBackdrop();
    LookAtTheTassel();
    LookAtTheTexts();
  }
  if (!g_taken.load() && ENG_gb_EngineRunning != 0) {
    for (size_t t = 0; t < kTables.size(); ++t) {
      const void* table = kTables[t].Installed();
      g_snapshot.installed[t] = table != nullptr;
      if (table != nullptr) std::memcpy(g_snapshot.slots[t], table, kTables[t].size);
    }
    std::memcpy(g_snapshot.rows, GRO_gast_Interface, sizeof g_snapshot.rows);
    g_taken = true;
  } else if (g_taken.load()) {
    WatchTheFilledSlots();
  }
  if (g_previous != nullptr) g_previous(count);
}

const Unbuilt* Listed(const char* table, size_t slot) {
  for (const Unbuilt& u : kUnbuilt)
    if (std::strcmp(u.table, table) == 0 && u.slot == slot) return &u;
  return nullptr;
}

TEST(GameStartUp, FillsEverySlotOfEveryTableSaveThoseOfUnbuiltSubsystemsAndProjectsTheStagesSpot) {
  static_assert(Slots<VIS_tdst_Hooks_>() <= kMaxSlots &&
                Slots<Rulo::Private::SndManagerHooks>() <= kMaxSlots);
  // Every table fits the snapshot, holds pointers only and has a name of its own, which the list of
  // unbuilt slots goes by.
  ASSERT_LE(kTables.size(), kMaxTables);
  std::set<std::string> names;
  for (const Table& t : kTables) {
    ASSERT_LE(t.size, kMaxSlots * sizeof(void*)) << t.name;
    EXPECT_EQ(t.size % sizeof(void*), 0u) << t.name;
    EXPECT_TRUE(names.insert(t.name).second) << t.name << " is named twice";
  }
  setenv("TAVELIN_DISC", TAVELIN_DEMO_DISC, 1);
  setenv("TAVELIN_FRAMES", "8", 1);
  // The standby trace that plays while no remote is connected, given as the input and replayed on the
  // console's virtual clock as the program does: the tassel's swing follows each frame's step, which the
  // host's speed and load would otherwise change.
  setenv("TAVELIN_INPUT", TAVELIN_DEMO_DISC "/input/standby.trace", 1);
  // A flash-memory directory of this run's own, as other builds' runs of this test may share the host.
  const std::filesystem::path nand =
      std::filesystem::temp_directory_path() / ("tavelin_hooks_nand_" + std::to_string(getpid()));
  std::filesystem::create_directories(nand);
  setenv("TAVELIN_NAND", nand.c_str(), 1);

  // As the program's main: the virtual clock from its fixed date, the OS, then the start-up, then the
  // start/stop cycle.
  OSHostUseVirtualTime(OSSecondsToTicks(820540800));
  OSInit();
  g_previous = VISetPreRetraceCallback(&OnRetrace);
  char program[] = "tavelin";
  char stage[] = "--StartMap-3D000100";
  char* argv[] = {program, stage, nullptr};
  MAI_StartProcess(2, argv);
  EXPECT_EQ(gamecubeMainThread(), 0);
  VISetPreRetraceCallback(g_previous);
  if (g_gameOps != nullptr) MAT_SetDeviceOps(g_gameOps);
  UnwatchTheFilledSlots();
  Quor::ShutDownEngine();
  unsetenv("TAVELIN_INPUT");
  std::filesystem::remove_all(nand);
  ASSERT_TRUE(g_taken.load()) << "the frame loop never ran";

  // The universe's scripts activate the stage's world, whose engine step then runs every frame.
  EXPECT_TRUE(g_worldStepped);
  // The spot's record (version 2, one receiver with its subset) loaded, the projector was drawn and the
  // dancer drawn as a receiver beside it; the dancer's shadow is the other projector drawn.
  EXPECT_EQ(g_spot.projectors, 2u);
  EXPECT_GE(g_spot.candidates, 1u);
  EXPECT_EQ(g_spot.receivers, 1u);
  EXPECT_EQ(g_spot.subsets, 1u);
  // The floor, both pillars and the ball, and the gallery's bowl and balls; each of the stage's dancers
  // (loaded whether or not its remote is connected), the ball, the gallery's balls and its ladybird; with
  // dynamics also the gallery swing's bead and its cable car's cabin.
  constexpr uint32_t kBalls = static_cast<uint32_t>(demo::kPhysicsBalls);
  EXPECT_EQ(g_collision.maps, 4u + 1u + kBalls);
  EXPECT_EQ(g_collision.instances, static_cast<uint32_t>(demo::kDancerCount) + 1u + kBalls + 1u);
  EXPECT_EQ(g_collision.dynas, static_cast<uint32_t>(demo::kDancerCount) + 1u + kBalls + 1u + 2u);
  // The backdrop's visual holds the list's entry for its own texture, which the disc's archive loaded into
  // the display, and its lightmap pass drew with it in the second coordinates.
  EXPECT_GE(g_backdrop.visualTexture, 0);
  EXPECT_TRUE(g_backdrop.drawn);
  EXPECT_EQ(g_backdrop.state & (TEX_Cul_State_Loaded | TEX_Cul_State_InDisplay),
            TEX_Cul_State_Loaded | TEX_Cul_State_InDisplay);
  // The tassel dangles: its step runs, it swings down from its rest under gravity and its cord keeps its length.
  EXPECT_TRUE(g_tassel.found);
  EXPECT_TRUE(g_tassel.stepped);
  EXPECT_TRUE(g_stageTextsLoaded);
  EXPECT_LT(g_tassel.lowest, -0.54f);  // below its rest of -0.52 within the eight frames at 60 Hz
  EXPECT_NEAR(g_tassel.longest, 0.6f, 1e-3f);
  EXPECT_NEAR(g_tassel.shortest, 0.6f, 1e-3f);
  // The universe's logo follows the music: the frame it is to show moves on as the music plays.
  EXPECT_GE(g_firstSyncFrame, 0);
  EXPECT_GT(g_lastSyncFrame, g_firstSyncFrame);

  // The box cull writes its clip flags into the visuals and animation parts of the stage's objects; the
  // universe asks of every visual it takes whether it shows in reflections; the lighting asks for the
  // ambients of a sector and of the world for every lit object; the stage's texture collection marks the
  // dancer's skeleton. (The stage's one object with dynamics is not animated, so no dynamics move reaches
  // the animation's stored root positions.)
  EXPECT_GT(g_reached.clipBytes.load(), 0u);
  EXPECT_GT(g_reached.reflects.load(), 0u);
  EXPECT_GT(g_reached.skeletons.load(), 0u);
  EXPECT_GT(g_reached.sectorAmbient.load(), 0u);
  EXPECT_GT(g_reached.worldAmbient.load(), 0u);

  for (size_t t = 0; t < kTables.size(); ++t) {
    const Table& table = kTables[t];
    for (size_t s = 0; s < table.size / sizeof(void*); ++s) {
      const bool set = g_snapshot.installed[t] && g_snapshot.slots[t][s] != 0;
      const Unbuilt* listed = Listed(table.name, s);
      if (listed == nullptr)
        EXPECT_TRUE(set) << table.name << ": slot " << s << " is empty"
                         << (g_snapshot.installed[t] ? "" : " (no table installed)");
      else
        EXPECT_FALSE(set) << table.name << ": " << listed->name << " is filled now: take it off the list";
    }
  }
  // Every row of the modifiers' table of kinds has its maker once the modules have started.
  for (uint32_t k = 0; k < MDF_ul_KindCount(); ++k)
    EXPECT_NE(MDF_pst_GetKindByIndex(k)->pfnp_Create, nullptr) << MDF_pst_GetKindByIndex(k)->sz_Name;
  // The unknown type's row, as the type table's start writes it.
  GRO_tdst_Interface_ unknown{};
  unknown.pfnp_CreateDefault = &GRO_p_UnknowCreateDefault;
  unknown.pfnp_CreateFromBuffer = &GRO_p_UnknowCreateFromBuffer;
  unknown.pfnp_Duplicate = &GRO_p_UnknowDuplicate;
  unknown.pfn_Destroy = &GRO_UnknownRelease;
  unknown.pfnl_HasSomethingToRender = &GRO_l_UnknowHasSomethingToRender;
  unknown.pfn_AddRef = &GRO_UnknowAddRef;
  unknown.pfn_Reinit = &GRO_UnknowReinit;
  unknown.pfnul_User_0 = &GRO_Unknow_User_0;
  const std::vector<const void*> defaults = RowWords(unknown);
  for (uint32_t type = 0; type < GRO_Cul_NbTypes; ++type) {
    const std::vector<const void*> words = RowWords(g_snapshot.rows[type]);
    const bool unbuilt = kUnbuiltTypes.count(type) != 0;
    for (uint32_t w = 0; w < kRowWords; ++w) {
      const bool own = (kOwnWords[type] & (1u << w)) != 0 && !unbuilt;
      if (own)
        EXPECT_NE(words[w], defaults[w]) << "graphic-object type " << type << ", word " << w + 1
                                         << ": its module leaves the unknown type's operation";
      else
        EXPECT_EQ(words[w], defaults[w])
            << "graphic-object type " << type << ", word " << w + 1
            << (unbuilt ? ": filled now, take the type off the list" : ": not the unknown type's operation");
    }
  }
}

}  // namespace
