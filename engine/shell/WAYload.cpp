// The loading of waypoint networks and of an object's link lists from the archive: the callbacks that
// the object and world loaders name in their file references.
#include <algorithm>
#include <cstring>

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/OBJload.h"
#include "engine/shell/WAY.h"
#include "framework/MEMdyn.h"

namespace {

constexpr uint8_t kNetworkRefFlags = 9;  // taken only when the network is already loaded
constexpr uint32_t kLinkFileSize = 9;    // mask, target key, value, further value: packed

template <typename T>
T* AllocZeroed(uint64_t count) {
  const uint64_t bytes = count * sizeof(T);
  if (count == 0 || bytes > UINT32_MAX) return nullptr;
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(bytes), nullptr);
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(bytes));
  return static_cast<T*>(p);
}

// The file in the archive's temporary buffer, or null.
char* ReadFile(uint32_t key, uint32_t* length, bool stripHeader) {
  *length = 0;
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr) return nullptr;
  return archive->ReadFileTmp(key, length, true, stripHeader);
}

uintptr_t* Slot(void* field) { return static_cast<uintptr_t*>(field); }

bool IsNoKey(uint32_t key) { return key == 0 || key == 0xFFFFFFFFu; }

}  // namespace

uintptr_t WAY_ul_AllNetWorksCallback(uint32_t key) {
  auto* all = AllocZeroed<WAY_tdst_AllNetworks_>(1);
  if (all == nullptr) return 0;
  uint32_t length = 0;
  char* cursor = ReadFile(key, &length, false);
  if (cursor == nullptr) {
    _MEM_Free(all);
    return 0;
  }
  const char* const end = cursor + length;
  // The pre-built load streams leave out the reserved word of each entry.
  const uint32_t entries = length / (LOA_IsBinaryData() ? 4 : 8);
  if (entries == 0) return reinterpret_cast<uintptr_t>(all);

  all->ppst_AllNetworks = AllocZeroed<WAY_tdst_Network_*>(entries);
  auto* keys = AllocZeroed<uint32_t>(entries);
  auto* order = AllocZeroed<uint64_t>(entries);
  if (all->ppst_AllNetworks == nullptr || keys == nullptr || order == nullptr) {
    _MEM_Free(all->ppst_AllNetworks);
    _MEM_Free(keys);
    _MEM_Free(order);
    _MEM_Free(all);
    return 0;
  }
  for (uint32_t i = 0; i < entries; ++i) {
    keys[i] = _LOA_ReadULong(&cursor, end);
    _LOA_ReadULong(&cursor, end, LOA_eBinFlags_NotInBin);
    order[i] = (static_cast<uint64_t>(keys[i]) << 32) | i;
  }
  // A key met earlier in the file is dropped: sorted by key then position, the first of each run stays.
  std::sort(order, order + entries);
  for (uint32_t i = 1; i < entries; ++i)
    if ((order[i] >> 32) == (order[i - 1] >> 32)) keys[static_cast<uint32_t>(order[i])] = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    // A file naming itself is damaged: its own record is not a network.
    if (keys[i] == 0 || keys[i] == key) continue;
    _LOA_MakeFileRef(keys[i], Slot(&all->ppst_AllNetworks[all->ul_Num]), WAY_ul_NetWorkCallback,
                     LOA_C_MustExist);
    all->ul_Num += 1;
  }
  if (all->ul_Num == 0) {
    _MEM_Free(all->ppst_AllNetworks);
    all->ppst_AllNetworks = nullptr;
  }
  _MEM_Free(keys);
  _MEM_Free(order);
  return reinterpret_cast<uintptr_t>(all);
}

