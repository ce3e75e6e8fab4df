// Pointer tables, PF tables, the tables manager and the two linked lists.
#include "engine/base/TAB.h"

#include <cstring>

#include "engine/base/MATHfloat.h"
#include "framework/MEMdyn.h"

// Implements growable slot tables and two linked lists over the engine allocator. A table's used
// part runs from base up to next; adding appends at next, and removal leaves a hole unless the
// slot is the last used one, so other elements keep their index until the PF table is compacted.
// The Ptable and PFtable functions share templates that differ only through GetP, SetP and a pf
// flag. Tables made with a ratio other than 1.0 are also recorded by address in
// gst_TablesManagerList, so TAB_InitModule has to run before they are made, and they must stay in
// place until closed.
TAB_tdst_DLlist_ gst_TablesManagerList;
bool gb_TablesManagerListInitialized;

namespace {

// The two table kinds differ only in their slot: a pointer, or a pointer and a flags word.
void* GetP(void* const* slot) { return *slot; }
void* GetP(const TAB_tdst_PFelem_* slot) { return slot->p; }
void SetP(void** slot, void* p) { *slot = p; }
void SetP(TAB_tdst_PFelem_* slot, void* p) { slot->p = p; }

template <typename Table>
void InitTable(Table* table, uint32_t size, float ratio, unsigned char kind) {
  using Slot = decltype(table->base);
  const uint32_t capacity = size < 2 ? 2 : size;
  // Computed in 64 bits so that a huge size is refused below instead of wrapping to a small
  // allocation.
  const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(*table->base);
  table->base =
      bytes <= UINT32_MAX ? static_cast<Slot>(_MEM_p_Alloc(static_cast<uint32_t>(bytes), nullptr)) : nullptr;
  if (table->base) {
    std::memset(static_cast<void*>(table->base), 0, static_cast<size_t>(bytes));
    // last is the final slot, not one past it, so a table is full when next > last.
    table->last = table->base + (capacity - 1);
  } else {
    // No array: an empty table whose every add that needs room fails.
    table->last = nullptr;
  }
  table->next = table->base;
  table->holes = 0;
  table->count = 0;
  table->kind = kind;
  table->ratio = ratio;
  if (ratio != 1.0f) TAB_DLlist_CreateAndAddElem(&gst_TablesManagerList, table);
}

template <typename Table>
uint32_t Capacity(const Table* table) {
  return table->base ? static_cast<uint32_t>(table->last - table->base) + 1 : 0;
}

template <typename Table>
bool ResizeTable(Table* table, uint32_t newSize, bool pf) {
  using Slot = decltype(table->base);
  const uint32_t c = Capacity(table);
  // Taken before base is replaced, because next is rebuilt from this offset in the new array.
  const uint32_t used = static_cast<uint32_t>(table->next - table->base);
  uint64_t n = newSize;
  const uint64_t diff = n > c ? n - c : c - n;
  // A request within 50 slots of the current capacity, above or below, becomes capacity + 50. From
  // 10 slots, a request for 12 gives 60 (61 for a PF table); from 600, a request for 661 is kept.
  if (diff < 50) n = static_cast<uint64_t>(c) + 50;
  if (pf)
    n = n < 2 ? 2 : n + 1;
  else if (n < 2)
    n = 2;
  const uint64_t bytes = n * sizeof(*table->base);
  if (bytes > UINT32_MAX) return false;
  Slot array = static_cast<Slot>(_MEM_p_Alloc(static_cast<uint32_t>(bytes), nullptr));
  // Both failure returns come before the table is touched, so the old array stays in use.
  if (!array) return false;
  std::memset(static_cast<void*>(array), 0, static_cast<size_t>(bytes));
  if (table->base)
    std::memcpy(static_cast<void*>(array), table->base, (n < c ? n : c) * sizeof(*table->base));
  if (table->base) _MEM_Free(table->base);
  table->base = array;
  table->last = array + (n - 1);
  table->next = array + (used < n ? used : n - 1);
  return true;
}

template <typename Table>
void CloseTable(Table* table) {
  // Also works on a table that never got an array or was never registered: there is then nothing
  // to free or to unlink.
  if (table->base) _MEM_Free(table->base);
  table->last = table->next = table->base = nullptr;
  table->holes = table->count = 0;
  TAB_TablesManager_UnregisterTable(table);
}

template <typename Table, typename Slot>
Slot FindSlot(Table* table, void* p) {
  // Linear, and stops at next, because slots beyond it can still hold pointers of removed or
  // cleared elements.
  for (Slot s = table->base; s && s < table->next; ++s)
    if (GetP(s) == p) return s;
  return nullptr;
}

template <typename Table, typename Slot>
void RemoveSlot(Table* table, Slot slot, bool pf) {
  // Removing the last used slot gives it back at once. From A B C, removing B leaves A hole C;
  // removing C then leaves A hole, with count 1 and holes 1. Only one slot is given back, even if
  // the one before it is a hole.
  if (slot == table->next - 1) {
    if (TAB_b_IsAHole(GetP(slot)))
      table->holes -= 1;
    else
      table->count -= 1;
    table->next = slot;
    if (pf) SetP(slot, TAB_Cp_Hole);
  } else if (!TAB_b_IsAHole(GetP(slot))) {
    // Marked in place, so no other element moves. Removing the same slot again changes nothing, as
    // it is already a hole.
    SetP(slot, TAB_Cp_Hole);
    table->holes += 1;
    table->count -= 1;
  }
}

// The size a full table grows to: 1.1 times the used slots, rounded half away from zero, plus one.
template <typename Table>
uint32_t GrowthSize(const Table* table) {
  // Holes count as used because resizing copies them along. 40 live elements and 10 holes give 55,
  // then 56. An empty table gives 1, which ResizeTable turns into 50 slots or more.
  const float x = 1.1f * static_cast<float>(table->count + table->holes);
  return static_cast<uint32_t>(MATH_l_RoundFloat(x)) + 1;
}

}  // namespace

