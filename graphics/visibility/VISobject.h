// How the visibility system reads and writes a game object: the fields and bits of the shell's record
// that it owns or tests, and the bounding-volume queries it needs, read straight from the record.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/objects/OBJstruct.h"

// Control bits the visibility system reads besides those of OBJstruct.h.
constexpr uint32_t VIS_CtlFlag_Moving = 0x10000;
constexpr uint32_t VIS_CtlFlag_Forced = 0x20000;
constexpr uint32_t VIS_CtlFlag_AlwaysVisible = 0x10000000;
// Identity bit: drawn in the after pass instead of the main pass.
constexpr uint32_t VIS_IdFlag_AfterPass = 0x8000000;
// Misc bit: never shown.
constexpr uint8_t VIS_MiscFlag_NeverShown = 0x8;
// Visibility-byte bits above the priority nibble.
constexpr uint8_t VIS_Prio_NotOccludable = 0x10;
constexpr uint8_t VIS_Prio_Reflection = 0x20;
// Status half-word bit: the object sits in a quadtree cell's table (0x800, in a sector, is the shell's).
constexpr uint16_t VIS_Status2_InQuadtree = 0x1000;
// Test-byte bit: outside sectorisation, drawn even when hidden.
constexpr uint8_t VIS_Display_OutsideSectors = 0x80;

// Opacity and visibility factor live in the record's factor A and factor B; the sector index in word A.
inline float& VIS_Opacity(OBJ_tdst_GameObject_* o) { return o->f_FactorA; }
inline float& VIS_Factor(OBJ_tdst_GameObject_* o) { return o->f_FactorB; }
inline uint32_t& VIS_SectorIndex(OBJ_tdst_GameObject_* o) { return o->ul_WordA; }
inline uint8_t VIS_Priority(const OBJ_tdst_GameObject_* o) { return o->uc_Visibility & 0xF; }

inline bool VIS_HasCtl(const OBJ_tdst_GameObject_* o, uint32_t bits) {
  return (o->ul_StatusAndControlFlags & bits) != 0;
}
inline bool VIS_HasId(const OBJ_tdst_GameObject_* o, uint32_t bits) {
  return (o->ul_IdentityFlags & bits) != 0;
}
inline void VIS_Hide(OBJ_tdst_GameObject_* o) { o->ul_StatusAndControlFlags |= OBJ_StFlag_Hidden; }
inline void VIS_Show(OBJ_tdst_GameObject_* o) { o->ul_StatusAndControlFlags &= ~OBJ_StFlag_Hidden; }

// Bounding-volume kinds, from the kind word in the third word of the maximum.
enum VIS_BVKind : int32_t { VIS_BV_Box = 0, VIS_BV_Sphere = 1, VIS_BV_Cylinder = 2 };
inline VIS_BVKind VIS_BVGetKind(const OBJ_tdst_BoundingVolume_* bv) {
  const uint32_t w = std::bit_cast<uint32_t>(bv->st_GMax.z);
  return w == 0xFFFFFFFFu ? VIS_BV_Sphere : (w == 0xFFFFFFFEu ? VIS_BV_Cylinder : VIS_BV_Box);
}
// True when the object has no volume or an empty one (zero radius; zero maximum for a box).
inline bool VIS_HasNoBV(const OBJ_tdst_GameObject_* o) {
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  if (bv == nullptr) return true;
  if (VIS_BVGetKind(bv) != VIS_BV_Box) return bv->st_GMax.x == 0.0f;
  return bv->st_GMax.x == 0.0f && bv->st_GMax.y == 0.0f && bv->st_GMax.z == 0.0f;
}
// The object's world position: the translation of its global matrix.
inline const MATH_tdst_Vector_& VIS_Position(const OBJ_tdst_GameObject_* o) { return o->pst_GlobalMatrix->T; }
