// Public object handles and typed references. A public handle holds an atomic id only; each of its
// copies, assignments and destructions becomes a reference-count command, and the asynchronous
// handle repository turns all public handles of one id into one registry reference. Typed references
// are entry indices stored inside loaded objects, counted only by explicit AddRef and ReleaseRef.
#pragma once

#include <cstdint>

#include "sound/engine/data/RuloObjectManager.h"

class SNDObjectHandle {
 public:
  SNDObjectHandle() = default;
  SNDObjectHandle(const SNDObjectHandle& other);
  ~SNDObjectHandle();
  SNDObjectHandle& operator=(const SNDObjectHandle& other);

  // The caller holds the API lock.
  void SetAtomicObjectIdOfPublicObjectHandle(uint32_t id);
  uint32_t GetId() const { return m_ulId; }

 private:
  void IncRefCount() const;
  void DecRefCount() const;

  uint32_t m_ulId = Rulo::kNullAtomicId;
};

inline uint32_t GetAtomicIdFromPublicObjectHandle(const SNDObjectHandle& handle) { return handle.GetId(); }

namespace Rulo {

class AsyncObjectHandleRepository;
AsyncObjectHandleRepository& GetAsyncObjectHandleRepository();
// Stores the handle in the id's repository entry; 1 when the id has none.
int32_t SetPrivateObjectHandle(uint32_t id, const SNDObjectHandlePriv& handle);
// The count of public handles that hold the id (0: no entry).
int32_t GetPublicHandleCount(uint32_t id);

namespace Private {

// The kind names the error hook receives.
extern void (*g_pfnDisplayAtomicError)(const char* kind, uint32_t id);

template <typename T>
UnionFriendlyObjectHandle<T> NullRef() {
  return UnionFriendlyObjectHandle<T>{0};
}

// The id's entry (found or created) as an index; counted when addRef is set.
uint32_t SND_GetReferenceIndex(uint32_t id, bool addRef);

template <typename T>
UnionFriendlyObjectHandle<T> SND_GetReference(uint32_t id, bool addRef) {
  return UnionFriendlyObjectHandle<T>{SND_GetReferenceIndex(id, addRef)};
}
inline UnionFriendlyObjectHandle<SND_tdstBlockEvent> SND_GetEventReference(uint32_t id) {
  return SND_GetReference<SND_tdstBlockEvent>(id, true);
}
inline UnionFriendlyObjectHandle<_tdstBlockResourceMem> SND_GetResourceReference(uint32_t id) {
  return SND_GetReference<_tdstBlockResourceMem>(id, true);
}
inline UnionFriendlyObjectHandle<tdstRolloff> SND_GetRolloffReference(uint32_t id) {
  return SND_GetReference<tdstRolloff>(id, true);
}
inline UnionFriendlyObjectHandle<SndData> SND_GetSndDataReference(uint32_t id, bool addRef) {
  return SND_GetReference<SndData>(id, addRef);
}

template <typename T>
bool EnsureLoaded(const UnionFriendlyObjectHandle<T>& reference) {
  return reference.IsLoaded();
}
// Loaded, or false after the error hook heard of the kind and id.
bool VerifyIsLoadedIndex(uint32_t index, const char* kind);
// The id's streamed file exists, resolved through the data directories.
bool EnsureStreamedFileExistsIndex(uint32_t index);

}  // namespace Private
}  // namespace Rulo
