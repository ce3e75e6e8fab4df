// Loading of game object files. Least form: the load callback that other loaders name in their deferred
// references; object files are not read yet, so a key that no loaded object answers gives no object.
#pragma once

#include <cstdint>

uintptr_t OBJ_ul_GameObjectCallback(uint32_t key);
