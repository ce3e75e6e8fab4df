// What the object and world code needs of the script runtime, as a table of hooks that the script module
// fills at its start: its load callbacks named by object files, instance and personality life, posted
// messages and main actors. A hook left null does nothing (a reference with no callback loads nothing).
#pragma once

#include <cstdint>

#include "engine/base/LOAref.h"

struct AI_tdst_Instance_;
struct OBJ_tdst_GameObject_;

struct OBJ_tdst_ScriptHooks_ {
  LOA_tdpfnul_Callback pfnul_LoadInstance;
  // Keeps the object an instance slot resolved to only when it is an instance (a damaged world may name
  // another kind of script file as an object's instance).
  LOA_tdpfnv_PostCallback pfn_InstancePostLoad;
  LOA_tdpfnul_Callback pfnul_LoadPersonality;
  LOA_tdpfnv_PostCallback pfn_PersonalityPostLoad;
  LOA_tdpfnul_Callback pfnul_LoadSystem;
  // True once the decision system has loaded its data.
  bool (*pfnb_SystemLoaded)();
  void (*pfn_SystemAddRef)();
  void (*pfn_SystemRelease)();
  // The universe's instance for a key.
  AI_tdst_Instance_* (*pfnp_LoadInstance)(uint32_t key);
  void (*pfn_FreeInstance)(AI_tdst_Instance_* instance, int32_t keep);
  AI_tdst_Instance_* (*pfnp_DuplicateInstance)(OBJ_tdst_GameObject_* source, OBJ_tdst_GameObject_* copy,
                                               int32_t copyInitialStates);
  // Resolves an instance's references and reinitialises it.
  void (*pfn_ResolveInstance)(AI_tdst_Instance_* instance);
  void (*pfn_RemoveFromPostedMessages)(OBJ_tdst_GameObject_* object);
  // Removes every script reference from and to the object.
  void (*pfn_RemoveReferences)(OBJ_tdst_GameObject_* object);
  void (*pfn_AddRefPersonality)(void* personality);
  void (*pfn_DestroyPersonality)(void* personality);
  void (*pfn_DestroySystemContext)(void* context);
  // The main actors (0 first, 1 second); null when none.
  OBJ_tdst_GameObject_* (*pfnp_GetMainActor)(int32_t index);
  void (*pfn_SetMainActor)(int32_t index, OBJ_tdst_GameObject_* object);
  void (*pfn_RumbleStopAll)();
};

void OBJ_SetScriptHooks(const OBJ_tdst_ScriptHooks_* hooks);
// The table in force, or null.
const OBJ_tdst_ScriptHooks_* OBJ_pst_GetScriptHooks();
// The table in force, or one whose slots are all empty.
const OBJ_tdst_ScriptHooks_& OBJ_ScriptHooks();
