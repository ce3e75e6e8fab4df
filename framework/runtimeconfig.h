// The framework's start-up configuration, holding its defaults from load time, and whether the framework
// is up: what the services read of start-up without depending on the initializer that builds them.
#pragma once

#include <cstdint>

namespace Quor {

struct RunTimeConfig {
  typedef void (*MemoryHookerFn)(bool install);
  typedef void (*LockFn)();

  uint32_t m_DiscCacheMode;
  uint32_t m_DiscThreadPriority;
  uint32_t m_DiscThreadAffinity;
  // Names one after another, each ended by a zero byte, the list ended by an empty name.
  const char* m_DiscDriveNames;
  uint32_t m_DiscClusterCount;
  uint32_t m_DiscBufferCount;
  uint32_t m_DiscRequestCount;
  uint32_t m_DiscBlockSizeKB;
  uint32_t m_DiscRetryCount;
  uint32_t m_DiscInitArgument;
  const char* m_GameAliasTarget;
  const char* m_DvdAliasTarget;
  const char* m_HostAliasTarget;
  uint32_t m_PadReadCount;
  uint32_t m_DlMmapThreshold;
  uint32_t m_DlGranularity;
  uint32_t m_DlTrimThreshold;
  uint32_t m_OSHeapSize;
  uint32_t m_SysPageReserve;
  uint32_t m_MemDebugFlags;
  MemoryHookerFn m_MemoryHooker;
  uint32_t m_DefaultStackSize;

  static RunTimeConfig g_CurrentConfig;
  // Called before a configuration field is changed, when set.
  static LockFn g_CbLockFunction;

  static RunTimeConfig* Get() { return &g_CurrentConfig; }
  static void SetLockCallBack(LockFn fn) { g_CbLockFunction = fn; }
};

// StartEngine calls not yet matched by ShutDownEngine.
extern int32_t nbOfStartEngineCalls;

}  // namespace Quor
