// The demo dancer's rig as data: the shape, skeleton information, arm tracks and action items of the
// dancer, an animated object whose skeleton's bones are its body and arms. The demo disc writes them under
// its own keys; tests play the same actions.
#pragma once

#include <cstdint>
#include <string>

#include "tools/animwriter.h"
#include "tools/eventtrackwriter.h"

namespace tools {

// The rig's skeleton: the body and the left and the right arm, answering to script canals 0, 1 and 2.
constexpr uint32_t kDancerRigBones = 3;
// Where the arms' bones stand in the figure's space: their shoulders, at (-x, 0, z) and (x, 0, z).
constexpr float kDancerShoulderX = 0.6f, kDancerShoulderZ = 2.6f;
std::string DancerRigShape();
std::string DancerRigSkeletonInfo();

// The rig's actions: the idle, one per move, and the step from the idle into a move.
enum DancerRigAction : uint32_t { kRigIdle = 0, kRigPulse = 1, kRigTwoLobe = 2, kRigStep = 3, kRigActionCount = 4 };
// A change between them blends over this many frames less one (the transitions' blend byte); the step
// out of the idle lifts the arms from the rest over its whole length.
constexpr uint8_t kDancerRigBlend = 9, kDancerRigLift = 18;
// An arm's turn at rest: down along the body, a little out from the hips (turn 0 holds the arms out level;
// a turn lowers both arms alike). The idle sways each arm this much about it.
constexpr float kDancerRigRest = 1.25f, kDancerRigSway = 0.075f;
// The turn the figure's arms are modelled at (their bind pose, tools/meshwriter/dancermesh.h): the rest, so
// that the figure at rest is as it was made; the dance only raises the arms from it, which stretches the
// shoulders' blended points where lowering them from level would fold them over.
constexpr float kDancerRigModelled = kDancerRigRest;
// Where the step holds the arms while the move's first key comes: a little below level.
constexpr float kDancerRigReady = 0.2f;
// The left and the right arm's turns about the figure's y axis, one key of `frames` sixtieths each
// (the left arm's turns are the given angles negated), and each arm's place at its shoulder, one key
// over the whole action.
ListDesc DancerRigArms(uint16_t frames, const std::vector<float>& left, const std::vector<float>& right);
// An action's track list (its arm tracks) and its one item, with `list` as the item's slot-0 list: a key
// frame each frame, and the transitions that leave it, each through a freeze blend: from the idle into a
// move through the step and from the step into the move, a differential freeze (the difference to the
// pose shown fades out while the new action moves); from a move back to the idle, whose pose barely
// moves, a plain freeze (the pose shown eases into the idle's).
ListDesc DancerRigList(DancerRigAction action);
ActionItemDesc DancerRigItem(DancerRigAction action, uint32_t list);

}  // namespace tools
