// Test access to the animation mask: the game has no operation that starts a mask layer, so tests start
// and stop one here to reach the play and blend paths that handle active layers.
#pragma once

#include <cstdint>

struct EVE_tdst_ListTracks_;
struct OBJ_tdst_GameObject_;

// Gives layer i the list (a user taken), the 64-bit bone set, the ease bytes and the blend kind, clears
// its finished flag and sets the part's mask-active bit. False without a mask or a slot.
bool ANI_Animask_StartLayerForTest(OBJ_tdst_GameObject_* object, uint32_t layer, EVE_tdst_ListTracks_* list,
                                   uint64_t bones, uint8_t easeIn, uint8_t easeOut, uint8_t blendKind);
// Puts layer i into its stopping state with the stop time.
void ANI_Animask_StopLayerForTest(OBJ_tdst_GameObject_* object, uint32_t layer, float stopTime);
