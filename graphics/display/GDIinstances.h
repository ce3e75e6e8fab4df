// Copies of one mesh drawn in one call (blades of grass): how a device that draws them leans each copy
// as it places it. A copy's z axis tilts by a horizontal lean, in units of its length: the draw's lean for
// the copy's variant, plus a push away from each pusher whose sphere holds the copy's foot, the stronger
// the nearer. The length of the axis is kept.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

constexpr uint32_t GDI_Cul_InstanceVariants = 16;
constexpr uint32_t GDI_Cul_InstancePushers = 16;
// The greatest lean: the axis never lies flat.
constexpr float GDI_Cf_InstanceMaxLean = 0.9f;
// The lean of a copy at a pusher's centre.
constexpr float GDI_Cf_InstancePush = 0.8f;

struct GDI_tdst_InstancePusher {
  MATH_tdst_Vector_ st_Position;  // in the copies' space
  float f_Radius;
};

struct GDI_tdst_InstanceLean {
  float af_Variant[GDI_Cul_InstanceVariants][2];  // x, y lean of each variant; others lean 0
  uint32_t ul_VariantCount;
  GDI_tdst_InstancePusher ast_Pushers[GDI_Cul_InstancePushers];
  uint32_t ul_PusherCount;
};

// Leans a copy's 3 x 4 transform in place: rows, the third column its z axis, the fourth its position.
void GDI_LeanInstance(const GDI_tdst_InstanceLean* lean, float rows[3][4], uint32_t variant);
