
/*
 * Takes game objects and loader resources out of play in steps, through four singletons that each
 * keep a list and work it off later. Destroy requests wait in a small fixed array until a flush
 * moves them into the collector's locked list, and a collecting run carries them out under a
 * budget. Destroying a closed world goes extract, sort, destroy, with a flush after each entry.
 * The collector and the destroy helper share the flag OBJ_Status2_DestroyQueued: it is set when an
 * object is queued and cleared just before its deletion.
 */
#include <algorithm>

#include "engine/anim/ANI.h"
#include "engine/audio/AudioManager.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/GRID.h"
#include "engine/physics/INTSnP.h"
#include "engine/script/AI.h"
#include "engine/shell/GRPmain.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJscript.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/cLoaderHooks.h"
#include "engine/shell/cLoader_Helper.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"

GarbageCollector* GarbageCollector::sm_pInstance = nullptr;
ObjectDestroyHelper* ObjectDestroyHelper::sm_pInstance = nullptr;
ObjectDetachHelper* ObjectDetachHelper::sm_pInstance = nullptr;
ObjectDeactivateHelper* ObjectDeactivateHelper::sm_pInstance = nullptr;

namespace {

// Bounds the climb in ComputeRemoveOrder, so that even a chain of fathers that closes on itself
// ends after 256 steps.
constexpr uint32_t kMaxFatherDepth = 256;
constexpr uint64_t kDetachSliceUs = 10000;

// The link counts only when the identity flag announces a hierarchy and both records exist;
// otherwise the object is treated as a root and null comes back.
OBJ_tdst_GameObject_* Father(const OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr ||
      o->pst_Base->pst_Hierarchy == nullptr)
    return nullptr;
  return o->pst_Base->pst_Hierarchy->pst_Father;
}

bool IsBone(const OBJ_tdst_GameObject_* o) { return (o->ul_IdentityFlags & OBJ_IdFlag_Bone) != 0; }

void RemoveFromBroadPhase(OBJ_tdst_GameObject_* o) {
  // Index 0xFFFF marks an object that is not in the broad phase, so there is nothing to remove.
  if (o->uw_BroadPhaseIndex != 0xFFFF && SnP::Manager::sm_pInstance != nullptr)
    SnP::Manager::sm_pInstance->RemoveObject(o, 1);
}

void TellAudioObjectGoes(OBJ_tdst_GameObject_* o) {
  if (CAudioManager::ms_pInstance != nullptr)
    CAudioManager::ms_pInstance->SendMessage(CAudioManager::eMsg_StopObject, 0xFFFFFFFFu, o,
                                             CAudioInfo::kDefaultAudioType, nullptr);
  // The flag goes even without an audio manager, so DeactivateAllObjects does not pick the object
  // up for audio again.
  o->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_Audio);
}

}  // namespace

// ---- Garbage collector ----

void GarbageCollector::Initialize() {
  // A second call keeps the existing collector together with its waiting requests.
  if (sm_pInstance == nullptr) sm_pInstance = new GarbageCollector();
}

void GarbageCollector::Shutdown() {
  // Requests still waiting are dropped with the lists, not run. The null pointer lets a later
  // Initialize create a new collector.
  delete sm_pInstance;
  sm_pInstance = nullptr;
}

bool GarbageCollector::AddObject(uint32_t kind, void* pointer) {
  // Only destroy requests pass through the temporary array and the checks below; every other kind
  // goes straight into the locked list.
  if (kind != cLoaderGC_DestroyObject) return DoAddObject(kind, pointer);
  auto* o = static_cast<OBJ_tdst_GameObject_*>(pointer);
  // Already waiting here or in the destroy helper, which sets the same flag: the request counts as
  // accepted but adds no second entry, so the object is deleted once.
  if ((o->uw_Status2 & OBJ_Status2_DestroyQueued) != 0) return true;
  // With 32 requests waiting the next one is refused before the object is touched, so the caller
  // finds it unchanged when it does the work itself.
  if (m_ulTemporary >= kTemporaryEntries) {
    LOG_Msg(64, 2, "Too many temporary garbage collection requests...\n");
    return false;
  }
  // The father may be deleted while this object waits, so the link upwards is cut now.
  if (o->pst_Base != nullptr && o->pst_Base->pst_Hierarchy != nullptr) o->pst_Base->pst_Hierarchy->pst_Father = nullptr;
  o->uw_Status2 |= OBJ_Status2_DestroyQueued;
  m_aTemporary[m_ulTemporary++] = Entry{kind, pointer};
  return true;
}