void TAB_InitModule() {
  TAB_DLlist_Create(&gst_TablesManagerList);
  gb_TablesManagerListInitialized = true;
}

void TAB_CloseModule() { TAB_TablesManager_Close(); }

void TAB_TablesManager_Close() {
  if (gb_TablesManagerListInitialized) {
    // Frees the list elements only, not the tables they point to. The list is then reset so that a
    // table closed later searches an empty list, not freed elements.
    TAB_DLlist_Remove(&gst_TablesManagerList);
    TAB_DLlist_Create(&gst_TablesManagerList);
  }
  gb_TablesManagerListInitialized = false;
}

void TAB_TablesManager_UnregisterTable(void* table) {
  for (TAB_tdst_DLlistElem_* e = gst_TablesManagerList.first; e; e = e->next) {
    if (e->data == table) {
      TAB_DLlist_RemoveElem(&gst_TablesManagerList, e);
      // Must leave the loop here: e has been freed and its next can no longer be read.
      return;
    }
  }
}

void TAB_TablesManager_Call() {}

void TAB_Ptable_Init(TAB_tdst_Ptable_* table, uint32_t size, float ratio) {
  InitTable(table, size, ratio, TAB_Cuc_Ptable);
}
void TAB_PFtable_Init(TAB_tdst_PFtable_* table, uint32_t size, float ratio) {
  InitTable(table, size, ratio, TAB_Cuc_PFtable);
}
bool TAB_Ptable_Resize(TAB_tdst_Ptable_* table, uint32_t newSize) {
  return ResizeTable(table, newSize, false);
}
bool TAB_PFtable_Resize(TAB_tdst_PFtable_* table, uint32_t newSize) {
  return ResizeTable(table, newSize, true);
}
void TAB_Ptable_Close(TAB_tdst_Ptable_* table) { CloseTable(table); }
void TAB_PFtable_Close(TAB_tdst_PFtable_* table) { CloseTable(table); }

