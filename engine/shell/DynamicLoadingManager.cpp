/*
 * Decides each frame which portal concerns the main actor and carries out the change of world list
 * once the actor is through it. Tick runs the search, then the loader's upkeep, then the loading
 * manager. The search compares portal distances, asks the loader for the target list, and
 * remembers a portal that was in range but not yet crossed, so that the next frame can test it
 * again. A portal listed in a world is tied to its owner's world pointer, and MoveToWorld changes
 * both.
 */
#include "engine/shell/DynamicLoadingManager.h"

#include "engine/audio/AudioData.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "engine/physics/GRID.h"
#include "engine/physics/INTmain.h"
#include "engine/script/AI.h"
#include "engine/script/AImsg.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/WORload.h"
#include "engine/shell/WORuniverse.h"
#include "engine/shell/cLoader_Helper.h"
#include "framework/MEMdyn.h"

namespace {

// Start value of the closest-portal search, just under the largest float; a portal must measure
// less than this to be chosen.
constexpr float kNoDistance = 3.4028220e38f;  // bits 0x7F7FFFF8

MATH_tdst_Vector_ Position(OBJ_tdst_GameObject_* object) {
  // An object without a global matrix counts as standing at the origin.
  const MATH_tdst_Matrix_* m = object->pst_GlobalMatrix;
  return m != nullptr ? m->T : MATH_tdst_Vector_{};
}

float Dot(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MATH_tdst_Vector_ Sub(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Compares addresses only and does not read the portal; a null world or a world without an array
// lists nothing.
bool Lists(WOR_tdst_World_* world, const cPortal* portal) {
  for (uint32_t i = 0; world != nullptr && world->dpst_Portals != nullptr && i < world->ul_NbPortals; ++i)
    if (world->dpst_Portals[i] == portal) return true;
  return false;
}

WOR_tdst_World_* RegisteredWorld(uint32_t key) {
  BFManager* m = BFManager::GetInstance();
  // Both 0 and 0xFFFFFFFF mean that the key has no address, and callers see a single null for
  // either.
  const uintptr_t p = m != nullptr ? m->SearchAddressWithKey(key) : 0xFFFFFFFFu;
  return p == 0 || p == 0xFFFFFFFFu ? nullptr : reinterpret_cast<WOR_tdst_World_*>(p);
}

}  // namespace

// ---- Portals ----

cPortal::~cPortal() { _MEM_Free(dpst_Notified); }

int32_t cPortal::IsInPrefetchRange(OBJ_tdst_GameObject_* object, float* distance) const {
  float d;
  int32_t in;
  if (b_ForcedThrough != 0) {
    // The forced values are negative so that they beat any squared distance in FindClosestPortal,
    // and -2 also beats -1.
    d = -2.0f;
    in = 1;
  } else if (b_ForcedInRange != 0) {
    d = -1.0f;
    in = 1;
  } else {
    const MATH_tdst_Vector_ v = Sub(Position(object), st_PrefetchCenter);
    // Both sides are squared, which saves the root. With a stored range of 100 (radius 10), an
    // object 6 away gives 36 and is in; one exactly 10 away gives 100 and is out.
    d = Dot(v, v);
    in = d < f_PrefetchRange ? 1 : 0;
  }
  if (distance != nullptr) *distance = d;
  return in;
}

int32_t cPortal::WentThrough(OBJ_tdst_GameObject_* object) const {
  // Forcing is tested before blocking, so a portal with both flags set still counts as crossed.
  if (b_ForcedThrough != 0) return 1;
  if (b_Blocked != 0) return 0;
  const MATH_tdst_Vector_ p = Position(object);
  // The normal points to the far side. A position exactly on the plane gives 0 and is not through
  // yet.
  if (!(Dot(Sub(p, st_PlanePoint), st_PlaneNormal) > 0.0f)) return 0;
  if (INT_PointAABBox(&st_BoxMin, &st_BoxMax, &p, &st_BoxMatrix) != 0) return 1;
  // A fast object may have jumped across the plane outside the box: its step's crossing point decides.
  const OBJ_tdst_ExtraParts_* x = object->pst_Extended;
  const COL_tdst_Base_* col = x != nullptr ? x->pst_Col : nullptr;
  const COL_tdst_Instance_* instance = col != nullptr ? col->pst_Instance : nullptr;
  if (instance == nullptr || instance->pst_StartMatrix == nullptr) return 0;
  const MATH_tdst_Vector_ from = instance->pst_StartMatrix->T;
  // The plane test takes a start and a displacement, not two end points. From 8 in front of the
  // plane to 2 behind it, the step is 10 long and crosses at 0.8 of its length; that point is then
  // tested against the box.
  const MATH_tdst_Vector_ step = Sub(p, from);
  MATH_tdst_Vector_ crossing;
  if (INT_SegmentInfinitePlane(&from, &step, &st_PlanePoint, &st_PlaneNormal, &crossing) == 0) return 0;
  return INT_PointAABBox(&st_BoxMin, &st_BoxMax, &crossing, &st_BoxMatrix) != 0 ? 1 : 0;
}

void cPortal::OnPassThrough() {
  // All three flags are used up by one crossing, so a forced portal does not fire again in the
  // next frame.
  b_Blocked = b_ForcedThrough = b_ForcedInRange = 0;
  for (uint32_t i = 0; dpst_Notified != nullptr && i < ul_NbNotified; ++i)
    if (dpst_Notified[i] != nullptr) AI_SendMessageEx2(dpst_Notified[i], 2, 206, static_cast<int32_t>(ul_TargetWOL));
  RestoreWorld();
}

void cPortal::RestoreWorld() {
  if (pst_RestoreWorld == nullptr) return;
  WOR_tdst_World_* w = pst_RestoreWorld;
  MoveToWorld(w);
  // MoveToWorld has just stored the world that was left in this field. Clearing it afterwards
  // keeps the next call from moving the owner back again.
  pst_RestoreWorld = nullptr;
}

void cPortal::MoveToWorld(WOR_tdst_World_* world) {
  if (pst_Owner == nullptr) return;
  WOR_tdst_World_* from = pst_Owner->pst_World;
  if (world == from) return;
  if (from != nullptr && from->dpst_Portals != nullptr) {
    for (uint32_t i = 0; i < from->ul_NbPortals; ++i) {
      auto* p = static_cast<cPortal*>(from->dpst_Portals[i]);
      // The entry is found by owner, not by address, so an owner is expected to have one portal in
      // a world's array.
      if (p == nullptr || p->pst_Owner != pst_Owner) continue;
      // The last entry fills the gap, so the array's order is not kept. Removing index 1 of 4 puts
      // entry 3 there and leaves a count of 3.
      from->dpst_Portals[i] = from->dpst_Portals[from->ul_NbPortals - 1];
      --from->ul_NbPortals;
      if (from->ul_NbPortals == 0) {
        _MEM_Free(from->dpst_Portals);
        from->dpst_Portals = nullptr;
      } else if (void** shrunk = static_cast<void**>(
                     _MEM_p_Realloc(from->dpst_Portals, from->ul_NbPortals * sizeof(void*)))) {
        // If shrinking fails, the larger block stays in use; the lowered count alone marks the
        // end.
        from->dpst_Portals = shrunk;
      }
      break;
    }
  }
  if (world != nullptr) {
    bool listed = false;
    for (uint32_t i = 0; world->dpst_Portals != nullptr && i < world->ul_NbPortals; ++i)
      listed = listed || static_cast<cPortal*>(world->dpst_Portals[i])->pst_Owner == pst_Owner;
    if (!listed) {
      // A portal that cannot be listed stays where it was, so that nothing is lost.
      void** grown = static_cast<void**>(_MEM_p_Realloc(world->dpst_Portals, (world->ul_NbPortals + 1) * sizeof(void*)));
      if (grown == nullptr) return;
      grown[world->ul_NbPortals++] = this;
      world->dpst_Portals = grown;
    }
  }
  pst_RestoreWorld = from;
  pst_Owner->pst_World = world;
}

// ---- The manager ----

namespace DynamicLoading {

Manager* Manager::sm_pInstance = nullptr;

void Manager::InitializeInstance() {
  if (sm_pInstance == nullptr) sm_pInstance = new Manager();
}

void Manager::ShutdownInstance() {
  delete sm_pInstance;
  sm_pInstance = nullptr;
}

void Manager::Tick() {
  if (Manager* m = sm_pInstance) {
    // The search is skipped when StartDynamicLoading already ran since the last tick; the flag is
    // cleared at the end of this one.
    if (m->b_Started == 0) m->StartDynamicLoading();
  }
  if (gpLoader != nullptr) {
    if (LOA_gb_SpeedMode != 0) gpLoader->SyncLoader();
    gpLoader->DoGarbageCollect();
  }
  if (CLoadingManager::ms_pInstance != nullptr) CLoadingManager::ms_pInstance->DoLoading();
  if (sm_pInstance != nullptr) sm_pInstance->b_Started = 0;
}

void Manager::ResetCurrentPortal() {
  if (sm_pInstance != nullptr) sm_pInstance->pst_CurrentPortal = nullptr;
}

cPortal* Manager::FindClosestPortal(WOR_tdst_World_* world, OBJ_tdst_GameObject_* actor) {
  cPortal* best = nullptr;
  float bestDistance = kNoDistance;
  for (uint32_t i = 0; world != nullptr && world->dpst_Portals != nullptr && i < world->ul_NbPortals; ++i) {
    auto* p = static_cast<cPortal*>(world->dpst_Portals[i]);
    float d = 0.0f;
    if (p == nullptr || p->IsInPrefetchRange(actor, &d) == 0) continue;
    // The comparison is strict, so of two portals at equal distance the one listed first wins.
    if (d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  return best;
}

void Manager::StartDynamicLoading() {
  b_Started = 1;
  OBJ_tdst_GameObject_* actor = AI_gpst_MainActors[0];
  if (actor == nullptr || actor->pst_World == nullptr) return;
  const bool loader = LOA_gb_SpeedMode != 0 && gpLoader != nullptr;
  cPortal* portal = FindClosestPortal(actor->pst_World, actor);
  if (portal == nullptr && pst_CurrentPortal != nullptr) {
    cPortal* watched = pst_CurrentPortal;
    // The watched portal is forgotten before the test, so it gets one more chance: an actor fast
    // enough to leave the prefetch sphere within a frame can still be found to have crossed.
    pst_CurrentPortal = nullptr;
    if (watched->WentThrough(actor) != 0 && Lists(actor->pst_World, watched)) portal = watched;
  }
  if (portal == nullptr) {
    // The loader is started even without a portal in range, so requests it already holds are not
    // held up here.
    if (loader) gpLoader->StartLoader();
    return;
  }
  if (loader) {
    // The request is repeated in each frame that has a chosen portal, including the frame of the
    // crossing itself.
    gpLoader->RequestWOL(portal->ul_TargetWOL);
    gpLoader->StartLoader();
  }
  if (portal->WentThrough(actor) == 0) {
    pst_CurrentPortal = portal;
    return;
  }
  // From here on the order matters: the actor goes to the super world before the list changes, and
  // enters its new world only after the change, when the key can be looked up.
  OBJ_AssignToSuperWorld(actor);
  portal->OnPassThrough();
  if (loader)
    gpLoader->ChangeWorld(portal->ul_TargetWOL, 1);
  else
    WOR_pst_Universe_AddWorldListDyn(nullptr, portal->ul_TargetWOL, 0, 0xFFFFFFFFu, 0);
  if (CTimeManager* time = CTimeManager::GetInstance()) time->m_SkipNextUpdate = 1;
  // If the key has no registered address, the actor is left where the earlier steps put it.
  if (WOR_tdst_World_* w = RegisteredWorld(portal->ul_ActorWorldKey)) OBJ_SetWorldOfObject(actor, w);
  pst_CurrentPortal = nullptr;
}

}  // namespace DynamicLoading
