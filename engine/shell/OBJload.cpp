#include "engine/shell/OBJload.h"

uintptr_t OBJ_ul_GameObjectCallback(uint32_t) { return 0; }
