// Thread-local records: the pool, the slot bitmap and the tree of records in use.
#include "framework/tls.h"

#include <atomic>

#include "framework/system.h"

namespace Quor {

Tls* Tls::pRef = nullptr;

namespace {
// Host: each thread's pointer at its record is a C++ thread_local rather than an OS thread-specific slot
// (the OS has only two, which other services use as well). It carries the generation of the storage
// that set it, so that a pointer left from a storage since destroyed is never followed.
struct ThreadSlot {
  uint64_t generation;
  LocalStorage* record;
};
thread_local ThreadSlot t_slot = {0, nullptr};

std::atomic<uint64_t> g_generations{0};
}  // namespace

void Tls::Constructor() {
  m_generation = ++g_generations;
  for (LocalStorage& record : m_pool) m_freeStack.PushBack(record);
}

void Tls::Destructor() {
  AutoLock<BlockingLock> guard(m_lock);
  // Dropped without reading them: a framework thread's own record may already be gone with its object.
  m_tree.Clear();
  while (m_freeStack.PopFront() != nullptr) {
  }
  for (LocalStorage& record : m_pool) record = LocalStorage();
  m_generation = ++g_generations;
  if (pRef == this) pRef = nullptr;
}

uint32_t Tls::Allocate() {
  AutoLock<BlockingLock> guard(m_lock);
  uint32_t slot = 0;
  while (slot < 32 && (m_slotBits & (1u << slot)) != 0) ++slot;
  if (slot >= kSlotCount) return kNoSlot;
  m_slotBits |= 1u << slot;
  m_tree.ForEach([slot](LocalStorage* record) { record->values[slot] = 0; });
  return slot;
}

void Tls::Free(uint32_t slot) {
  if (slot >= kSlotCount) return;
  AutoLock<BlockingLock> guard(m_lock);
  m_slotBits &= ~(1u << slot);
}

bool Tls::GetValue(uint32_t slot, uintptr_t key, uintptr_t& out) {
  if (slot >= kSlotCount) return false;
  AutoLock<BlockingLock> guard(m_lock);
  const LocalStorage* record = m_tree.Find(key);
  if (record == nullptr) return false;
  out = record->values[slot];
  return true;
}

void Tls::PointThreadAt(LocalStorage* record) { t_slot = {record != nullptr ? m_generation : 0, record}; }

void Tls::Detach(LocalStorage* record) {
  m_tree.Remove(record);
  if (InPool(record)) m_freeStack.PushBack(*record);
}

void Tls::AssignLocalStorage(LocalStorage* record) {
  AutoLock<BlockingLock> guard(m_lock);
  LocalStorage* previous = m_tree.Find(record->key);
  if (previous != nullptr && previous != record) {
    for (uint32_t i = 0; i < kSlotCount; ++i) record->values[i] = previous->values[i];
    Detach(previous);
  } else if (previous == record) {
    m_tree.Remove(record);
  }
  m_tree.Insert(record);
  PointThreadAt(record);
}

void Tls::RemoveLocalStorage(uintptr_t key) {
  AutoLock<BlockingLock> guard(m_lock);
  LocalStorage* record = m_tree.Find(key);
  if (record == nullptr) return;
  PointThreadAt(nullptr);
  Detach(record);
}

void Tls::ReclaimStaleRecords() {
  for (;;) {
    LocalStorage* stale = nullptr;
    m_tree.ForEach([&stale](LocalStorage* record) {
      if (stale == nullptr && !System::IsValidThread(record->key)) stale = record;
    });
    if (stale == nullptr) return;
    Detach(stale);
  }
}

LocalStorage* Tls::GetLocalStorage() {
  if (t_slot.record != nullptr && t_slot.generation == m_generation) return t_slot.record;
  AutoLock<BlockingLock> guard(m_lock);
  const uintptr_t tid = System::GetTID();
  LocalStorage* record = m_tree.Find(tid);
  if (record == nullptr) {
    record = m_freeStack.PopFront();
    if (record == nullptr) {
      ReclaimStaleRecords();
      record = m_freeStack.PopFront();
    }
    // Every pool record belongs to a live thread: refuse rather than share one.
    if (record == nullptr) return nullptr;
    record->key = tid;
    for (uintptr_t& value : record->values) value = 0;
    m_tree.Insert(record);
  }
  PointThreadAt(record);
  return record;
}

}  // namespace Quor
