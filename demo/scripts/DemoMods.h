// The gallery's workshop, where the cross's down takes the view from the gallery: where it stands in the
// stage's world, beyond the far wing, and what its scripts find there. A trolley runs to and fro along a
// rail under the workshop's ceiling; a chain of three beads hangs from it, each bead following the one above
// it with a delay (lazy modifiers), a knot between the lower two turning halfway between them (a bone
// refine), and a lamp hangs beside the chain on a spring. Shared by the disc maker and the scripts.
#pragma once

#include <cstdint>

namespace demo {

// The workshop's middle on the floor's level; the view stands kModsX to the right of the stage's, looking
// along -y at the rail kModsRailY away.
constexpr float kModsX = 340.0f, kModsFloor = -2.0f;
constexpr float kModsRailY = -10.0f, kModsRailZ = 1.6f;
// The trolley runs kModsRun either side of the middle, once there and back every kModsRunFrames.
constexpr float kModsRun = 1.6f;
constexpr int32_t kModsRunFrames = 180;
// The chain hangs kModsChainX left of the trolley (the view looks along -y, so +x is on its left), a link
// of kModsLink between beads; the lamp hangs kModsLampDrop below the trolley on its right.
constexpr float kModsChainX = 0.45f, kModsLink = 0.7f;
constexpr float kModsLampX = -0.45f, kModsLampDrop = 1.0f;
// The beads' colours (ARGB), from the top: red, orange, yellow; the trolley is white, the lamp green.
constexpr uint32_t kModsBeadColours[3] = {0xFFE02020u, 0xFFF08020u, 0xFFF0E020u};
constexpr uint32_t kModsTrolleyColour = 0xFFF0F0F0u, kModsLampColour = 0xFF20D040u;
// The beads' laziness, from the top (0 follows at once, 1 never), and the chain's sag per second.
constexpr float kModsLaziness[3] = {0.8f, 0.85f, 0.9f};
constexpr float kModsSag = -0.02f;

// The puppet on the view's right, on the floor before the wall: its arms wave between kModsArmIn and
// kModsArmOut radians out from its sides, its head turns kModsHeadShare of the way after the first arm,
// and a rope of three knots hangs from its second arm's hand.
constexpr float kModsPuppetX = kModsX - 2.2f, kModsPuppetY = -9.0f;
constexpr float kModsArmIn = 0.15f, kModsArmOut = 1.1f, kModsHeadShare = 0.35f;
// After kModsWaveFrames in the workshop the puppet rests its arms at its sides, easing them down.
constexpr int32_t kModsWaveFrames = 240;
constexpr uint32_t kModsTorsoColour = 0xFF3050D0u, kModsArmColour = 0xFFD0A070u;
constexpr uint32_t kModsHeadColour = 0xFFE0B090u, kModsKnotColour = 0xFFC030C0u;

// The workshop's bench, a second bay kModsBenchX further on, where the view steps kModsBenchFrame frames
// after it came in: a bellows whose lid rises and whose sides draw in by its morph, breathing once every
// kModsBreath seconds; a snake whose head the scripts lead round a ring on the floor, its body trailing
// after it link by link; a dial whose hand the scripts turn and a second hand across the bench that
// pastes the dial's turn; and a card standing almost edge-on to the view that turns to face it.
// The scripts count the bench's frames from the step.
constexpr float kModsBenchX = 14.0f;
constexpr int32_t kModsBenchFrame = 400;
constexpr float kModsBreath = 2.0f, kModsLidRise = 0.9f;
constexpr float kModsBellowsX = 1.8f, kModsBellowsY = -9.5f;
constexpr uint32_t kModsBellowsColour = 0xFFE07818u;
// Each breath out the scripts start the bellows' effect group kModsPuffGroup: a puff, an object effect
// that copies its template (kept under the floor) above the lid, follows the lid and is gone after
// kModsPuffLife seconds.
constexpr int32_t kModsPuffGroup = 1;
constexpr float kModsPuffLife = 1.0f, kModsPuffHeight = 2.0f;
constexpr uint32_t kModsPuffColour = 0xFFC0A0F0u;
// The snake: a head and kModsSnakeLinks links kModsSnakeLink apart, the head led round a ring of
// kModsSnakeRing about (kModsSnakeX, kModsSnakeY) on the floor, once every kModsSnakeFrames.
constexpr uint32_t kModsSnakeLinks = 5;
constexpr float kModsSnakeLink = 0.42f, kModsSnakeRing = 1.1f;
constexpr float kModsSnakeX = -0.2f, kModsSnakeY = -9.2f;
constexpr int32_t kModsSnakeFrames = 240;
constexpr uint32_t kModsSnakeHeadColour = 0xFF106830u, kModsSnakeColour = 0xFF70E060u;
// The dial's hand on the wall, turned kModsDialStep radians a frame, and its pasted twin.
constexpr float kModsDialX = -2.4f, kModsTwinX = 0.4f, kModsDialY = -11.0f, kModsDialZ = 0.4f;
constexpr float kModsDialStep = 0.03f;
constexpr uint32_t kModsHandColour = 0xFFF8F8F8u, kModsTwinColour = 0xFF2040F0u;
// The card: a flat plate kModsCardTurn radians off facing the view, which its look-at turns back.
constexpr float kModsCardX = -0.9f, kModsCardY = -9.8f, kModsCardZ = -0.6f, kModsCardTurn = 1.35f;
constexpr uint32_t kModsCardColour = 0xFFF030A0u;
constexpr uint32_t kModsBenchWallColour = 0xFF402818u;
// A yellow vane on a post beside the ring points away from the snake's head wherever the head goes.
constexpr float kModsFlowerX = -2.1f, kModsFlowerY = -8.9f, kModsFlowerZ = -1.1f, kModsVane = 0.7f;
constexpr uint32_t kModsFlowerColour = 0xFFF8E020u;

}  // namespace demo
