// Groups of game objects. A loaded group is shared by key; each holder adds a use when it attaches and
// the last release frees the record and its table, never the objects, which belong to their world.
#include "engine/shell/GRPmain.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/base/BIGopen.h"
#include "engine/base/TAB.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORhooks.h"
#include "framework/MEMdyn.h"

namespace {

void Forget(const void* p) {
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(p));
}

// Where each object is listed, so that a deleted object leaves the group tables that list it without a
// walk of every table: closing a world costs its objects plus their places, not objects x all entries.
struct Place {
  TAB_tdst_PFtable_* table;
  uint32_t rank;  // where the object was put; a table that is compacted later is searched instead
};

// A loaded object list fills its entries when its deferred references resolve, after the table is made;
// its ranks still null are read into the index at the next lookup.
struct PendingTable {
  TAB_tdst_PFtable_* table;
  std::vector<uint32_t> ranks;
};

struct MemberIndex {
  std::unordered_set<const TAB_tdst_PFtable_*> live;
  std::unordered_map<const void*, std::vector<Place>> places;
  std::vector<PendingTable> pending;
};

MemberIndex& Index() {
  static MemberIndex index;
  return index;
}

void AddPlace(const void* object, TAB_tdst_PFtable_* table, uint32_t rank) {
  Index().places[object].push_back(Place{table, rank});
}

// Reads the resolved entries of the loaded lists into the index; a reference that never resolves stays
// pending and costs one look per lookup.
void ReadPendingTables() {
  std::vector<PendingTable>& pending = Index().pending;
  for (size_t i = 0; i < pending.size();) {
    PendingTable& w = pending[i];
    TAB_tdst_PFtable_* t = w.table;
    const uint32_t size = t->base != nullptr ? static_cast<uint32_t>(t->next - t->base) : 0;
    std::erase_if(w.ranks, [&](uint32_t rank) {
      if (rank >= size) return true;
      void* p = t->base[rank].p;
      if (p == nullptr) return false;
      if (!TAB_b_IsAHole(p)) AddPlace(p, t, rank);
      return true;
    });
    if (w.ranks.empty()) {
      w = std::move(pending.back());
      pending.pop_back();
    } else {
      ++i;
    }
  }
}

}  // namespace

TAB_tdst_PFtable_* GRP_pst_NewObjectTable(uint32_t capacity) {
  auto* t = static_cast<TAB_tdst_PFtable_*>(_MEM_p_Alloc(sizeof(TAB_tdst_PFtable_), nullptr));
  if (t == nullptr) return nullptr;
  std::memset(t, 0, sizeof(*t));
  TAB_PFtable_Init(t, capacity, 0.1f);
  Index().live.insert(t);
  return t;
}

void GRP_WatchLoadedTable(TAB_tdst_PFtable_* table) {
  if (table == nullptr || table->base == nullptr) return;
  PendingTable w{table, {}};
  const uint32_t size = static_cast<uint32_t>(table->next - table->base);
  w.ranks.reserve(size);
  for (uint32_t i = 0; i < size; ++i) w.ranks.push_back(i);
  Index().pending.push_back(std::move(w));
}

OBJ_tdst_Group_* GRP_pst_CreateNewGroup() {
  auto* g = static_cast<OBJ_tdst_Group_*>(_MEM_p_Alloc(sizeof(OBJ_tdst_Group_), nullptr));
  if (g == nullptr) return nullptr;
  std::memset(g, 0, sizeof(*g));
  g->pst_AllObjects = GRP_pst_NewObjectTable(0);
  return g;
}

void OBJ_AddInGroup(OBJ_tdst_Group_* group, OBJ_tdst_GameObject_* object) {
  if (group == nullptr || group->pst_AllObjects == nullptr || object == nullptr) return;
  TAB_tdst_PFtable_* t = group->pst_AllObjects;
  if (t->base != nullptr && TAB_pst_PFtable_GetElemWithPointer(t, object) != nullptr) return;
  if (!TAB_PFtable_AddElemWithDataAndResize(t, object, 0)) return;
  AddPlace(object, t, static_cast<uint32_t>(t->next - t->base) - 1);
}

OBJ_tdst_GameObject_* OBJ_pst_GroupGetByRank(OBJ_tdst_Group_* group, uint32_t rank) {
  if (group == nullptr || group->pst_AllObjects == nullptr || group->pst_AllObjects->base == nullptr)
    return nullptr;
  TAB_tdst_PFtable_* t = group->pst_AllObjects;
  if (rank >= static_cast<uint32_t>(t->next - t->base)) return nullptr;
  void* p = t->base[rank].p;
  return TAB_b_IsAHole(p) ? nullptr : static_cast<OBJ_tdst_GameObject_*>(p);
}

OBJ_tdst_GameObject_* GRP_pst_CorresGAO(OBJ_tdst_Group_* group, OBJ_tdst_Group_* copy,
                                        OBJ_tdst_GameObject_* object) {
  const uintptr_t marker = reinterpret_cast<uintptr_t>(object);
  if (marker == 1 || marker == 2) return object;
  if (group == nullptr || group->pst_AllObjects == nullptr || group->pst_AllObjects->base == nullptr)
    return nullptr;
  TAB_tdst_PFtable_* t = group->pst_AllObjects;
  for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e)
    if (e->p == object) return OBJ_pst_GroupGetByRank(copy, static_cast<uint32_t>(e - t->base));
  return nullptr;
}

