#include "graphics/visibility/PROprojector.h"

void PRO_CloseModule() {}
