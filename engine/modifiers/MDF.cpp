#include "engine/modifiers/MDF.h"

uint32_t g_ulFrameCounter = 0;

int32_t GAO_ModifierXMEN_DRAW_ALL() {
  ++g_ulFrameCounter;
  return 0;
}

