// The character-effect reference (type 63): lends one object's character-effect rig to another. The
// modifier holds the source object by handle and runs a working copy of the source's character-effect
// modifier for its own owner; the script library acts on that copy as on a character-effect modifier.
#pragma once

#include <cstdint>

#include "engine/base/LOAHandle.h"
#include "engine/modifiers/MDF.h"

struct MDF_CharacterFXRef : MDF_Modifier {
  explicit MDF_CharacterFXRef(OBJ_tdst_GameObject_* owner = nullptr, MDF_CharacterFXRef* source = nullptr);
  ~MDF_CharacterFXRef() override;
  MDF_CharacterFXRef(const MDF_CharacterFXRef&) = delete;
  MDF_CharacterFXRef& operator=(const MDF_CharacterFXRef&) = delete;

  // Makes the working copy when missing and runs it; nothing while paused.
  void Apply(GEO_tdst_Object_* geometry) override;
  // A version (not used) and the source object's key; 8.
  uint32_t Load(char* cursor, const char* end) override;
  // The working copy is made again from the source.
  void Reinit() override;
  // The copy of the source object's first character-effect modifier, when it has one.
  void UpdateFromSourcePointer();

  OBJ_tdst_GameObject_* pst_Source = nullptr;
  LOA_Handle h_Source = nullptr;
  MDF_CharacterFX* pst_Referenced = nullptr;  // the working copy, null until made
};
