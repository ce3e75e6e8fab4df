// The engine object tables of a world: thirteen tables of its active objects by the engine work they
// need, so that the world step walks lists instead of testing every object's flags each frame. The world
// code fills most of them when it activates an object; the script and modifier tables are filled here.
#pragma once

#include <cstdint>

#include "engine/base/TAB.h"

struct OBJ_tdst_GameObject_;

struct EOT_tdst_SetOfEOT_ {
  TAB_tdst_PFtable_ st_Anims;
  TAB_tdst_PFtable_ st_Dyna;
  TAB_tdst_PFtable_ st_AI;
  TAB_tdst_PFtable_ st_AICallback13;
  TAB_tdst_PFtable_ st_AICallback2;
  TAB_tdst_PFtable_ st_ColMap;
  TAB_tdst_PFtable_ st_ColInstance1;
  TAB_tdst_PFtable_ st_ColInstance2;
  TAB_tdst_PFtable_ st_Events;
  TAB_tdst_PFtable_ st_Hierarchy;    // shared with the renderer: under critical section 1
  TAB_tdst_PFtable_ st_BoneHanging;  // hierarchy objects with a bone among their ancestors; ditto
  TAB_tdst_PFtable_ st_ModifierGen;
  TAB_tdst_PFtable_ st_ModifierEngineCall;
};

constexpr uint32_t EOT_Cul_NbTables = 13;
constexpr uint32_t EOT_Cul_DefaultCapacity = 2048;
constexpr uint32_t EOT_Cul_CallbackCapacity = 16;
constexpr float EOT_Cf_GrowRatio = 0.1f;
// Set on the data word of an entry the priority sort moved; cleared by the next sort.
constexpr uint32_t EOT_Cul_SortedMark = 0x40000000;
// The script callbacks that have their own tables.
constexpr uint32_t EOT_Cul_Callback13 = 13;
constexpr uint32_t EOT_Cul_Callback2 = 2;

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
