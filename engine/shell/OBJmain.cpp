#include "engine/shell/OBJmain.h"

void OBJ_GameObject_DoDelayedVisualFree(bool) {}
