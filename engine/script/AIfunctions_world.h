// The library's world functions: loading a world list, activating a world, asking for a
// reinitialisation, pausing and resuming a world's objects (the HOME Button Menu does it too), the
// world-list keys, dropping the factory data, the rendering switch, the screen's aspect and the text
// language.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

int32_t AI_EvalFunc_WORLoadList_C(uint32_t key);
WOR_tdst_World_* AI_EvalFunc_WORActive_C(uint32_t index);
// 3: the rest of the script pass stops.
int32_t AI_EvalFunc_WORReinit_C();
void AI_EvalFunc_WORPause_C(uint32_t index, uint32_t mask);
void AI_EvalFunc_WORUnPause_C(uint32_t index, uint32_t mask);
uint32_t AI_EvalFunc_WORGetStartWolKey_C();
uint32_t AI_EvalFunc_WORGetCurrentWOLKey_C();
int32_t AI_EvalFunc_FACTORY_RemoveAll_C();
void AI_EvalFunc_RENDER_EnableRender_C(int32_t on);
int32_t AI_EvalFunc_RENDER_ViewportIsWidescreen_C();
int32_t AI_EvalFunc_Language_GetCurrent_C();
int32_t AI_EvalFunc_Language_GetCount_C();

// Pausing stops the remotes' rumble and deactivates the world's active objects (those of the mask, not
// exempt, when the mask is not 0); resuming reactivates the mask's objects and the main actors.
void AI_PauseWorld(uint32_t index, uint32_t mask);
void AI_UnpauseWorld(uint32_t index, uint32_t mask);

// The calls of AI_EvalFunc_WORLoadList_C since start.
extern int32_t AI_gi_WorldListLoads;
