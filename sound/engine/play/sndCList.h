// The sound engine's doubly linked list: head, tail and count, one node {next, previous, value} per
// element from the tool memory service. A node is handed out as an opaque position. Adding reports a
// node that could not be allocated by returning false and leaves the list unchanged.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CTool.h"

struct __sndPos;
using SND_POSITION = __sndPos*;

template <typename T>
class sndCList {
 public:
  sndCList() = default;
  sndCList(const sndCList&) = delete;
  sndCList& operator=(const sndCList&) = delete;
  ~sndCList() { RemoveAll(); }

  uint32_t GetCount() const { return m_ulCount; }
  bool IsEmpty() const { return m_ulCount == 0; }
  SND_POSITION GetHeadPosition() const { return Pos(m_pHead); }
  SND_POSITION GetTailPosition() const { return Pos(m_pTail); }
  T& GetHead() const { return m_pHead->value; }
  T& GetTail() const { return m_pTail->value; }
  T& GetAt(SND_POSITION pos) const { return NodeOf(pos)->value; }
  // The value at pos; pos moves to the next node (null after the last).
  T& GetNext(SND_POSITION& pos) const {
    Node* node = NodeOf(pos);
    pos = Pos(node->next);
    return node->value;
  }
  T& GetPrev(SND_POSITION& pos) const {
    Node* node = NodeOf(pos);
    pos = Pos(node->previous);
    return node->value;
  }
  static SND_POSITION Next(SND_POSITION pos) { return pos == nullptr ? nullptr : Pos(NodeOf(pos)->next); }
  static SND_POSITION Previous(SND_POSITION pos) { return pos == nullptr ? nullptr : Pos(NodeOf(pos)->previous); }

  bool AddHead(const T& value) {
    Node* node = NewNode(value);
    if (node == nullptr) return false;
    node->next = m_pHead;
    if (m_pHead != nullptr) m_pHead->previous = node; else m_pTail = node;
    m_pHead = node;
    ++m_ulCount;
    return true;
  }
  bool AddTail(const T& value) {
    Node* node = NewNode(value);
    if (node == nullptr) return false;
    node->previous = m_pTail;
    if (m_pTail != nullptr) m_pTail->next = node; else m_pHead = node;
    m_pTail = node;
    ++m_ulCount;
    return true;
  }
  // The removed value; the list must not be empty.
  T RemoveHead() {
    const T value = m_pHead->value;
    RemoveAt(Pos(m_pHead));
    return value;
  }
  T RemoveTail() {
    const T value = m_pTail->value;
    RemoveAt(Pos(m_pTail));
    return value;
  }
  void RemoveAt(SND_POSITION pos) {
    Node* node = NodeOf(pos);
    if (node == nullptr) return;
    if (node->previous != nullptr) node->previous->next = node->next; else m_pHead = node->next;
    if (node->next != nullptr) node->next->previous = node->previous; else m_pTail = node->previous;
    --m_ulCount;
    node->~Node();
    SndTool::Free(node);
  }
  // Frees the nodes, not what their values point at.
  void RemoveAll() {
    while (m_pHead != nullptr) RemoveAt(Pos(m_pHead));
  }
  // The first node after `start` (from the head when null) whose value equals.
  SND_POSITION Find(const T& value, SND_POSITION start = nullptr) const {
    for (Node* node = start != nullptr ? NodeOf(start)->next : m_pHead; node != nullptr; node = node->next)
      if (node->value == value) return Pos(node);
    return nullptr;
  }
  // The n-th node, none when n is not below the count.
  SND_POSITION FindIndex(uint32_t n) const {
    if (n >= m_ulCount) return nullptr;
    Node* node = m_pHead;
    while (n-- > 0) node = node->next;
    return Pos(node);
  }

 private:
  struct Node {
    Node* next;
    Node* previous;
    T value;
  };
  static SND_POSITION Pos(Node* node) { return reinterpret_cast<SND_POSITION>(node); }
  static Node* NodeOf(SND_POSITION pos) { return reinterpret_cast<Node*>(pos); }
  static Node* NewNode(const T& value) {
    void* memory = SndTool::Alloc(sizeof(Node));
    return memory == nullptr ? nullptr : new (memory) Node{nullptr, nullptr, value};
  }

  Node* m_pHead = nullptr;
  Node* m_pTail = nullptr;
  uint32_t m_ulCount = 0;
};
