// The engine object tables of a world: thirteen tables of its active objects by the engine work they
// need, so that the world step walks lists instead of testing every object's flags each frame. The world
// code fills most of them when it activates an object; the script and modifier tables are filled here.
#pragma once

#include <cstdint>

#include "engine/base/TAB.h"
#include "engine/objects/EOTstruct.h"

struct OBJ_tdst_GameObject_;

// The table of the given order (0 animated objects .. 12 engine-call modifiers).
TAB_tdst_PFtable_* EOT_pst_GetTable(EOT_tdst_SetOfEOT_* set, uint32_t index);

void EOT_SetOfEOT_Init(EOT_tdst_SetOfEOT_* set);
void EOT_SetOfEOT_Close(EOT_tdst_SetOfEOT_* set);
// Empties every table but the bone-hanging one.
void EOT_SetOfEOT_Clear(EOT_tdst_SetOfEOT_* set);

// Lists a script object in the script table (with `grow` through the growing add, which lists it once,
// else appended as it comes) and in the callback tables its model asks for; `sort` sorts what it touched.
// Returns false when a table was full and could not grow (the object is then missing from it).
bool EOT_AddGaoToAITables(OBJ_tdst_GameObject_* object, EOT_tdst_SetOfEOT_* set, bool sort, bool grow);
// Lists an object with general or engine-call modifiers in their tables (data word 0).
void EOT_AddGaoToModifierTables(OBJ_tdst_GameObject_* object, EOT_tdst_SetOfEOT_* set);

// Every entry takes its object's current identity flags as its data word.
void EOT_UpdateIdentityFlagsOfTable(TAB_tdst_PFtable_* table);
// Removes (as holes) the entries whose data word differs from the object's identity flags under mask.
void EOT_RemoveObjectFromTableIfBadFlag(TAB_tdst_PFtable_* table, uint32_t mask);

// The script priority of an object: 127 without extended part.
uint8_t EOT_uc_GetAIPriority(const OBJ_tdst_GameObject_* object);
// Sorts a script table by ascending priority, in place; holes are removed first. Entries of one priority
// keep no particular order.
void EOT_AISortWithPriority(TAB_tdst_PFtable_* table);
