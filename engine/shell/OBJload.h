// Loading of game object files: the object is created with the parts its identity flags select, they are
// filled field by field by version, and every other file the object names becomes a deferred reference
// that the loader resolves afterwards in the order recorded. The callbacks of the files that objects and
// worlds name in turn (groups and their object lists in GRPload.cpp, waypoint networks and link lists in
// WAYload.cpp) are declared here too: they name each other's callbacks.
#pragma once

#include <cstdint>

struct GRO_tdst_Visu_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;
class LOA_Cursor;

// The new object, or null when the magic is wrong or the file is damaged (then nothing is created and no
// reference recorded).
uintptr_t OBJ_ul_GameObjectCallback(uint32_t key);
// A deferred reference for the modifiers' payloads, to the file of the key loaded by the callback (null:
// a game object): while an object file is read it goes with the file's own references, else to the loader
// at once.
void OBJ_MakeModifierRef(uint32_t key, uintptr_t* slot, uintptr_t (*callback)(uint32_t key));
// Reads the length-prefixed name and drops it.
void OBJ_GameObject_LoadGAOName(LOA_Cursor* cursor, OBJ_tdst_GameObject_* object, uint32_t key);
// Post-load callback of ambient light objects.
void OBJ_ul_AmbientPostCallback(uintptr_t object);

// The object being loaded.
extern OBJ_tdst_GameObject_* OBJ_gpst_ObjectToLoadIn;
// The world that loaded objects are attached to, set by the world load for the time of its objects.
extern WOR_tdst_World_* WOR_gpst_WorldToLoadIn;

// Group load callbacks (GRPmain.h): a group file gives its record, an object-list file its table of
// objects; a file that cannot be read or is damaged gives null.
uintptr_t GRP_ul_LoadGrpCallback(uint32_t key);
uintptr_t OBJ_ul_World_LoadGolCallback(uint32_t key);

// Waypoint load callbacks (WAY.h). The all-networks file gives null when it cannot be read; a network or
// link-lists file that cannot be read or is cut short gives null too, so nothing half-read is ever shared.
uintptr_t WAY_ul_AllNetWorksCallback(uint32_t key);
uintptr_t WAY_ul_NetWorkCallback(uint32_t key);
uintptr_t WAY_ul_AllLinkListsCallback(uint32_t key);
