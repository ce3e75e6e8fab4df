// Leaning the copies of an instanced draw.
#include "graphics/display/GDIinstances.h"

#include <cmath>

// Sums the variant's lean and the pushes into one horizontal vector, caps it, then rewrites the
// third column only. A null lean or a zero sum leaves the rows untouched.
void GDI_LeanInstance(const GDI_tdst_InstanceLean* lean, float rows[3][4], uint32_t variant) {
  if (lean == nullptr) return;
  float lx = 0.0f, ly = 0.0f;
  if (variant < lean->ul_VariantCount && variant < GDI_Cul_InstanceVariants) {
    lx = lean->af_Variant[variant][0];
    ly = lean->af_Variant[variant][1];
  }
  const float px = rows[0][3], py = rows[1][3], pz = rows[2][3];
  const uint32_t pushers =
      lean->ul_PusherCount < GDI_Cul_InstancePushers ? lean->ul_PusherCount : GDI_Cul_InstancePushers;
  for (uint32_t i = 0; i < pushers; ++i) {
    const GDI_tdst_InstancePusher& p = lean->ast_Pushers[i];
    const float dx = px - p.st_Position.x, dy = py - p.st_Position.y, dz = pz - p.st_Position.z;
    const float flat = std::sqrt(dx * dx + dy * dy);
    const float d = std::sqrt(flat * flat + dz * dz);
    // The negated comparisons also reject NaN. A foot straight above or below the pusher has no
    // horizontal direction, and would divide by zero below.
    if (!(p.f_Radius > 0.0f) || !(d < p.f_Radius) || flat == 0.0f) continue;
    // Dividing by flat makes the direction a unit vector: radius 2 and a foot 1 away on the level
    // give a push of 0.8 * 0.5 = 0.4.
    const float k = GDI_Cf_InstancePush * (1.0f - d / p.f_Radius) / flat;
    lx += dx * k;
    ly += dy * k;
  }
  float l = std::sqrt(lx * lx + ly * ly);
  if (!(l > 0.0f)) return;
  if (l > GDI_Cf_InstanceMaxLean) {
    lx *= GDI_Cf_InstanceMaxLean / l;
    ly *= GDI_Cf_InstanceMaxLean / l;
    l = GDI_Cf_InstanceMaxLean;
  }
  const float kx = rows[0][2], ky = rows[1][2], kz = rows[2][2];
  const float h = std::sqrt(kx * kx + ky * ky + kz * kz);
  // The axis's own horizontal part is kept and the lean added; its vertical part shrinks so that the
  // length stays.
  const float nx = kx + lx * h, ny = ky + ly * h;
  // An upright axis of length 1 leaned by 0.6 leaves 0.64, so its z becomes 0.8. copysign keeps a
  // downward axis pointing down.
  const float rest = h * h - nx * nx - ny * ny;
  rows[0][2] = nx;
  rows[1][2] = ny;
  rows[2][2] = std::copysign(rest > 0.0f ? std::sqrt(rest) : 0.0f, kz);
}
