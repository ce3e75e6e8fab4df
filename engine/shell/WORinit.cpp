// The universe's world table, the super world, the life of worlds and their views, and the main handles.
#include "engine/shell/WORinit.h"
#include "platform/host/hook_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/audio/AudioData.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/script/AI.h"
#include "engine/shell/EOTinit.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/OBJscript.h"
#include "engine/shell/WAY.h"
#include "engine/shell/WORhooks.h"
#include "engine/objects/WORstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/effects/GFX.h"
#include "platform/os/os_report.h"
#include "ui/Text.h"

// Keeps the engine's shared world pointers and takes a world from allocation to release.
// WOR_pst_World_Create returns a zeroed block, WOR_World_Init opens its tables and first view, and
// WOR_World_Destroy runs WOR_World_Close before it frees the block. While a world closes it stands
// in as WOR_gpst_CurrentWorld, and the main handles drop it so that they do not point at freed
// memory. Views sit in one array per world, which can move whenever a view is added.
WOR_tdst_World_* WOR_gpst_CurrentWorld = nullptr;
WOR_tdst_World_* gpSuperWorld = nullptr;
std::vector<uint32_t>* gp_MergedWOW = nullptr;
std::vector<uint32_t>* gp_LoadedWOW = nullptr;
int32_t WOR_g_bWorldIsBeingClosed = 0;
uint32_t gKey = 0;
uint32_t gLastKey = 0;
int32_t WOR_gb_FirstTrameAfterLoad = 0;
int32_t WOR_gb_SkipDisplayAfterLoad = 0;
uint32_t WOR_gul_StartWolKey = 0xFFFFFFFFu;
uint32_t WOR_gul_UniverseKey = 0xFFFFFFFFu;
MAI_tdst_MainHandles_ MAI_gst_MainHandles = {};
namespace {
host::HookTable<WOR_tdst_LoaderHooks_> s_WOR_LoaderHooks("world loader");
}  // namespace
void WOR_SetLoaderHooks(const WOR_tdst_LoaderHooks_* hooks) { s_WOR_LoaderHooks.Install(hooks); }
// The table in force, or one whose slots are all empty.
const WOR_tdst_LoaderHooks_& WOR_LoaderHooks() { return s_WOR_LoaderHooks.InForce(); }

namespace {

constexpr uint32_t kRemovalsPerCheck = 64;
constexpr float kDefaultFocale = 0.9f;

// A table that was never opened has a null base and is only zeroed. The zeroing also lets a second
// close pass over it.
void CloseTable(TAB_tdst_PFtable_* t) {
  if (t->base != nullptr) TAB_PFtable_Close(t);
  *t = {};
}

}  // namespace

void WOR_InitModule() {}
void WOR_CloseModule() {}

// The user map of graphic objects has no user beyond its life: nothing is kept for it.
void WOR_Universe_CreateSingletons() {}
void WOR_Universe_DestroySingletons() {}

// Searches from `index` onwards instead of testing that entry alone: with entry 2 inactive and
// entry 3 active, index 2 gives the world at 3. Null when no active world follows.
WOR_tdst_World_* WOR_pst_Universe_GetActiveWorld(uint32_t index) {
  TAB_tdst_PFtable_* t = &WOR_gst_Universe.st_Worlds;
  if (t->base == nullptr) return nullptr;
  for (TAB_tdst_PFelem_* e = t->base + index; e < t->next; ++e)
    if (!TAB_b_IsAHole(e->p) && (e->flags & 1) != 0) return static_cast<WOR_tdst_World_*>(e->p);
  return nullptr;
}

namespace {
// The universe's entry `index`, null past the table's used part (scripts pass any index).
TAB_tdst_PFelem_* UniverseEntry(uint32_t index) {
  TAB_tdst_PFtable_* t = &WOR_gst_Universe.st_Worlds;
  if (t->base == nullptr || index >= static_cast<uint32_t>(t->next - t->base)) return nullptr;
  return t->base + index;
}
}  // namespace

// Looks at exactly one entry and ignores the active flag; a hole gives null, as an index past the
// used part does.
WOR_tdst_World_* WOR_pst_Universe_GetWorldPointer(uint32_t index) {
  TAB_tdst_PFelem_* e = UniverseEntry(index);
  return e != nullptr && !TAB_b_IsAHole(e->p) ? static_cast<WOR_tdst_World_*>(e->p) : nullptr;
}

