/*
 * Builds each dancer after the first in turn, listing its key ahead of its tassel's and ribbon's.
 */
#include "demo/stage_dancers.h"

#include "demo/scripts/DemoKeys.h"
#include "demo/stage_disc.h"
#include "demo/stage_fx.h"
#include "demo/stage_ribbon.h"
#include "demo/stage_tassel.h"

namespace demo {

std::vector<uint32_t> AddStageOtherDancers(tools::Level* level) {
  std::vector<uint32_t> keys;
  // Starts at 1: AddStageDancer writes the animation bank they all share only for dancer 0.
  for (int32_t d = 1; d < kDancerCount; ++d) {
    const uint32_t dancer = AddStageDancer(level, d);
    keys.push_back(dancer);
    for (uint32_t key : AddStageTassel(level, dancer, d)) keys.push_back(key);
    keys.push_back(AddStageRibbon(level, dancer, d));
  }
  return keys;
}

}  // namespace demo
