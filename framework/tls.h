// Thread-local storage of the framework: one record of twelve values per thread that uses it.
// Framework threads bring their own record (inside every Quor::Thread); other threads, such as the
// program's main thread, take one from a pool of sixteen the first time they touch thread-local storage.
#pragma once

#include <cstdint>

#include "framework/binarytree.h"
#include "framework/blockinglock.h"

namespace Quor {

// One thread's values. Host: the key and the values are pointer-wide, since the key is the OS thread
// record's address and one value holds the current Thread object.
struct LocalStorage {
  static constexpr uint32_t kValueCount = 12;

  LocalStorage* left = nullptr;  // also the link of the free queue
  LocalStorage* right = nullptr;
  uintptr_t key = 0;  // System::GetTID() of the owning thread
  uintptr_t values[kValueCount] = {};
};

class Tls {
 public:
  static constexpr uint32_t kPoolSize = 16;
  static constexpr uint32_t kSlotCount = LocalStorage::kValueCount;
  static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

  static Tls* pRef;

  Tls() = default;
  Tls(const Tls&) = delete;
  Tls& operator=(const Tls&) = delete;

  // Puts the pool records on the free queue.
  void Constructor();
  // Forgets every record and zeroes the pool.
  void Destructor();

  // The lowest free slot, zeroed in every record; kNoSlot when all twelve are taken.
  uint32_t Allocate();
  // Frees the slot; the values stay in the records.
  void Free(uint32_t slot);
  // The value slot of the thread with key; false (out unchanged) when that thread has no record.
  bool GetValue(uint32_t slot, uintptr_t key, uintptr_t& out);

  // Attaches a framework thread's own record (key already set to the thread's id) to the calling thread;
  // values stored earlier through a pool record move into it.
  void AssignLocalStorage(LocalStorage* record);
  // Detaches the record of key; called by the thread that owns it.
  void RemoveLocalStorage(uintptr_t key);
  // The calling thread's record, taken from the pool on first use. When all sixteen pool records belong
  // to live threads, null: the caller must do without (the framework's error codes then fall back to the
  // process-wide value).
  LocalStorage* GetLocalStorage();

  uint32_t GetSlotBits() const { return m_slotBits; }

 private:
  bool InPool(const LocalStorage* record) const { return record >= m_pool && record < m_pool + kPoolSize; }
  void Detach(LocalStorage* record);
  void PointThreadAt(LocalStorage* record);
  void ReclaimStaleRecords();

  LocalStorage m_pool[kPoolSize];
  BlockingLock m_lock;
  uint32_t m_slotBits = 0;
  BinaryTree::BinaryTreeStackRoot<LocalStorage, 0> m_freeStack;
  BinaryTree::BinaryTreeRoot<LocalStorage, uintptr_t> m_tree;
  // Tells this storage's pointers in the threads' own slots from those of a storage built earlier.
  uint64_t m_generation = 0;
};

}  // namespace Quor
