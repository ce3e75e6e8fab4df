// The library's animation, action and mixer functions: the object's action kit and actions, layer
// frequencies and frames, bone shapes and bone objects by script channel, pausing the animation and the
// mixer's blend coefficients. Everything but the pause and the mixer forwards to the animation module,
// which checks the object is animated.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

int32_t AI_EvalFunc_ACTHasKit_C(OBJ_tdst_GameObject_* object);
int32_t AI_EvalFunc_ACTActionGet_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_ACTActionSet_C(OBJ_tdst_GameObject_* object, int32_t action);
// An animation mask layer (identity flag 0x800) plays an action of the object's kit over its bones: the
// bones of the two 32-bit words, eased in and out over the ease bytes' sixtieths. 1 when started.
int32_t AI_EvalFunc_ANIMaskActionPlay_C(OBJ_tdst_GameObject_* object, int32_t layer, int32_t action,
                                        int32_t bonesLow, int32_t bonesHigh, int32_t easeIn, int32_t easeOut);
// The layer eases out from now and is finished; a finished layer is left.
void AI_EvalFunc_ANIMaskStop_C(OBJ_tdst_GameObject_* object, int32_t layer);
// The layer's state: 0 idle or finished, 1 easing in, 2 easing out, 3 at full weight, 4 stopping; -1
// without a mask or such a layer.
int32_t AI_EvalFunc_ANIMaskStateGet_C(OBJ_tdst_GameObject_* object, int32_t layer);
// Restarts the action even while it runs.
void AI_EvalFunc_ACTActionSetForce_C(OBJ_tdst_GameObject_* object, int32_t action);
void AI_EvalFunc_ACTActionStop_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_ACTActionFrequencySet_C(OBJ_tdst_GameObject_* object, int32_t action, float frequency);
void AI_EvalFunc_ACTActionFrameSet_C(OBJ_tdst_GameObject_* object, int32_t action, float frame);
int32_t AI_EvalFunc_ACTGetActionCount_C(OBJ_tdst_GameObject_* object);
float AI_EvalFunc_ANIFrequencyGet_C(OBJ_tdst_GameObject_* object, int32_t layer);
void AI_EvalFunc_ANIFrequencySet_C(OBJ_tdst_GameObject_* object, int32_t layer, float frequency);
void AI_EvalFunc_ANICurrentFrameSet_C(OBJ_tdst_GameObject_* object, int32_t layer, float frame, int32_t mode);
void AI_EvalFunc_ANIShapeSelect_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t shape);
OBJ_tdst_GameObject_* AI_EvalFunc_ANICanalGaoGet_C(OBJ_tdst_GameObject_* object, int32_t channel);
void AI_EvalFunc_ANIPause_C(OBJ_tdst_GameObject_* object, int32_t on);
// Objects without an animation part or a first layer answer 0 and change nothing.
int32_t AI_EvalFunc_AMIXHasAnimix_C(OBJ_tdst_GameObject_* object);
// Slot 0 is not the script's; the coefficient is clamped to [0, 1].
void AI_EvalFunc_AMIXSetCoeff_C(OBJ_tdst_GameObject_* object, int32_t slot, float coefficient);
