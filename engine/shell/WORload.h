// World lists and world files: the expansion of a list into its set of world files, the reading of a
// world file and its object list and the load of one world. The world-list switch is in WORuniverse.h,
// the merge of a loaded world into the super world in cLoader_Helper.h.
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
// Loads the sound package of the world `key` when audio is active (the package list on the disc says
// which worlds have one).
void WOR_LoadWorldSoundPackage(uint32_t key);
void WOR_World_ResolveAIRef(WOR_tdst_World_* world);
void WOR_UnlinkObjectsBeforeLoad(WOR_tdst_World_* world);
void WOR_ReclaimUnusedTextures(WOR_tdst_World_* world);
void WOR_ReclaimPagBuffers(WOR_tdst_World_* world);

extern uint32_t WOR_gul_CurrentWolKey;
extern uint32_t gul_LastWOW;
extern uint32_t gulLoadingCpt;
extern int32_t WOR_gb_HasAddedMaterial;
