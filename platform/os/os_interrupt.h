// The interrupt level. Interrupt callbacks (alarms, disc completion, retrace, audio, input) run one at a
// time, ahead of every console thread, and never while the running thread has interrupts disabled.
// Disabling interrupts is per thread, as the console's saved machine state is: a thread that blocks with
// interrupts disabled lets interrupts run meanwhile and gets its disabled state back when it runs again.
#pragma once

// Disables interrupts for the calling thread; returns whether they were enabled.
bool OSDisableInterrupts();
// Enables interrupts; returns whether they were enabled. Interrupts held off meanwhile run now.
bool OSEnableInterrupts();
// Enables interrupts when level is true, else disables them; returns whether they were enabled.
// The pair `bool level = OSDisableInterrupts(); ... OSRestoreInterrupts(level);` nests.
bool OSRestoreInterrupts(bool level);
