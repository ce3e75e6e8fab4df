// Console threads and the scheduler.
//
// Console threads are host threads, but only one runs at a time: the one holding the run token, which
// is always the highest-priority ready thread (0 is the highest, 31 the lowest). Equal priorities are not
// time-sliced: a thread gives way only when it blocks (mutex, semaphore, thread queue, sleep, join,
// suspend), yields, ends, or makes an OS call while a higher-priority thread has become ready. Every OS
// call that changes state, waits or reads the time is such a switch point (plain getters are not).
// Interrupts run ahead of every thread (os_interrupt.h).
//
// Host threads that are not console threads (a test's std::thread, a service thread) may call the OS
// too. Such a caller never takes the run token: its calls change the OS objects under the scheduler
// lock, and a thread they make ready runs at once when none runs, else at the running thread's next
// switch point. When it must wait (semaphore, mutex, queue, join, sleep) it waits outside the scheduler.
// OSGetCurrentThread gives it a record of its own, used for mutex ownership and thread-specific values.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "platform/os/os_time.h"

struct OSThread;
struct OSMutex;

// The saved machine state of a thread or an interrupt; handlers receive it but the host keeps nothing in it.
struct OSContext {
  uint32_t srr0 = 0;
};

// A list of threads sleeping on one event (OSSleepThread / OSWakeupThread).
struct OSThreadQueue {
  OSThread* head = nullptr;
  OSThread* tail = nullptr;
};

// The mutexes a thread holds, released when it ends.
struct OSMutexQueue {
  OSMutex* head = nullptr;
  OSMutex* tail = nullptr;
};

typedef void* (*OSThreadStartFunction)(void* arg);

constexpr int32_t OS_PRIORITY_MIN = 0;   // the highest priority
constexpr int32_t OS_PRIORITY_MAX = 31;  // the lowest priority
constexpr int32_t OS_PRIORITY_IDLE = OS_PRIORITY_MAX;

// Thread attribute: nobody joins the thread; its record is free as soon as it ends.
constexpr uint16_t OS_THREAD_ATTR_DETACH = 0x0001;

// Thread states.
constexpr uint16_t OS_THREAD_STATE_NONE = 0;      // never created, ended and detached, or joined
constexpr uint16_t OS_THREAD_STATE_READY = 1;     // runnable, waiting for the run token (or suspended)
constexpr uint16_t OS_THREAD_STATE_RUNNING = 2;   // holds the run token
constexpr uint16_t OS_THREAD_STATE_WAITING = 4;   // blocked
constexpr uint16_t OS_THREAD_STATE_MORIBUND = 8;  // ended, not yet joined

constexpr int32_t OS_THREAD_SPECIFIC_MAX = 2;

// Host: the host stack of a console thread is the size asked for, but never less than this (host code,
// and the sanitizers, need far more than console code did). The console stack a caller passes is only
// recorded.
constexpr uint32_t OS_HOST_THREAD_STACK_MIN = 1024u * 1024u;

// The host's bookkeeping of a console thread. Not for engine code.
struct OSThreadHost {
  OSThread* allNext = nullptr;  // the scheduler's list of live threads
  OSThread* allPrev = nullptr;
  OSThread* queueNext = nullptr;  // links in the thread queue the thread sleeps on
  OSThread* queuePrev = nullptr;
  OSThreadQueue* queue = nullptr;
  uint64_t readySeq = 0;  // order among ready threads of one priority
  OSTime wakeTime = 0;    // end of the sleep, when sleeping
  OSThreadStartFunction entry = nullptr;
  void* arg = nullptr;
  pthread_t handle{};
  uint32_t wakeSeq = 0;   // moves on (and is woken) when the thread is given the run token
  bool live = false;      // in the scheduler's list: created or adopted, not ended
  bool ready = false;     // among the ready threads, in readySeq order
  bool blocked = false;   // waiting on a queue, a sleep or a join
  bool sleeping = false;
  bool selfTimed = false;  // sleeping on the real clock: its own host thread waits for the sleep's end
  bool irqDisabled = false;
  bool foreign = false;      // the record of a host thread that is not a console thread
  bool cancelled = false;    // ended by OSCancelThread before it could run again
  bool hostRunning = false;  // the host thread has not finished with the record
};

