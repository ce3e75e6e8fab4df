#include "graphics/effects/GRA.h"

void GRA_GrassField_Reset() {}

void GRA_GrassField_BeforeDraw() {}
