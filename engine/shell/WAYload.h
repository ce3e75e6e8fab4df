// The loading of waypoint networks (WAY.h) from the archive's three files, through deferred references.
#pragma once

#include <cstdint>

// Load callbacks. The all-networks file gives null when it cannot be read; a network or link-lists file
// that cannot be read or is cut short gives null too, so nothing half-read is ever shared.
uintptr_t WAY_ul_AllNetWorksCallback(uint32_t key);
uintptr_t WAY_ul_NetWorkCallback(uint32_t key);
uintptr_t WAY_ul_AllLinkListsCallback(uint32_t key);
