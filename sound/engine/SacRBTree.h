// The sound engine's red-black tree and the ordered set over it. A header node holds the leftmost,
// rightmost and root links and is the end position. Nodes come one at a time from the sound memory
// service; the tree takes no lock.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "platform/host/rbtree.h"
#include "sound/engine/RuloContainers.h"

namespace SndQuor {

template <typename T>
struct IsLessThanFunctor {
  bool operator()(const T& a, const T& b) const { return a < b; }
};

template <typename T>
struct IdentityFunctor {
  const T& operator()(const T& value) const { return value; }
};

// The host's one red-black tree, which the framework's containers stand on too.
using SacRBTreeBase = host::SacRBTreeBase;

template <typename Value, typename Key, typename Interface, typename Tag, typename Less, typename KeyOf>
class SacRBTree : public SacRBTreeBase {
 public:
  struct Node : TreeNodeBase {
    Value value;
  };

  class Iterator {
   public:
    explicit Iterator(TreeNodeBase* node = nullptr) : m_node(node) {}
    const Value& operator*() const { return static_cast<Node*>(m_node)->value; }
    const Value* operator->() const { return &static_cast<Node*>(m_node)->value; }
    Iterator& operator++() {
      m_node = TreeNodeBase::Successor(m_node);
      return *this;
    }
    Iterator& operator--() {
      m_node = TreeNodeBase::Predecessor(m_node);
      return *this;
    }
    bool operator==(const Iterator& other) const { return m_node == other.m_node; }
    bool operator!=(const Iterator& other) const { return m_node != other.m_node; }
    TreeNodeBase* GetNode() const { return m_node; }

   private:
    TreeNodeBase* m_node;
  };

  SacRBTree() { Init(); }
  ~SacRBTree() { Clear(); }

  uint32_t Size() const { return Count(); }
  Iterator Begin() { return Iterator(Leftmost()); }
  Iterator End() { return Iterator(Header()); }

  // (position, inserted): an equal element already present is returned with false. The position is
  // the end when the node cannot be allocated.
  std::pair<Iterator, bool> InsertUnique(const Value& value) {
    const Key& key = KeyOf()(value);
    TreeNodeBase* parent = Header();
    TreeNodeBase* node = Root();
    bool wentLeft = true;
    while (node != nullptr) {
      parent = node;
      wentLeft = Less()(key, KeyOf()(ValueOf(node)));
      node = wentLeft ? node->left : node->right;
    }
    TreeNodeBase* candidate = parent;
    if (wentLeft) {
      if (parent == Leftmost() || parent == Header()) return {Insert(parent, value), true};
      candidate = TreeNodeBase::Predecessor(parent);
    }
    if (Less()(KeyOf()(ValueOf(candidate)), key)) return {Insert(parent, value), true};
    return {Iterator(candidate), false};
  }

  Iterator Find(const Key& key) {
    TreeNodeBase* best = Header();
    TreeNodeBase* node = Root();
    while (node != nullptr) {
      if (!Less()(KeyOf()(ValueOf(node)), key)) {
        best = node;
        node = node->left;
      } else {
        node = node->right;
      }
    }
    if (best == Header() || Less()(key, KeyOf()(ValueOf(best)))) return End();
    return Iterator(best);
  }

  Iterator Erase(Iterator position) {
    if (position == End()) return position;
    Iterator next = position;
    ++next;
    TreeNodeBase* node = position.GetNode();
    SacRBTreeBase::Erase(node);
    FreeNode(static_cast<Node*>(node));
    return next;
  }

  void Clear() {
    ClearSubtree(Root());
    Init();
  }

 private:
  static const Value& ValueOf(TreeNodeBase* node) { return static_cast<Node*>(node)->value; }

  Iterator Insert(TreeNodeBase* parent, const Value& value) {
    void* memory = Interface::Alloc(sizeof(Node));
    if (memory == nullptr) return End();
    Node* node = new (memory) Node();
    node->value = value;
    const bool left = parent == Header() || Less()(KeyOf()(value), KeyOf()(ValueOf(parent)));
    InternalInsertBase(node, parent, left);
    return Iterator(node);
  }

  static void FreeNode(Node* node) {
    node->~Node();
    Interface::Free(node);
  }

  static void ClearSubtree(TreeNodeBase* node) {
    if (node == nullptr) return;
    ClearSubtree(node->left);
    TreeNodeBase* right = node->right;
    FreeNode(static_cast<Node*>(node));
    ClearSubtree(right);
  }
};

// Memory-tag marker without tags.
template <int N>
struct TagMarker {
  static int Get(const char*) { return 0; }
  static void Associate(char*) {}
};

// An ordered set of unique values.
template <typename T, typename Less = IsLessThanFunctor<T>>
class SacSet : public SacRBTree<T, T, RuloQuorContainerInterface, TagMarker<0>, Less, IdentityFunctor<T>> {};

}  // namespace SndQuor
