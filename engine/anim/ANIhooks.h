// What the animation part needs of the engine shell, which stands above it: the group loader, the
// duplication of a skeleton's bones, world attachment, the flash matrix, the hierarchy and the gizmos.
// The shell fills this table at its init (ENG_InitModule); until then, and for a null slot, a call does
// nothing and reads as null (a part then loads without skeleton and plays without reference matrix).
#pragma once

#include <cstdint>

#include "engine/base/LOAref.h"

struct MATH_tdst_Matrix_;
struct OBJ_tdst_GameObject_;
struct OBJ_tdst_Group_;
struct WOR_tdst_World_;
struct GRO_tdst_Struct_;
struct GRO_tdst_Visu_;

struct ANI_tdst_ShellHooks_ {
  LOA_tdpfnul_Callback pfnul_LoadGroup;  // the group loader's callback (the skeleton model)
  OBJ_tdst_Group_* (*pfnp_CreateGroup)();
  // Copies the source group's objects into the destination group, their hierarchy repointed.
  void (*pfn_DuplicateGroupObjects)(WOR_tdst_World_* world, OBJ_tdst_Group_* source, OBJ_tdst_Group_* copy);
  void (*pfn_FreeGroup)(OBJ_tdst_Group_* group);
  // True when the object is in the world's object table.
  int32_t (*pfnb_IsInWorld)(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object);
  // The world's just-after-load step for an object, attaching it.
  void (*pfn_JustAfterLoad)(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object);
  // Detaches an object from its world and removes it (sliced: the loader's time check between steps).
  void (*pfn_RemoveObject)(OBJ_tdst_GameObject_* object, int32_t sliced);
  void (*pfn_MakeInvisible)(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
  WOR_tdst_World_* (*pfnp_CurrentWorld)();
  // Gives the object a hierarchy part (identity 0x400000) or an initial matrix (identity 0x10000).
  void (*pfn_AddHierarchy)(OBJ_tdst_GameObject_* object);
  void (*pfn_AddInitialMatrix)(OBJ_tdst_GameObject_* object);
  // The flash matrix (null without identity 0x4000000), and its setting (adding it when missing).
  MATH_tdst_Matrix_* (*pfnp_GetFlashMatrix)(OBJ_tdst_GameObject_* object);
  void (*pfn_SetFlashMatrix)(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* matrix);
  void (*pfn_ComputeGlobalWhenHie)(OBJ_tdst_GameObject_* object);
  void (*pfn_ComputeLocalWhenHie)(OBJ_tdst_GameObject_* object);
  void (*pfn_AllocateGizmo)(OBJ_tdst_GameObject_* object, int32_t count, bool links);
  // The loader thread's yield point, between the steps of a sliced release.
  void (*pfn_CheckUsedTime)();
  // The engine's flag, set around the world's event-track pass.
  int32_t* pb_EventTracksRunning;
  // The engine's flag, set while the scripts run (an action set then takes its start frame).
  int32_t* pb_ScriptsRunning;
  // Runs script callback `number` of the object (the bone pass runs callback 3 before the bones).
  void (*pfn_ExecCallback)(OBJ_tdst_GameObject_* object, int32_t number);
  // Hands an object drawn at another place to the texture projectors' list of dynamic objects.
  void (*pfn_AddToProjectorList)(OBJ_tdst_GameObject_* object);
  // The bone pass: applies and unapplies a bone's modifiers of flags 0x9000000 except those of one type.
  void (*pfn_ApplyBoneModifiers)(OBJ_tdst_GameObject_* bone, uint32_t exceptType);
  // The bone pass, before the bones: a snake chain first on the object rebuilds its links' local matrices.
  void (*pfn_PrepareChainModifier)(OBJ_tdst_GameObject_* object);
  // Once a skeleton is instanced: every modifier of the object and of its bones takes the skeleton as its
  // group and is reinitialised.
  void (*pfn_UpdateModifiersGroup)(OBJ_tdst_GameObject_* object, OBJ_tdst_Group_* skeleton);
  // The reinitialisation of a bone: its procedural bones are reinitialised, then all its modifiers of
  // flags 0x9000000 applied once and unapplied.
  void (*pfn_ReinitBoneModifiers)(OBJ_tdst_GameObject_* bone);
  // The animated-object render: for an object carrying a shadow modifier, prepares the floor-reflection
  // plane and returns 1 (0 for any other object); after the bones, the renderer's plane is given up.
  int32_t (*pfnb_SetupReflection)(OBJ_tdst_GameObject_* object);
  void (*pfn_ClearReflection)();
  // Frees a visual with what it refers to and owns (its graphic object, material, texture and particle
  // buffers); its record stays when it lies in the owner's own block (null owner: none).
  void (*pfn_FreeVisual)(const OBJ_tdst_GameObject_* owner, GRO_tdst_Visu_* visual);
  // The vertex count of a geometry graphic object (type 1); 0 when unknown.
  uint32_t (*pfnul_GeometryPointCount)(const GRO_tdst_Struct_* geometry);
};

// Null clears the table; it is read at each call, so it must outlive its use.
void ANI_SetShellHooks(const ANI_tdst_ShellHooks_* hooks);
const ANI_tdst_ShellHooks_& ANI_gst_ShellHooks();
