// Notifications to the game: per kind, a subject per object type holding the game's function and the
// records queued since the last delivery. Wave markers are queued from the tool thread as well as during
// the frame, so each kind's subjects and records are guarded by one lock; the functions are called
// outside it, so a function may call the interface (and register again) during its delivery.
#include <cstring>
#include <new>

#include "sound/engine/api/sound3dimpl.h"
#include "sound/engine/play/sndnotifyhooks.h"

namespace Rulo {
namespace Private {

namespace {
// Collects records for the game per object type and hands them over in batches. Registering a
// function creates the type's subject, queuing copies a record into it, and delivery detaches the
// batches under the lock before calling the functions without it. A record queued for a type with
// no subject is dropped. Wave markers own a heap copy of their name, so records are copied and
// destroyed through helpers that are specialised for them.
template <typename T>
void DestroyRecord(T&) {}
template <>
void DestroyRecord(SND_tdstWaveMarkerOccurence& record) {
  RuloExt::Memory::Free(record.name, 0);
  record.name = nullptr;
}
template <typename T>
T CopyRecord(const T& record) {
  return record;
}
// Gives the copy a name of its own. A plain copy would share the pointer, and destroying both
// records would free it twice.
template <>
SND_tdstWaveMarkerOccurence CopyRecord(const SND_tdstWaveMarkerOccurence& record) {
  return MakeWaveMarker(record.name, record.gameObject, record.userPointer, record.position, record.elapsed,
                        record.toNext, record.index);
}
}  // namespace

// The returned record owns its name, which must be released through DestroyRecord. With a null
// name or a failed allocation the name stays null and the other fields are still filled in.
SND_tdstWaveMarkerOccurence MakeWaveMarker(const char* name, void* gameObject, void* userPointer, float position,
                                           float elapsed, float toNext, uint32_t index) {
  SND_tdstWaveMarkerOccurence record = {nullptr, gameObject, userPointer, position, elapsed, toNext, index};
  if (name != nullptr) {
    const size_t length = std::strlen(name);
    record.name = static_cast<char*>(RuloExt::Memory::Alloc(static_cast<uint32_t>(length + 1), 0));
    if (record.name != nullptr) std::memcpy(record.name, name, length + 1);
  }
  return record;
}

template <typename T>
NotificationQueue<T>& NotificationQueue<T>::Instance() {
  static NotificationQueue queue;
  return queue;
}

// The caller must hold m_lock, and the index is good only while it does, since registering shifts
// the subjects.
template <typename T>
int32_t NotificationQueue<T>::FindLocked(void* type) const {
  for (uint32_t i = 0; i < m_ulCount; ++i)
    if (m_pSubjects[i].type == type) return static_cast<int32_t>(i);
  return -1;
}

template <typename T>
void NotificationQueue<T>::FreeRecords(T* records, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) DestroyRecord(records[i]);
  RuloExt::Memory::Free(records, 0);
}

// Any earlier subject of the type goes first, along with its undelivered records; a null function
// therefore just unregisters. Replacing a subject never needs to grow the array, because the
// removal has just freed a slot.
template <typename T>
void NotificationQueue<T>::Register(void* type, Function function) {
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(m_lock);
  const int32_t found = FindLocked(type);
  if (found >= 0) {
    FreeRecords(m_pSubjects[found].records, m_pSubjects[found].count);
    for (uint32_t i = static_cast<uint32_t>(found); i + 1 < m_ulCount; ++i) m_pSubjects[i] = m_pSubjects[i + 1];
    --m_ulCount;
  }
  if (function == nullptr) return;
  if (m_ulCount == m_ulCapacity) {
    // Capacity runs 0, 1, 2, 4, 7; the added 1 gets it off zero.
    const uint32_t capacity = m_ulCapacity + m_ulCapacity / 2 + 1;
    auto* grown = static_cast<Subject*>(RuloExt::Memory::Alloc(capacity * sizeof(Subject), 0));
    if (grown == nullptr) return;
    if (m_ulCount != 0) std::memcpy(grown, m_pSubjects, m_ulCount * sizeof(Subject));
    RuloExt::Memory::Free(m_pSubjects, 0);
    m_pSubjects = grown;
    m_ulCapacity = capacity;
  }
  // Kept in ascending type order: the delivery's order.
  uint32_t at = 0;
  while (at < m_ulCount && reinterpret_cast<uintptr_t>(m_pSubjects[at].type) < reinterpret_cast<uintptr_t>(type))
    ++at;
  for (uint32_t i = m_ulCount; i > at; --i) m_pSubjects[i] = m_pSubjects[i - 1];
  // The fresh generation marks this registration. If a batch was taken under generation 5 and the
  // type registers again as 6, Deliver sees the mismatch and discards the batch.
  m_pSubjects[at] = {type, function, nullptr, 0, 0, ++m_ulGeneration};
  ++m_ulCount;
}

template <typename T>
void NotificationQueue<T>::Queue(void* type, const T& record) {
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(m_lock);
  const int32_t found = FindLocked(type);
  if (found < 0) return;
  Subject& subject = m_pSubjects[found];
  if (subject.count == subject.capacity) {
    // Capacity runs 0, 1, 2, 3, 4, 6, 9. Half of 0 or 1 rounds down to nothing, hence the minimum
    // of one more than the count.
    uint32_t capacity = subject.capacity + subject.capacity / 2;
    if (capacity < subject.count + 1) capacity = subject.count + 1;
    auto* grown = static_cast<T*>(RuloExt::Memory::Alloc(capacity * sizeof(T), 0));
    // The new record is lost, but those already queued stay in place.
    if (grown == nullptr) return;
    // Moving the bytes also moves ownership of any names, so the old block is freed without
    // destroying its records.
    if (subject.count != 0) std::memcpy(static_cast<void*>(grown), subject.records, subject.count * sizeof(T));
    RuloExt::Memory::Free(subject.records, 0);
    subject.records = grown;
    subject.capacity = capacity;
  }
  subject.records[subject.count++] = CopyRecord(record);
}

template <typename T>
void NotificationQueue<T>::Deliver() {
  struct Taken {
    void* type;
    T* records;
    uint32_t count;
    uint32_t generation;
  };
  Taken* taken = nullptr;
  uint32_t takenCount = 0;
  {
    SndQuor::AutoLock<SndQuor::BlockingLock> guard(m_lock);
    if (m_ulCount == 0) return;
    for (uint32_t i = 0; i < m_ulCount; ++i) {
      if (m_pSubjects[i].count == 0) continue;
      if (taken == nullptr) {
        // Allocated at the first subject that has records and sized for all of them, as the count
        // cannot change under the lock. If it fails, nothing has been detached yet and the records
        // wait for the next delivery.
        taken = static_cast<Taken*>(RuloExt::Memory::Alloc(m_ulCount * sizeof(Taken), 0));
        if (taken == nullptr) return;
      }
      // The subject keeps no storage: records queued from now on go to a fresh one.
      taken[takenCount++] = {m_pSubjects[i].type, m_pSubjects[i].records, m_pSubjects[i].count,
                             m_pSubjects[i].generation};
      m_pSubjects[i].records = nullptr;
      m_pSubjects[i].count = m_pSubjects[i].capacity = 0;
    }
  }
  for (uint32_t i = 0; i < takenCount; ++i) {
    Function function = nullptr;
    {
      SndQuor::AutoLock<SndQuor::BlockingLock> guard(m_lock);
      // Looked up again by type for each batch, because an earlier function may have registered or
      // removed subjects and moved the indices. The lock is released before the call.
      const int32_t found = FindLocked(taken[i].type);
      if (found >= 0 && m_pSubjects[found].generation == taken[i].generation) function = m_pSubjects[found].function;
    }
    // A subject replaced or gone since the records were taken: they are discarded undelivered.
    if (function != nullptr) function(taken[i].count, taken[i].records);
    // The batch is freed as soon as its function returns, so the game must copy any record or name
    // it wants to keep.
    FreeRecords(taken[i].records, taken[i].count);
  }
  RuloExt::Memory::Free(taken, 0);
}

// The generation counter is not reset, so a batch taken before this cannot match a subject
// registered afterwards. The queue itself can be used again: the next Register grows it from zero.
template <typename T>
void NotificationQueue<T>::Destroy() {
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(m_lock);
  for (uint32_t i = 0; i < m_ulCount; ++i) FreeRecords(m_pSubjects[i].records, m_pSubjects[i].count);
  RuloExt::Memory::Free(m_pSubjects, 0);
  m_pSubjects = nullptr;
  m_ulCount = m_ulCapacity = 0;
}

template <typename T>
uint32_t NotificationQueue<T>::GetPendingCount(void* type) {
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(m_lock);
  const int32_t found = FindLocked(type);
  return found >= 0 ? m_pSubjects[found].count : 0;
}

// The member definitions live in this source file, so each kind of record needs its instantiation
// here. A new kind that owns memory also needs its own CopyRecord and DestroyRecord.
template class NotificationQueue<SND_tdstWaveMarkerOccurence>;
template class NotificationQueue<SND_tdstResourcePlayInfoOccurence>;
template class NotificationQueue<SND_tdstDeadSoundRequestInfoOccurence>;

void SND_fn_vRegisterWaveMarkerCallbackImpl(void* type, SND_tdfnWaveMarkerCallback callback) {
  NotificationQueue<SND_tdstWaveMarkerOccurence>::Instance().Register(type, callback);
}

void SND_fn_vRegisterDeadSoundRequestCallbackImpl(
    void* type, void (*callback)(uint32_t, const SND_tdstDeadSoundRequestInfoOccurence*)) {
  NotificationQueue<SND_tdstDeadSoundRequestInfoOccurence>::Instance().Register(type, callback);
}

void SND_fn_vRegisterResourcePlayCallbackImpl(void* type,
                                              void (*callback)(uint32_t, const SND_tdstResourcePlayInfoOccurence*)) {
  NotificationQueue<SND_tdstResourcePlayInfoOccurence>::Instance().Register(type, callback);
}

namespace {
// The play layer's resource-play records (the resources it starts, the parts themes play) go to the
// type's subject.
void PushResourcePlay(void* objectType, uint32_t resourceId, uint32_t themeResourceId, void* event, void* gameObject,
                      void* userData, int32_t requestId, uint32_t notifyValue) {
  // The event pointer is reduced to its low 32 bits, while the game object and user data stay full
  // pointers.
  const SND_tdstResourcePlayInfoOccurence record = {resourceId, themeResourceId,
                                                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event)),
                                                    gameObject, userData, requestId, notifyValue};
  NotificationQueue<SND_tdstResourcePlayInfoOccurence>::Instance().Queue(objectType, record);
}
}  // namespace

void InstallPlayNotifyHooks() {
  const SndPlayNotifyHooks hooks = {PushResourcePlay, SND_AreAllSampleResourceCallbacksReceived};
  SetSndPlayNotifyHooks(&hooks);
}

void DestroyNotificationSubjects() {
  NotificationQueue<SND_tdstWaveMarkerOccurence>::Instance().Destroy();
  NotificationQueue<SND_tdstResourcePlayInfoOccurence>::Instance().Destroy();
  NotificationQueue<SND_tdstDeadSoundRequestInfoOccurence>::Instance().Destroy();
}

}  // namespace Private
}  // namespace Rulo
