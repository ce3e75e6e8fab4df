// The dancer's character effects on the demo stage: a group that the dance script starts on a
// well-judged move, which makes green light rise from the dancer's chest for most of a second, plays
// the music's bass line and dissolves the dancer's checker in for half a second.
#pragma once

#include <cstdint>
#include <string>

#include "tools/worldwriter.h"

namespace demo {

// The dancer's modifier chain (with its end word) holding the effects but the dissolve: the light and
// the bass line. Adds the effect's files.
std::string AddStageDancerEffects(tools::Level* level, int32_t dancer);
// The chain (with its end word) of the dancer's body bone, whose visual is the checker: the dissolve,
// in a group of the same number. The engine applies a bone's modifiers twice a frame (in the bone pass
// and as the animated object is drawn), so the fade is given twice its time.
std::string DancerBodyEffects();
// The dancer's material: one opaque level of the texture, alpha-tested against a reference of 0, which
// the effect's fade raises; the texture's cream cells, of a lower alpha, come back last.
std::string DancerEffectMaterial(uint32_t texture);
// The object whose particle generator the effect's emitter adds its generators to; its own emitter lies
// below the floor, out of sight. The stage's object list takes it.
uint32_t AddStageDancerGlow(tools::Level* level, int32_t dancer);

}  // namespace demo
