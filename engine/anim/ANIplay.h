// Per-frame animation play: the world's animation pass, the play of one object's lead layer with the
// action advance and deferred action changes, the root-motion modes and the frequency that follows
// speed, and the flash (reference) matrix kept in step with hierarchy changes.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct ANI_st_GameObjectAnim_;
struct ANI_tdst_Anim_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

// Root-motion modes: the low four bits of a layer's flags.
constexpr uint16_t ANI_C_Mode_Speed = 0;      // the displacement becomes the dynamics' horizontal speed
constexpr uint16_t ANI_C_Mode_Frequency = 2;  // the frequency follows the speed
constexpr uint16_t ANI_C_Mode_Cancel = 6;     // the displacement is cancelled

// The magic-box translation of the object being played, taken before its lead plays.
extern MATH_tdst_Vector_ ANI_gst_PositionBeforeAnimPlayer;

void ANI_MainCall(WOR_tdst_World_* world);
void ANI_OneCall(OBJ_tdst_GameObject_* object);
// Plays the object once with a zero frame step.
void ANI_UpdateAnimation(OBJ_tdst_GameObject_* object);
void ANI_PlayGameObjectAnimation(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, float dt,
                                 const MATH_tdst_Vector_* speed);
void ANI_PlayLeadAnimation(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, ANI_tdst_Anim_* lead);
// frequency := |b| / |a|, 1 when |a| is 0, at most 255.
void ANI_UpdateFrequency(ANI_tdst_Anim_* anim, const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b);
void ANI_ApplyHierarchyOnFlash(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* oldFather);
void ANI_RemoveHierarchyOnFlash(OBJ_tdst_GameObject_* object);
// After the object was moved by the vector (collision corrections): mode bit 0x1 moves its flash matrix,
// bit 0x2 the reference positions of its lead and blend animations while they blend.
void ANI_UpdateFlashAfterMagicBoxTranslation(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* move,
                                             int32_t mode);
