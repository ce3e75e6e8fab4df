// A tassel on the stage's dancer: a cord with a knot hung at the dancer's hip by a dangling bone, which
// trails behind the dancer as it turns and swings back under gravity.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// The tassel's tie and the tassel, hung under the dancer of that key; the object list takes them after the
// dancer, in that order.
std::vector<uint32_t> AddStageTassel(tools::Level* level, uint32_t father, int32_t dancer);

}  // namespace demo
