/*
 * Keeps lists of overlapping game objects by sweep and prune: each axis has a sorted table of box
 * sides (edges), and edges changing places show where overlaps begin or end. Adding and removing
 * objects edits ids, edges and state bits; UpdateLocked then compacts, refreshes the boxes of
 * dynamic ids and sorts, either step by step with list changes or fully with a list rebuild. Edges
 * name objects by id while ast_Infos stores where an id's edges are, so the two must be kept in
 * step. The broad-phase lock guards this shared state.
 */
#include "engine/physics/INTSnP.h"

#include <cstring>

#include "engine/base/CriticalSections.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/DYN.h"
#include "framework/MEMdyn.h"

namespace SnP {

Manager* Manager::sm_pInstance = nullptr;

namespace {

constexpr uint32_t kCtlActive = 0x1;
constexpr uint32_t kCtlHasList = 0x20;
constexpr uint32_t kCtlBroadPhase = 0x80;
constexpr uint32_t kCtlRuns = 0x40000;
constexpr uint32_t kCtlCountedDynamic = 0x100000;
constexpr uint32_t kIdDynamicMask = 0x420607;
constexpr uint32_t kSphereMark = 0xFFFFFFFFu;
constexpr uint32_t kCylinderMark = 0xFFFFFFFEu;
constexpr uint32_t kLogChannel = 0x10;
constexpr eMSGSeverity kLogWarning = 2;

// The id's range alone tells its kind: dynamic ids lie below Cul_MaxDynamicObjects, static ones
// from there up.
bool IsDynamicID(uint32_t id) { return id < Cul_MaxDynamicObjects; }

COL_tdst_DetectionList_* ListOf(const OBJ_tdst_GameObject_* o) {
  const OBJ_tdst_ExtraParts_* x = o->pst_Extended;
  if (x == nullptr || x->pst_Col == nullptr) return nullptr;
  return x->pst_Col->pst_DetectionList;
}

bool InList(const COL_tdst_DetectionList_* l, const OBJ_tdst_GameObject_* o) {
  for (uint32_t i = 0; i < l->ul_NbObjects; ++i)
    if (l->dpst_Objects[i] == o) return true;
  return false;
}

// Room for one more entry past the first hundred: a new second-bank block with the entries copied, or
// when that fails a reallocation in the main heap. False when neither can be had.
bool Grow(COL_tdst_DetectionList_* l) {
  const uint32_t bytes = (l->ul_NbObjects + 1) * static_cast<uint32_t>(sizeof(OBJ_tdst_GameObject_*));
  auto* grown = static_cast<OBJ_tdst_GameObject_**>(_MEM_p_Alloc2(bytes, "SnP detection list"));
  if (grown != nullptr) {
    if (l->ul_NbObjects != 0)
      std::memcpy(grown, l->dpst_Objects, l->ul_NbObjects * sizeof(OBJ_tdst_GameObject_*));
    _MEM_Free(l->dpst_Objects);
  } else {
    grown = static_cast<OBJ_tdst_GameObject_**>(_MEM_p_Realloc(l->dpst_Objects, bytes));
    if (grown == nullptr) return false;
  }
  l->dpst_Objects = grown;
  return true;
}

// Appends `other` to the list of `owner` when the owner keeps one and does not hold it yet.
void AddTo(OBJ_tdst_GameObject_* owner, OBJ_tdst_GameObject_* other, bool log) {
  if ((owner->ul_StatusAndControlFlags & kCtlHasList) == 0) return;
  COL_tdst_DetectionList_* l = ListOf(owner);
  if (l == nullptr || l->dpst_Objects == nullptr || InList(l, other)) return;
  // From this count on, an append takes a new block with room for exactly one more entry. If that
  // fails, the append is skipped and the pair stays out of this list.
  if (l->ul_NbObjects >= Cul_DetectionListRoom) {
    if (log) LOG_Msg(kLogChannel, kLogWarning, "SnP Warning : Too many overlapping objects. Reallocing...");
    if (!Grow(l)) return;
  }
  l->dpst_Objects[l->ul_NbObjects++] = other;
}

void RemoveFrom(OBJ_tdst_GameObject_* owner, const OBJ_tdst_GameObject_* other) {
  COL_tdst_DetectionList_* l = ListOf(owner);
  if (l == nullptr || l->dpst_Objects == nullptr) return;
  for (uint32_t i = 0; i < l->ul_NbObjects; ++i) {
    if (l->dpst_Objects[i] != other) continue;
    // Closes the gap and keeps the order of the rest. One match is enough, since AddTo refuses
    // duplicates.
    std::memmove(&l->dpst_Objects[i], &l->dpst_Objects[i + 1],
                 (l->ul_NbObjects - i - 1) * sizeof(OBJ_tdst_GameObject_*));
    --l->ul_NbObjects;
    return;
  }
}

void Swap(Edge* t, int32_t i, int32_t j) {
  const Edge e = t[i];
  t[i] = t[j];
  t[j] = e;
}

// Quicksort without recursion: median of three as pivot, the larger part stacked and the smaller one
// taken next; ranges of at most five edges are left for the insertion pass that follows.
void QuickSort(Edge* t, int32_t n) {
  // Two entries per range. As the smaller part is taken next, the working range at least halves
  // with each push, so 32 stacked ranges suffice for an int32_t count.
  int32_t stack[64];
  int32_t top = 0;
  int32_t lo = 0, hi = n - 1;
  for (;;) {
    if (hi - lo <= 4) {
      if (top == 0) return;
      // Popped in the reverse of the push order: hi, then lo.
      hi = stack[--top];
      lo = stack[--top];
      continue;
    }
    const int32_t mid = lo + (hi - lo) / 2;
    if (t[mid].ul_Coord < t[lo].ul_Coord) Swap(t, lo, mid);
    if (t[hi].ul_Coord < t[lo].ul_Coord) Swap(t, lo, hi);
    if (t[hi].ul_Coord < t[mid].ul_Coord) Swap(t, mid, hi);
    const uint32_t pivot = t[mid].ul_Coord;
    int32_t i = lo, j = hi;
    // Both scans stop on keys equal to the pivot, so they cannot run out of the range and runs of
    // equal keys split evenly. Equal keys may change order.
    while (i <= j) {
      while (t[i].ul_Coord < pivot) ++i;
      while (t[j].ul_Coord > pivot) --j;
      if (i <= j) Swap(t, i++, j--);
    }
    if (j - lo > hi - i) {
      stack[top++] = lo;
      stack[top++] = j;
      lo = i;
    } else {
      stack[top++] = i;
      stack[top++] = hi;
      hi = j;
    }
  }
}

}  // namespace

// The tables compare keys as unsigned integers, so the conversion has to preserve the order of the
// float coordinates.
void ConvertBVCoords(const float values[6], uint32_t keys[6]) {
  for (int32_t i = 0; i < 6; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], sizeof bits);
    keys[i] = ConvertCoord(bits);
  }
}

