// The engine object tables of a world: thirteen tables of its active objects by the engine work they
// need, so that the world step walks lists instead of testing every object's flags each frame.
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
