// The console C library's behaviours that glibc does not share. The engine calls these by name.
#pragma once

#include <cstdint>

namespace crt {

// The console library's generator: the ISO C reference one (RAND_MAX 32767). The engine's maths tables
// depend on its sequence after srand(1): 16838, 5758, 10113, ...
constexpr int32_t kRandMax = 32767;
int32_t rand();
void srand(uint32_t seed);

}  // namespace crt
