// The framework's start-up object: services built in their required order, torn down in reverse.
#include "framework/initializer.h"

#include <new>

#include "framework/error.h"
#include "framework/interactivedevicemanager.h"
#include "framework/memallocdl283.h"
#include "framework/memhook.h"
#include "framework/mempagemarker.h"
#include "framework/memsecondarypagealloc.h"
#include "framework/memsyspage.h"
#include "framework/random.h"
#include "framework/threadregistry.h"
#include "framework/tls.h"

namespace Quor {

RunTimeConfig RunTimeConfig::g_CurrentConfig = {
    2,                  // m_DiscCacheMode
    15,                 // m_DiscThreadPriority
    0xFFFFFFFFu,        // m_DiscThreadAffinity
    "gcdvd:\0disk:\0",  // m_DiscDriveNames
    16,                 // m_DiscClusterCount
    32,                 // m_DiscBufferCount
    32,                 // m_DiscRequestCount
    2,                  // m_DiscBlockSizeKB
    2,                  // m_DiscRetryCount
    150,                // m_DiscInitArgument
    "disk:",            // m_GameAliasTarget
    "gcdvd:",           // m_DvdAliasTarget
    "disk:",            // m_HostAliasTarget
    16,                 // m_PadReadCount
    0x40000,            // m_DlMmapThreshold
    0x10000,            // m_DlGranularity
    0x200000,           // m_DlTrimThreshold
    0x20000,            // m_OSHeapSize
    0,                  // m_SysPageReserve
    0,                  // m_MemDebugFlags
    nullptr,            // m_MemoryHooker
    0x3000,             // m_DefaultStackSize
};
RunTimeConfig::LockFn RunTimeConfig::g_CbLockFunction = nullptr;

InteractiveDeviceManager* InteractiveDeviceManager::pRef = nullptr;

int32_t nbOfStartEngineCalls = 0;
PrivateInitializer* pQuorEngine = nullptr;

namespace {

// Services whose own work is not part of this library yet (the device manager, the asynchronous
// device manager, the device factory with the disc device) keep their place in the order.
struct PlatformInitializer {};
struct PendingService {
  void Constructor() {}
  void Destructor() {}
};

}  // namespace

class PrivateInitializer {
 public:
  PrivateInitializer();
  ~PrivateInitializer();
  static void ConfigLockCallBack() {}

  PlatformInitializer m_Platform;
  uint32_t m_SystemMemoryAtStart = 0;
  Error m_Error;
  SingleAccessMemoryLocker m_MemLock;
  Random m_Random;
  MemHook m_MemHook;
  Tls m_Tls;
  PendingService m_DeviceManager;
  MemSecondaryPageAlloc m_SecondaryPages;
  MemSysPage m_SysPages;
  MemPageMarker m_PageMarker;
  UserMemoryHookManager m_UserHooks;
  alignas(MemDefaultAllocator) unsigned char m_DefaultAllocator[sizeof(MemDefaultAllocator)];
  ThreadRegistry m_ThreadRegistry;
  PendingService m_AsynchDeviceManager;
  PendingService m_DeviceFactory;
  InteractiveDeviceManager m_InteractiveDevices;
};

PrivateInitializer::PrivateInitializer() {
  Error::pRef = &m_Error;
  m_Error.Constructor();

  SingleAccessMemoryLocker::pRef = &m_MemLock;
  m_MemLock.Constructor();

  Random::pRef = &m_Random;
  m_Random.Constructor();

  MemHook::pRef = &m_MemHook;
  m_MemHook.Constructor();

  Tls::pRef = &m_Tls;
  m_Tls.Constructor();
  m_DeviceManager.Constructor();

  MemSecondaryPageAlloc::pRef = &m_SecondaryPages;
  m_SecondaryPages.Constructor();
  MemSysPage::pRef = &m_SysPages;
  m_SysPages.Constructor();

  MemPageMarker::pRef = &m_PageMarker;
  m_PageMarker.Constructor();
  UserMemoryHookManager::pRef = &m_UserHooks;
  m_UserHooks.Constructor();

  MemDefaultAllocator* allocator = new (m_DefaultAllocator) MemDefaultAllocator();
  MemDefaultAllocator::pRef = allocator;
  allocator->Constructor();
  MemSetSystemUp(true);

  ThreadRegistry::pRef = &m_ThreadRegistry;
  m_ThreadRegistry.Constructor();
  m_AsynchDeviceManager.Constructor();
  m_DeviceFactory.Constructor();

  InteractiveDeviceManager::pRef = &m_InteractiveDevices;
  m_InteractiveDevices.Constructor();

  RunTimeConfig::SetLockCallBack(&PrivateInitializer::ConfigLockCallBack);
  m_SystemMemoryAtStart = m_PageMarker.GetTotalSystemMemoryAllocated();
  m_MemHook.GetTopHook()->LogSnapshot("QuorStartUp-End");
}

PrivateInitializer::~PrivateInitializer() {
  m_MemHook.GetTopHook()->LogSnapshot("QuorShutdown");
  RunTimeConfig::SetLockCallBack(nullptr);

  m_InteractiveDevices.Destructor();
  m_DeviceFactory.Destructor();
  m_AsynchDeviceManager.Destructor();
  m_ThreadRegistry.Destructor();

  MemSetSystemUp(false);
  MemDefaultAllocator* allocator = MemDefaultAllocator::pRef;
  allocator->Destructor();
  allocator->~MemDefaultAllocator();

  m_UserHooks.Destructor();
  m_PageMarker.Destructor();

  m_SysPages.Destructor();
  m_SecondaryPages.Destructor();

  m_DeviceManager.Destructor();
  m_Tls.Destructor();
  m_MemHook.Destructor();
  m_Random.Destructor();
  m_MemLock.Destructor();
  m_Error.Destructor();
}

namespace {
alignas(PrivateInitializer) unsigned char g_InitializerBuffer[sizeof(PrivateInitializer)];
}

void StartEngine() {
  if (++nbOfStartEngineCalls != 1) return;
  MemRecordBanks();
  pQuorEngine = new (g_InitializerBuffer) PrivateInitializer();
}

void ShutDownEngine() {
  if (--nbOfStartEngineCalls != 0) return;
  if (pQuorEngine != nullptr) pQuorEngine->~PrivateInitializer();
  pQuorEngine = nullptr;
}

uint32_t GetSystemMemoryAtStartUp() {
  return pQuorEngine != nullptr ? pQuorEngine->m_SystemMemoryAtStart : 0;
}

}  // namespace Quor