// Sets the bit that WOR_pst_Universe_GetActiveWorld tests. An index past the used part is ignored.
void WOR_Universe_SetWorldActive(uint32_t index) {
  if (TAB_tdst_PFelem_* e = UniverseEntry(index)) e->flags |= 1;
}

// Answers with the current world whatever the object is; WOR_World_GetRealWorldOfObject reads the
// object's own link and so needs a non-null object.
WOR_tdst_World_* WOR_World_GetWorldOfObject(const OBJ_tdst_GameObject_*) { return WOR_gpst_CurrentWorld; }
WOR_tdst_World_* WOR_World_GetRealWorldOfObject(const OBJ_tdst_GameObject_* object) {
  return object->pst_World;
}

void WOR_ResetKillGO() { WOR_gi_NumKilledGO = 0; }

// Only the pointer is stored: the super world set before is not closed or freed here.
void WOR_SetSuperWorld(WOR_tdst_World_* world) { gpSuperWorld = world; }
WOR_tdst_World_* WOR_GetSuperWorld() { return gpSuperWorld; }

// The zero fill matters: WOR_World_Init tests table bases and the report buffer against null to
// tell what is already open. Returns null when the allocation fails.
WOR_tdst_World_* WOR_pst_World_Create() {
  auto* w = static_cast<WOR_tdst_World_*>(_MEM_p_Alloc(sizeof(WOR_tdst_World_), nullptr));
  if (w != nullptr) std::memset(static_cast<void*>(w), 0, sizeof(*w));
  return w;
}

// The object table is reopened at the new hint, while an active-object table already open is kept.
// World files are loaded with `withEngineTables` false, so such a world has neither the light,
// render, modifier and particle tables nor an EOT set.
void WOR_World_Init(WOR_tdst_World_* world, uint32_t objectHint, bool withEngineTables) {
  world->ul_NbObjectsHint = objectHint;
  world->pst_MainLight = nullptr;
  if (world->st_AllObjects.base != nullptr) TAB_PFtable_Close(&world->st_AllObjects);
  TAB_PFtable_Init(&world->st_AllObjects, objectHint, 0.1f);
  if (world->st_ActivObjects.base == nullptr) TAB_PFtable_Init(&world->st_ActivObjects, 1000, 0.1f);
  if (withEngineTables) {
    TAB_PFtable_Init(&world->st_LightObjects, 100, 0.1f);
    TAB_PFtable_Init(&world->st_RenderObjectsB, 100, 0.1f);
    TAB_PFtable_Init(&world->st_Modifier39Objects, 50, 0.1f);
    TAB_PFtable_Init(&world->st_ParticleObjects, 10, 0.1f);
    if (world->st_Collision.p_ReportBuffer == nullptr)
      world->st_Collision.p_ReportBuffer = _MEM_p_Alloc(WOR_Cul_ReportBufferSize, nullptr);
  }
  // Must come before WOR_View_Create, which trusts the count and the pointer when it looks for a
  // free slot.
  world->ul_NbViews = 0;
  world->dst_View = nullptr;
  WOR_View_Create(world);
  if (withEngineTables) {
    EOT_SetOfEOT_Init(&world->st_EOT);
    // Tells WOR_World_Close that the EOT set was opened and has to be closed.
    world->b_HasEngineTables = 1;
  }
  world->b_BroadPhaseRefresh = 1;
  world->pst_AllNetworks = nullptr;
}

void WOR_World_Attached(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  for (GFX_tdst_List_* list : world->apst_GFXList) GFX_Attached(list);
}

