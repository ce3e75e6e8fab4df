// What the modifier tests set up before a modifier runs: the maths tables, the archive data's byte order
// (little-endian, as the program entry sets it), and a clock of the test's own as the engine's.
#pragma once

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"

namespace modifier_test {

// Readies the maths and the byte order and makes `clock` the engine's clock at frame time `dt`; returns
// the clock it replaced, for the test to put back.
inline CTimeManager* StartClock(CTimeManager& clock, float dt) {
  MATH_InitModule();
  LOA_SetIsSwapperActive(1);
  CTimeManager* saved = CTimeManager::sm_pInstance;
  CTimeManager::sm_pInstance = &clock;
  clock.SetDT(dt);
  return saved;
}

// Installs `hooks` as the modifiers' shell with the engine running; returns the table it replaced.
inline const MDF_tdst_ShellHooks_* StartShell(MDF_tdst_ShellHooks_& hooks, int32_t& running) {
  const MDF_tdst_ShellHooks_* saved = MDF_pst_GetShellHooks();
  hooks.pb_EngineRunning = &running;
  MDF_SetShellHooks(&hooks);
  return saved;
}

}  // namespace modifier_test
