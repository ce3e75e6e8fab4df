// Object membership in a world: attaching an object after loading, activating and deactivating it,
// showing and hiding it, detaching it, activating whole worlds and compacting a world's tables.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

void WOR_World_AddLoadedObject(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object, uint32_t flags);
void WOR_World_AttachGameObject(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object, int32_t addFirst);
void WOR_World_JustAfterLoadObject(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object,
                                   int32_t resolveScripts, int32_t attach);
// After a world's load: each object of its table not yet attached and not load-marked joins the world
// (WOR_World_JustAfterLoadObject without scripts or attach, then WOR_World_AttachGameObject), in order.
// The objects of the first `checked` entries are first handed to `check`, each just before its turn,
// so that one walk over a large world's objects serves both.
void WOR_World_AttachLoadedObjects(WOR_tdst_World_* world, uint32_t checked = 0,
                                   void (*check)(OBJ_tdst_GameObject_*) = nullptr);
void WOR_ActivateObjectIfFlagsAllow(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
void WOR_DeactivateObject(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
void WOR_MakeObjectVisibleIfFlagsAllow(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
void WOR_MakeObjectInvisible(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
bool WOR_b_ObjectPotentiallyVisible(OBJ_tdst_GameObject_* object);
int32_t WOR_World_DetachObject(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object);
void WOR_ActivateWorldObjects(WOR_tdst_World_* world);
void WOR_DeactivateWorldObjects(WOR_tdst_World_* world);
void WOR_RemoveHolesInTables(WOR_tdst_World_* world);

