// Start-up hooks of the OS stand-in's parts, called by OSInit in this order, and the glue between
// its parts. Not for engine code.
#pragma once

// Maps both memory banks and sets the arenas (os_memory.cpp).
void __OSInitMemory();
// Adopts the calling thread as the first console thread, priority 16, and starts the scheduler (os_thread.cpp).
void __OSInitThreads();
// Routes SIGINT/SIGTERM to the power callback (os_reset.cpp).
void __OSInitButtons();
// Runs fn as an interrupt: ahead of every console thread, never while interrupts are disabled.
void OSHostRunInterrupt(void (*fn)());
