// Writer of particle generator records (graphic type 11): every field of the record in its order, each
// present or absent by the version gates the reader applies. Values are written as given, so a test can
// write a damaged record on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

struct TimebaseDesc {
  std::vector<std::pair<float, float>> keys;  // (time, value)
  int64_t countOverride = -1;                 // where set, written in place of the key count
};

struct ParticleRecordDesc {
  uint32_t headerVersion = 49;
  uint32_t ownVersion = 20;  // written only when the header version is below 21
  uint32_t capacity = 16;
  uint32_t flags = 0;
  uint32_t options = 0;
  int8_t shape = 0;
  int8_t speedMode = 0;
  uint8_t renderMode = 0;
  float offset[3] = {};
  float floorRotation = 0, ceilingRotation = 0, rotationFriction = 0;
  float shapeSize[3] = {};
  // From version 36: durations, frequencies and pauses; below, frequencyMin alone.
  float emitTime[2] = {}, frequency[2] = {}, pause[2] = {};
  float speed[2] = {};
  float emitterVelocity = 0, wind = 0;
  float spread[2] = {}, width[2] = {}, height[2] = {};
  float stretch[2] = {};
  float swingPeriodMin = 0;
  float life[2] = {}, death[2] = {}, birth[2] = {};
  float acceleration[3] = {};
  float friction = 0, deathGrowth = 0;
  uint32_t birthColor = 0, lifeColor = 0, deathColor = 0, endColor = 0;
  uint32_t altColors[4] = {};  // birth, life, death, end; with option 0x200000
  float floorHeight = 0, floorBounce = 0, ceilingHeight = 0, ceilingBounce = 0;
  float rotation[4] = {};
  uint8_t columns = 1, rows = 1;
  int8_t animStepMin = 0, animStepMax = 0;
  uint8_t mirror = 0;
  uint32_t meshKey = 0;
  uint32_t trailKey = 0;
  uint16_t trailLimit = 0;
  uint32_t deathStartKey = 0;
  uint16_t deathStartCount = 0;
  uint32_t spawnAKey = 0;
  uint16_t spawnALimit = 0;
  uint32_t spawnBKey = 0;
  uint16_t spawnBLimit = 0;
  // Render mode 1 from version 37.
  uint32_t object3DKey = 0;
  uint8_t options3D = 0;
  int8_t textureLevel = 0;
  float scroll[2] = {};
  float scale3D[2] = {};
  // Render mode 2 from version 37.
  int8_t stripA = 0;
  uint32_t stripB = 0;
  uint32_t stripAxisSwitch = 0;
  uint8_t stripGrowth = 0;
  // Versions 14 to 36: the object key every record of those versions holds.
  uint32_t legacyObjectKey = 0;
  float rotation2[4] = {}, rotation3[4] = {};
  uint8_t axis1 = 0, axis2 = 0;
  uint32_t soundEvent = 0xFFFFFFFFu;
  uint32_t spare = 0;
  uint8_t animRate = 0;
  int8_t attractorMode = 0;
  uint32_t attractorKey = 0;
  float attractor[5] = {};
  float attractorScale = 0;
  float attractorTarget[3] = {};
  float disturbance[3] = {};  // damping, rotation damping, push
  float pushCaps[2] = {};
  float lodFloor = 0.5f;  // with option 0x800
  float timebaseLife[2] = {};
  TimebaseDesc timebase[8];  // width, height, depth, red, green, blue, alpha, sprite frame
  uint8_t frameVariants = 0;
  float shapeAngles[3] = {};
  float startDelay[2] = {};
  uint32_t sortKey = 0, sortGroup = 0;
  float pivot[2] = {0.5f, 0.5f};
};

// The record's body, as it follows the 8-byte graphic-object header.
std::string WriteParticleRecord(const ParticleRecordDesc& d);
// The whole graphic object: type 11, the header version, then the body.
std::string WriteParticleGraphicObject(const ParticleRecordDesc& d);

}  // namespace tools
