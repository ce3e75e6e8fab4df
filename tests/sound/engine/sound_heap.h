// Starts the console OS and the sound engine once for a test or benchmark binary, and gives the sound
// memory service a heap carved from the top of the second bank, where the output's AX voices read.
// Free of GoogleTest, so that benchmarks include it too; tests register it through
// sound_heap_environment.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/os.h"
#include "platform/os/os_memory.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace sound_test {

inline OSHeapHandle g_soundHeap = -1;

inline void* SoundHeapAlloc(size_t size, uint32_t) {
  return OSAllocFromHeap(g_soundHeap, static_cast<uint32_t>(size));
}
inline void SoundHeapFree(void* block, uint32_t) { OSFreeToHeap(g_soundHeap, block); }

// The first call in the binary starts the OS and the engine and carves `bytes`; every later call, from
// whichever file, does nothing (and its `bytes` is not looked at).
inline void StartSoundHeap(uint32_t bytes = 16u << 20) {
  static const bool started = [bytes] {
    OSInit();
    SndQuor::StartEngine();
    char* hi = static_cast<char*>(OSGetMEM2ArenaHi());
    char* lo = static_cast<char*>(OSInitAlloc(hi - bytes, hi, 1));
    g_soundHeap = OSCreateHeap(lo, hi);
    OSSetMEM2ArenaHi(hi - bytes);
    static const RuloExt::Memory::Hooks hooks{SoundHeapAlloc, SoundHeapFree, nullptr};
    RuloExt::Memory::SetHooks(&hooks);
    return true;
  }();
  (void)started;
}

}  // namespace sound_test
