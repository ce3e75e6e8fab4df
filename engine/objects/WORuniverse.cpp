// The universe record: one for the program, filled by the shell's universe open; and the frame's record
// of objects the scripts destroyed.
#include "engine/objects/WORstruct.h"

WOR_tdst_Universe_ WOR_gst_Universe = {nullptr, {}, WOR_Cuc_NoChange};

OBJ_tdst_GameObject_* WOR_AllKilledGO[WOR_Cl_MaxKilledGO];
int32_t WOR_gi_NumKilledGO = 0;