void GRP_RepercuteHierarchy(OBJ_tdst_Group_* group, OBJ_tdst_Group_* copy) {
  if (group == nullptr || copy == nullptr || group->pst_AllObjects == nullptr ||
      copy->pst_AllObjects == nullptr || group->pst_AllObjects->base == nullptr ||
      copy->pst_AllObjects->base == nullptr)
    return;
  TAB_tdst_PFtable_* a = group->pst_AllObjects;
  TAB_tdst_PFtable_* b = copy->pst_AllObjects;
  const uint32_t n = static_cast<uint32_t>(std::min(a->next - a->base, b->next - b->base));
  for (uint32_t i = 0; i < n; ++i) {
    if (TAB_b_IsAHole(a->base[i].p) || TAB_b_IsAHole(b->base[i].p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(a->base[i].p);
    auto* c = static_cast<OBJ_tdst_GameObject_*>(b->base[i].p);
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr ||
        o->pst_Base->pst_Hierarchy == nullptr || o->pst_Base->pst_Hierarchy->pst_FatherInit == nullptr)
      continue;
    if (c->pst_Base == nullptr || c->pst_Base->pst_Hierarchy == nullptr) continue;
    OBJ_tdst_GameObject_* f = GRP_pst_CorresGAO(group, copy, o->pst_Base->pst_Hierarchy->pst_FatherInit);
    c->pst_Base->pst_Hierarchy->pst_FatherInit = f;
    c->pst_Base->pst_Hierarchy->pst_Father = f;
  }
}

void GRP_DuplicateGroupObjects(WOR_tdst_World_* world, OBJ_tdst_Group_* group, OBJ_tdst_Group_* copy) {
  if (group == nullptr || copy == nullptr) return;
  copy->ul_Word = group->ul_Word;
  TAB_tdst_PFtable_* t = group->pst_AllObjects;
  if (t == nullptr || t->base == nullptr) return;
  for (uint32_t i = 0; i < static_cast<uint32_t>(t->next - t->base); ++i) {
    void* p = t->base[i].p;  // the table may not move while this runs: duplication adds to the copy only
    if (TAB_b_IsAHole(p)) continue;
    OBJ_tdst_GameObject_* d = OBJ_GameObject_Duplicate(world, static_cast<OBJ_tdst_GameObject_*>(p), 1, 0,
                                                       nullptr, 0, nullptr, 255);
    if (d == nullptr) continue;
    d->ul_IdentityFlags &= ~OBJ_IdFlag_Generated;
    OBJ_AddInGroup(copy, d);
  }
  GRP_RepercuteHierarchy(group, copy);
}

void GRP_ObjDetachGroup(OBJ_tdst_GameObject_* object, int32_t checkTime) {
  if (checkTime != 0) WOR_LoaderCheckUsedTime();
  OBJ_tdst_ExtraParts_* x = object->pst_Extended;
  if (x == nullptr) return;
  if (OBJ_tdst_Group_* g = x->pst_Group) {
    if (--g->l_NbUsers == 0) {
      Forget(g);
      OBJ_FreeGroup(g);
    }
  }
  x->pst_Group = nullptr;
  object->ul_IdentityFlags &= ~OBJ_IdFlag_Group;
}

void GRP_ForgetMember(const OBJ_tdst_GameObject_* object) {
  MemberIndex& index = Index();
  if (!index.pending.empty()) ReadPendingTables();
  auto it = index.places.find(object);
  if (it == index.places.end()) return;
  std::vector<Place> places = std::move(it->second);
  index.places.erase(it);
  // The place becomes a hole: the other members keep their ranks.
  auto clear = [](TAB_tdst_PFtable_* t, TAB_tdst_PFelem_* e) {
    e->p = TAB_Cp_Hole;
    --t->count;
    ++t->holes;
  };
  for (const Place& place : places) {
    TAB_tdst_PFtable_* t = place.table;
    if (index.live.count(t) == 0 || t->base == nullptr) continue;
    const uint32_t size = static_cast<uint32_t>(t->next - t->base);
    if (place.rank < size && t->base[place.rank].p == object) {
      clear(t, t->base + place.rank);
      continue;
    }
    for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e)
      if (e->p == object) clear(t, e);
  }
}

void OBJ_FreeGroupGrl(TAB_tdst_PFtable_* table) {
  if (table == nullptr) return;
  MemberIndex& index = Index();
  if (index.live.erase(table) != 0) {
    std::erase_if(index.pending, [&](const PendingTable& w) { return w.table == table; });
    // Its members no longer name it; places of members removed from it otherwise go at their lookup.
    for (TAB_tdst_PFelem_* e = table->base; table->base != nullptr && e < table->next; ++e) {
      if (TAB_b_IsAHole(e->p)) continue;
      auto it = index.places.find(e->p);
      if (it == index.places.end()) continue;
      std::erase_if(it->second, [&](const Place& place) { return place.table == table; });
      if (it->second.empty()) index.places.erase(it);
    }
  }
  TAB_PFtable_Close(table);
  Forget(table);
  _MEM_Free(table);
}

void OBJ_FreeGroup(OBJ_tdst_Group_* group) {
  if (group == nullptr) return;
  OBJ_FreeGroupGrl(group->pst_AllObjects);
  Forget(group);
  _MEM_Free(group);
}