// The thread record. The engine keeps it (a global or a member); the OS fills it in.
struct OSThread {
  uint16_t state = OS_THREAD_STATE_NONE;
  uint16_t attr = 0;
  int32_t suspend = 0;  // suspension count; runs only at 0
  int32_t priority = 0;
  void* val = nullptr;        // the exit value
  OSMutex* mutex = nullptr;   // the mutex it waits for
  OSMutexQueue queueMutex;    // the mutexes it holds
  OSThreadQueue queueJoin;    // the threads joining it
  void* stackBase = nullptr;  // the console stack's top, as given
  uint32_t stackSize = 0;
  void* specific[OS_THREAD_SPECIFIC_MAX] = {};
  OSThreadHost host;
};

// ---- Threads ------------------------------------------------------------------------------------

// Creates a suspended thread that will run func(param) at priority 0..31; false for a bad priority, a
// record still in use, or when the host cannot create the thread. stack is the top of the console stack
// of stackSize bytes (recorded only). attr is 0 or OS_THREAD_ATTR_DETACH. Returning from func ends the
// thread as OSExitThread does.
bool OSCreateThread(OSThread* thread, OSThreadStartFunction func, void* param, void* stack,
                    uint32_t stackSize, int32_t priority, uint16_t attr);

// Ends the calling thread with val as its exit value, releasing the mutexes it holds and waking its
// joiners. A detached thread's record is free at once.
[[noreturn]] void OSExitThread(void* val);

// Ends another thread wherever it is blocked or suspended (the calling thread: OSExitThread(nullptr)).
// Its exit value is null; the mutexes it holds are released.
void OSCancelThread(OSThread* thread);

// Waits until thread ends and stores its exit value in *val (when val is not null); the record is then
// free. False for a detached thread, the calling thread, or a record that is not a thread.
bool OSJoinThread(OSThread* thread, void** val);

// Nobody will join thread; an ended one is freed at once.
void OSDetachThread(OSThread* thread);

// Adds one to the suspension count and returns the count before; a thread suspends itself at once.
int32_t OSSuspendThread(OSThread* thread);
// Takes one from the suspension count and returns the count before; at 0 the thread may run again.
int32_t OSResumeThread(OSThread* thread);

// False for a priority outside 0..31 or a thread that is not live.
bool OSSetThreadPriority(OSThread* thread, int32_t priority);
int32_t OSGetThreadPriority(OSThread* thread);

// The calling console thread; inside an interrupt, the thread it interrupted (null when none ran);
// on another host thread, that host thread's own record.
OSThread* OSGetCurrentThread();

// True once the thread has ended (or for a record that holds no thread).
bool OSIsThreadTerminated(OSThread* thread);
bool OSIsThreadSuspended(OSThread* thread);

// Gives way to every ready thread of the same or a higher priority.
void OSYieldThread();

// Holds off switching to other ready threads (blocking still switches); counts nest. Both return the
// count before the call.
int32_t OSDisableScheduler();
int32_t OSEnableScheduler();

// ---- Sleeping -----------------------------------------------------------------------------------

// Sleeps at least the given number of ticks (a yield for 0 or fewer).
void OSSleepTicks(OSTime ticks);
inline void OSSleepSeconds(OSTime s) { OSSleepTicks(OSSecondsToTicks(s)); }
inline void OSSleepMilliseconds(OSTime ms) { OSSleepTicks(OSMillisecondsToTicks(ms)); }
inline void OSSleepMicroseconds(OSTime us) { OSSleepTicks(OSMicrosecondsToTicks(us)); }
inline void OSSleepNanoseconds(OSTime ns) { OSSleepTicks(OSNanosecondsToTicks(ns)); }

// ---- Thread queues ------------------------------------------------------------------------------

void OSInitThreadQueue(OSThreadQueue* queue);
// Sleeps on the queue until OSWakeupThread. Used with interrupts disabled around the test of the
// condition, so that an interrupt's wake-up cannot fall between the test and the sleep.
void OSSleepThread(OSThreadQueue* queue);
// Wakes every thread sleeping on the queue.
void OSWakeupThread(OSThreadQueue* queue);

// ---- Thread-specific values ---------------------------------------------------------------------

// Two pointer slots per thread (index 0 or 1), null at creation.
void OSSetThreadSpecific(int32_t index, void* ptr);
void* OSGetThreadSpecific(int32_t index);