bool GarbageCollector::DoAddObject(uint32_t kind, void* pointer) {
  CriticalSections::AutoSection section(CriticalSections::eCS_LoaderGarbage);
  m_Entries.push_back(Entry{kind, pointer});
  return true;
}

void GarbageCollector::DoFlushTemporaryRequests() {
  CriticalSections::AutoSection section(CriticalSections::eCS_LoaderGarbage);
  // The requests keep their order and go behind those already listed; one lock covers the whole
  // move.
  for (uint32_t i = 0; i < m_ulTemporary; ++i) m_Entries.push_back(m_aTemporary[i]);
  m_ulTemporary = 0;
}

void GarbageCollector::DoGarbageCollect() {
  if (m_Entries.empty()) return;
  CriticalSections::AutoSection section(CriticalSections::eCS_LoaderGarbage);
  // Counts the cost of this run's deletions only; releases, personality sets, system contexts and
  // audio messages are free and are never put off.
  uint32_t budget = 0;
  std::vector<Entry> left;
  // The entries are taken out first: a deletion may queue new requests.
  std::vector<Entry> entries;
  entries.swap(m_Entries);
  for (const Entry& e : entries) {
    cLoader_MediaErrorBlock();
    switch (e.kind) {
      case cLoaderGC_ReleaseGraphic:
        GRO_Struct_Release(static_cast<GRO_tdst_Struct_*>(e.pointer));
        break;
      case cLoaderGC_Personalities: {
        auto* set = static_cast<OBJ_tdst_PersonalitySet_*>(e.pointer);
        // At most three slots are visited, whatever the count says; the set itself is freed
        // afterwards even when no destroy hook is installed.
        for (uint32_t i = 0; i < set->ul_Count && i < 3; ++i)
          if (set->apst_Personalities[i] != nullptr && OBJ_ScriptHooks().pfn_DestroyPersonality != nullptr)
            OBJ_ScriptHooks().pfn_DestroyPersonality(set->apst_Personalities[i]);
        _MEM_Free(set);
        break;
      }
      case cLoaderGC_SystemContext:
        if (OBJ_ScriptHooks().pfn_DestroySystemContext != nullptr)
          OBJ_ScriptHooks().pfn_DestroySystemContext(e.pointer);
        break;
      case cLoaderGC_AudioObject:
        TellAudioObjectGoes(static_cast<OBJ_tdst_GameObject_*>(e.pointer));
        break;
      case cLoaderGC_DestroyObject:
      case cLoaderGC_DeleteObject: {
        // The test comes before the cost is added, so a run can overshoot. Four animated objects
        // cost 16 and the fifth waits, but after 15 plain ones an animated object still goes,
        // which makes 19.
        if (budget >= kBudget) {
          left.push_back(e);
          break;
        }
        auto* o = static_cast<OBJ_tdst_GameObject_*>(e.pointer);
        // A destroy request still has to take the object out of its worlds and the broad phase; a
        // delete request goes straight to the deletion below.
        if (e.kind == cLoaderGC_DestroyObject) {
          if (WOR_gpst_CurrentWorld != nullptr) WOR_World_DetachObject(WOR_gpst_CurrentWorld, o);
          RemoveFromBroadPhase(o);
          // The current world was dealt with above, so only a different owner needs a second
          // detach.
          if (o->pst_World != nullptr && o->pst_World != WOR_gpst_CurrentWorld) WOR_World_DetachObject(o->pst_World, o);
          // Lists the members of a group object for RObjList::FreeObjects while the group can
          // still be reached through the object.
          GroupObjList.ParseGroups(o);
        }
        budget += (o->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0 ? kAnimatedCost : 1;
        // With the flag clear, ObjectDestroyHelper::OnRemoveObject returns at once for this object
        // instead of searching its list.
        o->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_DestroyQueued);
        OBJ_GameObject_Delete(o, 0);
        break;
      }
      default:
        break;  // an unknown kind is dropped
    }
  }
  // What the deletions queued meanwhile stays behind what waits for the next run.
  left.insert(left.end(), m_Entries.begin(), m_Entries.end());
  // Postponed requests come first and the newly queued ones after them, so a steady flow of new
  // requests cannot push old ones back.
  m_Entries.swap(left);
}

