// The gallery of effects, a second scene that the menu offers: where it stands in the stage's world, far
// to the right of the stage, out of the stage's view, and what its scripts find there. Shared by the disc
// maker and the scripts.
#pragma once

#include <cstdint>

namespace demo {

// The gallery's middle on the floor's level; the view stands kGalleryX to the right of the stage's.
constexpr float kGalleryX = 100.0f, kGalleryY = -14.5f, kGalleryFloor = -2.0f;
// The grass: a ring like the stage's about the middle, from 4 to 5.2 units out; the gallery's wind and
// reverb zone cover this much of it about the middle.
constexpr float kGalleryGrassHalfX = 4.0f, kGalleryGrassHalfY = 4.0f;
// The walker crosses the ring's near side from side to side and back, once every kGalleryWalkFrames.
constexpr float kGalleryWalkY = kGalleryY + 4.5f, kGalleryWalkHalf = 2.5f;
constexpr int32_t kGalleryWalkFrames = 240;
// The view walks in this far along -y over the tour's first kGalleryTourFrames.
constexpr float kGalleryTourDepth = 2.0f;
constexpr int32_t kGalleryTourFrames = 240;
// The column between the view and the grass, on the view's right (the view looks along -y, z up, so +x is
// on its left), fading as the view comes near it: its foot is 5.1 units from the view at the tour's start
// and 3.4 at its end.
constexpr float kGalleryColumnX = kGalleryX - 1.2f, kGalleryColumnY = -4.5f;
constexpr float kGalleryFadeFar = 5.0f, kGalleryFadeNear = 3.6f;
// The white material the walker's ripple and trail are drawn with (a hidden object far below holds it).
constexpr uint32_t kGalleryChalkMaterial = 0x3D00D00B;
// The objects' names.
constexpr const char* kGalleryWalkerName = "GalleryWalker";
constexpr const char* kGalleryColumnName = "GalleryColumn";
// The stations behind the walker, inside the ring, each the owner of the effects the scripts hang on it:
// a brazier (smoke and sparks), a lamp post (a swaying column of light), a planter (a vine of crossed
// blades that grows), and two posts a bolt of lightning joins; the posts' tops are kGalleryPostTop up.
constexpr float kGalleryStationY = kGalleryY;
constexpr float kGalleryBrazierX = kGalleryX - 3.0f, kGalleryLampX = kGalleryX - 1.2f;
constexpr float kGalleryPlanterX = kGalleryX + 0.4f;
constexpr float kGalleryBoltFromX = kGalleryX + 1.8f, kGalleryBoltToX = kGalleryX + 3.6f;
constexpr float kGalleryPostTop = 2.2f;
// The mobiles: a lantern hanging kGalleryLanternDrop below its pivot, swinging across the view; a beacon
// that swells and shrinks; a halo kGalleryHaloHeight above the walker's feet, following it.
constexpr float kGalleryLanternX = kGalleryX + 1.2f, kGalleryLanternPivot = 1.2f, kGalleryLanternDrop = 1.2f;
constexpr float kGalleryBeaconX = kGalleryX - 0.4f, kGalleryBeaconZ = 0.9f;
constexpr float kGalleryHaloHeight = 1.45f;
// A kite high above the lamp, bobbing and turning.
constexpr float kGalleryKiteX = kGalleryX - 1.8f, kGalleryKiteZ = 1.7f;
// The lamp's and the planter's materials (their pillars are drawn with their owner's).
constexpr uint32_t kGalleryLampMaterial = 0x3D00D021, kGalleryPlanterMaterial = 0x3D00D023;
// The gallery's music: a loop of four chimes (DemoKeys.h has its event).
constexpr double kGalleryChimeHz[4] = {523.0, 659.0, 784.0, 1047.0};

}  // namespace demo
