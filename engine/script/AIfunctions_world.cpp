// The library's world functions.
#include "engine/script/AIfunctions_world.h"

#include "engine/script/AI.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIshell.h"
#include "engine/script/FactoryData.h"
#include "platform/os/os_report.h"
#include "platform/sc/sc.h"
#include "ui/Language.h"

int32_t AI_gi_WorldListLoads = 0;

namespace {
// The functions below test their hook before each call, so a service the shell has not supplied
// turns into no action or a neutral answer.
const AI_tdst_ShellServices_& Shell() { return AI_gst_ShellServices(); }
}  // namespace

// Counts and reports the request before the hook is tested, so the counter also moves when no list
// gets loaded.
int32_t AI_EvalFunc_WORLoadList_C(uint32_t key) {
  ++AI_gi_WorldListLoads;
  OSReport("[WORLoad] key: %x - mapcount: %d\n", key, AI_gi_WorldListLoads);
  if (Shell().pfn_LoadListEx != nullptr) Shell().pfn_LoadListEx(key, 0xFFFFFFFFu, 0);
  return 0;
}

WOR_tdst_World_* AI_EvalFunc_WORActive_C(uint32_t index) {
  return Shell().pfnp_ActivateWorld != nullptr ? Shell().pfnp_ActivateWorld(index) : nullptr;
}

// The stop code goes back even when there is no hook to take the request, so the script pass ends
// either way.
int32_t AI_EvalFunc_WORReinit_C() {
  if (Shell().pfn_RequestReinit != nullptr) Shell().pfn_RequestReinit();
  return AI_Ci_ResStopWorld;
}

// The rumble stops first and without regard to the hook.
void AI_PauseWorld(uint32_t index, uint32_t mask) {
  AI_EvalFunc_INO_RumbleStopAll_C();
  if (Shell().pfn_PauseWorld != nullptr) Shell().pfn_PauseWorld(index, mask);
}

void AI_UnpauseWorld(uint32_t index, uint32_t mask) {
  if (Shell().pfn_UnpauseWorld != nullptr) Shell().pfn_UnpauseWorld(index, mask);
}

void AI_EvalFunc_WORPause_C(uint32_t index, uint32_t mask) { AI_PauseWorld(index, mask); }
void AI_EvalFunc_WORUnPause_C(uint32_t index, uint32_t mask) { AI_UnpauseWorld(index, mask); }

// Without a hook the answer is all ones, the word the script loader also treats as "no key"; 0
// would not be a distinct choice there.
uint32_t AI_EvalFunc_WORGetStartWolKey_C() {
  return Shell().pfnul_StartWolKey != nullptr ? Shell().pfnul_StartWolKey() : 0xFFFFFFFFu;
}

uint32_t AI_EvalFunc_WORGetCurrentWOLKey_C() {
  return Shell().pfnul_CurrentWolKey != nullptr ? Shell().pfnul_CurrentWolKey() : 0xFFFFFFFFu;
}

int32_t AI_EvalFunc_FACTORY_RemoveAll_C() {
  if (FactoryDataManagement::Manager* m = FactoryDataManagement::Manager::GetInstance()) m->ResetAll();
  return 0;
}

void AI_EvalFunc_RENDER_EnableRender_C(int32_t on) {
  if (Shell().pfn_EnableRendering != nullptr) Shell().pfn_EnableRendering(on);
}

// Only the low byte of the aspect value is compared, and the result is exactly 0 or 1.
int32_t AI_EvalFunc_RENDER_ViewportIsWidescreen_C() { return (SCGetAspectRatio() & 0xFF) == 1 ? 1 : 0; }

// A missing territory or locale gives 0, which a script cannot tell from the language numbered 0.
int32_t AI_EvalFunc_Language_GetCurrent_C() {
  Language::CTerritory* t = Language::GetCurrentTerritory();
  Language::CLocale* l = t != nullptr ? t->GetCurrentLocale() : nullptr;
  return l != nullptr ? static_cast<int32_t>(l->GetTextLanguage()) : 0;
}

int32_t AI_EvalFunc_Language_GetCount_C() { return 8; }
