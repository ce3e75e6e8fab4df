// Test controls of the console buttons. Not for engine code.
#pragma once

// Presses a button: its callback runs as an interrupt, as the hardware's would.
void OSHostPressResetButton();
void OSHostPressPowerButton();
// Holds or releases the reset button (OSGetResetButtonState).
void OSHostSetResetButtonHeld(bool held);