void GetBVCoords(const OBJ_tdst_GameObject_* o, float v[6]) {
  const MATH_tdst_Matrix_* m = o->pst_GlobalMatrix;
  const MATH_tdst_Vector_ pos = m != nullptr ? m->T : MATH_tdst_Vector_{0.0f, 0.0f, 0.0f};
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  // Without a volume the object is a point: minimum and maximum coincide on the three axes.
  if (bv == nullptr) {
    v[eXMax] = v[eXMin] = pos.x;
    v[eYMax] = v[eYMin] = pos.y;
    v[eZMax] = v[eZMin] = pos.z;
    return;
  }
  uint32_t word;
  std::memcpy(&word, &bv->st_GMax.z, sizeof word);
  // The marks are NaN bit patterns, so they are compared as integers. For these kinds st_GMin is
  // the centre and st_GMax.x the radius.
  if (word == kSphereMark || word == kCylinderMark) {
    MATH_tdst_Vector_ c = bv->st_GMin;
    if (m != nullptr) MATH_TransformVertexNoScale(&c, m, &bv->st_GMin);
    const float r = bv->st_GMax.x;
    v[eXMax] = c.x + r;
    v[eXMin] = c.x - r;
    v[eYMax] = c.y + r;
    v[eYMin] = c.y - r;
    v[eZMax] = c.z + r;
    v[eZMin] = c.z - r;
    return;
  }
  v[eXMax] = bv->st_GMax.x + pos.x;
  v[eXMin] = bv->st_GMin.x + pos.x;
  v[eYMax] = bv->st_GMax.y + pos.y;
  v[eYMin] = bv->st_GMin.y + pos.y;
  v[eZMax] = bv->st_GMax.z + pos.z;
  v[eZMin] = bv->st_GMin.z + pos.z;
}

