// The gallery's far wing, which the cross's right opens from the gallery: two rooms and a closet, far to the
// right of the gallery, laid out for the visibility tree. The hall holds the view; a wall with a doorway
// parts it from the inner room, which the view sees only through the doorway; a closet opens off the
// hall, out of the view. On the hall's left a bed of flower boxes is held by a quadtree, and a screen
// stands in front of its back row, hiding it from the view. A cart rolls from the hall through the
// doorway into the inner room and back. Shared by the disc maker and the scripts.
#pragma once

#include <cstdint>

namespace demo {

// The wing stands kWingX to the right of the stage; the view stands kWingX to the right of the stage's,
// kWingViewBack further from the doorway than the stage's from its dancer, and walks in kWingWalk over
// kWingWalkFrames.
constexpr float kWingX = 200.0f, kWingFloor = -2.0f;
constexpr float kWingViewBack = 6.0f, kWingWalk = 1.5f;
constexpr int32_t kWingWalkFrames = 120;
// The sectors' boxes, in the wing's x (about kWingX) and the world's y and z: the hall about the view,
// the inner room beyond the wall (further along -y), the closet off the hall's left side, out of the view.
constexpr float kHallMinY = -7.9f, kHallMaxY = 10.0f, kRoomMinY = -20.0f;
constexpr float kWingHalfX = 12.0f, kWingMinZ = -3.0f, kWingMaxZ = 6.0f;
constexpr float kClosetMaxX = 24.0f, kClosetMinY = 1.0f, kClosetMaxY = 6.0f;
// The wall between the hall and the inner room, and its doorway (centred on the view's x).
constexpr float kWallY = -7.7f, kWallHalfThick = 0.15f, kDoorHalfWidth = 1.2f, kDoorTop = 0.6f;
constexpr float kWallTop = 3.0f;
// The inner room's statue, straight through the doorway; and its two urns, one each side, behind the wall.
constexpr float kStatueY = -14.0f, kUrnOffX = 4.0f, kUrnY = -11.0f;
// The bed of flower boxes on the hall's left (+x): a front row at kBedFrontY, a back row at kBedBackY, at
// kBedBoxX[] from the wing's middle; the quadtree's box about them; the screen in front of the back row.
constexpr float kBedFrontY = -1.0f, kBedBackY = -4.0f;
constexpr float kBedBoxX[3] = {1.0f, 1.7f, 2.4f};
constexpr float kBedMinX = 0.5f, kBedMaxX = 3.0f, kBedMinY = -4.5f, kBedMaxY = -0.5f;
constexpr float kScreenY = -2.5f, kScreenMinX = 0.4f, kScreenMaxX = 3.4f, kScreenTop = 0.0f;
// The cart rolls along the view's line from kCartNearY in the hall to kCartFarY in the inner room and
// back, once every kCartFrames.
constexpr float kCartNearY = -5.5f, kCartFarY = -12.0f;
constexpr int32_t kCartFrames = 240;

}  // namespace demo
