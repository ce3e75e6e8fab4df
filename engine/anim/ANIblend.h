// Layer blending: the outgoing animation of an action change fades out in the blend layer while the new
// lead fades in. A normal blend keeps the outgoing animation playing and mixes the two poses and root
// motions; a freeze blend eases the bones from the pose shown at the switch towards the new lead.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct ANI_st_GameObjectAnim_;
struct ANI_tdst_Anim_;
class ANI_cl_Pose;
struct OBJ_tdst_GameObject_;

// Blend kinds (the blend layer's blend flags).
constexpr uint8_t ANI_C_Blend_KeepRoot = 0x08;    // the outgoing root does not move the object
constexpr uint8_t ANI_C_Blend_DiffFreeze = 0x20;  // differential freeze
constexpr uint8_t ANI_C_Blend_Freeze = 0x80;      // plain freeze
// Blend length byte: 0x40 ease in, 0x80 ease out, the low six bits the length in frames less one.
constexpr uint8_t ANI_C_BlendLength_EaseIn = 0x40;
constexpr uint8_t ANI_C_BlendLength_EaseOut = 0x80;
// Magic-box states of a blend layer.
constexpr uint8_t ANI_C_MagicBox_EndReached = 0x02;  // the outgoing action ended: take its end speed
constexpr uint8_t ANI_C_MagicBox_AfterEnd = 0x04;    // the outgoing root moves on at its end speed
constexpr uint8_t ANI_C_MagicBox_DiffPose = 0x10;    // a differential pose is captured

// Blend length in seconds: ((length & 63) + 1) / 60.
float ANI_f_BlendDuration(uint8_t length);
float ANI_ComputeEaseInOutCoeff(float p, bool easeIn, bool easeOut);

// A normal blend runs: the blend layer is in use, exists, and is neither kind of freeze.
bool ANI_b_Blend(const ANI_st_GameObjectAnim_* part);
bool ANI_b_BlendRealFreeze(const ANI_st_GameObjectAnim_* part);
void ANI_StopBlend(OBJ_tdst_GameObject_* object);

// Blends the layers' bone poses by their blend weights into the bones, then the mask layers' by theirs.
void ANI_RenderBlend(OBJ_tdst_GameObject_* object);

// The normal blend's timing after the lead has played a frame of `step` seconds: its weight, its end,
// and the root motion of the two animations.
void ANI_BlendTiming(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, float step,
                     const MATH_tdst_Vector_* speed);

// Freeze blends around the lead's play: the pose shown before it is kept (once per frame) and the bones
// eased from it towards the new lead's pose afterwards. A differential freeze captures the pose at the
// switch in a pose of the pool (firstFrame := 1) and fades out its difference to the new lead; without a
// free pose it eases as a plain freeze.
void ANI_PrepareForRealFreezeBlend(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part,
                                   ANI_cl_Pose* framePose, int32_t* prepared, int32_t* firstFrame);
void ANI_FinishRealFreezeBlend(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part,
                               const ANI_cl_Pose* framePose, int32_t prepared, int32_t firstFrame,
                               float step);
// Gives a differential pose back to the pool.
void ANI_CleanupRealFreezeBlend(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part);

bool ANI_b_BlendMagicBox(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, ANI_tdst_Anim_* blend,
                         float step);
void ANI_b_ComputeMagicBoxPositionForBlendAnim(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part,
                                               ANI_tdst_Anim_* blend, float step);
void ANI_InterpolateMagicBoxPositionAfterEndOfAnim(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part,
                                                   ANI_tdst_Anim_* blend, float step);
// The speed at which the blend layer's root left its magic-box track (track units per second, in the
// reference's space): from the last two position keys when the last key is one, else zero.
void ANI_GetEndSpeedOfMB(const ANI_tdst_Anim_* blend, MATH_tdst_Vector_* speed);
// which bit 0: the flash matrix moves by v; bit 1, while a normal blend runs: the blend reference and
// the lead's two magic-box positions.
void ANI_UpdateFlashAfterMagicBoxTranslation(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v,
                                             int32_t which);
// A dynamics move of an animated object whose part follows dynamics (part flag 0x02): the stored root
// position (reference translation) of each layer in use moves by the move, save an ended or mirrored one.
void ANI_FollowDynamicsMove(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* move);
