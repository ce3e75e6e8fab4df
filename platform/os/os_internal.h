// Start-up hooks of the OS stand-in's parts, called by OSInit in this order. Not for engine code.
#pragma once

// Maps both memory banks and sets the arenas (os_memory.cpp).
void __OSInitMemory();
// Adopts the calling thread as the first console thread, priority 16, and starts the scheduler (os_thread.cpp).
void __OSInitThreads();
