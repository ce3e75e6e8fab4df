// World lists and world files: the expansion of a list into its set of world files, the reading of a
// world file and its object list, the load of one world, and the synchronous world-list switch that
// loads what the new list names, merges it into the super world and drops what it no longer names.
#pragma once

#include <cstdint>
#include <set>

struct WOR_tdst_World_;

// Adds the world files of the list to the set; returns the key of the list's last world file, 0xFFFFFFFF
// when none, 0 when the list file does not exist. Lists already being expanded are skipped.
uint32_t WOR_ExpandWorldList(uint32_t key, std::set<uint32_t>* set, int32_t unused);
void WOR_AddWorldToSet(std::set<uint32_t>* set, uint32_t key);
uintptr_t WOR_ul_World_LoadCallback(uint32_t key);
uintptr_t WOR_ul_GameObjectGroupCallback(uint32_t key);
WOR_tdst_World_* WOR_pst_LoadWorld(uint32_t key);
WOR_tdst_World_* WOR_pst_Universe_AddWorldListDyn(WOR_tdst_World_* world, uint32_t key,
                                                  int32_t listInSpeedMode, uint32_t prefetchKey,
                                                  int32_t mode);
// The next switch is the first of a run (synchronous, whatever the loader): a new super world's.
void WOR_ResetFirstSwitch();
// Through the background loader in speed mode (the keys join its prefetch set), else synchronous.
WOR_tdst_World_* WOR_pst_Universe_LoadWOLSync(uint32_t key, uint32_t count, const uint32_t* keys,
                                              int32_t mode, int32_t unused);
int32_t WOR_LoadListEx(uint32_t key, uint32_t prefetchKey, int32_t mode);
void WOR_World_ResolveAIRef(WOR_tdst_World_* world);
void WOR_UnlinkObjectsBeforeLoad(WOR_tdst_World_* world);
void WOR_ReclaimUnusedTextures(WOR_tdst_World_* world);
void WOR_ReclaimPagBuffers(WOR_tdst_World_* world);
// Merges a loaded world into the super world: its objects join the super world's tables (through the
// loader's merge world on the loader thread), the last world merged gives its colour, byte value and
// matrix, and its waypoint networks and grids join the super world's. The int has no effect.
void WOR_MergeWorld(WOR_tdst_World_* super, WOR_tdst_World_* world, int32_t unused, WOR_tdst_World_* mergeWorld);
// Takes a merged world out of the super world: objects no other held world keeps are detached (queued
// with a loader, detached at the end unless keepQueued), its networks leave the super world's array.
void WOR_RemoveWorld(WOR_tdst_World_* super, WOR_tdst_World_* world, int32_t keepQueued);

extern WOR_tdst_World_* WOR_gpst_WorldToLoadIn;
extern uint32_t WOR_gul_CurrentWolKey;
extern uint32_t gul_LastWOW;
extern uint32_t gulLoadingCpt;
extern int32_t WOR_gb_HasAddedMaterial;
