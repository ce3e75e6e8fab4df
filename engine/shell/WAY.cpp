#include "engine/shell/WAY.h"

void WAY_InitModule() {}
void WAY_CloseModule() {}
