// Red-black linking, rebalancing, stepping and unlinking over a header node.
#include "platform/host/rbtree.h"

#include <utility>

namespace host {

using Node = SacRBTreeBase::TreeNodeBase;

// Node must not be null, since its left link is read at once; a node without a left child is its
// own minimum.
Node* Node::Minimum(Node* node) {
  while (node->left != nullptr) node = node->left;
  return node;
}

Node* Node::Maximum(Node* node) {
  while (node->right != nullptr) node = node->right;
  return node;
}

Node* Node::Successor(Node* node) {
  // The header of an empty tree has a null parent too, so stepping from the end position there
  // stays on the header.
  if (node->parent == nullptr) return node;
  if (node->right != nullptr) return Minimum(node->right);
  Node* up = node->parent;
  // Climbs while node is a right child; the first ancestor entered from its left side is next in
  // order. For root 10 with right child 20, stepping from 20 climbs to 10 and stops there, because
  // the header's right link is 20 and not 10, and the header is returned.
  while (node == up->right) {
    node = up;
    up = up->parent;
  }
  // Around the header the climb ends on a node whose right link is the node reached.
  return node->right != up ? up : node;
}

Node* Node::Predecessor(Node* node) {
  if (node->parent == nullptr) return node;
  // The root also satisfies parent->parent == node, so the colour tells them apart: the header
  // stays red, while insertion and removal leave the root black.
  if (node->colour == Red && node->parent->parent == node) return node->right;  // the header
  if (node->left != nullptr) return Maximum(node->left);
  Node* up = node->parent;
  while (node == up->left) {
    node = up;
    up = up->parent;
  }
  return node->left != up ? up : node;
}

void SacRBTreeBase::Init() {
  m_header.parent = nullptr;
  m_header.left = &m_header;
  m_header.right = &m_header;
  // Predecessor recognises the header by this colour.
  m_header.colour = Red;
  m_count = 0;
}

// Needs a right child on x. In-order sequence is unchanged by a rotation, so the header's leftmost
// and rightmost links stay right without an update.
void SacRBTreeBase::RotateLeft(Node* x, Node*& root) {
  Node* y = x->right;
  x->right = y->left;
  if (y->left != nullptr) y->left->parent = x;
  y->parent = x->parent;
  // The root must be tested first: its parent is the header, whose left and right links are the
  // extremes of the tree and not child links.
  if (x == root) {
    root = y;
  } else if (x == x->parent->left) {
    x->parent->left = y;
  } else {
    x->parent->right = y;
  }
  y->left = x;
  x->parent = y;
}

void SacRBTreeBase::RotateRight(Node* x, Node*& root) {
  Node* y = x->left;
  x->left = y->right;
  if (y->right != nullptr) y->right->parent = x;
  y->parent = x->parent;
  if (x == root) {
    root = y;
  } else if (x == x->parent->right) {
    x->parent->right = y;
  } else {
    x->parent->left = y;
  }
  y->right = x;
  x->parent = y;
}

// The chosen side of parent must be empty, as its link is overwritten without a look. The header
// may be the parent only while the tree is empty, or the existing root would be lost.
void SacRBTreeBase::InternalInsertBase(Node* node, Node* parent, bool asLeft) {
  node->parent = parent;
  node->left = nullptr;
  node->right = nullptr;
  node->colour = Red;
  if (parent == &m_header) {
    // The first node is root, leftmost and rightmost whichever side it is asked for.
    m_header.parent = node;
    m_header.left = node;
    m_header.right = node;
  } else if (asLeft) {
    parent->left = node;
    // Only a left child of the leftmost node can be a new minimum; a right child of it comes later
    // in order.
    if (parent == m_header.left) m_header.left = node;
  } else {
    parent->right = node;
    if (parent == m_header.right) m_header.right = node;
  }
  InternalInsertRebalance(node);
}

void SacRBTreeBase::InternalInsertRebalance(Node* x) {
  Node*& root = m_header.parent;
  // A red parent cannot be the root, which is black, so the grandparent read below is a real node
  // and not the header.
  while (x != root && x->parent->colour == Red) {
    Node* xp = x->parent;
    Node* xpp = xp->parent;
    if (xp == xpp->left) {
      Node* uncle = xpp->right;
      if (uncle != nullptr && uncle->colour == Red) {
        xp->colour = Black;
        uncle->colour = Black;
        xpp->colour = Red;
        // Recolouring keeps the black count of each path through xpp but may leave xpp red under a
        // red parent, so the check resumes two levels up.
        x = xpp;
      } else {
        // An inner child is first rotated to the outside, because the final rotation at the
        // grandparent would otherwise leave two reds in a row.
        if (x == xp->right) {
          x = xp;
          RotateLeft(x, root);
        }
        x->parent->colour = Black;
        x->parent->parent->colour = Red;
        RotateRight(x->parent->parent, root);
      }
    } else {
      Node* uncle = xpp->left;
      if (uncle != nullptr && uncle->colour == Red) {
        xp->colour = Black;
        uncle->colour = Black;
        xpp->colour = Red;
        x = xpp;
      } else {
        // Inserting 10, 30, 20 comes here: 20 is the left child of 30, and rotating right at 30
        // gives the chain 10, 20, 30 that the next steps expect.
        if (x == xp->left) {
          x = xp;
          RotateRight(x, root);
        }
        x->parent->colour = Black;
        x->parent->parent->colour = Red;
        // Inserting 1, 2, 3 ends here with 2 as black root over red 1 and 3. The parent of x is
        // now black, so the loop stops.
        RotateLeft(x->parent->parent, root);
      }
    }
  }
  // Recolouring may have turned the root red; blackening it adds one to every path alike.
  root->colour = Black;
  ++m_count;
}

void SacRBTreeBase::FixupDelete(Node* z, Node*& root, Node*& leftmost, Node*& rightmost) {
  Node* y = z;  // the node that leaves its place
  Node* x = nullptr;
  // Tracked apart from x, because x may be null and then cannot tell where the gap is.
  Node* xParent = nullptr;
  if (y->left == nullptr) {
    x = y->right;
  } else if (y->right == nullptr) {
    x = y->left;
  } else {
    // With two children, the successor is the minimum of the right subtree; it has no left child,
    // so at most one child has to be moved up.
    y = y->right;
    while (y->left != nullptr) y = y->left;
    x = y->right;
  }
  if (y != z) {
    // The successor y takes z's place, links and colour.
    z->left->parent = y;
    y->left = z->left;
    if (y != z->right) {
      xParent = y->parent;
      if (x != nullptr) x->parent = y->parent;
      // Here y was reached by at least one step left, so it is its parent's left child.
      y->parent->left = x;
      y->right = z->right;
      z->right->parent = y;
    } else {
      xParent = y;
    }
    if (root == z) {
      root = y;
    } else if (z->parent->left == z) {
      z->parent->left = y;
    } else {
      z->parent->right = y;
    }
    y->parent = z->parent;
    // The place of z keeps its colour, so any missing black is at the old place of y. A node with
    // two children is neither leftmost nor rightmost, so this branch leaves those links alone.
    std::swap(y->colour, z->colour);
    y = z;  // y now names the node actually removed, with the colour that left the tree
  } else {
    xParent = y->parent;
    if (x != nullptr) x->parent = y->parent;
    if (root == z) {
      root = x;
    } else if (z->parent->left == z) {
      z->parent->left = x;
    } else {
      z->parent->right = x;
    }
    // With z the root, its parent is the header.
    if (leftmost == z) leftmost = z->right == nullptr ? z->parent : Node::Minimum(x);
    // Removing the only node sets both extremes to the header and the root to null, the same links
    // that Init makes.
    if (rightmost == z) rightmost = z->left == nullptr ? z->parent : Node::Maximum(x);
  }
  // Taking out a red node changes no black count. After a black one, paths through x are one black
  // short, and the loop moves that shortage up or settles it.
  if (y->colour != Red) {
    while (x != root && (x == nullptr || x->colour == Black)) {
      if (x == xParent->left) {
        Node* w = xParent->right;
        // A red sibling is rotated above the parent, so that the new sibling is black and the
        // cases below apply.
        if (w->colour == Red) {
          w->colour = Black;
          xParent->colour = Red;
          RotateLeft(xParent, root);
          w = xParent->right;
        }
        if ((w->left == nullptr || w->left->colour == Black) &&
            (w->right == nullptr || w->right->colour == Black)) {
          w->colour = Red;
          x = xParent;
          xParent = xParent->parent;
        } else {
          if (w->right == nullptr || w->right->colour == Black) {
            if (w->left != nullptr) w->left->colour = Black;
            w->colour = Red;
            RotateRight(w, root);
            w = xParent->right;
          }
          // Removing 1 from black 2 with black children 1 and 3, and red 4 under 3, ends here: 3
          // becomes the black root over black 2 and 4.
          w->colour = xParent->colour;
          xParent->colour = Black;
          if (w->right != nullptr) w->right->colour = Black;
          RotateLeft(xParent, root);
          break;
        }
      } else {
        // The sibling cannot be null: its side holds at least one black node more than the side of
        // x.
        Node* w = xParent->left;
        if (w->colour == Red) {
          w->colour = Black;
          xParent->colour = Red;
          RotateRight(xParent, root);
          w = xParent->left;
        }
        if ((w->right == nullptr || w->right->colour == Black) &&
            (w->left == nullptr || w->left->colour == Black)) {
          w->colour = Red;
          x = xParent;
          xParent = xParent->parent;
        } else {
          if (w->left == nullptr || w->left->colour == Black) {
            if (w->right != nullptr) w->right->colour = Black;
            w->colour = Red;
            RotateLeft(w, root);
            w = xParent->left;
          }
          w->colour = xParent->colour;
          xParent->colour = Black;
          if (w->left != nullptr) w->left->colour = Black;
          RotateRight(xParent, root);
          break;
        }
      }
    }
    // A red x makes up for the missing black by turning black itself.
    if (x != nullptr) x->colour = Black;
  }
  // Cleared last, since the steps above still read these links; a null parent also marks the node
  // as outside any tree.
  z->left = z->right = z->parent = nullptr;
}

// Node must be linked in this tree. The header links go in by reference, so root and extremes are
// updated in place.
void SacRBTreeBase::Erase(Node* node) {
  FixupDelete(node, m_header.parent, m_header.left, m_header.right);
  --m_count;
}

}  // namespace host