// Empties the world but leaves its block allocated; WOR_World_Destroy frees that. Rumble is
// stopped even when the world is null.
void WOR_World_Close(WOR_tdst_World_* world) {
  if (OBJ_ScriptHooks().pfn_RumbleStopAll != nullptr) OBJ_ScriptHooks().pfn_RumbleStopAll();
  if (world == nullptr) return;
  WOR_g_bWorldIsBeingClosed = 1;
  for (GFX_tdst_List_*& list : world->apst_GFXList) GFX_Free(&list, 0);
  WOR_LoaderCheckUsedTime();
  WOR_LoaderBeginCriticalSection();
  BFManager* m = BFManager::GetInstance();
  TAB_tdst_PFtable_* all = &world->st_AllObjects;
  uint32_t removed = 0;
  WOR_tdst_World_* current = WOR_gpst_CurrentWorld;
  // Object removal runs with the closing world as the current one; the previous one is put back
  // afterwards.
  WOR_gpst_CurrentWorld = world;
  // On the loader thread the destruction pass deletes the objects, children before their fathers.
  const bool destroyed = WOR_b_LoaderDestroyWorldObjects(world);
  // Base and end are read again on each turn, so the loop follows any change that a removal makes
  // to the table.
  for (uint32_t i = 0; !destroyed && all->base != nullptr && i < static_cast<uint32_t>(all->next - all->base); ++i) {
    TAB_tdst_PFelem_* e = all->base + i;
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    // The key is looked up before the removal, while the object's address is still registered.
    // gLastKey then holds the key of the object removed before this one.
    gKey = m != nullptr ? m->SearchKeyFromAddress(reinterpret_cast<uintptr_t>(o)) : 0xFFFFFFFFu;
    // The count is tested before it grows, so the time check first runs ahead of the 66th removal,
    // then after every 65 more.
    if (removed > kRemovalsPerCheck) {
      WOR_LoaderCheckUsedTime();
      removed = 0;
    }
    TAB_PFtable_RemoveElem(all, e);
    // A bone loses its table entry like the others, but is not passed to OBJ_GameObject_Remove
    // here.
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Bone) == 0) OBJ_GameObject_Remove(o, 0);
    ++removed;
    gLastKey = gKey;
  }
  // If the closing world was the current one, null is restored instead, since the pointer would
  // outlive the world.
  WOR_gpst_CurrentWorld = current == world ? nullptr : current;
  WOR_LoaderEndCriticalSection();
  WOR_LoaderCheckUsedTime();
  // Both values mean no text: 0 comes from the zeroed block, 0xFFFFFFFF from the world file
  // loader.
  if (world->ul_TextKey != 0 && world->ul_TextKey != 0xFFFFFFFFu) Text::UnloadWorldTXT(world->ul_TextKey);
  CloseTable(&world->st_AllObjects);
  CloseTable(&world->st_ActivObjects);
  CloseTable(&world->st_LightObjects);
  CloseTable(&world->st_RenderObjectsB);
  CloseTable(&world->st_Modifier39Objects);
  CloseTable(&world->st_ParticleObjects);
  if (world->b_HasEngineTables != 0) EOT_SetOfEOT_Close(&world->st_EOT);
  world->b_HasEngineTables = 0;
  _MEM_Free(world->st_Collision.p_ReportBuffer);
  world->st_Collision.p_ReportBuffer = nullptr;
  WOR_LoaderCheckUsedTime();
  if (world->pst_AllNetworks != nullptr) {
    WAY_RemoveAllNetworks(world->pst_AllNetworks);
    world->pst_AllNetworks = nullptr;
  }
  if (MAI_gst_MainHandles.pst_World == world) MAI_gst_MainHandles.pst_World = nullptr;
  _MEM_Free(world->dst_View);
  world->dst_View = nullptr;
  world->ul_NbViews = 0;
  // Clearing the flag keeps a second close from releasing the AI system again.
  if (world->b_UsesAISystem != 0) {
    if (OBJ_ScriptHooks().pfn_SystemRelease != nullptr) OBJ_ScriptHooks().pfn_SystemRelease();
    world->b_UsesAISystem = 0;
  }
  OBJ_BlockPool_Release(&world->st_ObjectPool);
  WOR_g_bWorldIsBeingClosed = 0;
}

// A null world counts as done and gives 1. The block is freed last, because each step before it
// still reads the world.
int32_t WOR_World_Destroy(WOR_tdst_World_* world) {
  if (world == nullptr) return 1;
  WOR_World_Close(world);
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(world));
  if (MAI_gst_MainHandles.pst_World == world) MAI_gst_MainHandles.pst_World = nullptr;
  // The display must let go of the world before its memory is freed.
  if (GDInterface* d = MAI_gst_MainHandles.pst_DisplayData; d != nullptr && d->pst_World == world)
    d->DetachWorld();
  WOR_DestroyPortals(world);
  auto** sectors = reinterpret_cast<SInaudibleSector**>(&world->pst_InaudibleSectors);
  CInaudibleSectors::Destroy(sectors);
  _MEM_Free(world);
  return 1;
}

