// Helpers the collision files share among themselves.
#pragma once

#include <cstdint>

struct COL_tdst_Instance_;

namespace col_detail {

// A zero-filled block of the engine's memory; null for a size of 0 or beyond 32 bits, or when refused.
void* Zeroed(uint64_t size);

// A zero-filled instance with its own start matrix, the identity, attached to nothing; null when refused.
COL_tdst_Instance_* NewInstance();

}  // namespace col_detail
