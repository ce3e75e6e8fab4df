// The world module and the universe: start and stop, the universe's singletons, its opening and
// closing, and the per-frame flags of a load. Least form: the universe opens with no world yet.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;
class GDInterface;

void WOR_InitModule();
void WOR_CloseModule();
void WOR_Universe_CreateSingletons();
void WOR_Universe_DestroySingletons();
// Opens the universe stored under the key.
void WOR_Universe_Open(uint32_t key);
// Closes the universe; the next frame opens it again.
void WOR_Universe_Close(int32_t mode);
// The count of objects killed this frame goes back to 0.
void WOR_ResetKillGO();
// Draws a world with a display device.
void WOR_Render(WOR_tdst_World_* world, GDInterface* display);

// The world the engine step and the loading functions work on.
extern WOR_tdst_World_* WOR_gpst_CurrentWorld;
// Set for the first frame after a load.
extern int32_t WOR_gb_FirstTrameAfterLoad;
// The display step is skipped while set.
extern int32_t WOR_gb_SkipDisplayAfterLoad;
// The world-list key of the start map ("--StartMap-"), 0xFFFFFFFF for none.
extern uint32_t WOR_gul_StartWolKey;
// The key that the last WOR_Universe_Open was given, 0xFFFFFFFF before any.
extern uint32_t WOR_gul_UniverseKey;
