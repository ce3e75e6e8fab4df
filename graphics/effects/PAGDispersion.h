// Disturbers: what pushes particles aside (a character walking through smoke, a blade, a blast). The
// disturber modifier registers one record per frame on each generator slot it overlaps; the slot's next
// update pushes every particle by them, the pushes land in the particle's extra information as an extra
// horizontal acceleration and a rotation disturbance, both damped over time, and the list is freed at the
// end of that pass. Z is vertical: pushes use x and y only.
#pragma once

#include <cstdint>

#include "graphics/effects/PAGstruct.h"

struct _PAG_tdst_Disturber {
  MATH_tdst_Vector_ st_Pos;
  float f_DirX, f_DirY;
  float f_Kind;  // below 0 a slice, above 0 an explosion of that radius, 0 a sphere
  float f_Strength;
  float f_Radius;
  float f_PushAhead;
  float f_RotationAhead;
  float f_SidePush;
  float f_SideRotation;
  float f_RingInner, f_RingOuter;
  float f_Spare;
  MATH_tdst_Vector_ st_SliceNormal;
};

constexpr int32_t PAG_Cl_MaxDisturbers = 6;
struct _PAG_tdst_DisturberData {
  _PAG_tdst_Disturber ast_Disturbers[PAG_Cl_MaxDisturbers];
  uint16_t uw_Count;
};

// Adds a copy to the slot's list (made zeroed on first use); a seventh record of a pass is dropped.
void PAG_RegisterDisturber(PAG_tdst_Generator_* generator, OBJ_tdst_GameObject_* object,
                           _PAG_tdst_Disturber* disturber);
void PAG_DeleteGeneratorDisturberData(PAG_tdst_Generator_* generator);
// Every disturber of the list in order; the summed push joins the disturbance when one rule applied.
void PAG_ParticleDisperse(PAG_tdst_P_* particle, _PAG_tdst_DisturberData* list, PAG_tdst_P_ExtraInfo_* extra,
                          PAG_tdst_Struct_* definition, float dt);
void PAG_ParticleApplyForces(PAG_tdst_P_* particle, PAG_tdst_P_ExtraInfo_* extra, PAG_tdst_Struct_* definition,
                             _PAG_tdst_Disturber* disturber, float dt, MATH_tdst_Vector_* push);
void PAG_ParticleApplyForcesExplosion(PAG_tdst_P_* particle, PAG_tdst_P_ExtraInfo_* extra,
                                      PAG_tdst_Struct_* definition, _PAG_tdst_Disturber* disturber, float dt,
                                      MATH_tdst_Vector_* push);
void PAG_ParticleApplyForcesSlice(PAG_tdst_P_* particle, PAG_tdst_P_ExtraInfo_* extra,
                                  PAG_tdst_Struct_* definition, _PAG_tdst_Disturber* disturber, float dt,
                                  MATH_tdst_Vector_* push);
// Starts the death phase now with the colour reached captured; a dying particle is left as it is.
void PAG_ParticleDeathPhase(PAG_tdst_P_* particle, PAG_tdst_P_ExtraInfo_* extra, PAG_tdst_Struct_* definition);
// Damps the disturbance by the per-second bases raised to dt.
void PAG_ParticleMotionDamper(PAG_tdst_P_* particle, PAG_tdst_P_ExtraInfo_* extra, PAG_tdst_Struct_* definition,
                              float dt);