void ClearDetectionList(OBJ_tdst_GameObject_* object) {
  if (COL_tdst_DetectionList_* l = ListOf(object)) l->ul_NbObjects = 0;
}

Manager::Manager() { Init(); }

// Asked once, when an id is allocated. A dynamic id has its box read again at each update; a
// static one keeps the keys written when it was added, until it is removed and added again.
bool Manager::IsObjectDynamic(const OBJ_tdst_GameObject_* o) {
  return (o->ul_IdentityFlags & kIdDynamicMask) != 0 || (o->ul_StatusAndControlFlags & kCtlCountedDynamic) != 0 ||
         COL_b_ColMapMoves(o);
}

void Manager::Init() {
  CriticalSections::AutoSection cs(CriticalSections::eCS_BroadPhase);
  uw_DynamicIDCount = 0;
  uw_FreedIDCount = 0;
  uw_State = 0;
  uw_EdgeCount = 0;
  uw_AppendedEdgeCount = 0;
  // A free entry uses p_Object as its free-list link, stored as id * 2 + 1: id 5 becomes 11, and
  // (11 - 1) / 2 gives 5 back. Links are odd, which an aligned object pointer is not. Static ids
  // start chained in rising order; dynamic ones are handed out by uw_DynamicIDCount until some are
  // freed.
  for (uint32_t id = 0; id < Cul_MaxObjects; ++id) {
    ObjectInfo& info = ast_Infos[id];
    if (IsDynamicID(id))
      info.p_Object = Cul_EndOfList;
    else
      info.p_Object = id + 1 < Cul_MaxObjects ? (id + 1) * 2 + 1 : Cul_EndOfList;
    info.auw_Edges[0] = Cuw_NoEdge;
  }
  ul_StaticFreeHead = Cul_MaxDynamicObjects * 2 + 1;
  ul_DynamicFreeHead = Cul_EndOfList;
}

void Manager::Reinit() {
  CriticalSections::AutoSection cs(CriticalSections::eCS_BroadPhase);
  for (uint32_t id = 0; id < Cul_MaxObjects; ++id) {
    if (IsDynamicID(id) && id >= uw_DynamicIDCount) continue;
    const ObjectInfo& info = ast_Infos[id];
    // The objects must forget their ids before Init drops the tables. AddObjectLocked ignores an
    // object that still has one, so it could not be registered again.
    if (!info.b_IsFree() && info.p_Object != 0) info.Object()->uw_BroadPhaseIndex = Cuw_NoID;
  }
  Init();
}

