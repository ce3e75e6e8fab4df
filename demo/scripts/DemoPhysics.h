// The gallery's physics station: a bowl on a pedestal beyond the gallery's grass, into which the gallery
// drops three balls when it opens. Where it stands and what its balls are, shared by the disc maker and the
// scripts (GalleryPhysics.cpp).
#pragma once

#include <cmath>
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

// The feeder: once the three have come to rest it drops copies of them from above the bowl's middle, a
// copy of the white ball on the gallery's frame kFeederFrame[0] and one of the red on kFeederFrame[1]. The
// bowl holds four balls at most: when the second copy lands, the first is lifted out.
constexpr int32_t kFeederCopies = 2;
constexpr int32_t kFeederCopyOf[kFeederCopies] = {1, 0};
constexpr int32_t kFeederFrame[kFeederCopies] = {110, 170};
constexpr float kFeederAt[3] = {kPhysicsX - 0.2f, kPhysicsY + 0.15f, kPhysicsTop + 3.6f};

// The feeder's hopper, where the copies appear, stands in a world of its own, the gallery's annex: the
// gallery's world list holds the start list's worlds and the annex, and the station loads it when the
// gallery opens and the start list again when it closes, which unloads the annex.
constexpr uint32_t kGalleryWorldListKey = 0x3D00E070;
constexpr float kHopperHalf = 0.45f, kHopperHeight = 0.5f;

// The light gate: two posts either side of the bowl, kGateHalf out along x, whose eye looks from one to
// the other across the bowl's middle at kGateZ, above the rim and below the drops, and sees what falls
// through it: a ray from post to post that meets only moving (dynamics) objects.
constexpr float kGateHalf = 2.1f, kGateZ = kPhysicsTop + 2.0f, kGatePost = 0.06f;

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

// The cable car across the bowl from the swing: a cabin that runs down a straight cable from its top
// station to its foot under gravity, hanging level from its pulley and turning to face the way it goes,
// its pulley's friction light along the cabin and heavier across it. It leaves on the station's frame
// kCableStartFrame. At the foot a buffer stops it; after kCableWait seconds on the station's timer the haul
// rope takes it back up at kCableHaulSpeed, and after as long at the top it runs down again.
constexpr float kCableTop[3] = {kPhysicsX - 5.6f, kPhysicsY, kPhysicsTop + 1.0f};
constexpr float kCableFoot[3] = {kPhysicsX - 2.9f, kPhysicsY, kPhysicsTop - 0.3f};
constexpr int32_t kCableStartFrame = 20;
constexpr float kCableWait = 1.0f;       // seconds
constexpr float kCableHaulSpeed = 1.5f;  // units a second
// The cabin hangs below the cable: its half width across its way, half length along it, and height.
constexpr float kCabinHalfWidth = 0.14f, kCabinHalfLength = 0.2f, kCabinHeight = 0.3f;
constexpr const char* kCabinName = "PhysicsCableCabin";

// The runner's round: a waypoint network on the gallery's floor about the bowl's pedestal. Its root is in
// front of the pedestal (towards the view); the round goes on to its left, behind it, to its right and back
// to the root, and from the root a second way leads out to a look-out nearer the view, with a way back. The
// runner, a little block, goes from waypoint to waypoint at kRunnerSpeed, facing where it goes; at the root
// it keeps to the way it faces, so that it goes out to the look-out after each round and round again after
// the look-out.
constexpr int32_t kRoundWaypoints = 5;
constexpr float kRoundReach = 2.6f, kLookoutReach = 4.0f;
constexpr float kRoundAt[kRoundWaypoints][2] = {
    {kPhysicsX, kPhysicsY + kRoundReach},   {kPhysicsX + kRoundReach, kPhysicsY},
    {kPhysicsX, kPhysicsY - kRoundReach},   {kPhysicsX - kRoundReach, kPhysicsY},
    {kPhysicsX, kPhysicsY + kLookoutReach},
};
constexpr const char* kRoundName[kRoundWaypoints] = {"PhysicsWayFront", "PhysicsWayLeft", "PhysicsWayBack",
                                                     "PhysicsWayRight", "PhysicsWayLookout"};
// Each waypoint's ways, as indices into the round (the root's first way is the round's).
constexpr int32_t kRoundLinks[kRoundWaypoints][2] = {{1, 4}, {2, -1}, {3, -1}, {0, -1}, {0, -1}};
constexpr float kRunnerSpeed = 4.0f;  // units a second
constexpr const char* kRunnerName = "PhysicsRunner";
// A pennant stands on the look-out: the first time the runner reaches it, it picks the pennant up and
// carries it (the pennant becomes its child); the next time it puts it down there again.
constexpr float kPennantHeight = 0.8f, kPennantHalf = 0.03f;
// The runner's block: its half width and half length, and its height.
constexpr float kRunnerHalfWidth = 0.12f, kRunnerHalfLength = 0.22f, kRunnerHeight = 0.3f;

// The ladybird: a small red sphere that walks round the bowl's wall, kLadybirdReach from its middle, a lap
// every kLadybirdLap of the station's frames from its start on the wall's +x side. The scripts carry it
// round kLadybirdHover above where it would rest; sticking, its dynamics' sweep down along its sticking
// vector over kLadybirdSweep, sets it down on the wall's triangles each frame.
constexpr float kLadybirdReach = 1.5f, kLadybirdRadius = 0.12f, kLadybirdHover = 0.3f, kLadybirdSweep = 0.6f;
constexpr int32_t kLadybirdLap = 240;
// Where the ladybird's centre rests on the bowl's sphere at `reach` from its middle: touching the sphere
// from inside, its centre kLadybirdRadius nearer the sphere's centre than the wall.
inline float LadybirdRestZ(float reach) {
  const float inner = kBowlSphere - kLadybirdRadius;
  return kPhysicsTop + kBowlSphere - std::sqrt(std::fmax(inner * inner - reach * reach, 0.0f));
}

// The wind sock beyond the bowl: a pole kSockPole high whose sock hangs from its top on a spring, and a
// blower kBlowerBack behind it (towards -x) whose wind source blows along +x in gusts up to
// kBlowerStrength, over kBlowerReach. The pole feels the wind about it as a current wind that picks up the
// sources it stands in; the sock's spring takes the pole's wind.
constexpr float kSockAt[3] = {kPhysicsX - 3.4f, kPhysicsY + 2.2f, kGalleryFloor};
constexpr float kSockPole = 2.4f, kBlowerBack = 2.0f, kBlowerReach = 4.0f, kBlowerStrength = 6.0f;

// The station's scripts (GalleryPhysics.cpp), run by the gallery's: the balls are found when it opens and
// dropped on its frames, and go back above the bowl when it closes.
void OpenGalleryPhysics();
void GalleryPhysicsFrame(int32_t frame);
void CloseGalleryPhysics();

}  // namespace demo