// ---- Destruction of a closed world's objects ----

bool ObjectDestroyHelper::DestroyWorldObjects(WOR_tdst_World_* world) {
  // ComputeRemoveOrder reads this world while the objects are extracted, so it must be set before
  // ExtractObjects.
  m_pWorld = world;
  ExtractObjects();
  // The highest order comes first, which puts children before their fathers. Entries of equal
  // order have no fixed sequence among themselves.
  std::sort(m_Entries.begin(), m_Entries.end(),
            [](const Entry& a, const Entry& b) { return Entry::Sort(a, b) < 0; });
  // All groups are parsed before the first deletion, because parsing reads the extended part of
  // objects that DestroyObjects is about to delete.
  for (const Entry& e : m_Entries)
    if (e.pst_Object != nullptr) GroupObjList.ParseGroups(e.pst_Object);
  DestroyObjects();
  m_pWorld = nullptr;
  return true;
}

void ObjectDestroyHelper::ExtractObjects() {
  TAB_tdst_PFtable_* t = &m_pWorld->st_AllObjects;
  for (uint32_t i = 0; t->base != nullptr && i < static_cast<uint32_t>(t->next - t->base); ++i) {
    void* p = t->base[i].p;
    // Holes and slot values with the lowest bit set are not taken as object pointers.
    if (TAB_b_IsAHole(p) || (reinterpret_cast<uintptr_t>(p) & 1u) != 0) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(p);
    // Bones are queued through their skeleton instead, when its last user goes; taking them here
    // too would list them twice.
    if (IsBone(o)) continue;
    // The null world means that DestroyObjects does not detach the object before deleting it.
    QueueObject(o, nullptr);
  }
}

void ObjectDestroyHelper::QueueObject(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  AddObject(object, world);
  // This can recurse: a bone that is itself animated brings in its own skeleton.
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0) ExtractSkeleton(object);
}

void ObjectDestroyHelper::ExtractSkeleton(OBJ_tdst_GameObject_* object) {
  if (object->pst_Base == nullptr || object->pst_Base->pst_Visu == nullptr) return;
  auto* a = static_cast<ANI_st_GameObjectAnim_*>(object->pst_Base->pst_Visu);
  // A saved skeleton takes precedence over the one in use, and only the chosen one loses a user.
  FreeSkeleton(a->pst_SavedSkeleton != nullptr ? a->pst_SavedSkeleton : a->pst_Skeleton);
  FreeSkeleton(a->pst_SavedSkeletonModel != nullptr ? a->pst_SavedSkeletonModel : a->pst_SkeletonModel);
  // The groups may be freed by now, so the object must not keep pointers to them until its own
  // deletion.
  a->pst_Skeleton = a->pst_SavedSkeleton = nullptr;
  a->pst_SkeletonModel = a->pst_SavedSkeletonModel = nullptr;
}

