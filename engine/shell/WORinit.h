// The universe and its worlds: start and stop, the universe's singletons and worlds, the super world, the
// life of worlds (create, init, attach, close, destroy) and their views. The universe's opening and
// closing, which load and free worlds, are in WORuniverse.h.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/MATHstruct.h"

struct WOR_tdst_World_;
struct WOR_tdst_View_;
struct OBJ_tdst_GameObject_;
class GDInterface;

void WOR_InitModule();
void WOR_CloseModule();
void WOR_Universe_CreateSingletons();
void WOR_Universe_DestroySingletons();
WOR_tdst_World_* WOR_pst_Universe_GetActiveWorld(uint32_t index);
WOR_tdst_World_* WOR_pst_Universe_GetWorldPointer(uint32_t index);
void WOR_Universe_SetWorldActive(uint32_t index);
WOR_tdst_World_* WOR_World_GetWorldOfObject(const OBJ_tdst_GameObject_* object);
WOR_tdst_World_* WOR_World_GetRealWorldOfObject(const OBJ_tdst_GameObject_* object);
// The count of objects killed this frame goes back to 0.
void WOR_ResetKillGO();

void WOR_SetSuperWorld(WOR_tdst_World_* world);
WOR_tdst_World_* WOR_GetSuperWorld();

WOR_tdst_World_* WOR_pst_World_Create();
void WOR_World_Init(WOR_tdst_World_* world, uint32_t objectHint, bool withEngineTables);
void WOR_World_Attached(WOR_tdst_World_* world);
void WOR_World_Close(WOR_tdst_World_* world);
int32_t WOR_World_Destroy(WOR_tdst_World_* world);
void WOR_DestroyPortals(WOR_tdst_World_* world);

uint32_t WOR_View_Create(WOR_tdst_World_* world);
void WOR_View_Init(WOR_tdst_View_* view, const MATH_tdst_Matrix_* matrix, OBJ_tdst_GameObject_* father);
void WOR_View_FollowFather(WOR_tdst_View_* view);
void WOR_View_SetViewPoint(WOR_tdst_View_* view, const MATH_tdst_Matrix_* matrix,
                           const MATH_tdst_Vector_* unused, int32_t unusedInt, int32_t translationOnly);
void WOR_View_SetFocale(WOR_tdst_View_* view, float focal);
void WOR_View_Close(WOR_tdst_View_* view);

// The world the engine step and the loading functions work on.
extern WOR_tdst_World_* WOR_gpst_CurrentWorld;
extern WOR_tdst_World_* gpSuperWorld;
// Sorted keys of the world files merged into the super world, and the second key vector.
extern std::vector<uint32_t>* gp_MergedWOW;
extern std::vector<uint32_t>* gp_LoadedWOW;
extern int32_t WOR_g_bWorldIsBeingClosed;
extern uint32_t gKey;
extern uint32_t gLastKey;
// Set for the first frame after a load.
extern int32_t WOR_gb_FirstTrameAfterLoad;
// The display step is skipped while set.
extern int32_t WOR_gb_SkipDisplayAfterLoad;
// The world-list key of the start map ("--StartMap-"), 0xFFFFFFFF for none.
extern uint32_t WOR_gul_StartWolKey;
// The key that the last WOR_Universe_Open was given, 0xFFFFFFFF before any.
extern uint32_t WOR_gul_UniverseKey;

// The main handles: the display rectangle handed to the display step (always null), the main world (set
// by the world code) and the display device.
struct MAI_tdst_MainHandles_ {
  uint32_t ul_Reserved;
  void* pv_Rectangle;
  WOR_tdst_World_* pst_World;
  GDInterface* pst_DisplayData;
};
extern MAI_tdst_MainHandles_ MAI_gst_MainHandles;
