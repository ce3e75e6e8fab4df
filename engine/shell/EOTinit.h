// The engine object tables of a world: thirteen tables of its active objects by the engine work they
// need. Least form: the set and the priority sort's entry point; the tables are filled by the world code.
#pragma once

#include "engine/base/TAB.h"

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
  TAB_tdst_PFtable_ st_Hierarchy;
  TAB_tdst_PFtable_ st_BoneHanging;
  TAB_tdst_PFtable_ st_ModifierGen;
  TAB_tdst_PFtable_ st_ModifierEngineCall;
};

// Sorts a script table by priority, in place. Least form: the order stays as it is.
void EOT_AISortWithPriority(TAB_tdst_PFtable_* table);
