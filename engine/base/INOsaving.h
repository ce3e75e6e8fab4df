// The save manager's module calls that the input module drives. Least form: the save manager fills
// these bodies; the input module's init, close, per-frame update and reinit call them.
#pragma once

void INO_SavInitModule();
void INO_SavCloseModule();
// One step of the save state machine, once per frame.
void INO_Save_Update();
void INO_SavReinit();