uintptr_t WAY_ul_NetWorkCallback(uint32_t key) {
  uint32_t length = 0;
  char* cursor = ReadFile(key, &length, true);
  if (cursor == nullptr || length < 8) return 0;
  const char* const end = cursor + length;
  const uint32_t rootKey = _LOA_ReadULong(&cursor, end);
  const int32_t flags = _LOA_ReadLong(&cursor, end);
  if (flags < 0 && static_cast<uint32_t>(end - cursor) < 12) return 0;

  auto* network = AllocZeroed<WAY_tdst_Network_>(1);
  if (network == nullptr) return 0;
  if (!IsNoKey(rootKey))
    _LOA_MakeFileRef(rootKey, Slot(&network->pst_Root), OBJ_ul_GameObjectCallback, LOA_C_MustExist);
  network->l_Flags = flags;
  network->ul_ValueA = network->ul_ValueB = 0xFFFFFFFFu;
  if (flags < 0) {
    _LOA_ReadULong(&cursor, end);
    network->ul_ValueA = _LOA_ReadULong(&cursor, end);
    network->ul_ValueB = _LOA_ReadULong(&cursor, end);
  }
  return reinterpret_cast<uintptr_t>(network);
}

uintptr_t WAY_ul_AllLinkListsCallback(uint32_t key) {
  uint32_t length = 0;
  char* cursor = ReadFile(key, &length, true);
  if (cursor == nullptr || length < 4) return 0;
  char* const start = cursor;
  const char* const end = cursor + length;

  // The whole file is checked before anything is made or any reference recorded, so a damaged file
  // leaves no half-built record and no reference into freed memory.
  {
    char* scan = cursor;
    const uint32_t lists = _LOA_ReadULong(&scan, end);
    for (uint32_t i = 0; i < lists; ++i) {
      if (static_cast<uint64_t>(end - scan) < 8) return 0;
      _LOA_ReadULong(&scan, end);
      const uint32_t links = _LOA_ReadULong(&scan, end);
      if (static_cast<uint64_t>(end - scan) < static_cast<uint64_t>(links) * kLinkFileSize) return 0;
      scan += static_cast<uint64_t>(links) * kLinkFileSize;
    }
  }

  auto* links = AllocZeroed<WAY_tdst_Struct_>(1);
  if (links == nullptr) return 0;
  const uint32_t lists = _LOA_ReadULong(&cursor, end);
  if (lists != 0) {
    links->pst_AllLinks = AllocZeroed<WAY_tdst_LinkList_>(lists);
    if (links->pst_AllLinks == nullptr) {
      _MEM_Free(links);
      return 0;
    }
    links->ul_Num = lists;
    // Every array is made before the first reference is recorded.
    for (uint32_t i = 0; i < lists; ++i) {
      _LOA_ReadULong(&cursor, end);
      const uint32_t n = _LOA_ReadULong(&cursor, end);
      if (n != 0) {
        links->pst_AllLinks[i].pst_Links = AllocZeroed<WAY_tdst_Link_>(n);
        if (links->pst_AllLinks[i].pst_Links == nullptr) {
          WAY_FreeStruct(links);
          return 0;
        }
        links->pst_AllLinks[i].ul_Num = n;
      }
      cursor += static_cast<uint64_t>(n) * kLinkFileSize;
    }
    cursor = start + 4;
    for (uint32_t i = 0; i < lists; ++i) {
      WAY_tdst_LinkList_* list = &links->pst_AllLinks[i];
      const uint32_t netKey = _LOA_ReadULong(&cursor, end);
      _LOA_MakeFileRef(netKey, Slot(&list->pst_Network), WAY_ul_NetWorkCallback, kNetworkRefFlags);
      _LOA_ReadULong(&cursor, end);
      for (uint32_t j = 0; j < list->ul_Num; ++j) {
        WAY_tdst_Link_* link = &list->pst_Links[j];
        link->uw_Capacities = link->uw_CapacitiesInit = _LOA_ReadUShort(&cursor, end);
        const uint32_t target = _LOA_ReadULong(&cursor, end);
        _LOA_MakeFileRef(target, Slot(&link->pst_Next), OBJ_ul_GameObjectCallback, LOA_C_MustExist);
        link->uc_Value = link->uc_ValueInit = _LOA_ReadUChar(&cursor, end);
        link->uw_Dummy = _LOA_ReadUShort(&cursor, end);
      }
    }
  }
  return reinterpret_cast<uintptr_t>(links);
}
