#include "tools/dancerrig.h"

#include <cmath>

namespace tools {

namespace {

constexpr uint8_t kPlainFreeze = 0x80, kDifferentialFreeze = 0x20;

// A key turning a bone by `angle` radians about the figure's y axis, as a compressed quaternion (the same
// in both data forms).
EventSpec ArmKey(uint16_t frames, float angle) {
  const auto c = static_cast<int16_t>(std::lround(32767.0f * std::sin(0.5f * angle)));
  KeySpec key;
  key.type = 0x0090;
  key.value = KeyCompressedQuaternion(0, c, 0);
  EventSpec e;
  e.duration = frames;
  e.flags = 0x0080;
  e.payload = EncodeKey(key);
  e.blockBytes = 8;
  return e;
}

}  // namespace

std::string DancerRigShape() { return EncodeShape({{0, 0, 255}, {1, 1, 255}, {2, 2, 255}}); }

std::string DancerRigSkeletonInfo() { return EncodeSkeletonInfo({.version = 2, .mirror = {0, 2, 1}, .lod = {1, 1, 1}}); }

ListDesc DancerRigArms(uint16_t frames, const std::vector<float>& left, const std::vector<float>& right) {
  ListDesc list;
  for (uint16_t arm = 1; arm <= 2; ++arm) {
    TrackSpec track;
    track.flags = 0x8000;
    track.gizmo = arm;
    for (float a : arm == 1 ? left : right) track.events.push_back(ArmKey(frames, arm == 1 ? -a : a));
    list.tracks.push_back(track);
  }
  return list;
}

ListDesc DancerRigList(DancerRigAction action) {
  // The idle sways the arms a little; the pulse pumps both together; the two-lobe move raises one arm
  // while the other comes down; the step lifts both from the idle into a move.
  switch (action) {
    case kRigPulse: return DancerRigArms(12, {0.2f, 1.1f}, {0.2f, 1.1f});
    case kRigTwoLobe: return DancerRigArms(18, {1.0f, 0.1f}, {0.1f, 1.0f});
    case kRigStep: return DancerRigArms(10, {0.1f, 0.7f}, {0.1f, 0.7f});
    default: return DancerRigArms(30, {0.1f, 0.25f}, {0.25f, 0.1f});
  }
}

ActionItemDesc DancerRigItem(DancerRigAction action, uint32_t list) {
  ActionItemDesc item;
  item.lists[0] = list;
  item.frequency = 60.0f;  // a key frame each frame
  switch (action) {
    case kRigIdle:
      item.transitions = {{kRigPulse, kRigStep, kDifferentialFreeze, kDancerRigBlend},
                          {kRigTwoLobe, kRigStep, kDifferentialFreeze, kDancerRigBlend}};
      break;
    case kRigStep:
      item.transitions = {{kRigPulse, kRigPulse, kDifferentialFreeze, kDancerRigBlend},
                          {kRigTwoLobe, kRigTwoLobe, kDifferentialFreeze, kDancerRigBlend}};
      break;
    default: item.transitions = {{kRigIdle, kRigIdle, kPlainFreeze, kDancerRigBlend}}; break;
  }
  return item;
}

}  // namespace tools
