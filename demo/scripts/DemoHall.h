// The gallery's second hall, which the cross's up walks on to from the gallery: where it stands in the
// stage's world, far beyond the gallery, and what its scripts find there. Its near room looks old (its
// ambiance zone turns the screen black and white), its far room cold (a colour balance that takes the red
// out), a doorway between them mixes the two looks, and an orb at the far end lights the screen up as the
// view comes near it. Shared by the disc maker and the scripts.
#pragma once

#include <cstdint>

namespace demo {

// The hall's middle on the floor's level; the view stands kHallX to the right of the stage's and walks in
// from the stage view's own depth to kHallWalkTo along -y, over kHallWalkFrames.
constexpr float kHallX = 140.0f, kHallY = -10.0f, kHallFloor = -2.0f;
constexpr float kHallWalkTo = -13.0f;
constexpr int32_t kHallWalkFrames = 240;
// The two rooms' zones along the view's path, the doorway between them (its linker's box) and the orb.
constexpr float kHallNearY = -1.5f, kHallNearHalf = 3.5f;  // y from -5 to 2
constexpr float kHallFarY = -12.5f, kHallFarHalf = 7.5f;   // y from -20 to -5
constexpr float kHallDoorY = -5.0f, kHallDoorHalf = 1.5f;  // y from -6.5 to -3.5
constexpr float kHallOrbY = -16.0f, kHallOrbZ = -0.5f;
constexpr float kHallOrbInner = 2.0f, kHallOrbOuter = 6.0f;
// The near room's black and white: the monochromatic filter's hue and saturation word (1: the screen's
// luminance in a light grey); the far room's colour balance, which takes out the red.
constexpr uint32_t kHallGreyHue = 0, kHallGreySaturation = 1;
constexpr float kHallColdIntensity = 0.6f;
// The orb's brightness (0.5 leaves the screen as it is).
constexpr float kHallOrbBrightness = 0.65f;
// The material the lamp's glare and the orb's glow card are drawn with: the stage lamp's additive soft
// disc.
constexpr uint32_t kHallGlowMaterial = 0x3D000561;
// The hidden marker that the scripts keep where the view is (the orb's pocket measures its distance), and
// where it waits while the view is elsewhere: kHallX along x.
constexpr float kHallEyeY = 4.0f, kHallEyeZ = 0.0f;

// The brass swallow that flies its round over the far room on its own event tracks, which the world's event
// pass plays: a loop of curved position keys about kHallSwallowAt (kHallSwallowReach out along x, half as
// high along z), each lap kHallSwallowLap sixtieths; its first key eased in by a time warp; a fast track of
// compressed turns about the view's axis that keep it facing its way round.
constexpr float kHallSwallowAt[3] = {kHallX, -15.0f, 1.2f};
constexpr float kHallSwallowReach = 1.6f;
constexpr uint16_t kHallSwallowLap = 120;
constexpr int32_t kHallSwallowKeys = 4;

// The jointed figure beside the orb, whose mixer plays two moves at once: its one action's item gives the
// first slot the arms raised out to kHallFigureRaise radians and the second the arms lowered to
// kHallFigureLower, and the hall's scripts set the second slot's coefficient, so that the arms stand at the
// mix of the two. From the walk's start the coefficient is held at 0, a half and 1 for kHallFigureHold
// frames each, then swings between 0 and 1 until the figure changes its action.
constexpr float kHallFigureAt[3] = {kHallX + 1.0f, -17.5f, kHallFloor};
constexpr float kHallFigureRaise = 0.9f, kHallFigureLower = -0.3f;
constexpr int32_t kHallFigureHold = 50;
// On the walk's frame kHallFigureSwitch the scripts set the figure's second action, its arms raised high to
// kHallFigureHigh: its first action's transition to it blends the two over kHallFigureBlend frames.
constexpr float kHallFigureHigh = 1.4f;
constexpr int32_t kHallFigureSwitch = 250, kHallFigureBlend = 20;

}  // namespace demo
