// The untyped red-black tree under the ordered containers of the framework and of the sound engine.
// The header node's links point at the leftmost node, the rightmost node and the root; the typed
// containers find the insertion place by their own ordering and call this base to link, rebalance,
// step and unlink. The base never compares keys and allocates nothing.
#pragma once

#include <cstdint>

namespace host {

class SacRBTreeBase {
 public:
  enum Colour : uint32_t { Red = 0, Black = 1 };

  struct TreeNodeBase {
    TreeNodeBase* left = nullptr;
    TreeNodeBase* right = nullptr;
    TreeNodeBase* parent = nullptr;
    uint32_t colour = Black;

    TreeNodeBase() = default;
    // Copying a node copies only its colour: links belong to the tree it is in.
    TreeNodeBase(const TreeNodeBase& other) : colour(other.colour) {}
    TreeNodeBase& operator=(const TreeNodeBase& other) {
      colour = other.colour;
      return *this;
    }

    // The smallest and the largest node of the subtree under node.
    static TreeNodeBase* Minimum(TreeNodeBase* node);
    static TreeNodeBase* Maximum(TreeNodeBase* node);
    // In-order steps; a node outside any tree (no parent) stays where it is. Forward from the
    // rightmost node reaches the header (the end position); back from the header reaches the rightmost.
    static TreeNodeBase* Successor(TreeNodeBase* node);
    static TreeNodeBase* Predecessor(TreeNodeBase* node);
  };

  // Links null, colour black, count 0: call Init before use.
  SacRBTreeBase() = default;
  SacRBTreeBase(const SacRBTreeBase&) = delete;
  SacRBTreeBase& operator=(const SacRBTreeBase&) = delete;

  // The empty tree: no root, leftmost and rightmost at the header, header red.
  void Init();

  // Links node as parent's left (asLeft) or right child, parent being the header for the first node,
  // then rebalances.
  void InternalInsertBase(TreeNodeBase* node, TreeNodeBase* parent, bool asLeft);
  // Restores the red-black rules after node was linked red; counts the node.
  void InternalInsertRebalance(TreeNodeBase* node);
  // Unlinks node, clears its links and restores the rules, moving the three header links as needed;
  // the caller frees node and lowers count.
  static void FixupDelete(TreeNodeBase* node, TreeNodeBase*& root, TreeNodeBase*& leftmost,
                          TreeNodeBase*& rightmost);
  // FixupDelete on this tree's own links, count lowered.
  void Erase(TreeNodeBase* node);

  TreeNodeBase* Header() { return &m_header; }
  TreeNodeBase* Root() const { return m_header.parent; }
  TreeNodeBase* Leftmost() const { return m_header.left; }
  TreeNodeBase* Rightmost() const { return m_header.right; }
  uint32_t Count() const { return m_count; }

 private:
  static void RotateLeft(TreeNodeBase* x, TreeNodeBase*& root);
  static void RotateRight(TreeNodeBase* x, TreeNodeBase*& root);

  // left = leftmost, right = rightmost, parent = root.
  TreeNodeBase m_header;
  uint32_t m_count = 0;
};

}  // namespace host
