#include "graphics/effects/GRA.h"

void GRA_GrassField_Reset() {}
