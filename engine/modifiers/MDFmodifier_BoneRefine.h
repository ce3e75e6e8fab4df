// The bone refine (type 8): places a bone between its father and grandfather to smooth a joint, as a blend
// of their matrices at the father, or as a share of the father's twist about Z at the grandfather.
#pragma once

#include <cstdint>

#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_BoneRefine = 8;
constexpr uint32_t MDF_Cul_BoneRefine_Blend = 0;  // any other mode twists

struct MDF_BoneRefine : MDF_Modifier {
  MDF_BoneRefine(OBJ_tdst_GameObject_* owner, MDF_BoneRefine* source);
  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;

  uint32_t ul_Mode = MDF_Cul_BoneRefine_Blend;
  float f_Factor = 0.5f;
};
