/*
 * Each rand call steps one shared state, which srand restarts.
 */
#include "platform/crt/crt.h"

namespace crt {
namespace {
uint32_t g_next = 1;
}

int32_t rand() {
  g_next = g_next * 1103515245u + 12345u;
  // Keeps bits 16 to 30: state 1103527590 gives 16838.
  return static_cast<int32_t>((g_next / 65536u) % 32768u);
}

void srand(uint32_t seed) { g_next = seed; }

}  // namespace crt