// Pointer and count are reset together, so that no walk by count reaches the freed array.
void WOR_DestroyPortals(WOR_tdst_World_* world) {
  _MEM_Free(world->dpst_Portals);
  world->dpst_Portals = nullptr;
  world->ul_NbPortals = 0;
}

// Takes the first slot whose pfn_Update is null, else grows the array by one: with two views in
// use, it allocates three, copies two and returns 2. Growing moves the array, so pointers to views
// held from before become stale. A failed allocation returns 0, which is also the index of the
// first view.
uint32_t WOR_View_Create(WOR_tdst_World_* world) {
  uint32_t i = 0;
  while (i < world->ul_NbViews && world->dst_View[i].pfn_Update != nullptr) ++i;
  if (i == world->ul_NbViews) {
    const uint32_t bytes = (world->ul_NbViews + 1) * static_cast<uint32_t>(sizeof(WOR_tdst_View_));
    auto* views = static_cast<WOR_tdst_View_*>(_MEM_p_Alloc(bytes, nullptr));
    if (views == nullptr) return 0;
    if (world->dst_View != nullptr) std::memcpy(views, world->dst_View, bytes - sizeof(WOR_tdst_View_));
    _MEM_Free(world->dst_View);
    world->dst_View = views;
    ++world->ul_NbViews;
  }
  WOR_tdst_View_* v = &world->dst_View[i];
  MATH_tdst_Matrix_ identity;
  MATH_SetIdentityMatrix(&identity);
  WOR_View_Init(v, &identity, nullptr);
  v->f_Focale = kDefaultFocale;
  v->f_ViewportX = 0.0f;
  v->f_ViewportY = 0.0f;
  v->f_ViewportWidth = 1.0f;
  v->f_ViewportHeight = 1.0f;
  v->pst_Display = GDI_pst_GlobalDD;
  // A later view takes the focal length of view 0; for view 0 itself this keeps the default set
  // above.
  v->f_Focale = world->dst_View[0].f_Focale;
  return i;
}

// Both viewpoints start equal, so the view shows no movement at first. Setting pfn_Update is also
// what marks the slot as taken for WOR_View_Create.
void WOR_View_Init(WOR_tdst_View_* view, const MATH_tdst_Matrix_* matrix, OBJ_tdst_GameObject_* father) {
  std::memset(static_cast<void*>(view), 0, sizeof(*view));
  view->uc_Flags = 1;
  view->st_ViewPoint = *matrix;
  view->st_OldViewPoint = *matrix;
  view->pst_Father = father;
  view->pfn_Update = WOR_View_FollowFather;
}

// Without a father the viewpoint stays as last set. The old viewpoint is not updated here.
void WOR_View_FollowFather(WOR_tdst_View_* view) {
  if (view->pst_Father != nullptr) OBJ_MakeAbsoluteMatrix(view->pst_Father, &view->st_ViewPoint);
}

// The old viewpoint is saved before the change. With `translationOnly` the rest of the matrix is
// kept, and the translation bit is added to its type so that the new position is declared there.
void WOR_View_SetViewPoint(WOR_tdst_View_* view, const MATH_tdst_Matrix_* matrix, const MATH_tdst_Vector_*,
                           int32_t, int32_t translationOnly) {
  view->st_OldViewPoint = view->st_ViewPoint;
  if (translationOnly != 0) {
    view->st_ViewPoint.T = matrix->T;
    view->st_ViewPoint.lType |= MATH_Ci_Translation;
  } else {
    view->st_ViewPoint = *matrix;
  }
}

void WOR_View_SetFocale(WOR_tdst_View_* view, float focal) { view->f_Focale = focal; }
// Leaves pfn_Update set, so the slot stays taken; the view array is freed by WOR_World_Close.
void WOR_View_Close(WOR_tdst_View_*) {}

