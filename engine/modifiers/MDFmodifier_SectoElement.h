// Two kinds that hand their objects to the display side. The sectorisation element (type 36) declares
// its object to the visibility manager as a sector, a door, an occluder or a quadtree once the world has
// loaded it. The pre-depth pass (type 56) makes its object draw its depth before the transparent and
// glowing draws the draw lists remember for it.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"
#include "graphics/visibility/VIShooks.h"

constexpr uint32_t MDF_Cul_Type_SectoElement = 36;
constexpr uint32_t MDF_Cul_Type_PreDepthPass = 56;
constexpr uint32_t MDF_Cul_SectoRegistered = 0x1;

struct MDF_SectoElement : MDF_Modifier {
  MDF_SectoElement(OBJ_tdst_GameObject_* owner, MDF_SectoElement* source);
  ~MDF_SectoElement() override;
  MDF_SectoElement(const MDF_SectoElement&) = delete;
  MDF_SectoElement& operator=(const MDF_SectoElement&) = delete;
  uint32_t Load(char* cursor, const char* end) override;

  // Kind, element flags, the two linked sector keys and door values, and the owned light partition (a
  // LIGHT_Partition), as the visibility system reads them.
  VIS_tdst_SectoElement_ st_Element;
};

// Registers the element's owner with the visibility manager by its kind (once); the world calls it
// when an object has been loaded.
void GAO_ModifierSectorisationElement_Register(MDF_Modifier* modifier);
// The object's first sectorisation element, null when it has none (the visibility system's hook).
VIS_tdst_SectoElement_* GAO_pst_ModifierSectorisationElement_Get(OBJ_tdst_GameObject_* object);
// Frees a sector's light partition (the visibility system's hook).
void GAO_ModifierSectorisationElement_DestroyLightPartition(void* partition);

struct MDF_PreDepthPass : MDF_Modifier {
  MDF_PreDepthPass(OBJ_tdst_GameObject_* owner, MDF_PreDepthPass* source);
  ~MDF_PreDepthPass() override;
  MDF_PreDepthPass(const MDF_PreDepthPass&) = delete;
  MDF_PreDepthPass& operator=(const MDF_PreDepthPass&) = delete;
  void Apply(GEO_tdst_Object_*) override;
  void Unapply(GEO_tdst_Object_*) override;
  uint32_t Load(char*, const char*) override { return 0; }

  uint8_t uc_Processed = 0;
  // The top of the display's matrix stack when the modifier was applied: the camera the depth is drawn
  // with.
  MATH_tdst_Matrix_ st_CameraMatrix{};
};
// The pre-depth pass being applied, null outside.
extern MDF_PreDepthPass* g_CurrentPDP;

MDF_PreDepthPass* GAO_ModifierPreDepthPass_GetCurrent();
// Draws the owner's depth once per application; the draw lists call it before a remembered draw.
void GAO_ModifierPreDepthPass_Process(MDF_PreDepthPass* pass);
void GAO_ModifierPreDepthPass_ApplyVisu(OBJ_tdst_GameObject_* object);
void GAO_ModifierPreDepthPass_ApplyBone(OBJ_tdst_GameObject_* bone);
void GAO_ModifierPreDepthPass_ApplyAnims(OBJ_tdst_GameObject_* object);
