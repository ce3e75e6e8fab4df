// Look-at and paste modifiers: small kinds that rewrite the global matrix of the object being processed.
// The semi look-at (type 5) turns it about its own K axis toward the camera; the special look-at (type 7)
// places or orients it relative to the camera or a target object; the rotation paste (type 38) copies
// another object's orientation and the translation paste (type 43) its position. Except where said, they
// work on the display's current object and then rebuild its hierarchy-local matrix, so that a child of
// another object keeps its new placement.
#pragma once

#include <cstdint>

#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_SemiLookAt = 5;
constexpr uint32_t MDF_Cul_Type_SpecialLookAt = 7;
constexpr uint32_t MDF_Cul_Type_RotationPaste = 38;
constexpr uint32_t MDF_Cul_Type_TranslationPaste = 43;

// Special look-at modes.
constexpr int8_t MDF_Cc_LookAt_CameraQuad = 0;        // a quad in front of the camera, filling the view
constexpr int8_t MDF_Cc_LookAt_SphereSilhouette = 1;  // a disc where the view touches a sphere round the target
constexpr int8_t MDF_Cc_LookAt_AwayFromTarget = 2;    // J pointing away from the target

struct MDF_SemiLookAt : MDF_Modifier {
  MDF_SemiLookAt(OBJ_tdst_GameObject_* owner, MDF_SemiLookAt* source);
  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
};

struct MDF_SpecialLookAt : MDF_Modifier {
  MDF_SpecialLookAt(OBJ_tdst_GameObject_* owner, MDF_SpecialLookAt* source);
  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  // With a target channel, the bone of the owner's reference object on that channel becomes the target.
  void Reinit() override;

  int8_t c_Mode = MDF_Cc_LookAt_AwayFromTarget;
  int32_t l_GroupRank = -1;  // not -1: the target is the current group's member at this rank, each frame
  OBJ_tdst_GameObject_* pst_Target = nullptr;
  int32_t l_TargetChannel = -1;
  float f_Distance = 5.0f;
  float af_Unused[2] = {5.0f, 5.0f};  // read and copied, never used
};

struct MDF_RotationPaste : MDF_Modifier {
  MDF_RotationPaste(OBJ_tdst_GameObject_* owner, MDF_RotationPaste* source);
  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  OBJ_tdst_GameObject_* pst_Source = nullptr;
};

struct MDF_TranslationPaste : MDF_Modifier {
  MDF_TranslationPaste(OBJ_tdst_GameObject_* owner, MDF_TranslationPaste* source);
  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  OBJ_tdst_GameObject_* pst_Source = nullptr;
};
