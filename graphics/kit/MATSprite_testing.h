// Test control of the sprite generator: descriptions live as long as the program, so tests that start
// and stop the memory banks free them between tests. Engine code never includes this.
#pragma once

namespace mat_testing {
// Frees every loaded description and empties the list.
void FreeAllSpriteGenerators();
}  // namespace mat_testing
