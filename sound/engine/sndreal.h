// The sound engine's exact 16.16 product, shared by the callback objects, the play layer and the
// signal graph's tools, so that every layer rounds a product the same way.
#pragma once

#include <cstdint>

// The exact 16.16 product, on the magnitudes' 16-bit halves in unsigned 32-bit arithmetic (a product
// past the 16.16 range wraps as on the console).
int32_t SND_fn_rMulRealRealSnd(int32_t a, int32_t b);
