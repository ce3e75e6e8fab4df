#include "engine/shell/cLoaderGarbage.h"

#include "engine/base/CriticalSections.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/shell/OBJmain.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORmain.h"

GarbageCollector* GarbageCollector::sm_pInstance = nullptr;

void GarbageCollector::Initialize() {
  if (sm_pInstance == nullptr) sm_pInstance = new GarbageCollector();
}

void GarbageCollector::Shutdown() {
  delete sm_pInstance;
  sm_pInstance = nullptr;
}

bool GarbageCollector::AddObject(uint32_t kind, void* pointer) {
  if (kind != cLoaderGC_DestroyObject) return DoAddObject(kind, pointer);
  auto* o = static_cast<OBJ_tdst_GameObject_*>(pointer);
  if ((o->uw_Status2 & OBJ_Status2_DestroyQueued) != 0) return true;
  if (m_ulTemporary >= kTemporaryEntries) {
    LOG_Msg(64, 2, "Too many temporary garbage collection requests...\n");
    return false;
  }
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0 && o->pst_Base != nullptr &&
      o->pst_Base->pst_Hierarchy != nullptr)
    o->pst_Base->pst_Hierarchy->pst_Father = nullptr;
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
  for (uint32_t i = 0; i < m_ulTemporary; ++i) m_Entries.push_back(m_aTemporary[i]);
  m_ulTemporary = 0;
}

void GarbageCollector::DoGarbageCollect() {
  if (m_Entries.empty()) return;
  CriticalSections::AutoSection section(CriticalSections::eCS_LoaderGarbage);
  uint32_t budget = 0;
  std::vector<Entry> left;
  for (const Entry& e : m_Entries) {
    switch (e.kind) {
      case cLoaderGC_AudioObject:
        static_cast<OBJ_tdst_GameObject_*>(e.pointer)->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_Audio);
        break;
      case cLoaderGC_DestroyObject:
      case cLoaderGC_DeleteObject: {
        if (budget >= kBudget) {
          left.push_back(e);
          break;
        }
        auto* o = static_cast<OBJ_tdst_GameObject_*>(e.pointer);
        if (e.kind == cLoaderGC_DestroyObject) {
          if (WOR_gpst_CurrentWorld != nullptr) WOR_World_DetachObject(WOR_gpst_CurrentWorld, o);
          if (o->pst_World != nullptr && o->pst_World != WOR_gpst_CurrentWorld)
            WOR_World_DetachObject(o->pst_World, o);
        }
        budget += (o->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0 ? kAnimatedCost : 1;
        o->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_DestroyQueued);
        OBJ_GameObject_Delete(o, 0);
        break;
      }
      default:
        // Graphics, personalities and script contexts are released by their callers at once; any other
        // kind is dropped.
        break;
    }
  }
  m_Entries.swap(left);
}
