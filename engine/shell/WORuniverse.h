// The universe's opening and closing: the super world that the start map's worlds merge into, made and
// destroyed with the background loader; and the world-list switch, which loads what the new list names,
// merges it into the super world and drops what it no longer names.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

// What the game does when the universe, a world list or one of the list's worlds cannot be loaded from
// the archive (damaged): called with the line that names it, once that line is reported. The program's
// start-up sets the fatal stop; while null, the load goes on without what failed.
extern void (*WOR_gpfn_DamagedData)(const char* line);

void WOR_Universe_Init();
void WOR_Universe_Destroy();
// Opens the universe stored under the key: a new super world and the universe's script instance.
void WOR_Universe_Open(uint32_t key);
// Closes the universe; the next frame opens it again. The argument has no effect.
void WOR_Universe_Close(int32_t mode);

WOR_tdst_World_* WOR_pst_CreateSuperWorld();
void WOR_DestroySuperWorld();

WOR_tdst_World_* WOR_pst_Universe_AddWorldListDyn(WOR_tdst_World_* world, uint32_t key,
                                                  int32_t listInSpeedMode, uint32_t prefetchKey,
                                                  int32_t mode);
// The next switch is the first of a run (synchronous, whatever the loader): a new super world's.
void WOR_ResetFirstSwitch();
// Through the background loader in speed mode (the keys join its prefetch set), else synchronous.
WOR_tdst_World_* WOR_pst_Universe_LoadWOLSync(uint32_t key, uint32_t count, const uint32_t* keys,
                                              int32_t mode, int32_t unused);
int32_t WOR_LoadListEx(uint32_t key, uint32_t prefetchKey, int32_t mode);
