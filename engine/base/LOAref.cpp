// The pending-reference ring and its first-in, first-out resolution.
#include "engine/base/LOAref.h"
#include "platform/host/hook_table.h"

#include <cstdio>
#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/LOAread.h"
#include "framework/MEMdyn.h"
#include "platform/os/os_report.h"

// Queues requests for loaded objects in a ring and later fills in the addresses. Recording pushes
// at LOA_gi_LastRef, while LOA_Resolve takes from LOA_gi_CurRef, looks the key up in the archive
// manager, calls the load callback if nothing is registered, and writes the result to the
// destination. Callbacks may push more entries, which the same loop reaches later. Recording and
// resolving hold LOA_Lock, and LOA_InitModule must have made the ring, or recording just stores 0.
LOA_tdst_Ref_* LOA_gast_Stack = nullptr;
uint32_t LOA_gi_LastRef = 0;
uint32_t LOA_gi_CurRef = 0;

namespace {

// Slots in the ring, 0 without one. One slot stays unused, so equal indices mean empty: 10000
// slots hold 9999 references.
uint32_t s_Capacity = 0;

// Doubles the ring, keeping the pending references in order from index 0.
void Grow() {
  uint32_t capacity = s_Capacity * 2;
  LOA_tdst_Ref_* ring = static_cast<LOA_tdst_Ref_*>(_MEM_p_Alloc(capacity * sizeof(LOA_tdst_Ref_), nullptr));
  if (ring == nullptr) {
    OSPanic(__FILE__, __LINE__, "LOA: no memory for %u pending references", capacity);
  }
  uint32_t n = 0;
  // The walk needs the old capacity to wrap, so s_Capacity changes only afterwards. With 8 slots,
  // read index 6 and write index 5, entries 6, 7 and 0 to 4 move to 0 to 6, and the indices become
  // 0 and 7.
  for (uint32_t i = LOA_gi_CurRef; i != LOA_gi_LastRef; i = (i + 1) % s_Capacity)
    ring[n++] = LOA_gast_Stack[i];
  _MEM_Free(LOA_gast_Stack);
  LOA_gast_Stack = ring;
  s_Capacity = capacity;
  LOA_gi_CurRef = 0;
  LOA_gi_LastRef = n;
}

host::HookTable<LOA_tdst_ShellHooks_> s_ShellHooks("loader shell");

}  // namespace

void LOA_SetShellHooks(const LOA_tdst_ShellHooks_* hooks) { s_ShellHooks.Install(hooks); }
const LOA_tdst_ShellHooks_* LOA_pst_GetShellHooks() { return s_ShellHooks.Get(); }

void LOA_MediaErrorWait() {
  if (s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_MediaErrorWait != nullptr)
    s_ShellHooks.Get()->pfn_MediaErrorWait();
}

void LOA_CheckConsoleReset() {
  if (s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_CheckConsoleReset != nullptr)
    s_ShellHooks.Get()->pfn_CheckConsoleReset();
}

void LOA_YieldToMain() {
  if (LOA_gb_SpeedMode != 0 && s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_LoaderYield != nullptr)
    s_ShellHooks.Get()->pfn_LoaderYield();
}

void LOA_MarkHandledObject(OBJ_tdst_GameObject_* object) {
  if (s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_MarkHandledObject != nullptr)
    s_ShellHooks.Get()->pfn_MarkHandledObject(object);
}

thread_local uint32_t LOA_detail::t_LockDepth = 0;

Quor::BlockingLock& LOA_g_Mutex() {
  static Quor::BlockingLock mutex;
  return mutex;
}

namespace {
inline void Store(const LOA_tdst_Ref_& r, uintptr_t value) {
  if (r.pul_Res == nullptr) return;
  r.pul_Res[0] = value;
  // Tests the flag bit, so the destination must have room for two words when it is set.
  if ((r.uc_Flags & LOA_C_TwoSlots) != 0) r.pul_Res[1] = value;
}

uint32_t Next(uint32_t i) { return i + 1 == s_Capacity ? 0 : i + 1; }

// The references recorded and not yet resolved (both indices lie in the ring: no division needed).
uint32_t Pending() {
  // When the write index has wrapped, the capacity is added back: with 10000 slots, read index
  // 9998 and write index 3, 5 are pending.
  return LOA_gi_LastRef >= LOA_gi_CurRef ? LOA_gi_LastRef - LOA_gi_CurRef
                                         : LOA_gi_LastRef + s_Capacity - LOA_gi_CurRef;
}

inline void Push(uint32_t key, uintptr_t* destination, LOA_tdpfnul_Callback callback, uint8_t flags,
                 LOA_tdpfnv_PostCallback postCallback) {
  // These keys name no file, so the destination gets 0 now and no callback runs for it.
  if (key == 0 || key == 0xFFFFFFFFu || LOA_gast_Stack == nullptr) [[unlikely]] {
    Store(LOA_tdst_Ref_{key, destination, callback, flags, postCallback}, 0);
    return;
  }
  // Grows before the last free slot is used, as filling it would make a full ring look empty. Grow
  // moves both indices, so the write below must use the new ones.
  if (Next(LOA_gi_LastRef) == LOA_gi_CurRef) [[unlikely]]
    Grow();
  LOA_gast_Stack[LOA_gi_LastRef] = LOA_tdst_Ref_{key, destination, callback, flags, postCallback};
  LOA_gi_LastRef = Next(LOA_gi_LastRef);
}
}  // namespace

