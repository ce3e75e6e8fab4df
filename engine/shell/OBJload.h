// Loading of game object files: the object is created with the parts its identity flags select, they are
// filled field by field by version, and every other file the object names becomes a deferred reference
// that the loader resolves afterwards in the order recorded.
#pragma once

#include <cstdint>

struct GRO_tdst_Visu_;
struct OBJ_tdst_GameObject_;
class LOA_Cursor;

// The new object, or null when the magic is wrong or the file is damaged (then nothing is created and no
// reference recorded).
uintptr_t OBJ_ul_GameObjectCallback(uint32_t key);
// Reads the length-prefixed name and drops it.
void OBJ_GameObject_LoadGAOName(LOA_Cursor* cursor, OBJ_tdst_GameObject_* object, uint32_t key);
// Post-load callback of ambient light objects.
void OBJ_ul_AmbientPostCallback(uintptr_t object);

// The object being loaded.
extern OBJ_tdst_GameObject_* OBJ_gpst_ObjectToLoadIn;