uint16_t Manager::AllocateID(bool dynamic) {
  uint32_t id;
  if (dynamic) {
    if (ul_DynamicFreeHead != Cul_EndOfList) {
      id = (ul_DynamicFreeHead - 1) / 2;
      ul_DynamicFreeHead = static_cast<uint32_t>(ast_Infos[id].p_Object);
    } else {
      // Freed dynamic ids are used first; the count grows only when there are none. Cuw_NoID means
      // that this kind has no id left.
      if (uw_DynamicIDCount >= Cul_MaxDynamicObjects) return Cuw_NoID;
      id = uw_DynamicIDCount++;
    }
  } else {
    if (ul_StaticFreeHead == Cul_EndOfList) return Cuw_NoID;
    id = (ul_StaticFreeHead - 1) / 2;
    ul_StaticFreeHead = static_cast<uint32_t>(ast_Infos[id].p_Object);
  }
  // 0 marks the id as taken but not yet tied to an object; the caller fills it in.
  ast_Infos[id].p_Object = 0;
  return static_cast<uint16_t>(id);
}

// Pushes the id on its free list but leaves its edges in the three tables. uw_FreedIDCount counts
// the freed ids that still have edges there, and CompactEdgeTables relies on it.
void Manager::FreeID(uint16_t id) {
  uint32_t& head = IsDynamicID(id) ? ul_DynamicFreeHead : ul_StaticFreeHead;
  ast_Infos[id].p_Object = head;
  head = static_cast<uint32_t>(id) * 2 + 1;
  ++uw_FreedIDCount;
}

void Manager::AddObject(OBJ_tdst_GameObject_* object, int32_t deferred) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_BroadPhase);
  AddObjectLocked(object, deferred);
}

void Manager::AddObjectLocked(OBJ_tdst_GameObject_* object, int32_t deferred) {
  if (object == nullptr) return;
  const uint32_t ctl = object->ul_StatusAndControlFlags;
  // Both flags are required, and an object that already has an id is left alone, so repeated adds
  // are harmless.
  if ((ctl & kCtlRuns) == 0 || (ctl & kCtlBroadPhase) == 0 || object->uw_BroadPhaseIndex != Cuw_NoID) return;
  float box[6];
  GetBVCoords(object, box);
  // A deferred add leaves the ordering to a full sort and list rebuild at the next update. An
  // immediate add first clears out the edges of freed ids, so that the new ones go on the end of a
  // clean table.
  if (deferred != 0) {
    uw_State |= Cuw_StateFullSort | Cuw_StateRebuildLists;
  } else if (uw_FreedIDCount != 0) {
    CompactEdgeTables();
    RebuildEdgeIndices();
  }
  const uint16_t id = AllocateID(IsObjectDynamic(object));
  object->uw_BroadPhaseIndex = id;
  if (id == Cuw_NoID) return;
  ObjectInfo& info = ast_Infos[id];
  info.p_Object = reinterpret_cast<uintptr_t>(object);
  // A new pair of edges goes at the same two positions on each axis: with 10 edges present, the
  // minimum takes 10 and the maximum 11. The sort moves them into place later.
  if (info.auw_Edges[0] == Cuw_NoEdge) {
    const uint16_t n = uw_EdgeCount;
    for (int32_t axis = 0; axis < 3; ++axis) {
      info.auw_Edges[MinSlot(axis)] = n;
      info.auw_Edges[MaxSlot(axis)] = static_cast<uint16_t>(n + 1);
    }
    uw_EdgeCount = static_cast<uint16_t>(uw_EdgeCount + 2);
    uw_AppendedEdgeCount = static_cast<uint16_t>(uw_AppendedEdgeCount + 2);
  } else {
    // The id was freed but its edges are still in the tables. They are overwritten where they
    // stand, so the edge count stays and one fewer freed id awaits compaction.
    --uw_FreedIDCount;
  }
  uint32_t keys[6];
  ConvertBVCoords(box, keys);
  for (int32_t axis = 0; axis < 3; ++axis) {
    ast_Edges[axis][info.auw_Edges[MinSlot(axis)]] = Edge{keys[MinSlot(axis)], id, Cuw_EdgeMin};
    ast_Edges[axis][info.auw_Edges[MaxSlot(axis)]] = Edge{keys[MaxSlot(axis)], id, 0};
  }
}

