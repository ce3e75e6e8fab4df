// The loading of groups (GRPmain.h) from group and object-list files.
#pragma once

#include <cstdint>

// Load callbacks: a group file gives its record, an object-list file its table of objects; a file that
// cannot be read or is damaged gives null.
uintptr_t GRP_ul_LoadGrpCallback(uint32_t key);
uintptr_t OBJ_ul_World_LoadGolCallback(uint32_t key);
