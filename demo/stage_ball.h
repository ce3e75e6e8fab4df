// A ball on the stage, dropped as the stage starts: it falls under gravity through its dynamics part,
// bounces on the floor through its collision zone and the floor's collision map, and comes to rest. Its
// own collision map, a sphere marked as moving, puts it among the broad phase's dynamic objects. The
// dancer stands on the floor the same way, on a footing zone of its collision set.
#pragma once

#include <cstdint>
#include <string>

namespace tools {
class Level;
struct ColSetDesc;
struct ObjectDesc;
}  // namespace tools

namespace demo {

// Where the ball is dropped from and its radius (the floor's top is at z = -2).
constexpr float kBallX = -1.9f, kBallY = -9.5f, kBallZ = 1.5f, kBallRadius = 0.35f;
// The pillars it may meet: square columns standing on the floor at (+-kPillarX, kPillarY), kPillarHalf from
// their axis to each side.
constexpr float kPillarX = 3.2f, kPillarY = -13.0f, kPillarHalf = 0.5f;

// The ball: its mesh, material and texture, its collision set and instance, its collision map and the
// object; answers the object's key for the stage world's list.
uint32_t AddStageBall(tools::Level* level);

// The geometry file of a ball of radius r: `rings` bands and `segments` slices about its centre, its
// texture wrapped once around it.
std::string StageBallMesh(float r, int rings, int segments);
// A ball's collision files: the zone set of one zone, its sphere of radius r about its centre, tested
// against the maps of others, and the collision object of its own map, the same sphere, moving.
void AddStageBallCollision(tools::Level* level, uint32_t setKey, uint32_t cobKey, float r, const char* name);

// A dancer's stance on the floor: a footing sphere added to its collision set, whose bottom is at the
// dancer's origin, and the control flags that give it a detection list in the broad phase.
void AddDancerStance(tools::ColSetDesc* set, tools::ObjectDesc* dancer);

}  // namespace demo