void Manager::UpdateFromActiveObjects(TAB_tdst_PFtable_* table) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_BroadPhase);
  if (table == nullptr || table->base == nullptr) return;
  for (TAB_tdst_PFelem_* e = table->base; e < table->next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    // Objects already registered pass this test too and are then ignored by their id.
    if ((o->ul_StatusAndControlFlags & (kCtlBroadPhase | kCtlRuns)) == (kCtlBroadPhase | kCtlRuns))
      AddObjectLocked(o, 1);
  }
}

void Manager::AddMissingObjectToSnP(OBJ_tdst_GameObject_* object, const char*) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_BroadPhase);
  if (object == nullptr) return;
  object->ul_StatusAndControlFlags |= kCtlBroadPhase;
  AddObjectLocked(object, 0);
  // Sorts the new edges in at once, so the overlaps are in the lists on return.
  UpdateLocked(0);
}

void Manager::RemoveObject(OBJ_tdst_GameObject_* object, int32_t) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_BroadPhase);
  if (object == nullptr || object->uw_BroadPhaseIndex == Cuw_NoID) return;
  // Lists of other objects may still name this one. The bits have them rebuilt by the next update,
  // or sooner through EnsureDetectionListIsValid.
  uw_State |= Cuw_StateRebuildLists | Cuw_StateListsStale;
  FreeID(object->uw_BroadPhaseIndex);
  object->uw_BroadPhaseIndex = Cuw_NoID;
  // Mended: the rebuild empties only the lists of registered objects, so the removed object's own list
  // would keep its entries (objects that may be freed meanwhile) until a later full rebuild, even after an
  // immediate add brought it back. It is emptied here.
  ClearDetectionList(object);
}

// Drops the edges of freed ids from the three tables, keeping the order of the others, so sorted
// tables stay sorted.
void Manager::CompactEdgeTables() {
  const uint32_t n = uw_EdgeCount;
  for (int32_t axis = 0; axis < 3; ++axis) {
    Edge* t = ast_Edges[axis];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i)
      if (!ast_Infos[t[i].uw_ObjectID].b_IsFree()) t[kept++] = t[i];
  }
  // Each freed id had two edges per axis: 10 edges with 2 freed ids leave 6. This must come before
  // the loop below, which counts uw_FreedIDCount down.
  uw_EdgeCount = static_cast<uint16_t>(n - 2u * uw_FreedIDCount);
  const uint32_t heads[2] = {ul_StaticFreeHead, ul_DynamicFreeHead};
  for (uint32_t head : heads) {
    for (uint32_t link = head; link != Cul_EndOfList;) {
      ObjectInfo& info = ast_Infos[(link - 1) / 2];
      // Frees go on the front of the list, so ids that still have edges come before those already
      // stripped. The first stripped one ends the walk.
      if (info.auw_Edges[0] == Cuw_NoEdge) break;
      info.auw_Edges[0] = Cuw_NoEdge;
      --uw_FreedIDCount;
      link = static_cast<uint32_t>(info.p_Object);
    }
  }
  // Kept edges have moved down, so the positions in ast_Infos are wrong until RebuildEdgeIndices
  // runs.
  uw_State |= Cuw_StateIndicesStale;
}

void Manager::RebuildEdgeIndices() {
  for (int32_t axis = 0; axis < 3; ++axis) {
    const Edge* t = ast_Edges[axis];
    for (uint32_t i = 0; i < uw_EdgeCount; ++i) {
      const int32_t slot = (t[i].uw_Flags & Cuw_EdgeMin) != 0 ? MinSlot(axis) : MaxSlot(axis);
      ast_Infos[t[i].uw_ObjectID].auw_Edges[slot] = static_cast<uint16_t>(i);
    }
  }
  uw_State = static_cast<uint16_t>(uw_State & ~Cuw_StateIndicesStale);
}

