// Dynamics, collision and wind as the engine shell drives them. Least form: nothing moves or collides yet.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

void DYN_InitModule();
void DYN_CloseModule();
void DYN_MainCall(WOR_tdst_World_* world);
void COL_InitModule();
void COL_MainCall(WOR_tdst_World_* world);
void COL_ComputeSticking(WOR_tdst_World_* world);
void COL_UpdateOldMatrix(WOR_tdst_World_* world);
// Collision-report response.
void REC_MainCall(WOR_tdst_World_* world, int32_t mode);
void WIND_InitWindManager();
void WIND_CloseWindManager();