void ObjectDestroyHelper::FreeSkeleton(OBJ_tdst_Group_* group) {
  // Each call gives up one user. With two users the first call leaves one and returns; the second
  // reaches zero and frees the group.
  if (group == nullptr || --group->l_NbUsers > 0) return;
  if (TAB_tdst_PFtable_* t = group->pst_AllObjects) {
    for (uint32_t i = 0; t->base != nullptr && i < static_cast<uint32_t>(t->next - t->base); ++i) {
      void* p = t->base[i].p;
      if (TAB_b_IsAHole(p)) continue;
      auto* bone = static_cast<OBJ_tdst_GameObject_*>(p);
      // Relies on the bones standing at the front of the table: the first object that is not a
      // bone ends the scan.
      if (!IsBone(bone)) break;
      QueueObject(bone, WOR_gpst_CurrentWorld);
    }
  }
  // Only the group goes here. Its bones live on until DestroyObjects, which finds them through
  // their own entries.
  OBJ_FreeGroup(group);
}

void ObjectDestroyHelper::AddObject(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  // The order is computed on queueing, while the fathers are still alive to be followed.
  m_Entries.push_back(Entry{object, world, ComputeRemoveOrder(object)});
  object->uw_Status2 |= OBJ_Status2_DestroyQueued;
}

// Counts the fathers above the object that belong to the world. In a loaded chain the root gets 0,
// its child 1 and the grandchild 2; under a generated root the same three get 64, 65 and 66.
int32_t ObjectDestroyHelper::ComputeRemoveOrder(OBJ_tdst_GameObject_* object) const {
  int32_t order = 0;
  OBJ_tdst_GameObject_* top = object;
  for (uint32_t depth = 0; depth < kMaxFatherDepth; ++depth) {
    OBJ_tdst_GameObject_* f = Father(top);
    if (f == nullptr) break;
    // A father from elsewhere ends the climb unless the world's table lists it. The pointer
    // comparison comes first to spare the table search in the usual case.
    if (m_pWorld != nullptr && f->pst_World != m_pWorld &&
        TAB_pst_PFtable_GetElemWithPointer(&m_pWorld->st_AllObjects, f) == nullptr)
      break;
    ++order;
    top = f;
  }
  // The root decides for its whole hierarchy. Adding 64 puts generated objects ahead of loaded
  // ones with up to 63 fathers.
  if ((top->ul_IdentityFlags & OBJ_IdFlag_Generated) != 0) order += 64;
  return order;
}

void ObjectDestroyHelper::OnRemoveObject(OBJ_tdst_GameObject_* object) {
  if ((object->uw_Status2 & OBJ_Status2_DestroyQueued) == 0) return;
  // Entries before the current position are finished, so the search starts there.
  for (size_t i = m_ulPosition; i < m_Entries.size(); ++i)
    if (m_Entries[i].pst_Object == object) {
      // The entry is emptied, not erased: erasing would shift the entries under the loop in
      // DestroyObjects.
      m_Entries[i].pst_Object = nullptr;
      return;
    }
}

void ObjectDestroyHelper::DestroyObjects() {
  GarbageCollector* gc = GarbageCollector::sm_pInstance;
  for (m_ulPosition = 0; m_ulPosition < m_Entries.size(); ++m_ulPosition) {
    Entry& e = m_Entries[m_ulPosition];
    if (OBJ_tdst_GameObject_* o = e.pst_Object) {
      o->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_DestroyQueued);
      if (e.pst_World != nullptr) WOR_World_DetachObject(e.pst_World, o);
      const bool light = (o->ul_IdentityFlags & OBJ_IdFlag_Light) != 0;
      // A light is handed to the collector as a delete request. When the loader is missing or
      // refuses it, the light is deleted here like any other object.
      if (!(light && gpLoader != nullptr && gpLoader->AddToGarbageCollect(cLoaderGC_DeleteObject, o))) {
        e.pst_Object = nullptr;
        OBJ_GameObject_Delete(o, 0);
      }
    }
    // Emptying the temporary array after each entry gives the next deletion all 32 places again.
    if (gc != nullptr) gc->DoFlushTemporaryRequests();
  }
  m_Entries.clear();
  m_ulPosition = 0;
}

