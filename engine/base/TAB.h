// The engine's standard object lists (TAB_): growable pointer tables and pointer-and-flags tables in which
// removal leaves a hole that every walk skips until the owner compacts the table, a doubly linked list,
// and a singly linked list kept sorted by a comparison callback. Arrays and elements come from the engine
// allocation functions, without a tag.
#pragma once

#include <cstdint>

// A hole is a null pointer or one whose two low bits are 01; removal writes the value 1. Object pointers
// are word-aligned and never look like holes. The word stays pointer-sized on this host.
inline bool TAB_b_IsAHole(const void* p) {
  const uintptr_t w = reinterpret_cast<uintptr_t>(p);
  return w == 0 || (w & 3u) == 1u;
}
inline void* const TAB_Cp_Hole = reinterpret_cast<void*>(uintptr_t{1});

constexpr unsigned char TAB_Cuc_Ptable = 20;
constexpr unsigned char TAB_Cuc_PFtable = 30;

struct TAB_tdst_PFelem_ {
  void* p;
  uint32_t flags;
};

struct TAB_tdst_Ptable_ {
  void** last;  // the last slot of the array
  void** next;  // the first slot after the used part
  uint32_t holes;
  uint32_t count;  // live elements: the used part holds count + holes slots
  void** base;
  unsigned char kind;
  float ratio;
};

struct TAB_tdst_PFtable_ {
  TAB_tdst_PFelem_* last;
  TAB_tdst_PFelem_* next;
  uint32_t holes;
  uint32_t count;
  TAB_tdst_PFelem_* base;
  unsigned char kind;
  float ratio;
};

struct TAB_tdst_DLlistElem_ {
  TAB_tdst_DLlistElem_* next;
  TAB_tdst_DLlistElem_* prev;
  void* data;
};

struct TAB_tdst_DLlist_ {
  TAB_tdst_DLlistElem_* first;
  TAB_tdst_DLlistElem_* last;
  uint32_t count;
};

struct TAB_tdst_LListElem_ {
  TAB_tdst_LListElem_* next;
  void* data;
};

using TAB_tdpfn_LListCompare = int (*)(const TAB_tdst_LListElem_*, const TAB_tdst_LListElem_*);

struct TAB_tdst_LList_ {
  TAB_tdst_LListElem_* head;
  TAB_tdst_LListElem_* tail;
  uint32_t count;
  TAB_tdpfn_LListCompare compare;
};

// Tables manager: the tables created with a ratio other than 1.0.
extern TAB_tdst_DLlist_ gst_TablesManagerList;
extern bool gb_TablesManagerListInitialized;
void TAB_InitModule();
void TAB_CloseModule();
void TAB_TablesManager_Close();
void TAB_TablesManager_UnregisterTable(void* table);
void TAB_TablesManager_Call();

// Pointer and PF tables. Init makes at least two slots. When the array cannot be allocated the table
// has no slots (base null) and every add that needs room fails.
void TAB_Ptable_Init(TAB_tdst_Ptable_* table, uint32_t size, float ratio);
void TAB_PFtable_Init(TAB_tdst_PFtable_* table, uint32_t size, float ratio);
// Returns false when the new array cannot be allocated; the table is then unchanged.
bool TAB_Ptable_Resize(TAB_tdst_Ptable_* table, uint32_t newSize);
bool TAB_PFtable_Resize(TAB_tdst_PFtable_* table, uint32_t newSize);
void TAB_Ptable_Close(TAB_tdst_Ptable_* table);
void TAB_PFtable_Close(TAB_tdst_PFtable_* table);
void TAB_PFtable_Clear(TAB_tdst_PFtable_* table);

void** TAB_ppv_Ptable_GetElemWithPointer(TAB_tdst_Ptable_* table, void* p);
TAB_tdst_PFelem_* TAB_pst_PFtable_GetElemWithPointer(TAB_tdst_PFtable_* table, void* p);
uint32_t TAB_ul_PFtable_GetElemIndexWithPointer(TAB_tdst_PFtable_* table, void* p);

void TAB_Ptable_RemoveElem(TAB_tdst_Ptable_* table, void** slot);
void TAB_PFtable_RemoveElem(TAB_tdst_PFtable_* table, TAB_tdst_PFelem_* slot);
void TAB_Ptable_RemoveElemWithPointer(TAB_tdst_Ptable_* table, void* p);
void TAB_PFtable_RemoveElemWithPointer(TAB_tdst_PFtable_* table, void* p);

// The caller guarantees room.
void TAB_PFtable_AddElemWithData(TAB_tdst_PFtable_* table, void* p, uint32_t flags);
// Nothing when p is already in the table; grows a full table. Returns false only when a full table could
// not grow (nothing is added then).
bool TAB_PFtable_AddElemWithDataAndResize(TAB_tdst_PFtable_* table, void* p, uint32_t flags);
bool TAB_Ptable_AddElemAndResize(TAB_tdst_Ptable_* table, void* p);
// Stable compaction: live elements keep their order, holes go.
void TAB_PFtable_RemoveHoles(TAB_tdst_PFtable_* table);

// A walk runs from the first to the last slot inclusive and skips the holes.
inline TAB_tdst_PFelem_* TAB_pst_PFtable_GetFirstElem(TAB_tdst_PFtable_* table) { return table->base; }
inline TAB_tdst_PFelem_* TAB_pst_PFtable_GetLastElem(TAB_tdst_PFtable_* table) { return table->next - 1; }
inline void** TAB_ppv_Ptable_GetFirstElem(TAB_tdst_Ptable_* table) { return table->base; }
inline void** TAB_ppv_Ptable_GetLastElem(TAB_tdst_Ptable_* table) { return table->next - 1; }
inline uint32_t TAB_ul_PFtable_GetNbElems(const TAB_tdst_PFtable_* table) { return table->count; }
inline uint32_t TAB_ul_PFtable_GetNbHoles(const TAB_tdst_PFtable_* table) { return table->holes; }

// Calls f(T*) for every element that is not a hole, in order. The walk keeps its place as an index, so f
// may add to the table (which may move its array). A null table or one without slots walks nothing.
template <typename T, typename F>
void TAB_PFtable_ForEach(TAB_tdst_PFtable_* table, F&& f) {
  for (uint32_t i = 0; table != nullptr && table->base != nullptr &&
                       i < static_cast<uint32_t>(table->next - table->base);
       ++i)
    if (!TAB_b_IsAHole(table->base[i].p)) f(static_cast<T*>(table->base[i].p));
}

// Doubly linked list.
void TAB_DLlist_Create(TAB_tdst_DLlist_* list);
// Returns false (and *out null) when the element cannot be allocated.
bool TAB_DLlist_CreateElem(TAB_tdst_DLlistElem_** out);
bool TAB_DLlist_CreateAndAddElem(TAB_tdst_DLlist_* list, void* data);
void TAB_DLlist_RemoveElem(TAB_tdst_DLlist_* list, TAB_tdst_DLlistElem_* elem);
// Frees every element; the list's own fields stay as they were.
void TAB_DLlist_Remove(TAB_tdst_DLlist_* list);

// Sorted list. The third argument of Init is not used.
void TAB_LList_Init(TAB_tdst_LList_* list, TAB_tdpfn_LListCompare compare, int unused);
// Before the first element for which compare(new, element) <= 0, else at the end. False when the element
// cannot be allocated.
bool TAB_LList_InsertElementWithPtr(TAB_tdst_LList_* list, void* data);
void TAB_LList_RemoveElementWithPtr(TAB_tdst_LList_* list, void* data);
