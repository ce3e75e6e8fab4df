// The demo dancer's figure: a smooth humanoid (head, neck, torso, hips, arms with hands, legs with feet)
// skinned to the dancer rig's three bones (tools/dancerrig.h), the arms bending smoothly into the body at
// the shoulders, and its texture in a player's colours. The demo disc writes one figure per dancer.
#pragma once

#include <cstdint>
#include <string>

#include "tools/meshwriter/meshwriter.h"

namespace tools {

// The figure in the rig's space: standing on z 0, facing +y, its arms turned down from the rig's shoulders
// by kDancerRigModelled (their bones' bind pose), the body bone's points on list 0 and each arm's on its
// own, with the points about the shoulders shared between the body and the arm.
GeometryDesc DancerFigure();
// An arm's bone matrix at a turn (rows I, J, K, T as the engine stores them; a positive turn lowers the
// arm): the left arm's (arm 1) or the right's (arm 2), at its shoulder.
Mat DancerArmMatrix(int arm, float turn);
// Its extent, for the objects' bounding volumes.
constexpr float kDancerFigureHalfWidth = 1.85f, kDancerFigureHalfDepth = 0.5f, kDancerFigureHeight = 3.55f;

// A player's colours as 0xRRGGBB: the shirt, and the trousers (darker).
struct DancerColours {
  uint32_t shirt, trousers;
};
DancerColours DancerPlayerColours(int32_t player);
// The figure's texture: 64 x 32 texels, 32 bits a texel (blue, green, red, alpha). Its columns hold the
// parts (legs, torso and arms 8 texels each, the head with its face the other 40), its rows run along
// each part; the alpha varies from texel to texel (from 0xA0 up), so that an alpha-tested dissolve takes
// the figure away in patches.
constexpr uint32_t kDancerTextureWidth = 64, kDancerTextureHeight = 32;
std::string DancerTexturePixels(int32_t player);

}  // namespace tools