// Closes the holes among dynamic ids by moving the highest live id into each, which keeps the
// per-update box loop short. Freed edges must be gone and the edge indices current, since the
// moved object's edges are found through them. With count 5 and the free list 1 then 3, id 4 moves
// to 1, hole 3 lies above the last live id 2, and the count becomes 3.
void Manager::CompactDynamicObjectIDs() {
  if (uw_EdgeCount == 0) {
    uw_DynamicIDCount = 0;
    ul_DynamicFreeHead = Cul_EndOfList;
    return;
  }
  int32_t top = static_cast<int32_t>(uw_DynamicIDCount) - 1;
  while (ul_DynamicFreeHead != Cul_EndOfList) {
    const uint32_t id = (ul_DynamicFreeHead - 1) / 2;
    ul_DynamicFreeHead = static_cast<uint32_t>(ast_Infos[id].p_Object);
    while (top >= 0 && ast_Infos[top].b_IsFree()) --top;
    if (top < 0) {
      uw_DynamicIDCount = 0;
      ul_DynamicFreeHead = Cul_EndOfList;
      return;
    }
    if (static_cast<int32_t>(id) >= top) continue;
    ObjectInfo& to = ast_Infos[id];
    ObjectInfo& from = ast_Infos[top];
    to = from;
    from.p_Object = Cul_EndOfList;
    from.auw_Edges[0] = Cuw_NoEdge;
    // The id is known in three places: the entry, the object and its six edges. All of them change
    // here.
    to.Object()->uw_BroadPhaseIndex = static_cast<uint16_t>(id);
    for (int32_t axis = 0; axis < 3; ++axis) {
      ast_Edges[axis][to.auw_Edges[MinSlot(axis)]].uw_ObjectID = static_cast<uint16_t>(id);
      ast_Edges[axis][to.auw_Edges[MaxSlot(axis)]].uw_ObjectID = static_cast<uint16_t>(id);
    }
  }
  while (top >= 0 && ast_Infos[top].b_IsFree()) --top;
  uw_DynamicIDCount = static_cast<uint16_t>(top + 1);
}

void Manager::GetDynamicObjectBVs() {
  for (uint32_t id = 0; id < uw_DynamicIDCount; ++id) {
    const ObjectInfo& info = ast_Infos[id];
    if (info.b_IsFree() || info.p_Object == 0) continue;
    float box[6];
    GetBVCoords(info.Object(), box);
    ConvertBVCoords(box, aul_DynamicBoxes[id]);
  }
}

// Static edges keep the key they were added with.
void Manager::UpdateCoordFromDynBV(Edge* edge, int32_t axis) const {
  if (!IsDynamicID(edge->uw_ObjectID)) return;
  const int32_t slot = (edge->uw_Flags & Cuw_EdgeMin) != 0 ? MinSlot(axis) : MaxSlot(axis);
  edge->ul_Coord = aul_DynamicBoxes[edge->uw_ObjectID][slot];
}

