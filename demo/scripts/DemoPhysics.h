// The gallery's physics station: a bowl on a pedestal beyond the gallery's grass, into which the gallery
// drops three balls when it opens. Where it stands and what its balls are, shared by the disc maker and the
// scripts (GalleryPhysics.cpp).
#pragma once

#include <cstdint>

#include "demo/scripts/DemoGallery.h"

namespace demo {

// The bowl's lowest point, on the pedestal's top a little below the view's height: beyond the grass, in
// the middle of the gallery's view, against the sky.
constexpr float kPhysicsX = kGalleryX, kPhysicsY = kGalleryY - 9.5f, kPhysicsTop = -1.0f;
// The bowl: the lower part of a sphere of kBowlSphere about a point that far above its lowest point, up
// to kBowlRimAngle from the bottom (radians): its rim is kBowlSphere * sin(angle) out.
constexpr float kBowlSphere = 2.4f, kBowlRimAngle = 0.96f;
constexpr int32_t kBowlRings = 6, kBowlSegments = 16;
// The balls: their radius, and where each is held before the drop (above the bowl, off its middle on
// either side and, for the last, over it). The first two go at once; the third a little later.
constexpr float kPhysicsBallRadius = 0.3f;
constexpr int32_t kPhysicsBalls = 3;
constexpr float kPhysicsDropAt[kPhysicsBalls][3] = {
    {kPhysicsX - 1.1f, kPhysicsY + 0.1f, kPhysicsTop + 2.6f},
    {kPhysicsX + 1.2f, kPhysicsY - 0.1f, kPhysicsTop + 3.2f},
    {kPhysicsX + 0.15f, kPhysicsY, kPhysicsTop + 4.2f},
};
constexpr int32_t kPhysicsDropFrame[kPhysicsBalls] = {0, 0, 70};
constexpr const char* kPhysicsBallName[kPhysicsBalls] = {"PhysicsBallRed", "PhysicsBallWhite",
                                                         "PhysicsBallPurple"};

// The swing beside the bowl: a bead on a curved wire, the parabola that rounds the corner of two arms
// from kSwingApex up to either side at 45 degrees, kSwingRound along each; the bead starts at the top of
// its left arm (+x) and swings to and fro under gravity.
constexpr float kSwingApex[3] = {kPhysicsX + 4.0f, kPhysicsY, kPhysicsTop - 0.4f};
constexpr float kSwingArm = 1.0f, kSwingRound = 1.8f;
constexpr float kSwingBeadRadius = 0.14f;
constexpr const char* kSwingBeadName = "PhysicsSwingBead";
// The bead's start: the left arm's end of the curve.
constexpr float kSwingStart[3] = {kSwingApex[0] + kSwingRound * 0.70710678f, kSwingApex[1],
                                  kSwingApex[2] + kSwingRound * 0.70710678f};

// The station's scripts (GalleryPhysics.cpp), run by the gallery's: the balls are found when it opens and
// dropped on its frames, and go back above the bowl when it closes.
void OpenGalleryPhysics();
void GalleryPhysicsFrame(int32_t frame);
void CloseGalleryPhysics();

}  // namespace demo
