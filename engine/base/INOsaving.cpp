// The save manager's module calls; least form: no save state machine yet.
#include "engine/base/INOsaving.h"

void INO_SavInitModule() {}
void INO_SavCloseModule() {}
void INO_Save_Update() {}
void INO_SavReinit() {}