// ---- Detaching a purged world's objects ----

uint32_t ObjectDetachHelper::AddObject(OBJ_tdst_GameObject_* object) {
  m_Objects.push_back(object);
  return static_cast<uint32_t>(m_Objects.size() - 1);
}

void ObjectDetachHelper::DetachAllObjects(WOR_tdst_World_* world) {
  // Without a world the queued objects stay in the list for a later call.
  if (m_Objects.empty() || world == nullptr) return;
  if (gpLoader != nullptr) gpLoader->BeginCriticalSection();
  CTimeManager* time = CTimeManager::GetInstance();
  uint64_t t0 = time != nullptr ? time->GetTime_s64() : 0;
  for (OBJ_tdst_GameObject_* o : m_Objects) {
    WOR_World_DetachObject(world, o);
    RemoveFromBroadPhase(o);
    COL_Report_RemoveGAOFromReport(o, WOR_gpst_CurrentWorld);
    // Once a slice has lasted longer than kDetachSliceUs the loader gets to check its time, and
    // the next slice is measured from after that check.
    if (time != nullptr && time->GetTime_s64() - t0 > kDetachSliceUs) {
      if (gpLoader != nullptr) gpLoader->CheckUsedTime();
      t0 = time->GetTime_s64();
    }
  }
  // The holes are removed once for the whole list, still inside the critical section.
  WOR_RemoveHolesInTables(world);
  if (gpLoader != nullptr) gpLoader->EndCriticalSection();
  // Swapping with an empty vector also gives back the memory, which clear() would keep.
  std::vector<OBJ_tdst_GameObject_*>().swap(m_Objects);
}

// ---- Deactivating the objects of a world about to go ----

void ObjectDeactivateHelper::AddWorld(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  TAB_tdst_PFtable_* t = &world->st_AllObjects;
  for (uint32_t i = 0; t->base != nullptr && i < static_cast<uint32_t>(t->next - t->base); ++i) {
    void* p = t->base[i].p;
    if (TAB_b_IsAHole(p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(p);
    // An object that a second world holds has a count of 2 and stays active.
    if (o->w_WorldCount <= 1) AddObject(o);
  }
}

void ObjectDeactivateHelper::AddObject(OBJ_tdst_GameObject_* object) { m_Objects.push_back(object); }

void ObjectDeactivateHelper::DeactivateAllObjects() {
  if (m_Objects.empty()) return;
  std::vector<OBJ_tdst_GameObject_*> audio;
  for (OBJ_tdst_GameObject_* o : m_Objects) {
    // The script callback runs first, while the object is still in the broad phase and its handles
    // are still linked.
    if (o->pst_Extended != nullptr && o->pst_Extended->pst_Ai != nullptr && (o->uc_MiscFlags & OBJ_MiscFlag_InitDone) != 0)
      AI_ExecCallback(o, AI_C_Callback_Deactivate, 0);
    // Audio objects are only gathered here, so that one critical section at the end covers all
    // their messages.
    if ((o->uw_Status2 & OBJ_Status2_Audio) != 0 && audio.size() < kMaxAudioObjects) audio.push_back(o);
    RemoveFromBroadPhase(o);
    if ((o->uw_Status2 & OBJ_Status2_Handle) != 0) LOA_g_HandleManager.BaseObjectFree(o);
    o->ul_StatusAndControlFlags &= ~OBJ_CtlFlag_Process;
  }
  std::vector<OBJ_tdst_GameObject_*>().swap(m_Objects);
  // Without audio objects the critical section is not entered at all.
  if (audio.empty()) return;
  cLoaderAutoCriticalSection section;
  for (OBJ_tdst_GameObject_* o : audio) TellAudioObjectGoes(o);
}
