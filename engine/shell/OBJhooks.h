// What the object code needs of the parts of the shell above it (the worlds and groups, the loader): one
// table of hooks that the shell fills at start-up (ENG_InitHooks). Until then, and for a null entry, an
// object is in no world and nothing above hears of it: there is no current world, attaching, activating
// and showing do nothing, and a removed object leaves no list behind.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

struct OBJ_tdst_WorldHooks_ {
  // The world the engine works in (the current world) and the super world.
  WOR_tdst_World_* (*pfnp_CurrentWorld)();
  WOR_tdst_World_* (*pfnp_SuperWorld)();
  // The world whose tables hold the object, null when none.
  WOR_tdst_World_* (*pfnp_WorldOfObject)(const OBJ_tdst_GameObject_* object);
  // Attaches the object to the world (its uses of shared data), adding it to the tables first if asked.
  void (*pfn_AttachObject)(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object, int32_t addFirst);
  // The world's active and visible tables: in when the object's flags allow it, out.
  void (*pfn_ActivateObject)(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
  void (*pfn_DeactivateObject)(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
  void (*pfn_MakeObjectVisible)(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
  void (*pfn_MakeObjectInvisible)(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
  // Detaches the object from its group, releasing the group with its last user.
  void (*pfn_DetachGroup)(OBJ_tdst_GameObject_* object, int32_t checkTime);
  // The first main actor moved or changed world: the dynamic loading looks for its portal again.
  void (*pfn_MainActorMoved)();
  // The object is removed for good: the loader forgets it and the group list takes what its groups hold.
  void (*pfn_ObjectRemoved)(OBJ_tdst_GameObject_* object);
  // The object is deleted: it leaves the group list and every group table that lists it.
  void (*pfn_ObjectDeleted)(OBJ_tdst_GameObject_* object);
};

void OBJ_SetWorldHooks(const OBJ_tdst_WorldHooks_* hooks);
// The table in force, or one whose slots are all empty.
const OBJ_tdst_WorldHooks_& OBJ_WorldHooks();

// The calls through the table, each doing nothing (or answering null) for an empty entry.
inline WOR_tdst_World_* OBJ_pst_CurrentWorld() {
  return OBJ_WorldHooks().pfnp_CurrentWorld != nullptr ? OBJ_WorldHooks().pfnp_CurrentWorld() : nullptr;
}
inline WOR_tdst_World_* OBJ_pst_SuperWorld() {
  return OBJ_WorldHooks().pfnp_SuperWorld != nullptr ? OBJ_WorldHooks().pfnp_SuperWorld() : nullptr;
}
inline WOR_tdst_World_* OBJ_pst_WorldOfObject(const OBJ_tdst_GameObject_* object) {
  return OBJ_WorldHooks().pfnp_WorldOfObject != nullptr ? OBJ_WorldHooks().pfnp_WorldOfObject(object)
                                                          : nullptr;
}
inline void OBJ_AttachToWorld(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object, int32_t addFirst) {
  if (OBJ_WorldHooks().pfn_AttachObject != nullptr)
    OBJ_WorldHooks().pfn_AttachObject(world, object, addFirst);
}
inline void OBJ_ActivateInWorld(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  if (OBJ_WorldHooks().pfn_ActivateObject != nullptr) OBJ_WorldHooks().pfn_ActivateObject(object, world);
}
inline void OBJ_DeactivateInWorld(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  if (OBJ_WorldHooks().pfn_DeactivateObject != nullptr)
    OBJ_WorldHooks().pfn_DeactivateObject(object, world);
}
inline void OBJ_ShowInWorld(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  if (OBJ_WorldHooks().pfn_MakeObjectVisible != nullptr)
    OBJ_WorldHooks().pfn_MakeObjectVisible(object, world);
}
inline void OBJ_HideInWorld(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  if (OBJ_WorldHooks().pfn_MakeObjectInvisible != nullptr)
    OBJ_WorldHooks().pfn_MakeObjectInvisible(object, world);
}
inline void OBJ_DetachFromGroup(OBJ_tdst_GameObject_* object, int32_t checkTime) {
  if (OBJ_WorldHooks().pfn_DetachGroup != nullptr) OBJ_WorldHooks().pfn_DetachGroup(object, checkTime);
}
inline void OBJ_NotifyMainActorMoved() {
  if (OBJ_WorldHooks().pfn_MainActorMoved != nullptr) OBJ_WorldHooks().pfn_MainActorMoved();
}
inline void OBJ_NotifyObjectRemoved(OBJ_tdst_GameObject_* object) {
  if (OBJ_WorldHooks().pfn_ObjectRemoved != nullptr) OBJ_WorldHooks().pfn_ObjectRemoved(object);
}
inline void OBJ_NotifyObjectDeleted(OBJ_tdst_GameObject_* object) {
  if (OBJ_WorldHooks().pfn_ObjectDeleted != nullptr) OBJ_WorldHooks().pfn_ObjectDeleted(object);
}
