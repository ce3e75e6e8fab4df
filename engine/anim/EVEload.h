// Event track lists: loading from the archive (appended lists, fast-track bits), reference resolution,
// per-player data and release. A list is loaded once per key and shared; its users free it.
#pragma once

#include <cstdint>

#include "engine/anim/EVEstruct.h"
#include "engine/base/LOAref.h"

// ---- What the loader needs of the engine shell ------------------------------------------------------
// The shell fills this table at its init; until then a track's object key is not resolved (the track
// drives its owner).
struct EVE_tdst_ShellHooks_ {
  LOA_tdpfnul_Callback pfnul_LoadGameObject;  // the game-object loader's callback
};
void EVE_SetShellHooks(const EVE_tdst_ShellHooks_* hooks);
const EVE_tdst_ShellHooks_* EVE_GetShellHooks();

// How many lists may be appended behind one another. Fixed: a list that appends itself (or a ring of
// lists) recursed without end; a deeper chain or a key already in the chain refuses the list.
constexpr uint32_t EVE_C_MaxAppendDepth = 8;

// The load callback of a track-list key: the list (with 0 users) or 0 for an empty, missing or damaged
// file; a damaged file is reported and everything built for it is freed.
uintptr_t EVE_ul_CallbackLoadListTracks(uint32_t key);
// Parses one list at buffer (ending at end) into list and gives the bytes it consumed; 1 when read, 0
// when refused (the list is then left empty). Host: the buffer's end bounds every read.
int32_t EVE_LoadListTracks(EVE_tdst_ListTracks_* list, char* buffer, const char* end, uint32_t* size);
// The list of a key read on its own (outside load streams), null for key 0xFFFFFFFF, an empty or a
// damaged file.
EVE_tdst_ListTracks_* TRS_Load(uint32_t key);
// Binary data: one bit per track, most significant first, marks fast interpolation tracks. 0 when the
// bits are cut short.
int32_t EVE_MarkFastInterpolationKeyTracks(EVE_tdst_ListTracks_* list, char** cursor, const char* end);

// Once per list: reference keys take the data word of the key they name (event index * 65536 + track
// index in the same list); a reference that names no key of the list, or an inline key from a track that
// is not inline (or the other way round), is left null.
void EVE_ResolveListTrackRef(EVE_tdst_ListTracks_* list, int32_t flag);

// ---- An object's event data --------------------------------------------------------------------------
struct OBJ_tdst_GameObject_;
// Zeroed event data: no list yet (the object's list key fills it when the object loads) and no
// parameters; null without memory. Host: the shell keeps it in the object's slot and clears the slot.
EVE_tdst_Data_* EVE_AllocateMainStruct();
// Frees the parameters, releases the list (one user) and frees the data.
void EVE_FreeMainStruct(EVE_tdst_Data_* data);
// After an object is loaded: zeroed parameters for every track of its list, the list's references
// resolved, every track reinitialised, and one user added to the list when asked.
void EVE_ResolveRefs(OBJ_tdst_GameObject_* object, int32_t addUser);
// A duplicated object's own event data: a deep copy of the source's list, held by the copy alone, and of
// its parameters. The copy's event data is the one its identity flags gave it.
void EVE_Duplicate(OBJ_tdst_GameObject_* source, OBJ_tdst_GameObject_* copy);

// Sizes and zeroes the parameter array for the list and sets it.
void EVE_InitData(EVE_tdst_Data_* data, EVE_tdst_ListTracks_* list);
// Takes one user away; at 0 frees the tracks, forgets the address in the archive manager and frees it.
void EVE_DeleteListTracks(EVE_tdst_ListTracks_* list);
void EVE_FreeTrack(EVE_tdst_Track_* track);
// A deep copy of a list: tracks, events and data blocks, every record repointed into the new block.
// Fixed: the copy carries a user count of its own (0, as a freshly loaded list), not the source's.
EVE_tdst_ListTracks_* EVE_pst_DuplicateListTracks(const EVE_tdst_ListTracks_* source);

EVE_tdst_Event_* EVE_GetEventPointer(EVE_tdst_Track_* track, EVE_tdst_Params_* params, int32_t index);