void TAB_PFtable_Clear(TAB_tdst_PFtable_* table) {
  // The array and its capacity are kept; old slot contents remain but lie beyond next, where
  // searches and walks do not go.
  table->next = table->base;
  table->holes = table->count = 0;
}

void** TAB_ppv_Ptable_GetElemWithPointer(TAB_tdst_Ptable_* table, void* p) {
  return FindSlot<TAB_tdst_Ptable_, void**>(table, p);
}
TAB_tdst_PFelem_* TAB_pst_PFtable_GetElemWithPointer(TAB_tdst_PFtable_* table, void* p) {
  return FindSlot<TAB_tdst_PFtable_, TAB_tdst_PFelem_*>(table, p);
}
// The index counts holes too, and holds only until TAB_PFtable_RemoveHoles moves elements down.
// 0xFFFFFFFF means not found.
uint32_t TAB_ul_PFtable_GetElemIndexWithPointer(TAB_tdst_PFtable_* table, void* p) {
  TAB_tdst_PFelem_* slot = TAB_pst_PFtable_GetElemWithPointer(table, p);
  return slot ? static_cast<uint32_t>(slot - table->base) : 0xFFFFFFFFu;
}

void TAB_Ptable_RemoveElem(TAB_tdst_Ptable_* table, void** slot) { RemoveSlot(table, slot, false); }
void TAB_PFtable_RemoveElem(TAB_tdst_PFtable_* table, TAB_tdst_PFelem_* slot) {
  RemoveSlot(table, slot, true);
  slot->flags = 0;
}
void TAB_Ptable_RemoveElemWithPointer(TAB_tdst_Ptable_* table, void* p) {
  if (void** slot = TAB_ppv_Ptable_GetElemWithPointer(table, p)) TAB_Ptable_RemoveElem(table, slot);
}
void TAB_PFtable_RemoveElemWithPointer(TAB_tdst_PFtable_* table, void* p) {
  if (TAB_tdst_PFelem_* slot = TAB_pst_PFtable_GetElemWithPointer(table, p))
    TAB_PFtable_RemoveElem(table, slot);
}

// Makes no check for duplicates or for a missing array.
void TAB_PFtable_AddElemWithData(TAB_tdst_PFtable_* table, void* p, uint32_t flags) {
  table->next->p = p;
  table->next->flags = flags;
  table->count += 1;
  table->next += 1;
}

bool TAB_PFtable_AddElemWithDataAndResize(TAB_tdst_PFtable_* table, void* p, uint32_t flags) {
  // Tested before the room check, so a full table that already holds p neither grows nor fails.
  // The flags stored earlier are kept.
  if (TAB_pst_PFtable_GetElemWithPointer(table, p)) return true;
  // The base test is needed: without an array next and last are both null, and next > last would
  // be false. Holes are not reused, so a table can grow while it has some.
  if (!table->base || table->next > table->last) {
    if (!TAB_PFtable_Resize(table, GrowthSize(table))) return false;
  }
  TAB_PFtable_AddElemWithData(table, p, flags);
  return true;
}

bool TAB_Ptable_AddElemAndResize(TAB_tdst_Ptable_* table, void* p) {
  if (TAB_ppv_Ptable_GetElemWithPointer(table, p)) return true;
  if (!table->base || table->next > table->last) {
    if (!TAB_Ptable_Resize(table, GrowthSize(table))) return false;
  }
  *table->next = p;
  table->count += 1;
  table->next += 1;
  return true;
}

// One pass with two cursors: slot looks for holes, from for the next live element after it. A hole
// B hole C becomes A B hole hole C, then A B C hole hole. Flags move with their pointer, and
// pointers to slots held outside may afterwards refer to another element.
void TAB_PFtable_RemoveHoles(TAB_tdst_PFtable_* table) {
  TAB_tdst_PFelem_* const end = table->next;
  table->next -= table->holes;
  TAB_tdst_PFelem_* from = table->base;
  for (TAB_tdst_PFelem_* slot = table->base; slot && slot < end; ++slot) {
    if (!TAB_b_IsAHole(slot->p)) continue;
    if (from <= slot) from = slot + 1;
    while (from < end && TAB_b_IsAHole(from->p)) ++from;
    // No live element is left further on, so the remaining slots are all holes.
    if (from == end) break;
    *slot = *from;
    from->p = TAB_Cp_Hole;
    ++from;
  }
  table->holes = 0;
}

