// Groups of game objects: shared, use-counted object tables loaded from group and object-list files,
// created empty, filled, duplicated with their hierarchy, looked up by rank and released (the loading is in
// OBJload.h).
#pragma once

#include <cstdint>

#include "engine/objects/OBJstruct.h"

// A group's table of objects with room for `capacity` of them, null when there is no memory.
TAB_tdst_PFtable_* GRP_pst_NewObjectTable(uint32_t capacity);
// A loaded object list whose entries its deferred references fill later: they are listed as members once
// they resolve.
void GRP_WatchLoadedTable(TAB_tdst_PFtable_* table);
OBJ_tdst_Group_* GRP_pst_CreateNewGroup();
void OBJ_AddInGroup(OBJ_tdst_Group_* group, OBJ_tdst_GameObject_* object);
OBJ_tdst_GameObject_* OBJ_pst_GroupGetByRank(OBJ_tdst_Group_* group, uint32_t rank);
OBJ_tdst_GameObject_* GRP_pst_CorresGAO(OBJ_tdst_Group_* group, OBJ_tdst_Group_* copy,
                                        OBJ_tdst_GameObject_* object);
void GRP_RepercuteHierarchy(OBJ_tdst_Group_* group, OBJ_tdst_Group_* copy);
void GRP_DuplicateGroupObjects(WOR_tdst_World_* world, OBJ_tdst_Group_* group, OBJ_tdst_Group_* copy);
void GRP_ObjDetachGroup(OBJ_tdst_GameObject_* object, int32_t checkTime);
// A deleted object leaves every group table that lists it, so that no group hands out its address again.
void GRP_ForgetMember(const OBJ_tdst_GameObject_* object);
void OBJ_FreeGroupGrl(TAB_tdst_PFtable_* table);
void OBJ_FreeGroup(OBJ_tdst_Group_* group);
