#include "engine/physics/DYN_private.h"

void COL_ComputeSticking(WOR_tdst_World_*) {}
