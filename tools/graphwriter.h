// Writers of animation-graph bank files in their versions 0 to 8 (clips, poses and the records they
// carry, the name registers, index lists and recognised properties) and of fight-matrix files,
// little-endian as archive data is. Counts can be overridden to write damaged files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct GraphTriggerAnalog {
  int32_t key = 0;
  uint32_t value = 0;
  float fvalue = 0.0f;
};
struct GraphTriggerBind {
  uint8_t first = 0, second = 0;  // the second only from version 1
  uint32_t triggers[8] = {};
  std::vector<GraphTriggerAnalog> analogs;
};
struct GraphProperty {
  uint32_t id = 0;
  float value = 0.0f;
};
struct GraphGroup {
  int32_t id = 0;
  uint32_t word = 0;
  float value = 0.0f;
  std::vector<GraphProperty> properties;
};
struct GraphReceive {
  int16_t s = 0;
  uint32_t u = 0;
};

struct GraphClip {
  std::string name;                    // version 4 on: its length is written; before: 64 characters
  std::string tag;                     // version 4 on: its length is written; before: 8 characters
  std::vector<GraphReceive> receives;  // version 4 on: the count is written; before: 4 records
  uint32_t clipWord = 0;
  int16_t shortA = 0;
  uint16_t byteA = 0;
  float floatA = 0.0f, floatB = 0.0f, floatC = 0.0f;
  uint32_t byteB = 0;
  uint8_t byteC = 0;
  int16_t shortD = 0, shortE = 0, shortF = 0, shortG = 0;
  float floatD = 0.0f;
  uint32_t wordB = 0;
  int16_t shortB = 0, shortC = 0;
  std::vector<GraphTriggerBind> binds;
  uint32_t groupWord = 0;
  std::vector<GraphGroup> groups;
  bool related = false;
  int16_t relatedClips[32] = {};
  std::string relatedName;
  uint32_t finalValue = 0;
};

struct GraphPose {
  std::string name;  // version 4 on: its length is written; before: 8 characters
  uint16_t tagId = 0;
  int16_t a = 0, c = 0;
  uint8_t poseByte = 0;
  uint32_t poseWord = 0;
  bool hasGroup = false;
  GraphGroup group;
};

struct GraphBank {
  int32_t version = 8;
  std::string name;  // 12 bytes
  uint32_t fightMatrixKey = 0xFFFFFFFFu;
  float param1 = 0.0f, param2 = 0.0f;
  // Each enumeration or register: its name CRCs (at most 64 are written).
  std::vector<std::vector<uint32_t>> enums;      // version 4 on: as many as given; before: 3
  std::vector<uint16_t> clipTypes;               // version 4 on: as many as given; before: 26
  std::vector<uint16_t> clipRelations;           // version 4 on: as many as given; before: 9
  std::vector<std::vector<uint32_t>> registers;  // version 4 on: as many as given; before: 16
  int32_t triggerPool = 0, relatedPool = 0, groupPool = 0, propertyPool = 0;
  std::vector<GraphClip> clips;
  std::vector<GraphPose> poses;
  std::vector<uint16_t> firstIndex, secondIndex;
  std::vector<uint16_t> indexTable;  // 2,000 entries written, zeros after those given
  // (group, property) pairs: version 7 on as many as given; versions 2 to 6: 13 (all ones after those
  // given); before: none.
  std::vector<std::pair<uint32_t, uint32_t>> recognized;
  bool binary = false;  // leave out the names absent from binary data
};
std::string EncodeGraphBank(const GraphBank& bank);
// One record alone, as the bank's file holds it.
std::string EncodeGraphClip(const GraphClip& clip, int32_t version, bool binary);
std::string EncodeGraphPose(const GraphPose& pose, int32_t version, bool binary);
std::string EncodeGraphTriggerBind(const GraphTriggerBind& bind, int32_t version);
std::string EncodeGraphGroup(const GraphGroup& group);

struct FightMatrixEntry {
  std::string name;  // 8 bytes
  uint32_t words[7] = {};
  float value = 0.0f;
  uint8_t bytes[2] = {};
};
struct FightMatrixFile {
  uint32_t version = 3;
  uint32_t defaultWord = 0;
  uint32_t word = 0;  // only when version > 2
  std::vector<uint32_t> extras;
  std::vector<FightMatrixEntry> matrices;
  int32_t count = -1;  // < 0: the number of matrices
};
std::string EncodeFightMatrix(const FightMatrixFile& file);

}  // namespace tools
