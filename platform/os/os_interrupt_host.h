// The host side of the interrupt level, for the stand-ins' service threads (disc completion, retrace
// ticker, audio device, input device, alarms). Not for engine code.
//
// A service thread delivers an event by raising an interrupt: the callback runs under the run token,
// ahead of every console thread, and never while the running thread has interrupts disabled. It is
// taken at the running thread's next switch point (any OS call), or at once when every console thread
// is blocked. Callbacks may wake threads, signal semaphores, set alarms and so on, but must not block.
// A service thread must never be waited for by a console thread through a host primitive: console
// threads wait with OS calls (thread queues, semaphores), which hand the run token on.
#pragma once

#include "platform/os/os_ticks.h"

typedef void (*OSHostInterruptHandler)(void* arg);

// Runs handler(arg) as an interrupt. Called from a service thread (any host thread that is not a console
// thread), it returns when the handler has run. Called inside an interrupt, or from a console thread, it
// runs the handler at once; but while that console thread has interrupts disabled, the handler waits
// until it enables them or blocks.
void OSHostRaiseInterrupt(OSHostInterruptHandler handler, void* arg);

// Whether the caller is running an interrupt callback.
bool OSHostInInterrupt();

// Whether the caller runs on the host thread of a console thread, in an interrupt or not.
bool OSHostOnConsoleThread();

// A switch point for a stand-in's polling call (a status query that the engine spins on): lets pending
// interrupts and higher-priority ready threads run first. Does nothing outside console threads.
void OSHostSwitchPoint();

// Work a stand-in can do on the host thread of a console thread that has just blocked while no console
// thread can run and no interrupt waits (a drive's next transfer, say): done there, it costs no wake-up
// of a service thread, which on a busy host may wait long for a processor. The hook runs without any OS
// lock and may raise interrupts; it returns true when it did some work, and is called again while the
// token stays free. Null removes it.
typedef bool (*OSHostIdleWork)();
void OSHostSetIdleWork(OSHostIdleWork work);

// Called on the host thread of a console thread that has just blocked while another console thread or
// an interrupt took the run token: the blocked thread cannot do the idle work, so a stand-in that left
// work for it hands that work to its own service thread. Runs without any OS lock and must not block.
// Null removes it.
typedef void (*OSHostBlockedElsewhere)();
void OSHostSetBlockedElsewhere(OSHostBlockedElsewhere notice);

// Virtual time, for a run replayed from recorded input: the clock starts at `start` and moves only when
// every console thread is blocked and no interrupt or idle work is pending, straight to the next alarm
// or end of a sleep. The stand-ins then deliver nothing from their service threads on the host's time:
// the retrace and the audio frames come from alarms and the disc's transfers from idle work, so the same
// inputs give the same frames and the same mix whatever the host's load. Set before OSInit.
void OSHostUseVirtualTime(OSTime start);
bool OSHostVirtualTime();
