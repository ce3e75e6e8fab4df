// Mutexes, condition variables and counting semaphores. Waiters block as console threads do: the run
// token passes to the next ready thread, and a woken thread of higher priority runs at the waking call.
#pragma once

#include <cstdint>

#include "platform/os/os_thread.h"

// A mutex, recursive for its owner: the owner may lock it again and must unlock it as often.
// Host: the owner word is taken and let go with atomic operations, so that a running console thread
// takes a free mutex and lets go of one nobody waits for without the scheduler lock; waiters count
// themselves in `waiters` before they look at the owner a last time.
struct OSMutex {
  OSThreadQueue queue;         // threads waiting for it
  OSThread* thread = nullptr;  // the owner
  int32_t count = 0;           // the owner's lock count
  OSMutex* next = nullptr;     // links in the owner's list of held mutexes
  OSMutex* prev = nullptr;
  int32_t waiters = 0;  // threads between deciding to wait and being woken
};

struct OSCond {
  OSThreadQueue queue;
};

// Host: the count moves with atomic operations, so that a running console thread or an interrupt
// signals and tries it without the scheduler lock while nothing waits (`waiters`, as for the mutex).
struct OSSemaphore {
  int32_t count = 0;
  OSThreadQueue queue;
  int32_t waiters = 0;
};

// ---- Mutexes ------------------------------------------------------------------------------------

void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
// Unlocks once; a call by a thread that does not own the mutex does nothing.
void OSUnlockMutex(OSMutex* mutex);
// Locks the mutex when it is free or already the caller's; false at once otherwise.
bool OSTryLockMutex(OSMutex* mutex);

// ---- Condition variables ------------------------------------------------------------------------

void OSInitCond(OSCond* cond);
// Releases the mutex (however often the caller holds it), waits for OSSignalCond, then takes the mutex
// back as often as before. Does nothing when the caller does not own the mutex.
void OSWaitCond(OSCond* cond, OSMutex* mutex);
// Wakes every waiter.
void OSSignalCond(OSCond* cond);

// ---- Semaphores ---------------------------------------------------------------------------------

void OSInitSemaphore(OSSemaphore* sem, int32_t count);
// Waits until the count is above 0, takes one; returns the count before it was taken.
int32_t OSWaitSemaphore(OSSemaphore* sem);
// Takes one when the count is above 0; returns the count before (0 or less: nothing was taken).
int32_t OSTryWaitSemaphore(OSSemaphore* sem);
// Adds one and wakes the waiters; returns the count before.
int32_t OSSignalSemaphore(OSSemaphore* sem);
int32_t OSGetSemaphoreCount(OSSemaphore* sem);