void _LOA_MakeFileRef(uint32_t key, uintptr_t* destination, LOA_tdpfnul_Callback callback, uint8_t flags,
                      LOA_tdpfnv_PostCallback postCallback) {
  LOA_Lock lock;
  Push(key, destination, callback, flags, postCallback);
}

void _LOA_MakeFileRefs(const LOA_tdst_Ref_* refs, uint32_t count) {
  if (count == 0) return;
  LOA_Lock lock;
  if (LOA_gast_Stack == nullptr) {
    for (uint32_t i = 0; i < count; ++i) Store(refs[i], 0);
    return;
  }
  // Room for the whole batch first, then the entries copied without a check each.
  while (Pending() + count >= s_Capacity) Grow();
  uint32_t last = LOA_gi_LastRef;
  for (uint32_t i = 0; i < count; ++i) {
    const LOA_tdst_Ref_& r = refs[i];
    if (r.ul_Key == 0 || r.ul_Key == 0xFFFFFFFFu) [[unlikely]] {
      Store(r, 0);
      continue;
    }
    LOA_gast_Stack[last] = r;
    last = Next(last);
  }
  LOA_gi_LastRef = last;
}

void _LOA_MakeFileRefsOrFill(const LOA_tdst_Ref_* refs, uint32_t count) {
  if (count == 0) return;
  // The calls to _LOA_MakeFileRefs below take the lock again, which only raises this thread's
  // depth count.
  LOA_Lock lock;
  BFManager* manager = BFManager::GetInstance();
  if (LOA_gast_Stack == nullptr || manager == nullptr || !manager->MapsExist()) {
    _LOA_MakeFileRefs(refs, count);
    return;
  }
  // No archive is enabled: nothing is filled (a reference to an invalid key waits, as the drain drops it).
  if (!manager->IsFileValid(0)) {
    _LOA_MakeFileRefs(refs, count);
    return;
  }
  // The ones that must wait keep their order; a filled one has nothing left to order.
  uint32_t start = 0;
  // Entries from start up to i are the run still to be queued. If only index 2 of 5 is already
  // loaded, 0 and 1 are queued, 2 is filled, and 3 and 4 are queued after the loop.
  for (uint32_t i = 0; i < count; ++i) {
    const LOA_tdst_Ref_& r = refs[i];
    // Unusable keys stay in the run, where _LOA_MakeFileRefs stores their 0. Post-load callbacks
    // are left to the drain.
    if (r.pfn_PostCallback != nullptr || r.ul_Key == 0 || r.ul_Key == 0xFFFFFFFFu) continue;
    const uintptr_t result = manager->SearchAddressWithKey(r.ul_Key);
    if (result == 0xFFFFFFFFu) continue;
    if (i != start) _LOA_MakeFileRefs(refs + start, i - start);
    Store(r, result);
    start = i + 1;
  }
  if (start != count) _LOA_MakeFileRefs(refs + start, count - start);
}

namespace {
// The reference whose post-load callback runs (LOA_RefuseCurrentRef clears its destination).
const LOA_tdst_Ref_* s_pPostRef = nullptr;
}  // namespace

void LOA_RefuseCurrentRef() {
  // Overwrites the address already stored; the object stays in the key map. Outside a post-load
  // callback this does nothing.
  if (s_pPostRef != nullptr) Store(*s_pPostRef, 0);
}

