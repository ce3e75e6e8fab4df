// Writers of an animated object's files, little-endian as archive data is: a shape is a count and (bone,
// script canal, visual index) entries; skeleton information a version, a bone count, the mirror bones and,
// from version 2, the per-bone level-of-detail bytes; an action kit the keys of its actions; an action
// its items and their transition tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct ShapeEntry {
  uint8_t bone = 0;
  uint8_t canal = 255;
  uint8_t visual = 255;
};
// `count` < 0 writes the number of entries.
std::string EncodeShape(const std::vector<ShapeEntry>& entries, int32_t count = -1);

struct SkeletonInfoDesc {
  uint16_t version = 2;
  std::vector<uint8_t> mirror;
  std::vector<uint8_t> lod;  // written from version 2 on, as many as the mirror bones
  int32_t count = -1;        // < 0: the number of mirror bones
};
std::string EncodeSkeletonInfo(const SkeletonInfoDesc& info);

// An action kit: the keys of its actions, each followed outside binary data by a skipped word.
std::string EncodeActionKit(const std::vector<uint32_t>& actions, bool binary = false);

// An action: its items, then the transition table of each item that has one, in item order.
struct TransitionDesc {
  uint32_t destination = 0;  // the destination action index (the table's key)
  uint16_t action = 0;       // the action to play
  uint8_t flags = 0;
  uint8_t blend = 0;
};
struct ActionItemDesc {
  uint32_t lists[8] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                       0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  float frequency = 30.0f;
  uint32_t shape = 0xFFFFFFFFu;
  uint8_t repetitions = 1;
  uint8_t playFlags = 0;
  uint16_t flags = 0;
  std::vector<TransitionDesc> transitions;  // written in this order
  int64_t transitionCount = -1;             // < 0: the number of transitions
};
struct ActionDesc {
  std::vector<ActionItemDesc> items;
  uint8_t loop = 0;
  int32_t itemCount = -1;  // < 0: the number of items
  bool binary = false;     // leave out the fields absent from binary data
};
std::string EncodeAction(const ActionDesc& action);

// Into a level, in both forms, each naming the files its load reads in the order it asks for them: a
// kit its actions; an action, item by item, its track lists and shape; a track list nothing.
class Level;
struct ListDesc;
void AddActionKit(Level* level, uint32_t key, const std::vector<uint32_t>& actions);
void AddAction(Level* level, uint32_t key, ActionDesc action);
void AddTrackList(Level* level, uint32_t key, ListDesc list);

}  // namespace tools
