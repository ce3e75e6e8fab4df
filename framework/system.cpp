// Sleep, yield, thread identity and the time base over the console OS.
#include "framework/system.h"

#include <cstring>

#include "platform/os/os_thread.h"
#include "platform/os/os_time.h"

namespace Quor {

namespace System {

uintptr_t GetTID() { return reinterpret_cast<uintptr_t>(OSGetCurrentThread()); }

void Sleep(uint32_t ms) {
  if (ms == 0) ms = 1;
  OSSleepTicks(static_cast<OSTime>(ms) * Time::kTicksPerMilliSec);
}

void YieldCPU() { Sleep(1); }

bool IsValidThread(uintptr_t id) { return !OSIsThreadTerminated(reinterpret_cast<OSThread*>(id)); }

void* memcpy(void* dst, const void* src, uint32_t size) { return std::memcpy(dst, src, size); }
void* memcpy_ps(void* dst, const void* src, uint32_t size) { return std::memcpy(dst, src, size); }

}  // namespace System

namespace Time {

// The OS counts from 1 January 2000.
constexpr uint64_t kSecondsFrom1970To2000 = 946684800u;

uint32_t Get() { return static_cast<uint32_t>(GetCpuCycle() / kCpuFrequency + kSecondsFrom1970To2000); }

uint32_t GetMilliSec() { return static_cast<uint32_t>(GetCpuCycle() / kTicksPerMilliSec); }

uint64_t GetCpuCycle() { return static_cast<uint64_t>(OSGetTime()); }

}  // namespace Time

namespace Atomic {
int32_t Get(volatile int32_t& word) { return __atomic_load_n(&word, __ATOMIC_SEQ_CST); }
int32_t Decrement(volatile int32_t& word) { return __atomic_sub_fetch(&word, 1, __ATOMIC_SEQ_CST); }
}  // namespace Atomic

Platform& Platform::GetRef() {
  static Platform platform;
  return platform;
}

void Platform::QuorHwBreakInit() {
  if (m_breakInstalled) return;
  // Nothing to patch on the host: there is no debugger kernel whose handler would need to skip the marker.
  m_breakInstalled = true;
}

void Platform::Break() {
  GetRef().QuorHwBreakInit();
  EmptyStatement();
}

void EmptyStatement() { __asm__ volatile(""); }

}  // namespace Quor
