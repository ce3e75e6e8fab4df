// What the worlds and groups need of the background loader above them: one table of hooks that the shell
// fills at start-up (ENG_InitHooks). Until then, and for a null entry, there is no loader: nothing yields,
// no critical section is taken and a closing world deletes its objects itself.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

struct WOR_tdst_LoaderHooks_ {
  // The loader's yield point: hands control to the main thread once the loader's slice is used up.
  void (*pfn_CheckUsedTime)();
  // The loader's critical section around a change of a world's tables.
  void (*pfn_BeginCriticalSection)();
  void (*pfn_EndCriticalSection)();
  // On the loader thread, deletes the world's objects, children before their fathers; false when the
  // caller is to delete them.
  bool (*pfnb_DestroyWorldObjects)(WOR_tdst_World_* world);
};

void WOR_SetLoaderHooks(const WOR_tdst_LoaderHooks_* hooks);
// The table in force, or one whose slots are all empty.
const WOR_tdst_LoaderHooks_& WOR_LoaderHooks();

// The calls through the table, each doing nothing (or answering false) for an empty entry.
inline void WOR_LoaderCheckUsedTime() {
  if (WOR_LoaderHooks().pfn_CheckUsedTime != nullptr) WOR_LoaderHooks().pfn_CheckUsedTime();
}
inline void WOR_LoaderBeginCriticalSection() {
  if (WOR_LoaderHooks().pfn_BeginCriticalSection != nullptr) WOR_LoaderHooks().pfn_BeginCriticalSection();
}
inline void WOR_LoaderEndCriticalSection() {
  if (WOR_LoaderHooks().pfn_EndCriticalSection != nullptr) WOR_LoaderHooks().pfn_EndCriticalSection();
}
inline bool WOR_b_LoaderDestroyWorldObjects(WOR_tdst_World_* world) {
  return WOR_LoaderHooks().pfnb_DestroyWorldObjects != nullptr &&
         WOR_LoaderHooks().pfnb_DestroyWorldObjects(world);
}
