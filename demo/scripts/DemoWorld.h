// The gallery's passage, where the remote's 2 button takes the view from the gallery: a guide lantern walks
// ahead of the view down a corridor to a doorway; the far room behind the doorway is a world of its own,
// which streams in while the guide nears the doorway and takes its place in the universe as the guide goes
// through. Where it stands and what its scripts find there; shared by the disc maker and the scripts.
#pragma once

#include <cstdint>

namespace demo {

// The corridor's middle line and floor; the view stands kPassageX to the right of the stage's and walks
// from the stage view's own depth to kPassageViewTo along -y, over kPassageWalkFrames.
constexpr float kPassageX = 420.0f, kPassageFloor = -2.0f;
constexpr float kPassageViewTo = -9.0f;
constexpr int32_t kPassageWalkFrames = 240;
// The guide walks kPassageGuideAhead in front of the view, its lantern kPassageGuideZ above the floor; it
// stands at kPassageGuideY while the room is closed.
constexpr float kPassageGuideAhead = 5.0f, kPassageGuideZ = 0.4f, kPassageGuideY = -3.0f;
// The doorway across the corridor: its plane, its opening's half-width and height, and the prefetch
// sphere's radius about the opening's middle.
constexpr float kPassageDoorY = -10.0f, kPassageDoorHalf = 1.2f, kPassageDoorHeight = 2.6f;
constexpr float kPassagePrefetch = 3.0f;
// The far room's statue and lamp (in the far room's world), beyond the doorway; the lamp's reach.
constexpr float kPassageStatueY = -16.0f, kPassageLampX = kPassageX + 2.0f, kPassageLampY = -14.0f;
constexpr float kPassageLampZ = 1.5f, kPassageLampReach = 6.0f;

// The far room's world, and the world list that holds it with the gallery's.
constexpr uint32_t kPassageWorldKey = 0x3D00F600;
constexpr uint32_t kPassageWorldListKey = 0x3D00F6F0;

// A visit to the passage: the gallery opened from the menu, the remote's 2 button kPassageTraceTwo frames
// into it, then B after kPassageTraceStay frames in the gallery; the last record at kPassageTraceEnd
// frames after the gallery opened.
constexpr const char* kPassageTrace = "input/gallery_passage.trace";
constexpr uint32_t kPassageTraceTwo = 30;
constexpr uint32_t kPassageTraceStay = 420;
constexpr uint32_t kPassageTraceEnd = kPassageTraceStay + 60;

}  // namespace demo
