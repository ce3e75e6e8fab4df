// The alpha occluder (type 53): makes its object see-through while it stands between the camera and the
// main actors, and fades it back when it no longer does, by showing a copy of the visual's material with
// the object's control flag 0x10 set. Registered occluders (occluder flag bit 0) run no test of their
// own: they sit in the process-wide table of GAO_ModifierAlphaOccluderManager, and the world render's
// camera ray tells them when they occlude. A global switch turns every occluder's test off.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

struct GRO_tdst_Struct_;

constexpr uint32_t MDF_Cul_Type_AlphaOccluder = 53;
constexpr uint32_t MDF_Cul_AlphaOccluder_Registered = 0x1;

struct MDF_AlphaOccluder : MDF_Modifier {
  MDF_AlphaOccluder(OBJ_tdst_GameObject_* owner, MDF_AlphaOccluder* source);
  ~MDF_AlphaOccluder() override;
  MDF_AlphaOccluder(const MDF_AlphaOccluder&) = delete;
  MDF_AlphaOccluder& operator=(const MDF_AlphaOccluder&) = delete;

  void Apply(GEO_tdst_Object_* geometry) override;
  void Unapply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  // From the bounding volume: a sphere's or cylinder's radius, half a box's largest extent.
  float GetRadius() const;
  void UpdateCenterAndRadius();

  uint32_t ul_OccluderFlags = 0;
  GRO_tdst_Struct_* pst_OwnMaterial = nullptr;
  GRO_tdst_Struct_* pst_SeeThroughMaterial = nullptr;
  int32_t l_Occluding = 0;  // this frame's test
  float f_Alpha = 1.0f;
  float f_MinAlpha = 0.5f;
  float f_FadeSpeed = 2.0f;  // alpha change per second
  float f_RadiusScale = 1.0f;
  MATH_tdst_Vector_ st_Offset{0.0f, 0.0f, 0.0f};  // added to the bounding-volume centre
  float f_Radius = 0.0f;
  MATH_tdst_Vector_ st_Center{0.0f, 0.0f, 0.0f};
};

// What the occluders need of the engine shell, which fills the table at its init: the centre of an
// object's bounding volume, its kind (0 box, 1 sphere, 2 cylinder) and the main actors (slots 0 and 1).
// Until then a null entry gives the object's position, a box and no actor.
struct MDF_tdst_OccluderHooks_ {
  void (*pfn_ComputeBVCenter)(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
  int32_t (*pfnl_BVType)(OBJ_tdst_GameObject_* object);
  OBJ_tdst_GameObject_* (*pfnp_MainActor)(int32_t slot);
};
void MDF_SetOccluderHooks(const MDF_tdst_OccluderHooks_* hooks);
const MDF_tdst_OccluderHooks_* MDF_pst_GetOccluderHooks();
