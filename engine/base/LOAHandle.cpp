// The table of load handles, linked to game objects through the archive manager's key map.
#include "engine/base/LOAHandle.h"

#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAref.h"

// Hands out counted handles from a fixed table, so that a game object can be referred to by key
// before it has an address, or by pointer. Requests for the same key share one slot. BaseObjectAdd
// and LinkHandles fill in a key handle's pointer once its object is there, and BaseObjectFree
// clears it while the handle lives on. These methods and the get and release calls take one
// critical section; Find relies on its caller holding it.
LOA_tdst_Handle_ LOA_g_HandleBuffer[LOA_C_MaxHandles];
LOAHandleManager LOA_g_HandleManager;

namespace {

// ul_Ref counts in twos and bit 0 holds the mark. A marked handle starts at 3, a second request
// makes it 5, and two releases leave 1, which counts as free.
bool InUse(const LOA_tdst_Handle_& h) { return h.ul_Ref >= 2; }

void Link(LOA_tdst_Handle_* h, OBJ_tdst_GameObject_* object) {
  h->pst_GO = object;
  if ((h->ul_Ref & 1) != 0) LOA_MarkHandledObject(object);
}

}  // namespace

LOAHandleManager::LOAHandleManager() { Reset(); }

void LOAHandleManager::Reset() {
  m_iCount = 0;
  m_iLastUsed = -1;
  std::memset(LOA_g_HandleBuffer, 0, sizeof(LOA_g_HandleBuffer));
}

LOA_Handle LOAHandleManager::Find(bool byKey, uint32_t key, OBJ_tdst_GameObject_* object, uint32_t mark) {
  int32_t free = -1;
  for (int32_t i = 0; i <= m_iLastUsed; ++i) {
    LOA_tdst_Handle_& h = LOA_g_HandleBuffer[i];
    if (!InUse(h)) {
      // The scan goes on past a free slot, since a match may sit further up; stopping here could
      // give one key two handles.
      free = i;
      continue;
    }
    if (byKey ? h.ul_Key == key : h.pst_GO == object) {
      h.ul_Ref += 2;
      return &h;
    }
  }
  if (free < 0) {
    if (m_iLastUsed + 1 >= LOA_C_MaxHandles) return nullptr;
    free = ++m_iLastUsed;
  }
  LOA_tdst_Handle_& h = LOA_g_HandleBuffer[free];
  h.ul_Ref = 2 | (mark & 1);
  h.ul_Key = byKey ? key : 0xFFFFFFFFu;
  h.pst_GO = byKey ? nullptr : object;
  ++m_iCount;
  return &h;
}

LOA_Handle LOAHandleManager::GetHandleForKey(uint32_t key, uint32_t mark) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_LoaderHandles);
  // Handles made from a pointer store this value as their key, so a search for it could match one
  // of them.
  if (key == 0xFFFFFFFFu) return nullptr;
  return Find(true, key, nullptr, mark);
}

LOA_Handle LOAHandleManager::GetHandleForPtr(OBJ_tdst_GameObject_* object, uint32_t mark) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_LoaderHandles);
  LOA_Handle h = Find(false, 0xFFFFFFFFu, object, mark);
  if (h != nullptr && object != nullptr) LOA_MarkHandledObject(object);
  return h;
}

void LOAHandleManager::ReleaseHandle(LOA_Handle handle) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_LoaderHandles);
  if (handle == nullptr || !InUse(*handle)) return;
  handle->ul_Ref -= 2;
  if (InUse(*handle)) return;
  --m_iCount;
  handle->pst_GO = nullptr;
  handle->ul_Key = 0xFFFFFFFFu;
  // The scanned range shrinks by one slot at most. With 4 as the last, releasing 3 and then 4
  // leaves it at 3, a free slot that Find can reuse.
  if (handle - LOA_g_HandleBuffer == m_iLastUsed) --m_iLastUsed;
}

void LOAHandleManager::BaseObjectAdd(OBJ_tdst_GameObject_* object) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_LoaderHandles);
  BFManager* m = BFManager::GetInstance();
  if (m == nullptr || object == nullptr) return;
  uint32_t key = m->SearchKeyFromAddress(reinterpret_cast<uintptr_t>(object));
  if (key == 0xFFFFFFFFu) return;
  for (int32_t i = 0; i <= m_iLastUsed; ++i) {
    LOA_tdst_Handle_& h = LOA_g_HandleBuffer[i];
    if (InUse(h) && h.ul_Key == key) {
      Link(&h, object);
      return;
    }
  }
}

// Key and references stay, so a key handle can be linked again later. The loop runs to the end
// because a key handle and a pointer handle can name the same object.
void LOAHandleManager::BaseObjectFree(OBJ_tdst_GameObject_* object) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_LoaderHandles);
  for (int32_t i = 0; i <= m_iLastUsed; ++i)
    if (LOA_g_HandleBuffer[i].pst_GO == object && InUse(LOA_g_HandleBuffer[i]))
      LOA_g_HandleBuffer[i].pst_GO = nullptr;
}

void LOAHandleManager::LinkHandles() {
  CriticalSections::AutoSection cs(CriticalSections::eCS_LoaderHandles);
  BFManager* m = BFManager::GetInstance();
  if (m == nullptr) return;
  for (int32_t i = 0; i <= m_iLastUsed; ++i) {
    LOA_tdst_Handle_& h = LOA_g_HandleBuffer[i];
    // A handle made from a pointer has no key to look up, so it is not relinked once cleared.
    if (!InUse(h) || h.pst_GO != nullptr || h.ul_Key == 0xFFFFFFFFu) continue;
    uintptr_t address = m->SearchAddressWithKey(h.ul_Key);
    if (address != 0xFFFFFFFFu && address != 0) Link(&h, reinterpret_cast<OBJ_tdst_GameObject_*>(address));
  }
}

void LOAHandleManager::GetGameObjectPtrFromHandle(LOA_Handle handle, OBJ_tdst_GameObject_** object) const {
  *object = handle == nullptr ? nullptr : handle->pst_GO;
}

uint32_t LOAHandleManager::GetKeyFromHandle(LOA_Handle handle) const {
  return handle == nullptr ? 0xFFFFFFFFu : handle->ul_Key;
}
