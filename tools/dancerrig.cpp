#include "tools/dancerrig.h"

#include <cmath>
#include <utility>

namespace tools {

namespace {

constexpr uint8_t kPlainFreeze = 0x80, kDifferentialFreeze = 0x20;

// An interpolation key of `frames` sixtieths holding one value of the given type, which takes `bytes` of
// the track's data block.
EventSpec Key(uint16_t frames, uint16_t type, std::string value, uint32_t bytes) {
  KeySpec key;
  key.type = type;
  key.value = std::move(value);
  EventSpec e;
  e.duration = frames;
  e.flags = 0x0080;
  e.payload = EncodeKey(key);
  e.blockBytes = bytes;
  return e;
}

// A key turning a bone by `angle` radians about the figure's y axis, as a compressed quaternion (the same
// in both data forms).
EventSpec ArmKey(uint16_t frames, float angle) {
  const auto c = static_cast<int16_t>(std::lround(32767.0f * std::sin(0.5f * angle)));
  return Key(frames, 0x0090, KeyCompressedQuaternion(0, c, 0), 8);
}

// A key placing a bone at a point.
EventSpec PlaceKey(uint16_t frames, float x, float y, float z) { return Key(frames, 0x0001, KeyVector(x, y, z), 16); }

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
    TrackSpec place;
    place.flags = 0x8000;
    place.gizmo = arm;
    const auto whole = static_cast<uint16_t>(frames * track.events.size());
    place.events.push_back(
        PlaceKey(whole, arm == 1 ? -kDancerShoulderX : kDancerShoulderX, 0, kDancerShoulderZ));
    list.tracks.push_back(place);
  }
  return list;
}

ListDesc DancerRigList(DancerRigAction action) {
  // The idle lets the arms hang at rest, each swaying a little against the other; the pulse pumps both
  // together; the two-lobe move raises one arm while the other comes down. The step holds the arms ready
  // below level: its blend out of the idle is what lifts them, evenly over the step's length (a key of
  // its own would swing back towards its first before the move starts).
  const float low = kDancerRigRest - kDancerRigSway, high = kDancerRigRest + kDancerRigSway;
  const std::vector<float> ready = {kDancerRigReady, kDancerRigReady};
  switch (action) {
    case kRigPulse: return DancerRigArms(12, {0.2f, 1.1f}, {0.2f, 1.1f});
    case kRigTwoLobe: return DancerRigArms(18, {1.0f, 0.1f}, {0.1f, 1.0f});
    case kRigStep: return DancerRigArms(10, ready, ready);
    default: return DancerRigArms(30, {low, high}, {high, low});
  }
}

ActionItemDesc DancerRigItem(DancerRigAction action, uint32_t list) {
  ActionItemDesc item;
  item.lists[0] = list;
  item.frequency = 60.0f;  // a key frame each frame
  switch (action) {
    case kRigIdle:
      item.transitions = {{kRigPulse, kRigStep, kDifferentialFreeze, kDancerRigLift},
                          {kRigTwoLobe, kRigStep, kDifferentialFreeze, kDancerRigLift}};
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
