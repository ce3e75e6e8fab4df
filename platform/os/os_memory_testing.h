// Test controls of the memory banks. Not for engine code.
#pragma once

// Restores both arenas to the whole of their banks and forgets every heap, as at process start.
void OSHostResetMemoryForTesting();
