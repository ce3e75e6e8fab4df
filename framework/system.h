// Sleeping and yielding, thread identity, the processor's time base, atomic words and the platform's
// debug break: the framework's thin layer over the console OS.
#pragma once

#include <cstdint>

namespace Quor {

namespace System {
// The calling thread's OS thread record as a word; inside a framework thread it equals the Thread's id.
uintptr_t GetTID();
// Sleeps ms milliseconds; 0 sleeps one millisecond.
void Sleep(uint32_t ms);
// Sleeps one millisecond, letting every other thread run.
void YieldCPU();
// True while the OS thread of id has not ended.
bool IsValidThread(uintptr_t id);
void* memcpy(void* dst, const void* src, uint32_t size);
void* memcpy_ps(void* dst, const void* src, uint32_t size);
}  // namespace System

namespace Time {
// Ticks a second of the time base (a quarter of the bus clock).
constexpr uint32_t kCpuFrequency = 60750000u;
constexpr uint32_t kTicksPerMilliSec = kCpuFrequency / 1000u;

// Seconds since 1 January 1970. Host: from the whole time base; the console took its low word, which
// wraps every 70.7 seconds.
uint32_t Get();
// Milliseconds of the time base, wrapping at 32 bits. Host: from the whole time base, as Get.
uint32_t GetMilliSec();
// The 64-bit time base.
uint64_t GetCpuCycle();
inline uint32_t GetCpuFrequency() { return kCpuFrequency; }
}  // namespace Time

namespace Atomic {
int32_t Get(volatile int32_t& word);
// Subtracts 1 and returns the new value.
int32_t Decrement(volatile int32_t& word);
}  // namespace Atomic

// The platform's debug break. On the console a break marker is caught by a handler installed in the
// debugger kernel, which resumes after it; the host has no such kernel, so the break only continues.
class Platform {
 public:
  static Platform& GetRef();
  // Installs the break support once per process.
  void QuorHwBreakInit();
  bool IsBreakInstalled() const { return m_breakInstalled; }
  // The break statement, used where the framework detects corruption: execution continues after it.
  static void Break();

 private:
  bool m_breakInstalled = false;
};

// An empty function where a debugger breakpoint may be wanted.
void EmptyStatement();

template <class T>
inline T Min(T a, T b) {
  return b < a ? b : a;
}

}  // namespace Quor
