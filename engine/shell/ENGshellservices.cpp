// The shell's object operations offered to the script library's object families.
#include "engine/shell/ENGshellservices.h"

#include <vector>

#include "engine/base/TAB.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/INTSnP.h"
#include "engine/script/AI.h"
#include "engine/script/AIshell.h"
#include "engine/shell/EOTinit.h"
#include "engine/shell/WORload.h"
#include "engine/shell/WORuniverse.h"
#include "engine/shell/WORrender.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/OBJorientparts.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/WORreinit.h"
#include "engine/shell/cLoader_Helper.h"
#include "platform/dvd/dvd.h"

namespace {

constexpr uint32_t kAllDuplicateFlags = 0xFFFFFFFFu;
// Bounds the walk along a modifier chain, so that a chain linked back on itself ends in a null
// result instead of an endless loop.
constexpr uint32_t kMaxChain = 4096;

// A null position skips the placing below and leaves the copy where the duplication put it. The
// result is null when the duplication fails, and nothing has been registered by then.
OBJ_tdst_GameObject_* DuplicateAt(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position,
                                  OBJ_tdst_GameObject_* worldObject) {
  OBJ_tdst_GameObject_* copy =
      OBJ_GameObject_Duplicate(WOR_gpst_CurrentWorld, object, 1, 0, position, 0, nullptr, kAllDuplicateFlags);
  if (copy == nullptr) return nullptr;
  if (position != nullptr) {
    // The position goes in as the initial one and is then restored from there, so a later return
    // to the initial place brings the copy here.
    OBJ_SetInitialAbsolutePosition(copy, position);
    OBJ_RestoreInitialPos(copy);
  }
  // The world of the given object wins over the current one; with neither, the copy keeps what the
  // duplication gave it.
  if (worldObject != nullptr)
    OBJ_SetWorldOfObject(copy, worldObject);
  else if (WOR_gpst_CurrentWorld != nullptr)
    OBJ_SetWorldOfObject(copy, WOR_gpst_CurrentWorld);
  ENG_ReinitOneObject(copy, 13);
  if (SnP::Manager::sm_pInstance != nullptr) SnP::Manager::sm_pInstance->AddObject(copy, 0);
  return copy;
}

// When the loader accepts the object for its garbage collection, nothing else happens here, so the
// object still exists on return. Otherwise it is taken out of everything that lists it first and
// removed last, because each step before that still reads it.
void DestroyGenerated(OBJ_tdst_GameObject_* object) {
  if (gpLoader != nullptr && gpLoader->AddToGarbageCollect(cLoaderGC_DestroyObject, object)) return;
  if (WOR_gpst_CurrentWorld != nullptr) WOR_World_DetachObject(WOR_gpst_CurrentWorld, object);
  // An index of 0xFFFF stands for an object without a broad-phase entry, which has nothing to
  // remove.
  if (SnP::Manager::sm_pInstance != nullptr && object->uw_BroadPhaseIndex != 0xFFFF)
    SnP::Manager::sm_pInstance->RemoveObject(object, 0);
  // The object's own world may differ from the current one; the comparison keeps one world from
  // being detached twice.
  if (object->pst_World != nullptr && object->pst_World != WOR_gpst_CurrentWorld)
    WOR_World_DetachObject(object->pst_World, object);
  OBJ_GameObject_Remove(object, 0);
}

void DropHierarchyKeepPlace(OBJ_tdst_GameObject_* object) {
  // The global placement has to be worked out while the hierarchy part still exists, since the
  // identity change at the end frees it.
  OBJ_ComputeGlobalWhenHie(object);
  const uint32_t id = object->ul_IdentityFlags;
  if (WOR_tdst_World_* w = WOR_gpst_CurrentWorld; w != nullptr && w->b_HasEngineTables != 0)
    TAB_PFtable_RemoveElemWithPointer(&w->st_EOT.st_BoneHanging, object);
  // The identity change frees the hierarchy part and takes the object out of the hierarchy table.
  OBJ_ChangeIdentityFlags(object, id & ~OBJ_IdFlag_Hierarchy, id);
}

// The index counts matching modifiers only, from 0: in a chain of types 5, 7, 5, asking for type 5
// with index 1 gives the third modifier. A null object, an object without extended part or an
// index past the last match gives null.
MDF_Modifier* ModifierByType(OBJ_tdst_GameObject_* object, uint32_t type, int32_t index) {
  OBJ_tdst_ExtraParts_* x = object != nullptr ? object->pst_Extended : nullptr;
  int32_t n = 0;
  uint32_t walked = 0;
  for (MDF_Modifier* m = x != nullptr ? x->pst_Modifiers : nullptr; m != nullptr && walked < kMaxChain;
       m = m->pst_Next, ++walked) {
    if (m->ul_Type != type) continue;
    if (n++ == index) return m;
  }
  return nullptr;
}

constexpr uint32_t kCtlPaused = OBJ_CtlFlag_ActivationBlocked;  // also marks killed objects
// Either of these two marks exempts an object from a pause made with a mask; a pause with mask 0
// ignores both.
constexpr uint32_t kCtlNoPause = 0x8000000u;
constexpr uint16_t kStatusNoPause = 0x8000u;

// Mask 0 takes every active object of the table. Any other mask takes those sharing at least one
// identity bit with it: with mask 0x6, identity 0x4 is paused and identity 0x8 is passed over.
void PauseWorld(uint32_t index, uint32_t mask) {
  WOR_tdst_World_* w = WOR_pst_Universe_GetWorldPointer(index);
  if (w == nullptr) return;
  // The walk collects first: deactivation takes objects out of the table it walks.
  std::vector<OBJ_tdst_GameObject_*> paused;
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(&w->st_ActivObjects, [&](OBJ_tdst_GameObject_* o) {
    if (mask != 0 && (o->ul_IdentityFlags & mask) == 0) return;
    if ((o->ul_StatusAndControlFlags & OBJ_StFlag_Active) == 0) return;
    if (mask != 0 && ((o->uw_Status2 & kStatusNoPause) != 0 || (o->ul_StatusAndControlFlags & kCtlNoPause) != 0))
      return;
    paused.push_back(o);
  });
  for (OBJ_tdst_GameObject_* o : paused) {
    // The block is set before the deactivation, so the object is already barred from flag-checked
    // activation when it leaves the active table.
    o->ul_StatusAndControlFlags |= kCtlPaused;
    WOR_DeactivateObject(o, w);
    MDF_Pause(o, 1);
  }
  // Holes are removed once, after the last deactivation, rather than for each object.
  WOR_RemoveHolesInTables(w);
  w->b_BroadPhaseRefresh = 1;
}

void Resume(OBJ_tdst_GameObject_* o, WOR_tdst_World_* w) {
  // The block must go first: the activation below checks the object's flags and would refuse it
  // otherwise.
  o->ul_StatusAndControlFlags &= ~kCtlPaused;
  WOR_ActivateObjectIfFlagsAllow(o, w);
  MDF_UnPause(o, 1);
}

void UnpauseWorld(uint32_t index, uint32_t mask) {
  // The menu's configuration file is read and dropped, as the console's menu glue does.
  DVDFileInfo file;
  if (DVDOpen("HomeButton2/config.txt", &file)) {
    // Disc reads need a buffer aligned to 32 bytes and a length that is a multiple of 32. The
    // content is never looked at, and a file that does not open is simply skipped.
    alignas(32) uint8_t buffer[32];
    DVDReadPrio(&file, buffer, sizeof buffer, 0, 2);
    DVDClose(&file);
  }
  WOR_tdst_World_* w = WOR_pst_Universe_GetWorldPointer(index);
  if (w == nullptr) return;
  // The walk covers all objects of the world, not the active ones, because pausing took its
  // objects out of the active table.
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(&w->st_AllObjects, [&](OBJ_tdst_GameObject_* o) {
    if ((o->ul_IdentityFlags & mask) != 0) Resume(o, w);
  });
  // A main actor need not be listed in this world, so each is looked at separately. The pause test
  // passes over those the walk above has already resumed.
  for (OBJ_tdst_GameObject_* actor : AI_gpst_MainActors)
    if (actor != nullptr && (actor->ul_StatusAndControlFlags & kCtlPaused) != 0 &&
        (actor->ul_IdentityFlags & mask) != 0)
      Resume(actor, w);
  // This runs after the objects are active again, so that the update works on their resumed state.
  if (SnP::Manager* snp = SnP::Manager::sm_pInstance) {
    if (WOR_tdst_World_* super = WOR_GetSuperWorld()) snp->UpdateFromActiveObjects(&super->st_AllObjects);
    snp->Update(1);
  }
  // The sort waits until all objects are back, so each script table is sorted once and not per
  // object. Without engine tables the request stays pending.
  if (w->b_AISortNeeded != 0 && w->b_HasEngineTables != 0) {
    EOT_AISortWithPriority(&w->st_EOT.st_AI);
    EOT_AISortWithPriority(&w->st_EOT.st_AICallback13);
    EOT_AISortWithPriority(&w->st_EOT.st_AICallback2);
    w->b_AISortNeeded = 0;
  }
}

// The world pointer is fetched after the activation and also stored in the main script handles, so
// both the caller and the scripts get the same world.
WOR_tdst_World_* ActivateWorld(uint32_t index) {
  WOR_Universe_SetWorldActive(index);
  WOR_tdst_World_* w = WOR_pst_Universe_GetActiveWorld(index);
  MAI_gst_MainHandles.pst_World = w;
  return w;
}

// The flash matrix follows the global one.
void UpdateFlash(OBJ_tdst_GameObject_* object) {
  // Objects without a flash matrix are left alone; one that has it must also have a global matrix,
  // which is read unchecked.
  if (MATH_tdst_Matrix_* flash = OBJ_pst_GetFlashMatrix(object)) *flash = *object->pst_GlobalMatrix;
}

// The entries are matched to the fields of AI_tdst_ShellServices_ by position alone. Two entries
// of the same function type put in the wrong order would still compile, so a new service must go
// at the place its field has. The lambdas capture nothing, which lets them convert to plain
// function pointers, and they read their globals at each call.
const AI_tdst_ShellServices_ kServices = {
    DuplicateAt,
    ENG_ReinitOneObject,
    DestroyGenerated,
    OBJ_FlagsControlSet,
    OBJ_GetName,
    OBJ_HierarchySet,
    OBJ_HierarchyReset,
    OBJ_ComputeGlobalWhenHie,
    OBJ_ComputeLocalWhenHie,
    OBJ_ComputeGlobalWithLocal,
    DropHierarchyKeepPlace,
    OBJ_AssignToSuperWorld,
    ModifierByType,
    OBJ_SetPosition,
    OBJ_SetAbsolutePosition,
    OBJ_SightGeneralSet,
    OBJ_SightSet,
    OBJ_BankingSet,
    OBJ_SightGet,
    OBJ_BankingGet,
    OBJ_HorizonGet,
    OBJ_ZoomSet,
    OBJ_ScaleSet,
    UpdateFlash,
    OBJ_pst_GetFlashMatrix,
    [] { return ENG_gb_EVERunning; },
    WOR_LoadListEx,
    ActivateWorld,
    [] { ENG_gb_NeedToReinit = 1; },
    PauseWorld,
    UnpauseWorld,
    [] { return WOR_gul_StartWolKey; },
    [] { return WOR_gul_CurrentWolKey; },
    [](int32_t on) { WOR_gb_EnableRendering = on; },
    OBJ_b_TestFlag,
    [](OBJ_tdst_GameObject_* o) { OBJ_g_pCurrentInitObject = o; },
};

}  // namespace

// Only the address is handed over; the table has static storage, so it stays valid for the whole
// run.
void ENG_FillShellServices() { AI_SetShellServices(&kServices); }
