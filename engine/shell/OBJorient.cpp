#include "engine/shell/OBJorient.h"

void OBJ_HierarchyMainCall(WOR_tdst_World_*) {}
void OBJ_HierarchyPostEngine(WOR_tdst_World_*) {}
