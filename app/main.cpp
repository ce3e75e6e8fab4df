// The program's entry: starts like the console program. It grows as the engine does.
#include "platform/os/os.h"

namespace {

uint32_t ArenaFree(void* lo, void* hi) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hi) - reinterpret_cast<uintptr_t>(lo));
}

}  // namespace

int main() {
  OSInit();
  OSReport("Mem1 size = %dMB, free = %dMB\n", static_cast<int>(OSGetPhysicalMem1Size() >> 20),
           static_cast<int>(ArenaFree(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi()) >> 20));
  OSReport("Mem2 size = %dMB, free = %dMB\n", static_cast<int>(OSGetPhysicalMem2Size() >> 20),
           static_cast<int>(ArenaFree(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi()) >> 20));
  return 0;
}
