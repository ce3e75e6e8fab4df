// Groups of game objects. A loaded group is shared by key; each holder adds a use when it attaches and
// the last release frees the record and its table, never the objects, which belong to their world.
#include "engine/shell/GRPmain.h"

#include <algorithm>
#include <cstring>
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

// Every group table alive, so that a deleted object leaves each table that lists it.
std::vector<TAB_tdst_PFtable_*>& LiveTables() {
  static std::vector<TAB_tdst_PFtable_*> tables;
  return tables;
}

}  // namespace

TAB_tdst_PFtable_* GRP_pst_NewObjectTable(uint32_t capacity) {
  auto* t = static_cast<TAB_tdst_PFtable_*>(_MEM_p_Alloc(sizeof(TAB_tdst_PFtable_), nullptr));
  if (t == nullptr) return nullptr;
  std::memset(t, 0, sizeof(*t));
  TAB_PFtable_Init(t, capacity, 0.1f);
  LiveTables().push_back(t);
  return t;
}

OBJ_tdst_Group_* GRP_pst_CreateNewGroup() {
  auto* g = static_cast<OBJ_tdst_Group_*>(_MEM_p_Alloc(sizeof(OBJ_tdst_Group_), nullptr));
  if (g == nullptr) return nullptr;
  std::memset(g, 0, sizeof(*g));
  g->pst_AllObjects = GRP_pst_NewObjectTable(0);
  return g;
}

void OBJ_AddInGroup(OBJ_tdst_Group_* group, OBJ_tdst_GameObject_* object) {
  if (group == nullptr || group->pst_AllObjects == nullptr) return;
  TAB_PFtable_AddElemWithDataAndResize(group->pst_AllObjects, object, 0);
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
  for (TAB_tdst_PFtable_* t : LiveTables()) {
    if (t->base == nullptr) continue;
    // The place becomes a hole: the other members keep their ranks.
    for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e)
      if (e->p == object) {
        e->p = TAB_Cp_Hole;
        --t->count;
        ++t->holes;
      }
  }
}

void OBJ_FreeGroupGrl(TAB_tdst_PFtable_* table) {
  if (table == nullptr) return;
  std::vector<TAB_tdst_PFtable_*>& live = LiveTables();
  if (auto it = std::find(live.begin(), live.end(), table); it != live.end()) {
    *it = live.back();
    live.pop_back();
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
