#include "engine/physics/DYN.h"

void DYN_InitModule() {}
void DYN_CloseModule() {}
void DYN_MainCall(WOR_tdst_World_*) {}
void COL_InitModule() {}
void COL_MainCall(WOR_tdst_World_*) {}
void COL_ComputeSticking(WOR_tdst_World_*) {}
void COL_UpdateOldMatrix(WOR_tdst_World_*) {}
void REC_MainCall(WOR_tdst_World_*, int32_t) {}
void WIND_InitWindManager() {}
void WIND_CloseWindManager() {}
