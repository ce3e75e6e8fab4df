// The stage's objects with scripts of their own: the ball's script watches it bounce (after the dynamics
// step and after the collision step) and come to rest, and each dancer's script sees where the ball rests.
// The ball's script runs first, by its priority, though the world lists the dancers before it.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {
class Level;
class LoadStreamWriter;
struct ObjectDesc;
}  // namespace tools

namespace demo {

// The script models' keys, for the model list after the universe's; the models' files, which the loader
// reads after the universe's model (the list's models first, then each model's entries); and their
// entries' files (variables, track and callback functions), read after the universe's.
std::vector<uint32_t> StageScriptModels();
void AddStageScriptModels(tools::LoadStreamWriter* models);
void AddStageScriptEntries(tools::LoadStreamWriter* models);
// An object gets its script: the flag, the running control bit, its priority and an instance of its own.
void GiveBallScript(tools::Level* level, tools::ObjectDesc* ball);
void GiveDancerScript(tools::Level* level, tools::ObjectDesc* dancer, int32_t index);

}  // namespace demo
