// The dancer's shadow on the floor and the trails that follow its hands: the modifier chain of the
// dancer's object, a projected shadow (the figure's silhouette, drawn into its texture every frame) and a
// ribbon from each shoulder to its hand (arms of that length along their bones' x axes).
#pragma once

#include <string>

#include "tools/worldwriter.h"

namespace demo {
// Empty when the disc is made without them (make_demo_disc's "--plain-dancer", for
// the frame test that compares the stage with and without them).
std::string DancerShadowAndTrails(tools::Level* level, float armLength, int32_t dancer);
extern bool gb_PlainDancer;
}  // namespace demo
