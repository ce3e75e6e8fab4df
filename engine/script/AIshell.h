// What the script library's object families need of the engine shell: the shell's object operations
// (duplication, destruction, reinitialisation, flags with their side effects, hierarchy, placement and
// orientation), as a table of hooks that the shell fills at its init. The object records themselves are
// read directly (engine/objects). A hook left null does nothing and reads as zero.
#pragma once

#include <cstdint>

struct MATH_tdst_Matrix_;
struct MATH_tdst_Vector_;
struct MDF_Modifier;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

struct AI_tdst_ShellServices_ {
  // A copy of the object placed at the position in the world of `worldObject` (the current world
  // without one), reinitialised (mode 13) and in the broad phase; null when it cannot be made.
  OBJ_tdst_GameObject_* (*pfnp_DuplicateAt)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position,
                                            OBJ_tdst_GameObject_* worldObject);
  void (*pfn_ReinitOneObject)(OBJ_tdst_GameObject_* object, int32_t mode);
  // Destroys a generated object now, or queues it with the background loader.
  void (*pfn_DestroyGenerated)(OBJ_tdst_GameObject_* object);
  // A new control word with its side effects (deactivation, visibility, broad phase).
  void (*pfn_FlagsControlSet)(OBJ_tdst_GameObject_* object, uint32_t flags);
  // The object's archive name, "(key)", or "None"/"Invalid Key".
  const char* (*pfnp_GetName)(const OBJ_tdst_GameObject_* object);
  void (*pfn_HierarchySet)(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* father);
  void (*pfn_HierarchyReset)(OBJ_tdst_GameObject_* object);
  void (*pfn_ComputeGlobalWhenHie)(OBJ_tdst_GameObject_* object);
  void (*pfn_ComputeLocalWhenHie)(OBJ_tdst_GameObject_* object);
  void (*pfn_ComputeGlobalWithLocal)(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* out, bool withTop);
  // Drops the object's link to its father where it stands: global matrix brought up to date, flash
  // hierarchy removed, the hierarchy part freed and the object out of the bone-hanging table.
  void (*pfn_DropHierarchyKeepPlace)(OBJ_tdst_GameObject_* object);
  void (*pfn_AssignToSuperWorld)(OBJ_tdst_GameObject_* object);
  // The index-th modifier of the type on the object's chain, null when none.
  MDF_Modifier* (*pfnp_GetModifierByType)(OBJ_tdst_GameObject_* object, uint32_t type, int32_t index);
  // Placement and orientation.
  void (*pfn_SetPosition)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position);
  void (*pfn_SetAbsolutePosition)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position);
  void (*pfn_SightGeneralSet)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight,
                              const MATH_tdst_Vector_* up);
  void (*pfn_SightSet)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight);
  void (*pfn_BankingSet)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* banking);
  void (*pfn_SightGet)(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
  void (*pfn_BankingGet)(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
  void (*pfn_HorizonGet)(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
  void (*pfn_ZoomSet)(OBJ_tdst_GameObject_* object, float zoom);
  void (*pfn_ScaleSet)(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* scale);
  // Keeps the flash matrix in step with the global one.
  void (*pfn_UpdateFlash)(OBJ_tdst_GameObject_* object);
  // The flash matrix of an object that has one, else null.
  MATH_tdst_Matrix_* (*pfnp_GetFlashMatrix)(OBJ_tdst_GameObject_* object);
  // Nonzero while the event tracks run.
  int32_t (*pfn_EventTracksRunning)();
  // Worlds: a world-list switch, the universe entry made active (and the main world), a reinitialisation
  // asked for the next frame, the pause and resume of a world's objects, the world-list keys and the
  // rendering switch.
  int32_t (*pfn_LoadListEx)(uint32_t key, uint32_t prefetch, int32_t keep);
  WOR_tdst_World_* (*pfnp_ActivateWorld)(uint32_t index);
  void (*pfn_RequestReinit)();
  void (*pfn_PauseWorld)(uint32_t index, uint32_t mask);
  void (*pfn_UnpauseWorld)(uint32_t index, uint32_t mask);
  uint32_t (*pfnul_StartWolKey)();
  uint32_t (*pfnul_CurrentWolKey)();
  void (*pfn_EnableRendering)(int32_t on);
  // The object flag test of the collision rays (any, none, kind); null lets every object pass.
  bool (*pfnb_TestFlag)(OBJ_tdst_GameObject_* object, uint32_t any, uint32_t none, int32_t kind);
  // Names the object being initialised (null: none), which a particle generator's reset resynchronises.
  void (*pfn_SetCurrentInitObject)(OBJ_tdst_GameObject_* object);
};

// Null clears the table; it is read at each call, so it must outlive its use.
void AI_SetShellServices(const AI_tdst_ShellServices_* services);
const AI_tdst_ShellServices_& AI_gst_ShellServices();
