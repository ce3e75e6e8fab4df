// The library's waypoint functions: walking waypoint networks by rule (first link, random, shortest,
// best aligned with a direction, numbered), the waypoint leading to a given one, a network's root and an
// object's network. The networks belong to the engine shell, reached through the object hooks.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

constexpr uint32_t AI_Cul_IdWaypoint = 0x40000;

// Rules of the next-waypoint walk.
constexpr int32_t AI_Ci_WayFirst = 0;
constexpr int32_t AI_Ci_WayRandom = 1;
constexpr int32_t AI_Ci_WayShortest = 2;
constexpr int32_t AI_Ci_WayObjectSight = 3;
constexpr int32_t AI_Ci_WayRootSight = 4;
constexpr int32_t AI_Ci_WaySpeed = 5;
constexpr int32_t AI_Ci_WayNumbered = 6;

OBJ_tdst_GameObject_* AI_EvalFunc_WAYNetNextWP_C(OBJ_tdst_GameObject_* object, void* network,
                                                 OBJ_tdst_GameObject_* current, int32_t rule, int32_t value);
OBJ_tdst_GameObject_* AI_EvalFunc_WAYNetPrevWP_C(OBJ_tdst_GameObject_* object, void* network,
                                                 OBJ_tdst_GameObject_* waypoint);
// Depth first from `start` in link order: the first waypoint found with a link to `target`. Each
// waypoint is searched once, so a network with loops ends too.
OBJ_tdst_GameObject_* WAYNetPrevWP_Rec(OBJ_tdst_GameObject_* start, void* network, OBJ_tdst_GameObject_* target);
OBJ_tdst_GameObject_* AI_EvalFunc_WAYRootGet_C(void* network);
void* AI_EvalFunc_WAYNetOfObj_C(OBJ_tdst_GameObject_* object);
