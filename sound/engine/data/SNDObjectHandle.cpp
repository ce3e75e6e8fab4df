// Public object handles, the asynchronous handle repository's commands, and typed references.
#include "sound/engine/data/SNDObjectHandle.h"

#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/data/RuloDataCommands.h"
#include "sound/engine/data/RuloExtFile.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SndDataDirectories.h"

namespace Rulo {

AsyncObjectHandleRepository& GetAsyncObjectHandleRepository() {
  return CDynamicSingleton<RuloRepository>::Instance()->m_AsyncObjectHandles;
}

namespace {
int32_t StoreHandle(SNDObjectHandlePriv& slot, const SNDObjectHandlePriv& handle) {
  slot = handle;
  return 0;
}
}  // namespace

// Runs StoreHandle on the id's entry inside the repository, so the repository stays in charge of
// access to the slot.
int32_t SetPrivateObjectHandle(uint32_t id, const SNDObjectHandlePriv& handle) {
  return GetAsyncObjectHandleRepository().InvokeSetter<const SNDObjectHandlePriv&>(StoreHandle, id, handle);
}

int32_t GetPublicHandleCount(uint32_t id) { return GetAsyncObjectHandleRepository().GetRefCount(id); }

namespace Private {

namespace {
void NoAtomicError(const char*, uint32_t) {}
}  // namespace
void (*g_pfnDisplayAtomicError)(const char* kind, uint32_t id) = NoAtomicError;

// Index 0 stands for the null reference and is what a null id or a missing manager gives. Lookup
// and count share one data lock, so the entry found is still the entry counted.
uint32_t SND_GetReferenceIndex(uint32_t id, bool addRef) {
  if (IsNullAtomicId(id)) return 0;
  SND_ObjectManagerBase* manager = ObjManager();
  if (manager == nullptr) return 0;
  DataLockGuard guard;
  const ObjectInfoHandle handle = manager->GetObjectHandle(id);
  const uint32_t index = handle.GetInternalIndex();
  if (addRef && index != 0) manager->IncRefCountAndLoadIfNecessary(index);
  return index;
}

// A null reference passes as loaded, since it names nothing that could be absent; the error hook
// hears just of a real index whose entry or data is not there.
bool VerifyIsLoadedIndex(uint32_t index, const char* kind) {
  if (index == 0) return true;
  DataLockGuard guard;
  const ObjectInfo* info = UFInfo(index);
  if (info != nullptr && info->data != nullptr) return true;
  g_pfnDisplayAtomicError(kind, info != nullptr ? info->id : kNullAtomicId);
  return false;
}

bool EnsureStreamedFileExistsIndex(uint32_t index) {
  uint32_t id = kNullAtomicId;
  {
    // The lock covers just the copy of the id. Resolving the name and testing the file may touch
    // the disc and run after it is released.
    DataLockGuard guard;
    const ObjectInfo* info = UFInfo(index);
    if (info != nullptr) id = info->id;
  }
  if (IsNullAtomicId(id)) return true;
  sndCString name;
  SND_GetAtomicObjectFileName(id, true, true, name);
  return SND_fn_bTestFileExistSnd(name) != 0;
}

int32_t ModifyObjectRefCountCommand::Execute() {
  AsyncObjectHandleRepository& repository = GetAsyncObjectHandleRepository();
  // Operation 0 adds a public handle and 1 drops one. The first add for an id fetches the registry
  // handle and creates the entry with it; later adds just raise the entry's count.
  if (m_ulOperation == 0) {
    if (repository.DoesEntryExist(m_ulId) != 0) {
      repository.AddRef(m_ulId);
    } else {
      const SNDObjectHandlePriv handle = SND_GetAtomicObjectImpl(m_ulId);
      repository.CreateEntry(m_ulId, handle);
    }
  } else if (m_ulOperation == 1) {
    repository.DeleteEntry(m_ulId);
  }
  return 0;
}

}  // namespace Private
}  // namespace Rulo

SNDObjectHandle::SNDObjectHandle(const SNDObjectHandle& other) : m_ulId(other.m_ulId) { IncRefCount(); }

SNDObjectHandle::~SNDObjectHandle() { DecRefCount(); }

SNDObjectHandle& SNDObjectHandle::operator=(const SNDObjectHandle& other) {
  // Handles with equal ids need no commands, and skipping them keeps the count from dropping to
  // zero between the release and the add below.
  if (this == &other || m_ulId == other.m_ulId) return *this;
  DecRefCount();
  m_ulId = other.m_ulId;
  IncRefCount();
  return *this;
}

void SNDObjectHandle::SetAtomicObjectIdOfPublicObjectHandle(uint32_t id) {
  if (id == m_ulId) return;
  DecRefCount();
  m_ulId = id;
  IncRefCount();
}

// Queues a command instead of counting here, so the count moves when the command executes. Const,
// because the handle's own id does not change.
void SNDObjectHandle::IncRefCount() const {
  if (Rulo::IsNullAtomicId(m_ulId)) return;
  Rulo::Private::IssueCommand<Rulo::Private::ModifyObjectRefCountCommand>(0u, m_ulId);
}

void SNDObjectHandle::DecRefCount() const {
  if (Rulo::IsNullAtomicId(m_ulId)) return;
  Rulo::Private::IssueCommand<Rulo::Private::ModifyObjectRefCountCommand>(1u, m_ulId);
}
