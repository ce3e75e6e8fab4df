// Test controls of the HOME Button Menu stand-in. Engine code never includes this.
#pragma once

#include <cstdint>

#include "platform/hbm/hbm.h"

namespace hbm_testing {

// The next HBMCalc answers `choice` once the menu has been computed `afterFrames` times, whatever the
// controllers show. Cleared by Reset.
void ScriptChoice(HBMSelectBtnNum choice, int32_t afterFrames = 0);
// Forgets the script and the counters.
void Reset();
// Whether the menu exists (between HBMCreate and HBMDelete), and whether its sounds do.
bool IsCreated();
bool IsSoundCreated();
// HBMCalc calls since the menu was created; menus created since Reset.
int32_t CalcCount();
int32_t CreateCount();
// The record given to the last HBMCreate (copied).
HBMDataInfo LastInfo();

}  // namespace hbm_testing
