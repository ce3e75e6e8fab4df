// The sound engine's red-black tree and the ordered set over it. A header node holds the leftmost,
// rightmost and root links and is the end position. Nodes come one at a time from the sound memory
// service; the tree takes no lock.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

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

class SacRBTreeBase {
 public:
  static constexpr uint32_t kRed = 0;
  static constexpr uint32_t kBlack = 1;

  struct TreeNodeBase {
    TreeNodeBase* left = nullptr;
    TreeNodeBase* right = nullptr;
    TreeNodeBase* parent = nullptr;
    uint32_t colour = kRed;

    static TreeNodeBase* Minimum(TreeNodeBase* node);
    static TreeNodeBase* Maximum(TreeNodeBase* node);
    // The next node in order; the header after the largest. A node without a parent is its own.
    static TreeNodeBase* Successor(TreeNodeBase* node);
    static TreeNodeBase* Predecessor(TreeNodeBase* node);
  };

  SacRBTreeBase() { Init(); }
  SacRBTreeBase(const SacRBTreeBase&) = delete;
  SacRBTreeBase& operator=(const SacRBTreeBase&) = delete;

  void Init();
  uint32_t Size() const { return m_count; }
  TreeNodeBase* Root() const { return m_header.parent; }
  TreeNodeBase* Leftmost() const { return m_header.left; }
  TreeNodeBase* Rightmost() const { return m_header.right; }
  TreeNodeBase* Header() { return &m_header; }

  // Links node as the left or right child of parent (the header for an empty tree), rebalances and
  // counts it.
  void InternalInsertBase(TreeNodeBase* node, TreeNodeBase* parent, bool left);
  // Unlinks node and rebalances, moving the three header links as needed; the caller frees the node
  // and decrements the count.
  static void FixupDelete(TreeNodeBase* node, TreeNodeBase*& root, TreeNodeBase*& leftmost,
                          TreeNodeBase*& rightmost);

 protected:
  // The header: left = leftmost, right = rightmost, parent = root.
  TreeNodeBase m_header;
  uint32_t m_count = 0;
};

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

  SacRBTree() = default;
  ~SacRBTree() { Clear(); }

  Iterator Begin() { return Iterator(m_header.left); }
  Iterator End() { return Iterator(&m_header); }

  // (position, inserted): an equal element already present is returned with false. The position is
  // the end when the node cannot be allocated.
  std::pair<Iterator, bool> InsertUnique(const Value& value) {
    const Key& key = KeyOf()(value);
    TreeNodeBase* parent = &m_header;
    TreeNodeBase* node = m_header.parent;
    bool wentLeft = true;
    while (node != nullptr) {
      parent = node;
      wentLeft = Less()(key, KeyOf()(ValueOf(node)));
      node = wentLeft ? node->left : node->right;
    }
    TreeNodeBase* candidate = parent;
    if (wentLeft) {
      if (parent == m_header.left || parent == &m_header) return {Insert(parent, value), true};
      candidate = TreeNodeBase::Predecessor(parent);
    }
    if (Less()(KeyOf()(ValueOf(candidate)), key)) return {Insert(parent, value), true};
    return {Iterator(candidate), false};
  }

  Iterator Find(const Key& key) {
    TreeNodeBase* best = &m_header;
    TreeNodeBase* node = m_header.parent;
    while (node != nullptr) {
      if (!Less()(KeyOf()(ValueOf(node)), key)) {
        best = node;
        node = node->left;
      } else {
        node = node->right;
      }
    }
    if (best == &m_header || Less()(key, KeyOf()(ValueOf(best)))) return End();
    return Iterator(best);
  }

  Iterator Erase(Iterator position) {
    if (position == End()) return position;
    Iterator next = position;
    ++next;
    TreeNodeBase* node = position.GetNode();
    FixupDelete(node, m_header.parent, m_header.left, m_header.right);
    FreeNode(static_cast<Node*>(node));
    --m_count;
    return next;
  }

  void Clear() {
    ClearSubtree(m_header.parent);
    Init();
  }

 private:
  static const Value& ValueOf(TreeNodeBase* node) { return static_cast<Node*>(node)->value; }

  Iterator Insert(TreeNodeBase* parent, const Value& value) {
    void* memory = Interface::Alloc(sizeof(Node));
    if (memory == nullptr) return End();
    Node* node = new (memory) Node();
    node->value = value;
    const bool left = parent == &m_header || Less()(KeyOf()(value), KeyOf()(ValueOf(parent)));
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