void Manager::InsertionSort() {
  if (uw_EdgeCount == 0) return;
  for (int32_t axis = 0; axis < 3; ++axis) {
    const int32_t axis1 = (axis + 1) % 3, axis2 = (axis + 2) % 3;
    Edge* t = ast_Edges[axis];
    const int32_t n = uw_EdgeCount;
    uint32_t previous = 0;
    for (int32_t i = 0; i < n; ++i) {
      // The common case, an edge that stays in place, is kept to a compare of the previous key.
      uint32_t coord = t[i].ul_Coord;
      const uint16_t id = t[i].uw_ObjectID;
      // The key is refreshed just as the edge is reached, so the edges to the left already hold
      // this update's keys.
      if (IsDynamicID(id)) {
        coord = aul_DynamicBoxes[id][(t[i].uw_Flags & Cuw_EdgeMin) != 0 ? MinSlot(axis) : MaxSlot(axis)];
        t[i].ul_Coord = coord;
      }
      if (i == 0 || previous <= coord) {
        previous = coord;
        continue;
      }
      const Edge e = t[i];
      int32_t j = i;
      const bool eMin = (e.uw_Flags & Cuw_EdgeMin) != 0;
      while (j > 0 && t[j - 1].ul_Coord > e.ul_Coord) {
        const Edge& f = t[j - 1];
        --j;
        // Two static ids passing each other change no list here.
        if (!IsDynamicID(e.uw_ObjectID) && !IsDynamicID(f.uw_ObjectID)) continue;
        if (eMin == ((f.uw_Flags & Cuw_EdgeMin) != 0)) continue;
        // Host: an inverted box (a minimum above its maximum) passing its own other side makes no pair.
        if (e.uw_ObjectID == f.uw_ObjectID) continue;
        const ObjectInfo& ei = ast_Infos[e.uw_ObjectID];
        const ObjectInfo& fi = ast_Infos[f.uw_ObjectID];
        // A minimum moving down past a maximum starts an overlap on this axis, and a maximum
        // moving down past a minimum ends one. The stored indices are rewritten only after this
        // loop, so the test sees the order before the move and skips pairs whose state does not
        // change.
        if (ei.EdgesOverlap(fi, axis) == eMin) continue;
        // The pair changes only if it overlaps on the other two axes. When two objects meet on all
        // three axes in one pass, the first two axes add nothing, as a later axis is still apart;
        // the third adds the pair.
        if (!ei.EdgesOverlap(fi, axis1) || !ei.EdgesOverlap(fi, axis2)) continue;
        if (eMin)
          DetectionListAddOverlap(fi.Object(), ei.Object());
        else
          DetectionListRemoveOverlap(fi.Object(), ei.Object());
      }
      // This edge is about to shift to position i, so its key is the one the next edge must be
      // compared with. Keys 3, 7, 5 become 3, 5, 7 and previous stays 7.
      previous = t[i - 1].ul_Coord;
      for (int32_t k = i; k > j; --k) {
        t[k] = t[k - 1];
        const int32_t slot = (t[k].uw_Flags & Cuw_EdgeMin) != 0 ? MinSlot(axis) : MaxSlot(axis);
        ast_Infos[t[k].uw_ObjectID].auw_Edges[slot] = static_cast<uint16_t>(k);
      }
      t[j] = e;
      ast_Infos[e.uw_ObjectID].auw_Edges[eMin ? MinSlot(axis) : MaxSlot(axis)] = static_cast<uint16_t>(j);
    }
  }
  uw_AppendedEdgeCount = 0;
}

void Manager::FullSortEdges() {
  const int32_t n = uw_EdgeCount;
  for (int32_t axis = 0; axis < 3; ++axis) {
    Edge* t = ast_Edges[axis];
    if (n > 4) QuickSort(t, n);
    if (n == 0) continue;
    // The smallest edge of the first five (the first range the quicksort leaves) is the smallest of all.
    int32_t least = 0;
    for (int32_t i = 1; i < n && i < 5; ++i)
      if (t[i].ul_Coord < t[least].ul_Coord) least = i;
    // With the smallest edge in front, the insertion loop below needs no j > 0 test: it stops at
    // position 0 at the latest.
    Swap(t, 0, least);
    for (int32_t i = 1; i < n; ++i) {
      const Edge e = t[i];
      int32_t j = i;
      for (; t[j - 1].ul_Coord > e.ul_Coord; --j) t[j] = t[j - 1];
      t[j] = e;
    }
  }
  uw_AppendedEdgeCount = 0;
  uw_State = static_cast<uint16_t>(uw_State & ~Cuw_StateFullSort);
}

