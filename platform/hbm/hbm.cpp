#include "platform/hbm/hbm.h"

#include "platform/hbm/hbm_testing.h"
#include "platform/pad/wpad.h"

namespace {

bool g_Created = false;
bool g_SoundCreated = false;
int32_t g_Calcs = 0;
int32_t g_Creates = 0;
HBMDataInfo g_Info{};
bool g_Scripted = false;
HBMSelectBtnNum g_ScriptedChoice = HBM_SELECT_NULL;
int32_t g_ScriptedAfter = 0;

HBMSelectBtnNum FromButtons(uint32_t trig) {
  if ((trig & (WPAD_BUTTON_HOME | WPAD_BUTTON_B)) != 0) return HBM_SELECT_HOMEBTN;
  if ((trig & WPAD_BUTTON_1) != 0) return HBM_SELECT_BTN1;
  if ((trig & WPAD_BUTTON_2) != 0) return HBM_SELECT_BTN2;
  return HBM_SELECT_NULL;
}

}  // namespace

void HBMCreate(const HBMDataInfo* info) {
  g_Info = info != nullptr ? *info : HBMDataInfo{};
  g_Created = true;
  g_Calcs = 0;
  ++g_Creates;
}

void HBMDelete() { g_Created = false; }
void HBMInit() {}

HBMSelectBtnNum HBMCalc(const HBMControllerData* controllers) {
  if (!g_Created) return HBM_SELECT_NULL;
  ++g_Calcs;
  if (g_Scripted) {
    if (g_Calcs <= g_ScriptedAfter) return HBM_SELECT_NULL;
    g_Scripted = false;
    return g_ScriptedChoice;
  }
  // The press that opened the menu is not a choice in it.
  if (controllers == nullptr || g_Calcs == 1) return HBM_SELECT_NULL;
  for (const HBMKPadData& c : controllers->wiiCon) {
    if (c.kpad == nullptr) continue;
    const HBMSelectBtnNum choice = FromButtons(c.kpad->trig);
    if (choice != HBM_SELECT_NULL) return choice;
  }
  return HBM_SELECT_NULL;
}

void HBMDraw() {}
void HBMSetAdjustFlag(bool) {}

bool HBMCreateSound(void*, void*, uint32_t) {
  g_SoundCreated = true;
  return true;
}
void HBMDeleteSound() { g_SoundCreated = false; }
void HBMUpdateSound() {}

namespace hbm_testing {

void ScriptChoice(HBMSelectBtnNum choice, int32_t afterFrames) {
  g_Scripted = true;
  g_ScriptedChoice = choice;
  g_ScriptedAfter = afterFrames;
}

void Reset() {
  g_Scripted = false;
  g_Calcs = 0;
  g_Creates = 0;
}

bool IsCreated() { return g_Created; }
bool IsSoundCreated() { return g_SoundCreated; }
int32_t CalcCount() { return g_Calcs; }
int32_t CreateCount() { return g_Creates; }
HBMDataInfo LastInfo() { return g_Info; }

}  // namespace hbm_testing