// Only resets the fields; elements still linked are not freed.
void TAB_DLlist_Create(TAB_tdst_DLlist_* list) {
  list->first = list->last = nullptr;
  list->count = 0;
}

bool TAB_DLlist_CreateElem(TAB_tdst_DLlistElem_** out) {
  auto* e = static_cast<TAB_tdst_DLlistElem_*>(_MEM_p_Alloc(sizeof(TAB_tdst_DLlistElem_), nullptr));
  *out = e;
  if (!e) return false;
  e->next = e->prev = nullptr;
  e->data = nullptr;
  return true;
}

bool TAB_DLlist_CreateAndAddElem(TAB_tdst_DLlist_* list, void* data) {
  TAB_tdst_DLlistElem_* e;
  if (!TAB_DLlist_CreateElem(&e)) return false;
  e->data = data;
  e->prev = list->last;
  if (list->last)
    list->last->next = e;
  else
    list->first = e;
  list->last = e;
  list->count += 1;
  return true;
}

// elem must belong to this list: a null prev or next is taken to mean that it is the first or
// last. Frees the element, not its data.
void TAB_DLlist_RemoveElem(TAB_tdst_DLlist_* list, TAB_tdst_DLlistElem_* elem) {
  if (elem->prev)
    elem->prev->next = elem->next;
  else
    list->first = elem->next;
  if (elem->next)
    elem->next->prev = elem->prev;
  else
    list->last = elem->prev;
  list->count -= 1;
  _MEM_Free(elem);
}

void TAB_DLlist_Remove(TAB_tdst_DLlist_* list) {
  for (TAB_tdst_DLlistElem_* e = list->first; e;) {
    // Read before the element is freed.
    TAB_tdst_DLlistElem_* next = e->next;
    _MEM_Free(e);
    e = next;
  }
}

void TAB_LList_Init(TAB_tdst_LList_* list, TAB_tdpfn_LListCompare compare, int) {
  list->compare = compare;
  list->head = list->tail = nullptr;
  list->count = 0;
}

bool TAB_LList_InsertElementWithPtr(TAB_tdst_LList_* list, void* data) {
  auto* e = static_cast<TAB_tdst_LListElem_*>(_MEM_p_Alloc(sizeof(TAB_tdst_LListElem_), nullptr));
  if (!e) return false;
  // Set before the search, since the callback is given the new element itself.
  e->data = data;
  e->next = nullptr;
  TAB_tdst_LListElem_* prev = nullptr;
  TAB_tdst_LListElem_* at = nullptr;
  if (list->compare) {
    // Stopping at 0 puts a new element before its equals: another 5 in 3 5 7 goes ahead of the old
    // one. The cost grows with the list's length.
    for (at = list->head; at; prev = at, at = at->next)
      if (list->compare(e, at) <= 0) break;
  } else {
    // Without a callback the list is not sorted: at stays null and the element is appended.
    prev = list->tail;
  }
  e->next = at;
  if (prev)
    prev->next = e;
  else
    list->head = e;
  if (!at) list->tail = e;
  list->count += 1;
  return true;
}

// Removes the first element holding this data, if there is one; later duplicates stay.
void TAB_LList_RemoveElementWithPtr(TAB_tdst_LList_* list, void* data) {
  TAB_tdst_LListElem_* prev = nullptr;
  for (TAB_tdst_LListElem_* e = list->head; e; prev = e, e = e->next) {
    if (e->data != data) continue;
    if (prev)
      prev->next = e->next;
    else
      list->head = e->next;
    // prev is null when the only element goes, which empties tail along with head.
    if (list->tail == e) list->tail = prev;
    list->count -= 1;
    _MEM_Free(e);
    return;
  }
}