void LOA_Resolve() {
  LOA_Lock lock;
  BFManager* manager = BFManager::GetInstance();
  // The references a few ahead have their map slots asked for while this one loads.
  constexpr uint32_t kAhead = 4;
  while (LOA_gast_Stack != nullptr && LOA_gi_CurRef != LOA_gi_LastRef) {
    // Copied because a callback that records references can grow the ring and free the memory this
    // entry lives in.
    LOA_tdst_Ref_ ref = LOA_gast_Stack[LOA_gi_CurRef];
    // More than kAhead pending guarantees that the slot looked at holds a live entry.
    if (manager != nullptr && Pending() > kAhead)
      manager->PrefetchKey(LOA_gast_Stack[(LOA_gi_CurRef + kAhead) % s_Capacity].ul_Key);
    // A key that fails this test is dropped without writing its destination.
    if (manager != nullptr && manager->IsFileValid(ref.ul_Key)) {
      uintptr_t result = manager->SearchAddressWithKey(ref.ul_Key);
      // 0xFFFFFFFF means no object is registered for the key. It becomes 0, which is also what an
      // OnlyIfPtr reference or one without a callback receives.
      if (result == 0xFFFFFFFFu) {
        result = 0;
        if ((ref.uc_Flags & LOA_C_OnlyIfPtr) == 0 && ref.pfnul_Callback != nullptr) {
          result = ref.pfnul_Callback(ref.ul_Key);
          LOA_CheckConsoleReset();
          // Registering lets later references to the key share the object. A result of 0 is not
          // registered, so the next reference calls its callback again.
          if (result != 0 && (ref.uc_Flags & LOA_C_NotAddPtr) == 0)
            manager->AddAddressWithKey(ref.ul_Key, result);
        }
      }
      // Stored before the post-load callback, so that LOA_RefuseCurrentRef can replace it with 0.
      Store(ref, result);
      if (result != 0 && result != 0xFFFFFFFFu && ref.pfn_PostCallback != nullptr) {
        const LOA_tdst_Ref_* outer = s_pPostRef;
        s_pPostRef = &ref;
        ref.pfn_PostCallback(result);
        s_pPostRef = outer;
      }
    }
    // A callback may have grown the ring; the entry being resolved is still at the read index.
    if (LOA_gast_Stack == nullptr) break;
    // Advanced only after the callbacks, because LOA_ul_GetCurrentKey reads the entry at this
    // index while they run.
    LOA_gi_CurRef = Next(LOA_gi_CurRef);
    // LOA_YieldToMain, without the call for each reference.
    if (LOA_gb_SpeedMode != 0 && s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_LoaderYield != nullptr)
      s_ShellHooks.Get()->pfn_LoaderYield();
  }
  LOA_g_HandleManager.LinkHandles();
  BIG_FreeGlobalBuffer();
}

uint32_t LOA_ul_GetCurrentKey() {
  if (LOA_gast_Stack == nullptr || LOA_gi_CurRef == LOA_gi_LastRef) return 0xFFFFFFFFu;
  return LOA_gast_Stack[LOA_gi_CurRef].ul_Key;
}

LOA_tdst_FileText LOA_st_CurrentFileText() {
  LOA_tdst_FileText text{};
  const uint32_t key = LOA_ul_GetCurrentKey();
  // Needs 18 bytes with the terminator, so it fits the 24: key 0x1A2B gives " in file 00001A2B".
  if (key != 0xFFFFFFFFu) std::snprintf(text.sz, sizeof text.sz, " in file %08X", key);
  return text;
}

void LOA_ChangeRef(uintptr_t* oldDestination, uintptr_t* newDestination) {
  LOA_Lock lock;
  if (LOA_gast_Stack == nullptr) return;
  for (uint32_t i = LOA_gi_CurRef; i != LOA_gi_LastRef; i = (i + 1) % s_Capacity) {
    // For an object that moves while its field still waits to be filled. The search runs from the
    // oldest entry and stops at the first match.
    if (LOA_gast_Stack[i].pul_Res == oldDestination) {
      LOA_gast_Stack[i].pul_Res = newDestination;
      return;
    }
  }
}

uint32_t LOA_ul_GetPendingCount() {
  if (LOA_gast_Stack == nullptr) return 0;
  return Pending();
}

// Pending references are forgotten without writing their destinations; the ring's memory is kept.
void LOA_ResetRing() {
  LOA_gi_LastRef = 0;
  LOA_gi_CurRef = 0;
}

void LOA_InitModule() {
  if (LOA_gast_Stack == nullptr) {
    LOA_gast_Stack =
        static_cast<LOA_tdst_Ref_*>(_MEM_p_Alloc(LOA_C_MaxRefs * sizeof(LOA_tdst_Ref_), nullptr));
    // A failed allocation leaves capacity 0 and a null ring, which the recording functions test
    // for. An existing ring is reused at its grown size.
    s_Capacity = LOA_gast_Stack == nullptr ? 0 : LOA_C_MaxRefs;
  }
  if (BFManager::GetInstance() != nullptr) BFManager::GetInstance()->BeforeLoading();
  LOA_ResetRing();
}

void LOA_CloseModule() {
  if (BFManager::GetInstance() != nullptr) BFManager::GetInstance()->AfterLoading();
  LOA_ResetRing();
  _MEM_Free(LOA_gast_Stack);
  // The null pointer makes later recording store 0, and it ends the loop in LOA_Resolve if a
  // callback closed the module.
  LOA_gast_Stack = nullptr;
  s_Capacity = 0;
}
