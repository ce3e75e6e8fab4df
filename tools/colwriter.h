// Writers of the collision files the engine loads: game materials, collision objects (shapes, meshes with
// their neighbour and OK3 blocks, event objects of line elements), collision maps, collision sets and
// collision instances, each in script form (editor fields present; objects, maps and instances open with
// the in-file header) or binary form (the form of the pre-built load streams: editor fields and in-file
// headers left out).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/worldwriter.h"

namespace tools {

struct ColMaterial {
  uint32_t id = 0;
  uint32_t flags = 0;
  float coef1 = 0, coef2 = 0;
  uint8_t value1 = 0, value2 = 0;
  int16_t idField = 0;
};
std::string ColGameMaterialFile(const std::vector<ColMaterial>& materials);

// A line element of an event object: kind 1 line, 2 dynamic line, any other kind is written without a
// record. The extra word is written when hasExtra is set (header bit 31).
struct ColLine {
  uint32_t kind = 1;
  uint32_t subType = 0;
  bool hasExtra = false;
  uint32_t extra = 0;
  Vec v0, v1, normal{0, 0, 1};
  float value = 0;
};
// Count, then each element's kind and record.
std::string ColEventObjects(const std::vector<ColLine>& lines);

// A shape: box (max then min), sphere (centre, radius) or cylinder (centre, radius, half-height).
struct ColShape {
  uint8_t type = 2;
  Vec a;  // box maximum or centre
  Vec b;  // box minimum
  float radius = 1, height = 1;
};

struct ColTriangle {
  uint16_t p[3] = {0, 0, 0};
  int16_t neighbour[3] = {-1, -1, -1};
};
struct ColElement {
  uint16_t flags = 0;
  uint32_t materialId = 0;
  std::vector<ColTriangle> triangles;
};
struct ColOK3Entry {
  uint16_t element = 0;
  std::vector<uint16_t> triangles;
};
struct ColOK3Box {
  Vec max, min;
  std::vector<ColOK3Entry> entries;
};

struct ColObjectDesc {
  uint32_t gameMaterial = kNoKey;
  uint8_t type = 2;
  uint8_t flags = 0;
  uint32_t materialId = 0;
  ColShape shape;
  // Type 5.
  std::vector<Vec> points;
  std::vector<Vec> normals;  // empty: computed from the triangles
  std::vector<ColElement> elements;
  bool neighbourBlock = false;  // the marker and the block (binary form: the block always)
  std::vector<ColOK3Box> ok3;   // written when flags has 0x08 and the neighbour block is
  std::vector<ColLine> events;  // written as the count 0 when empty
  bool eventCount = true;       // false: the file ends before the event objects
};
std::string ColObjectFile(const ColObjectDesc& d, DataForm form = DataForm::kScript);

struct ColMapDesc {
  std::vector<uint32_t> cobs;
  uint8_t format = 255;  // 255: no event objects; 1: the map's own; other: event objects, flags as given
  uint8_t flags = 0;
  uint8_t extra = 0;
  std::vector<ColLine> events;
  bool single = false;  // the 4-byte form: one collision object key
};
std::string ColMapFile(const ColMapDesc& d, DataForm form = DataForm::kScript);

struct ColZoneDesc {
  uint8_t flags = 0;
  ColShape shape;
  uint8_t extra1 = 0, extra2 = 0;
  std::string name;
};
struct ColSetDesc {
  uint8_t flags = 0;
  uint8_t slots[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  std::vector<ColZoneDesc> zones;
  int32_t countOverride = -1;  // the zone count byte when not the number of zones (damaged files)
};
std::string ColSetFile(const ColSetDesc& d, DataForm form = DataForm::kScript);

struct ColInstanceDesc {
  uint32_t set = kNoKey;
  bool keyOnly = false;                                 // the 4-byte form
  uint8_t nbZones = 0, nbSetZones = 0, nbOwnZones = 0;  // written as given
  uint8_t priority = 0;
  std::vector<uint8_t> indexes;
  std::vector<ColZoneDesc> ownZones;
  uint16_t activation = 0xFFFF, ownMask = 0, materialMask = 0, flags = 0;
  uint8_t user1 = 0, user2 = 0;
};
std::string ColInstanceFile(const ColInstanceDesc& d, DataForm form = DataForm::kScript);

// The files entered in a level in both forms, with the files each names (a load stream then holds them
// in the order the loader asks for them).
void AddColGameMaterial(Level* level, uint32_t key, const std::vector<ColMaterial>& materials);
void AddColObject(Level* level, uint32_t key, const ColObjectDesc& d);
void AddColMap(Level* level, uint32_t key, const ColMapDesc& d);
void AddColSet(Level* level, uint32_t key, const ColSetDesc& d);
void AddColInstance(Level* level, uint32_t key, const ColInstanceDesc& d);

}  // namespace tools
