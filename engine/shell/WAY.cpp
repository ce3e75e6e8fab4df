// Waypoint networks and the link lists of waypoint objects: the link lengths, the search of an object's list
// for a network, the reinitialisation and the freeing of what the loader made.
#include "engine/shell/WAY.h"


#include "engine/base/BIGopen.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "framework/MEMdyn.h"

BAS_tdst_barray_ WAY_gst_Seen;

namespace {

constexpr uint32_t kSeenCapacity = 1000;

// Objects whose low address word collides with an object already in the seen array. Host: the array's
// keys are 32-bit, object addresses are not.
TAB_tdst_Ptable_ s_SeenOverflow;
bool s_OverflowReady = false;

void Forget(const void* record) {
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(record));
}

// True when the object was already visited; otherwise records it.
bool SeenOrRecord(OBJ_tdst_GameObject_* object) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(object);
  const uint32_t key = static_cast<uint32_t>(address);
  const uintptr_t found = BAS_bsearch(key, &WAY_gst_Seen);
  if (found == address) return true;
  if (found == BAS_Cul_NotFound) {
    if (BAS_binsert(key, address, &WAY_gst_Seen) != BAS_Cul_NotFound) return false;
  }
  // Another object holds the key, or the array is full: the overflow list tells them apart.
  if (!s_OverflowReady) {
    TAB_Ptable_Init(&s_SeenOverflow, 16, 1.0f);
    s_OverflowReady = true;
  }
  if (TAB_ppv_Ptable_GetElemWithPointer(&s_SeenOverflow, object) != nullptr) return true;
  // When even the list cannot grow the object counts as seen, so that a walk always ends.
  return !TAB_Ptable_AddElemAndResize(&s_SeenOverflow, object);
}

// One object of the walk: its list for the network and the next link to follow.
struct Frame {
  OBJ_tdst_GameObject_* object;
  WAY_tdst_LinkList_* list;
  uint32_t next;
};

// Depth first in link order, each object once. Host: the path is kept in an allocated stack rather than
// by recursion, so a long chain from a file cannot exhaust the thread's stack; when the stack cannot grow
// the walk ends early.
void Walk(OBJ_tdst_GameObject_* root, WAY_tdst_Network_* network, OBJ_tdst_GameObject_* stop) {
  if (SeenOrRecord(root)) return;
  uint32_t capacity = 64;
  uint32_t depth = 0;
  auto* frames = static_cast<Frame*>(_MEM_p_Alloc(capacity * sizeof(Frame), nullptr));
  if (frames == nullptr) return;
  frames[depth++] = {root, WAY_pst_SearchLinkList(root, network), 0};
  while (depth != 0) {
    Frame& f = frames[depth - 1];
    if (f.list == nullptr || f.list->pst_Links == nullptr || f.next >= f.list->ul_Num) {
      --depth;
      continue;
    }
    WAY_tdst_Link_* link = &f.list->pst_Links[f.next++];
    OBJ_tdst_GameObject_* target = link->pst_Next;
    if (target == nullptr) continue;
    if (f.object->pst_GlobalMatrix != nullptr && target->pst_GlobalMatrix != nullptr) {
      MATH_tdst_Vector_ d;
      MATH_SubVector(&d, &target->pst_GlobalMatrix->T, &f.object->pst_GlobalMatrix->T);
      link->f_Pound = MATH_f_NormVector(&d);
    }
    if (target == stop) {
      --depth;
      continue;
    }
    if (SeenOrRecord(target)) continue;
    if (depth == capacity) {
      if (capacity > UINT32_MAX / 2 / sizeof(Frame)) break;
      auto* grown = static_cast<Frame*>(_MEM_p_Realloc(frames, 2 * capacity * sizeof(Frame)));
      if (grown == nullptr) break;
      frames = grown;
      capacity *= 2;
    }
    frames[depth++] = {target, WAY_pst_SearchLinkList(target, network), 0};
  }
  _MEM_Free(frames);
}

}  // namespace

void WAY_InitModule() {
  BAS_binit(&WAY_gst_Seen, kSeenCapacity);
  s_OverflowReady = false;
}

void WAY_CloseModule() {
  BAS_bfree(&WAY_gst_Seen);
  if (s_OverflowReady) TAB_Ptable_Close(&s_SeenOverflow);
  s_OverflowReady = false;
}

void WAY_ComputePoundNetworks(WOR_tdst_World_* world) {
  WAY_tdst_AllNetworks_* all = world->pst_AllNetworks;
  if (all == nullptr || all->ppst_AllNetworks == nullptr) return;
  for (uint32_t i = 0; i < all->ul_Num; ++i)
    if (all->ppst_AllNetworks[i] != nullptr)
      WAY_ComputePoundOneNetworkForObj(all->ppst_AllNetworks[i], nullptr);
}

void WAY_ComputePoundOneNetworkForObj(WAY_tdst_Network_* network, OBJ_tdst_GameObject_* stopObject) {
  WAY_gst_Seen.count = 0;
  if (s_OverflowReady) TAB_Ptable_Close(&s_SeenOverflow);
  s_OverflowReady = false;
  if (network->pst_Root != nullptr) Walk(network->pst_Root, network, stopObject);
}

WAY_tdst_LinkList_* WAY_pst_SearchLinkList(OBJ_tdst_GameObject_* object, WAY_tdst_Network_* network) {
  if (object == nullptr || object->pst_Extended == nullptr) return nullptr;
  WAY_tdst_Struct_* links = object->pst_Extended->pst_Links;
  if (links == nullptr || links->pst_AllLinks == nullptr) return nullptr;
  for (uint32_t i = 0; i < links->ul_Num; ++i)
    if (links->pst_AllLinks[i].pst_Network == network) return &links->pst_AllLinks[i];
  return nullptr;
}

void WAY_ReinitLinks(WAY_tdst_Struct_* links, int32_t) {
  if (links == nullptr || links->pst_AllLinks == nullptr) return;
  for (uint32_t i = 0; i < links->ul_Num; ++i) {
    WAY_tdst_LinkList_* list = &links->pst_AllLinks[i];
    for (uint32_t j = 0; list->pst_Links != nullptr && j < list->ul_Num; ++j) {
      list->pst_Links[j].uw_Capacities = list->pst_Links[j].uw_CapacitiesInit;
      list->pst_Links[j].uc_Value = list->pst_Links[j].uc_ValueInit;
    }
  }
}

void WAY_RemoveAllNetworks(WAY_tdst_AllNetworks_* all) {
  if (all == nullptr) return;
  for (uint32_t i = 0; all->ppst_AllNetworks != nullptr && i < all->ul_Num; ++i) {
    WAY_tdst_Network_* network = all->ppst_AllNetworks[i];
    if (network == nullptr) continue;
    Forget(network);
    _MEM_Free(network);
  }
  _MEM_Free(all->ppst_AllNetworks);
  Forget(all);
  _MEM_Free(all);
}

void WAY_FreeStruct(WAY_tdst_Struct_* links) {
  if (links == nullptr) return;
  for (uint32_t i = 0; links->pst_AllLinks != nullptr && i < links->ul_Num; ++i) {
    _MEM_Free(links->pst_AllLinks[i].pst_Links);
    links->pst_AllLinks[i].pst_Links = nullptr;
  }
  _MEM_Free(links->pst_AllLinks);
  Forget(links);
  _MEM_Free(links);
}
