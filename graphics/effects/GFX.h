// Effect lists and particle buffers as the world code uses them: a world's three effect lists attached,
// freed and drawn, the effect module's shared game object and geometry, and the particle-buffer records
// of particle-generator visuals. Least form: no effect exists yet, so a list is always empty; the
// particle-buffer record is a zeroed block.
#pragma once

#include <cstdint>

struct GFX_tdst_List_;

// Resets the per-attach word of every effect of type 16 in the list.
void GFX_Attached(GFX_tdst_List_* list);
// Frees the list's effects (mode 20 keeps those whose owner lacks owner flag 0x4000000) and updates the
// head.
void GFX_Free(GFX_tdst_List_** list, int32_t mode);
// Removes the effect module's shared game object and frees its shared lighting buffer.
void GFX_End();
void GFX_Render(GFX_tdst_List_** list, int32_t mode);
// The shared effect game object, null until the effect geometry exists.
extern void* GFX_gpst_GO;
// Makes sure the shared effect geometry holds the counts, creating it and its game object when missing.
void GFX_NeedGeom(int32_t points, int32_t uvs, int32_t triangles, int32_t flag);

// A new zeroed particle-buffer record (index -1) for a particle-generator visual; null when it cannot be
// allocated.
void* PAG_AllocateBufferStruct(void* visual);
// Frees the particle buffers of a record (the record itself stays with its caller).
void PAG_FreeBuffers(void* buffers);
