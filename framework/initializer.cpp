// The framework's start-up object: services built in their required order, torn down in reverse.
#include "framework/initializer.h"

#include <new>

#include "framework/MEMdyn.h"
#include "framework/asynchdevicemanager.h"
#include "framework/devicefactory.h"
#include "framework/devicemanager.h"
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

InteractiveDeviceManager* InteractiveDeviceManager::pRef = nullptr;

int32_t nbOfStartEngineCalls = 0;
PrivateInitializer* pQuorEngine = nullptr;

namespace {

struct PlatformInitializer {};

// A member built and destroyed at its own step of the start-up and shutdown orders, not with the
// initializer object: some of them allocate, start threads or tell other services when they are built.
template <class T>
class Slot {
 public:
  template <class... Args>
  T* Build(Args&&... args) {
    return new (m_Storage) T(static_cast<Args&&>(args)...);
  }
  T* Get() { return reinterpret_cast<T*>(m_Storage); }
  void Destroy() { Get()->~T(); }

 private:
  alignas(T) unsigned char m_Storage[sizeof(T)];
};

// Registers a built service in its global reference and runs its own start step.
template <class T>
T* Register(T* service, T*& ref) {
  ref = service;
  service->Constructor();
  return service;
}

}  // namespace

class PrivateInitializer {
 public:
  PrivateInitializer();
  ~PrivateInitializer();
  static void ConfigLockCallBack() {}

  PlatformInitializer m_Platform;
  uint32_t m_SystemMemoryAtStart = 0;
  Slot<Error> m_Error;
  Slot<SingleAccessMemoryLocker> m_MemLock;
  Slot<Random> m_Random;
  Slot<MemHook> m_MemHook;
  Slot<Tls> m_Tls;
  Slot<DeviceManager> m_DeviceManager;
  Slot<MemSecondaryPageAlloc> m_SecondaryPages;
  Slot<MemSysPage> m_SysPages;
  Slot<MemPageMarker> m_PageMarker;
  Slot<UserMemoryHookManager> m_UserHooks;
  Slot<MemDefaultAllocator> m_DefaultAllocator;
  Slot<ThreadRegistry> m_ThreadRegistry;
  Slot<AsynchDeviceManager> m_AsynchDeviceManager;
  Slot<DeviceFactory> m_DeviceFactory;
  Slot<InteractiveDeviceManager> m_InteractiveDevices;
};

PrivateInitializer::PrivateInitializer() {
  Register(m_Error.Build(), Error::pRef);
  Register(m_MemLock.Build(), SingleAccessMemoryLocker::pRef);
  Register(m_Random.Build(), Random::pRef);  // both generators seeded from the clock
  Register(m_MemHook.Build(), MemHook::pRef);
  Register(m_Tls.Build(), Tls::pRef);
  Register(m_DeviceManager.Build(), DeviceManager::pRef);
  Register(m_SecondaryPages.Build(), MemSecondaryPageAlloc::pRef);
  Register(m_SysPages.Build(), MemSysPage::pRef);
  Register(m_PageMarker.Build(), MemPageMarker::pRef);
  Register(m_UserHooks.Build(), UserMemoryHookManager::pRef);  // the user hook runs with true
  Register(m_DefaultAllocator.Build(), MemDefaultAllocator::pRef);
  MemSetSystemUp(true);
  Register(m_ThreadRegistry.Build(), ThreadRegistry::pRef);
  Register(m_AsynchDeviceManager.Build(), AsynchDeviceManager::pRef);
  DeviceFactory* factory = m_DeviceFactory.Build();  // the disc device
  factory->InitDiscDevice();
  Register(factory, DeviceFactory::pRef);  // sets the aliases
  Register(m_InteractiveDevices.Build(), InteractiveDeviceManager::pRef);

  RunTimeConfig::SetLockCallBack(&PrivateInitializer::ConfigLockCallBack);
  m_SystemMemoryAtStart = m_PageMarker.Get()->GetTotalSystemMemoryAllocated();
  m_MemHook.Get()->GetTopHook()->LogSnapshot("QuorStartUp-End");
}

PrivateInitializer::~PrivateInitializer() {
  m_MemHook.Get()->GetTopHook()->LogSnapshot("QuorShutdown");
  RunTimeConfig::SetLockCallBack(nullptr);

  m_InteractiveDevices.Get()->Destructor();
  m_InteractiveDevices.Destroy();
  m_DeviceFactory.Get()->Destructor();
  m_DeviceFactory.Destroy();  // the aliases unload, last to first, then the disc device goes
  m_AsynchDeviceManager.Get()->Destructor();
  m_AsynchDeviceManager.Destroy();
  m_ThreadRegistry.Get()->Destructor();
  m_ThreadRegistry.Destroy();

  MemSetSystemUp(false);
  // Host: blocks still in use belong to objects that outlive this run (see MemOrphanPages).
  m_DefaultAllocator.Get()->RecordLiveBlocksAsOrphans();
  if (GetMEM2Allocator() != nullptr) GetMEM2Allocator()->RecordLiveBlocksAsOrphans();
  m_SysPages.Get()->Reserve().SetClosing();
  m_SecondaryPages.Get()->Reserve().SetClosing();
  m_DefaultAllocator.Get()->Destructor();
  m_DefaultAllocator.Destroy();

  m_UserHooks.Get()->Destructor();  // the user hook runs with false
  m_UserHooks.Destroy();
  m_PageMarker.Get()->Destructor();
  m_PageMarker.Destroy();
  m_SysPages.Get()->Destructor();
  m_SysPages.Destroy();
  m_SecondaryPages.Get()->Destructor();
  m_SecondaryPages.Destroy();
  m_DeviceManager.Get()->Destructor();
  m_DeviceManager.Destroy();
  m_Tls.Get()->Destructor();
  m_Tls.Destroy();
  m_MemHook.Get()->Destructor();
  m_MemHook.Destroy();
  m_Random.Get()->Destructor();
  m_Random.Destroy();
  m_MemLock.Get()->Destructor();
  m_MemLock.Destroy();
  m_Error.Get()->Destructor();
  m_Error.Destroy();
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