// Sweeps the x table alone and checks y and z through the indices, so the three tables and the
// indices must agree beforehand. A pair is found once, from the object whose x minimum comes
// first.
void Manager::RebuildAllDetectionLists() {
  Edge* x = ast_Edges[0];
  const int32_t n = uw_EdgeCount;
  for (int32_t i = 0; i < n; ++i) {
    if ((x[i].uw_Flags & Cuw_EdgeMin) == 0) continue;
    OBJ_tdst_GameObject_* o = ast_Infos[x[i].uw_ObjectID].Object();
    if ((o->ul_StatusAndControlFlags & kCtlHasList) != 0) {
      // The mark on the minimum edge lets the sweep skip pairs in which neither object keeps a
      // list, without reading the objects.
      x[i].uw_Flags |= Cuw_EdgeHasList;
      ClearDetectionList(o);
    } else {
      x[i].uw_Flags = static_cast<uint16_t>(x[i].uw_Flags & ~Cuw_EdgeHasList);
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    if ((x[i].uw_Flags & Cuw_EdgeMin) == 0) continue;
    const ObjectInfo& a = ast_Infos[x[i].uw_ObjectID];
    // Minimum edges between a's minimum and its maximum belong to objects that start within a's x
    // range.
    const int32_t end = a.auw_Edges[eXMax];
    for (int32_t k = i + 1; k < end && k < n; ++k) {
      if ((x[k].uw_Flags & Cuw_EdgeMin) == 0) continue;
      if (((x[i].uw_Flags | x[k].uw_Flags) & Cuw_EdgeHasList) == 0) continue;
      const ObjectInfo& b = ast_Infos[x[k].uw_ObjectID];
      if (a.EdgesOverlap(b, 1) && a.EdgesOverlap(b, 2)) DetectionListAddOverlap(a.Object(), b.Object());
    }
  }
  uw_State = static_cast<uint16_t>(uw_State & ~(Cuw_StateRebuildLists | Cuw_StateListsStale));
}

// A pair needs both objects active. The calls are separate because either object may keep a list
// without the other; the overflow warning is logged for a's list alone.
void Manager::DetectionListAddOverlap(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b) {
  if ((a->ul_StatusAndControlFlags & kCtlActive) == 0 || (b->ul_StatusAndControlFlags & kCtlActive) == 0)
    return;
  AddTo(a, b, true);
  AddTo(b, a, false);
}

void Manager::DetectionListRemoveOverlap(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b) {
  RemoveFrom(a, b);
  RemoveFrom(b, a);
}

void Manager::Update(int32_t force) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_BroadPhase);
  UpdateLocked(force);
}

// The caller must hold the broad-phase lock. The order matters: freed edges go first, then the
// indices are put right, then dynamic ids are packed using those indices.
void Manager::UpdateLocked(int32_t force) {
  if (force != 0) uw_State |= Cuw_StateRebuildLists;
  if (uw_FreedIDCount != 0) {
    CompactEdgeTables();
    RebuildEdgeIndices();
  }
  if ((uw_State & Cuw_StateIndicesStale) != 0) RebuildEdgeIndices();
  if (ul_DynamicFreeHead != Cul_EndOfList) CompactDynamicObjectIDs();
  // The boxes are stored by id, so they are read after the ids have been packed.
  GetDynamicObjectBVs();
  if ((uw_State & Cuw_StateFullSort) != 0) {
    // A full sort compares edges from anywhere in the table, so all keys are refreshed beforehand.
    // It records no passing edges, hence the list rebuild after it, which needs the new indices.
    for (int32_t axis = 0; axis < 3; ++axis)
      for (uint32_t i = 0; i < uw_EdgeCount; ++i) UpdateCoordFromDynBV(&ast_Edges[axis][i], axis);
    FullSortEdges();
    RebuildEdgeIndices();
    RebuildAllDetectionLists();
  } else {
    // The rebuild comes before the sort: it fills the lists from the order of the last update, and
    // InsertionSort then applies what has changed since. After the sort, the same changes would be
    // worked out twice.
    if ((uw_State & Cuw_StateRebuildLists) != 0) RebuildAllDetectionLists();
    InsertionSort();
  }
}

// Does work only after a removal has left the lists stale; forcing the update then rebuilds them
// before they are read.
void Manager::EnsureDetectionListIsValid(OBJ_tdst_GameObject_*) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_BroadPhase);
  if ((uw_State & Cuw_StateListsStale) != 0) UpdateLocked(1);
}

}  // namespace SnP
