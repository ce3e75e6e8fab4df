// What the script library reads of waypoint networks and object placement, for its object hooks.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

int32_t WAY_i_ScriptLinkCount(OBJ_tdst_GameObject_* waypoint, void* network);
bool WAY_b_ScriptLink(OBJ_tdst_GameObject_* waypoint, void* network, uint32_t index, uint16_t* flags, float* length,
                      OBJ_tdst_GameObject_** target);
OBJ_tdst_GameObject_* WAY_pst_ScriptNetworkRoot(void* network);
void* WAY_p_ScriptNetworkOf(OBJ_tdst_GameObject_* object);
// The position and the -Y axis of the object's global matrix.
bool OBJ_b_ScriptPositionAndSight(OBJ_tdst_GameObject_* object, float position[3], float sight[3]);
// No object has a velocity until the dynamics module gives one: false.
bool OBJ_b_ScriptSpeed(OBJ_tdst_GameObject_* object, float speed[3]);
