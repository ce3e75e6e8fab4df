// Pools of fixed-size elements: blocks of N elements with a free list threaded through the elements'
// first word, gathered in a list that grows by a block when every block is full and drops a block when
// its last element goes back.
#pragma once

#include <cstdint>
#include <cstring>
#include <list>

#include "framework/MEMdyn.h"

template <typename T, uint32_t N>
class MEMGenericPool {
  static_assert(sizeof(T) >= sizeof(void*), "a free element holds the next free element");

 public:
  MEMGenericPool() {
    m_pBlock = static_cast<T*>(_MEM_p_Alloc(static_cast<uint32_t>(sizeof(T) * N), "MEMGenericPool"));
    Reset();
  }
  ~MEMGenericPool() { _MEM_Free(m_pBlock); }
  MEMGenericPool(const MEMGenericPool&) = delete;
  MEMGenericPool& operator=(const MEMGenericPool&) = delete;

  bool Valid() const { return m_pBlock != nullptr; }
  void Reset() {
    m_pFree = nullptr;
    m_ulUsed = 0;
    if (m_pBlock == nullptr) return;
    for (uint32_t i = N; i-- > 0;) {
      void* next = m_pFree;
      std::memcpy(&m_pBlock[i], &next, sizeof(void*));
      m_pFree = &m_pBlock[i];
    }
  }
  bool Full() const { return m_pFree == nullptr; }
  bool Contains(const void* p) const {
    return m_pBlock != nullptr && p >= static_cast<const void*>(m_pBlock) &&
           p < static_cast<const void*>(m_pBlock + N);
  }
  T* Allocate() {
    if (m_pFree == nullptr) return nullptr;
    T* e = m_pFree;
    void* next;
    std::memcpy(&next, e, sizeof(void*));
    m_pFree = static_cast<T*>(next);
    ++m_ulUsed;
    return e;
  }
  void Free(T* e) {
    void* next = m_pFree;
    std::memcpy(e, &next, sizeof(void*));
    m_pFree = e;
    --m_ulUsed;
  }
  uint32_t Used() const { return m_ulUsed; }

 private:
  T* m_pBlock = nullptr;
  T* m_pFree = nullptr;
  uint32_t m_ulUsed = 0;
};

// Elements are handed out as raw, uninitialised storage; the caller constructs them.
template <typename T, uint32_t N>
class MEMGenericPoolAllocator {
 public:
  explicit MEMGenericPoolAllocator(const char*) {}
  ~MEMGenericPoolAllocator() {
    for (auto* p : m_Pools) delete p;
  }
  MEMGenericPoolAllocator(const MEMGenericPoolAllocator&) = delete;
  MEMGenericPoolAllocator& operator=(const MEMGenericPoolAllocator&) = delete;

  T* Allocate() {
    for (auto* p : m_Pools)
      if (!p->Full()) return p->Allocate();
    auto* pool = new MEMGenericPool<T, N>;
    if (!pool->Valid()) {
      delete pool;
      return nullptr;
    }
    m_Pools.push_back(pool);
    return pool->Allocate();
  }
  void Free(T* e) {
    for (auto it = m_Pools.begin(); it != m_Pools.end(); ++it) {
      if (!(*it)->Contains(e)) continue;
      (*it)->Free(e);
      if ((*it)->Used() == 0) {
        delete *it;
        m_Pools.erase(it);
      }
      return;
    }
  }
  void Reset() {
    for (auto* p : m_Pools) p->Reset();
  }
  size_t PoolCount() const { return m_Pools.size(); }

 private:
  std::list<MEMGenericPool<T, N>*> m_Pools;
};
