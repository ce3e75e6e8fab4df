// The public functions of atomic loading and the commands behind them.
#include <cstring>

#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/data/RuloDataCommands.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace Rulo {
namespace Private {

// With notify set the caller's pointer is kept, so that data must stay valid until the command has
// run. A failed copy leaves m_pData null beside a non-zero size, which HasData reports as false.
LoadAtomicObjectCommand::LoadAtomicObjectCommand(uint32_t notify, uint32_t operation, uint32_t id, const void* data,
                                                 uint32_t size)
    : m_ulNotify(notify), m_ulOperation(operation), m_ulId(id), m_ulSize(size) {
  if (data == nullptr) return;
  if (notify != 0) {
    m_pData = const_cast<void*>(data);
    return;
  }
  // One byte is allocated for size 0, so a null result means that the copy failed.
  m_pData = RuloExt::Memory::Alloc(size != 0 ? size : 1, 0);
  m_bOwnsCopy = m_pData != nullptr;
  if (m_pData != nullptr) std::memcpy(m_pData, data, size);
}

LoadAtomicObjectCommand::~LoadAtomicObjectCommand() {
  // Data kept under the notify flag still belongs to the caller and is not freed here.
  if (m_bOwnsCopy) RuloExt::Memory::Free(m_pData, 0);
}

// Operation 0 loads and 1 reloads; any other value returns 1 before the hook is reached. For a
// load, 0 is success and 1 is failure.
int32_t LoadAtomicObjectCommand::Execute() {
  int32_t result;
  if (m_ulOperation == 0) {
    const SNDObjectHandlePriv handle = SND_LoadAtomicObjectImpl(m_ulId, m_pData, m_ulSize);
    // The new handle is attached only if the asynchronous repository has an entry for the id.
    // Without an entry the load still counts as a success, provided that an object was built.
    result = GetAsyncObjectHandleRepository().DoesEntryExist(m_ulId) != 0 ? SetPrivateObjectHandle(m_ulId, handle) : 0;
    // The console answered 0 for a load that built nothing; the failure is reported here.
    if (!handle) result = 1;
  } else if (m_ulOperation == 1) {
    result = SND_ReloadAtomicObjectImpl(m_ulId, m_pData, m_ulSize);
  } else {
    return 1;
  }
  DataLoadHooks& hooks = GetDataLoadHooks();
  // The call does not depend on the result, so the listener cannot conclude from it that the load
  // succeeded. The command itself does not touch the data afterwards.
  if (m_ulNotify != 0 && m_pData != nullptr && hooks.atomicObjectLoaded != nullptr) hooks.atomicObjectLoaded(m_ulId, m_pData);
  return result;
}

// A negative result of the private function becomes 1; zero and positive results become 0.
int32_t UnloadAtomicObjectCommand::Execute() { return SND_UnloadAtomicObjectImpl(m_ulId) < 0 ? 1 : 0; }

}  // namespace Private
}  // namespace Rulo

// The handle gets its id and the command is issued inside one critical section when the scheduler
// asks for locking. Of the values IssueCommand returns, 1 alone is reported as a failure.
int32_t SND_LoadAtomicObject(SNDObjectHandle& handle, uint32_t id, const void* data, uint32_t size, uint32_t notify) {
  Rulo::Private::RuloDualScheduler* scheduler = Rulo::Private::DualScheduler();
  const bool lock = scheduler != nullptr && scheduler->ShouldLockPublicApi() != 0;
  if (lock) SND_fn_vEnterCriticalSectionThreadSnd_();
  handle.SetAtomicObjectIdOfPublicObjectHandle(id);
  // The 0 selects the load branch of LoadAtomicObjectCommand::Execute.
  const int32_t pushed = Rulo::Private::IssueCommand<Rulo::Private::LoadAtomicObjectCommand>(notify, 0u, id, data, size);
  if (lock) SND_fn_vQuitCriticalSectionThreadSnd_();
  return pushed == 1 ? Rulo::kResultFail : Rulo::kResultOk;
}

// The result code is dropped here; a caller that must notice a failed issue needs the overload
// that takes the handle by reference.
SNDObjectHandle SND_LoadAtomicObject(uint32_t id, const void* data, uint32_t size, uint32_t notify) {
  SNDObjectHandle handle;
  SND_LoadAtomicObject(handle, id, data, size, notify);
  return handle;
}

// Ties the handle to the id and issues no command, so this call does not load the object.
void SND_GetAtomicObject(SNDObjectHandle& handle, uint32_t id) {
  Rulo::Private::RuloDualScheduler* scheduler = Rulo::Private::DualScheduler();
  const bool lock = scheduler != nullptr && scheduler->ShouldLockPublicApi() != 0;
  if (lock) SND_fn_vEnterCriticalSectionThreadSnd_();
  handle.SetAtomicObjectIdOfPublicObjectHandle(id);
  if (lock) SND_fn_vQuitCriticalSectionThreadSnd_();
}

SNDObjectHandle SND_GetAtomicObject(uint32_t id) {
  SNDObjectHandle handle;
  SND_GetAtomicObject(handle, id);
  return handle;
}

void SND_GetSoundEventHandleFromId(SNDObjectHandle& handle, uint32_t id) { SND_GetAtomicObject(handle, id); }

// Works on the id alone: no public handle changes and no critical section is entered here.
int32_t SND_UnloadAtomicObject(uint32_t id) {
  return Rulo::Private::IssueCommand<Rulo::Private::UnloadAtomicObjectCommand>(id) == 1 ? Rulo::kResultFail
                                                                                        : Rulo::kResultOk;
}

// Calls the private function directly instead of issuing a command, which is why the scheduler is
// synchronized first.
bool SND_IsLoadedAtomicObject(uint32_t id, bool verifyDependencies, bool checkStreamedFiles) {
  Rulo::Private::RuloDualScheduler* scheduler = Rulo::Private::DualScheduler();
  if (scheduler != nullptr) scheduler->Synchronize();
  return Rulo::Private::SND_IsLoadedAtomicObjectImpl(id, verifyDependencies, checkStreamedFiles);
}

// The argument is ignored and the stored policy stays as it was; the result is kResultUnexpected
// with or without a scheduler.
int32_t SND_fn_vSetAtomicLoadingPolicy(int32_t) {
  Rulo::Private::RuloDualScheduler* scheduler = Rulo::Private::DualScheduler();
  if (scheduler != nullptr) scheduler->Synchronize();
  return Rulo::kResultUnexpected;
}

int32_t SND_fn_eGetAtomicLoadingPolicy() {
  // The instance is used without a null test, so the repository must exist before this is called.
  return __atomic_load_n(&CDynamicSingleton<Rulo::RuloRepository>::Instance()->m_lAtomicLoadingPolicy, __ATOMIC_SEQ_CST);
}

// A constant, independent of the policy value that the getter above reads.
bool SND_IsAtomicLazy() { return false; }
