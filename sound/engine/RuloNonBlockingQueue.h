// The lock-free queue of the command thread: any number of threads push, one thread pops. A dummy
// node heads the queue; its nodes come from a pool with a lock-free ring.
#pragma once

#include <atomic>

#include "sound/engine/RuloPool.h"

namespace Rulo {
namespace Private {

// Producers swing the tail with one atomic exchange and then link the old tail to their node; the
// consumer follows the links from the dummy node, so a push that has not linked yet, and those after
// it, are seen on the next pop (the pusher signals the consumer after linking).
template <typename T>
class RuloNonBlockingQueue {
 public:
  struct QueueNode {
    T value;
    std::atomic<QueueNode*> next;
  };

  RuloNonBlockingQueue() : m_nodePool(nullptr, 1536, 0xFFFFFFFFu, 0.33f) {
    QueueNode* dummy = NewNode(T());
    m_pHead = dummy;
    m_tail.store(dummy);
  }

  ~RuloNonBlockingQueue() {
    T value;
    while (Pop(value)) {
    }
    if (m_pHead != nullptr) FreeNode(m_pHead);
    m_pHead = nullptr;
  }

  RuloNonBlockingQueue(const RuloNonBlockingQueue&) = delete;
  RuloNonBlockingQueue& operator=(const RuloNonBlockingQueue&) = delete;

  // False when no node can be had (the queue had no dummy node, or memory ran out).
  bool Push(const T& value) {
    // The head belongs to the consumer: producers see a queue without a dummy node by its tail.
    if (m_tail.load(std::memory_order_relaxed) == nullptr) return false;
    QueueNode* node = NewNode(value);
    if (node == nullptr) return false;
    QueueNode* previous = m_tail.exchange(node, std::memory_order_acq_rel);
    previous->next.store(node, std::memory_order_release);
    return true;
  }

  // The consumer only: 0 when empty, else 1 with the oldest value.
  int32_t Pop(T& value) {
    if (m_pHead == nullptr) return 0;
    QueueNode* next = m_pHead->next.load(std::memory_order_acquire);
    if (next == nullptr) return 0;
    value = next->value;
    QueueNode* old = m_pHead;
    m_pHead = next;
    FreeNode(old);
    return 1;
  }

  RuloPool<QueueNode>& NodePool() { return m_nodePool; }

 private:
  QueueNode* NewNode(const T& value) {
    void* memory = m_nodePool.Allocate();
    if (memory == nullptr) return nullptr;
    auto* node = static_cast<QueueNode*>(memory);
    new (&node->value) T(value);
    new (&node->next) std::atomic<QueueNode*>(nullptr);
    return node;
  }

  void FreeNode(QueueNode* node) { m_nodePool.Free(node); }

  RuloPool<QueueNode> m_nodePool;
  QueueNode* m_pHead = nullptr;  // the dummy node; the consumer's alone
  std::atomic<QueueNode*> m_tail{nullptr};
};

}  // namespace Private
}  // namespace Rulo
