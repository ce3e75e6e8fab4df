// Loader references. A loader never loads a referenced file at once: it records the key, where the loaded
// object's address goes, the callback that loads it, flags and an optional callback on the result, and
// LOA_Resolve drains the records first in, first out, loading each key once and sharing the object
// through the archive manager's key map. References recorded by callbacks are resolved in the same drain.
#pragma once

#include <cstdint>

#include "framework/blockinglock.h"

// A load callback takes the key and returns the loaded object's address (0 when nothing was loaded).
// Host: the console's u32 address words are uintptr_t; every <MODULE>_ul_<Thing>Callback has this form.
using LOA_tdpfnul_Callback = uintptr_t (*)(uint32_t key);
using LOA_tdpfnv_PostCallback = void (*)(uintptr_t object);

// Reference flags.
constexpr uint8_t LOA_C_MustExist = 0x1;  // an ordinary reference
constexpr uint8_t LOA_C_NotAddPtr = 0x4;  // the loaded object is not entered in the key map
constexpr uint8_t LOA_C_OnlyIfPtr = 0x8;  // only an object already registered for the key is taken
constexpr uint8_t LOA_C_HasUserCounter = 0x10;
// The result goes to two slots in a row (destination[0] and destination[1]), as one lookup: an object
// that names one file from two neighbouring fields records it once. LOA_ChangeRef moves both.
constexpr uint8_t LOA_C_TwoSlots = 0x20;

struct LOA_tdst_Ref_ {
  uint32_t ul_Key;
  uintptr_t* pul_Res;
  LOA_tdpfnul_Callback pfnul_Callback;
  uint8_t uc_Flags;
  LOA_tdpfnv_PostCallback pfn_PostCallback;
};

// The initial size of the pending-reference ring. Host: the ring grows when it is full (the console
// relied on the loaders never recording more than 9,999 references at once).
constexpr uint32_t LOA_C_MaxRefs = 10000;
extern LOA_tdst_Ref_* LOA_gast_Stack;
extern uint32_t LOA_gi_LastRef;
extern uint32_t LOA_gi_CurRef;

// The loader's mutex: serialises recording and resolving between the main and loader threads; the
// thread that holds it may take it again. Made on first use, so it exists before any static loader.
Quor::BlockingLock& LOA_g_Mutex();
namespace LOA_detail {
// How often the calling thread holds the loader's mutex: the references that load callbacks record
// while a resolution holds it take it again without going to the OS.
extern thread_local uint32_t t_LockDepth;
}  // namespace LOA_detail
struct LOA_Lock {
  LOA_Lock() {
    if (LOA_detail::t_LockDepth++ == 0) LOA_g_Mutex().Lock();
  }
  ~LOA_Lock() {
    if (--LOA_detail::t_LockDepth == 0) LOA_g_Mutex().Unlock();
  }
  LOA_Lock(const LOA_Lock&) = delete;
  LOA_Lock& operator=(const LOA_Lock&) = delete;
};

void _LOA_MakeFileRef(uint32_t key, uintptr_t* destination, LOA_tdpfnul_Callback callback, uint8_t flags,
                      LOA_tdpfnv_PostCallback postCallback = nullptr);
// The same for count references in order, under one hold of the loader's lock.
void _LOA_MakeFileRefs(const LOA_tdst_Ref_* refs, uint32_t count);
// The same, but a reference without a post-load callback to a file whose object the archive manager
// already holds is filled at once, as the drain would fill it, instead of waiting in the ring.
void _LOA_MakeFileRefsOrFill(const LOA_tdst_Ref_* refs, uint32_t count);
void LOA_Resolve();
// During resolution: the key being loaded.
uint32_t LOA_ul_GetCurrentKey();
// For the messages about what is being read: " in file XXXXXXXX" during resolution, else empty.
struct LOA_tdst_FileText {
  char sz[24];
};
LOA_tdst_FileText LOA_st_CurrentFileText();
// Called by a post-load callback: the reference being resolved gets 0 instead of the object (the key
// names an object of another kind than the reference expects, in a damaged archive).
void LOA_RefuseCurrentRef();
void LOA_ChangeRef(uintptr_t* oldDestination, uintptr_t* newDestination);
// References pending, not yet resolved.
uint32_t LOA_ul_GetPendingCount();
void LOA_InitModule();
void LOA_CloseModule();
// Empties the ring (the archive manager does it when it creates and frees its maps).
void LOA_ResetRing();

struct OBJ_tdst_GameObject_;

// ---- What the loader needs of the engine shell -------------------------------------------------------
// The shell stands above the loader and fills this table at its init. Until then, and for a null entry,
// each service does nothing: a read is not held during a disc error, console requests wait for the
// shell's own safe points, the loader never yields and handled objects are not marked.
struct LOA_tdst_ShellHooks_ {
  // Holds the calling reader while a disc error is shown; returns at once when none is.
  void (*pfn_MediaErrorWait)();
  // Acts on a pending console request (reset, power, return to the menu); returns when there is none.
  void (*pfn_CheckConsoleReset)();
  // The background loader's yield point: hands control to the main thread once its slice is used up.
  void (*pfn_LoaderYield)();
  // Sets OBJ_Status2_Handle in the object's second status half-word: a load handle refers to it.
  void (*pfn_MarkHandledObject)(OBJ_tdst_GameObject_* object);
};
// Null clears the table. The table is read at each call, so it must outlive its use.
void LOA_SetShellHooks(const LOA_tdst_ShellHooks_* hooks);
const LOA_tdst_ShellHooks_* LOA_pst_GetShellHooks();

// The services above, as the base modules and the engine modules over them call them.
void LOA_MediaErrorWait();
void LOA_CheckConsoleReset();
// Speed mode only: the yield point of a reader that runs on the background loader.
void LOA_YieldToMain();
void LOA_MarkHandledObject(OBJ_tdst_GameObject_* object);
