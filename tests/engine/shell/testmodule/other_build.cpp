// A module built as the other build of the program is (sanitised or not): loading must refuse it before
// the dynamic loader maps it. Its prolog reads and writes memory, so that a sanitised build instruments it.
#include <cstdint>

namespace {
int32_t g_counts[8];
}

extern "C" __attribute__((visibility("default"))) void _prolog() {
  volatile int32_t index = 3;
  g_counts[index] = g_counts[index] + 1;
}
extern "C" __attribute__((visibility("default"))) void _epilog() {}
extern "C" __attribute__((visibility("default"))) void _unresolved() {}
