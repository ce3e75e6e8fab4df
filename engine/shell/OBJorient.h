// Object hierarchy passes of the engine step. Least form: no object hangs in a hierarchy yet.
#pragma once

struct WOR_tdst_World_;

void OBJ_HierarchyMainCall(WOR_tdst_World_* world);
void OBJ_HierarchyPostEngine(WOR_tdst_World_* world);
