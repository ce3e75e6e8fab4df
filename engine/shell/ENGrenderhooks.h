// What the visibility system and the lighting ask of the objects' own records, filled at start-up: the
// byte the box cull writes its clip flags into, whether a visual shows in reflections, and the ambient
// light objects of an object's sector and of its world, and the textures of an animated object's bones.
#pragma once

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

#include <cstdint>

// The animation part's clip-flags byte for an animated object with a part, else the visual's for an
// object with a visual; null with neither.
uint8_t* ENG_puc_GetClipFlags(OBJ_tdst_GameObject_* object);
// The visual's reflection bit.
bool ENG_b_VisualReflects(OBJ_tdst_GameObject_* object);
// The light object of the object's sector, else of its father's sector (a father inside sectorisation);
// only a light counts. Null when neither has one.
OBJ_tdst_GameObject_* ENG_pst_SectorAmbient(OBJ_tdst_GameObject_* object);
// The world's ambient object: its main light (null for no world).
OBJ_tdst_GameObject_* ENG_pst_WorldAmbient(WOR_tdst_World_* world);
// Marks the textures of an animated object's skeleton group, then of the group of every bone that has
// one (a bone carrying a skeleton of its own), in a used-texture collection's table.
void ENG_MarkSkeletonTextures(OBJ_tdst_GameObject_* object, uint8_t* used);
// Installs the lighting's ambient table and the used-texture table's skeleton entry (the table's other
// entries are kept).
void ENG_FillRenderHooks();
