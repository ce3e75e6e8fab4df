// Red-black rebalancing of the sound engine's tree (the textbook insertion and deletion fix-ups, with
// a header node that holds the leftmost, rightmost and root links).
#include "sound/engine/SacRBTree.h"

namespace SndQuor {

using Node = SacRBTreeBase::TreeNodeBase;

Node* Node::Minimum(Node* node) {
  while (node->left != nullptr) node = node->left;
  return node;
}

Node* Node::Maximum(Node* node) {
  while (node->right != nullptr) node = node->right;
  return node;
}

Node* Node::Successor(Node* node) {
  // Only the header of an empty tree has a null parent; it is its own successor.
  if (node->parent == nullptr) return node;
  if (node->right != nullptr) return Minimum(node->right);
  Node* parent = node->parent;
  // Climb while node is a right child. From a root without a right child the climb goes one step
  // too far, since header.right is that root: node becomes the header and parent the root, which
  // the test below recognises.
  while (node == parent->right) {
    node = parent;
    parent = parent->parent;
  }
  // From the rightmost node the walk ends at the header (its root's parent).
  if (node->right != parent) node = parent;
  return node;
}

// Steps back in order; from the header, the end position, it gives the rightmost node. The root's
// grandparent link also leads back to itself, so only the colour tells the two apart: the header
// stays red and a settled root is black.
Node* Node::Predecessor(Node* node) {
  if (node->parent == nullptr) return node;
  // The header: red, and its root's parent is the header itself.
  if (node->colour == kRed && node->parent != nullptr && node->parent->parent == node) return node->right;
  if (node->left != nullptr) return Maximum(node->left);
  Node* parent = node->parent;
  // InsertUnique tests for the leftmost node before calling, so it never climbs from there.
  while (node == parent->left) {
    node = parent;
    parent = parent->parent;
  }
  return parent;
}

void SacRBTreeBase::Init() {
  // Both links point at the header itself, so Begin equals End in an empty tree. Nodes are not
  // freed here; Clear does that first.
  m_header.left = m_header.right = &m_header;
  m_header.parent = nullptr;
  m_header.colour = kRed;
  m_count = 0;
}

namespace {

// Lifts x's right child, which must exist, above x and keeps the order: with x = 1, y = 3 and
// y->left = 2, node 2 becomes x's right child.
void RotateLeft(Node* x, Node*& root) {
  Node* y = x->right;
  x->right = y->left;
  if (y->left != nullptr) y->left->parent = x;
  y->parent = x->parent;
  // The root must be tested first: its parent is the header, whose left and right are the tree's
  // extremes and not child links.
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

void RotateRight(Node* x, Node*& root) {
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

}  // namespace

void SacRBTreeBase::InternalInsertBase(Node* node, Node* parent, bool left) {
  Node& header = m_header;
  node->parent = parent;
  node->left = node->right = nullptr;
  node->colour = kRed;
  // First node: it becomes root, leftmost and rightmost at once, whatever left says.
  if (parent == &header) {
    header.parent = node;
    header.left = header.right = node;
  } else if (left) {
    parent->left = node;
    if (parent == header.left) header.left = node;
  } else {
    parent->right = node;
    if (parent == header.right) header.right = node;
  }
  // A reference into the header, so rotations that replace the root update the header too.
  Node*& root = header.parent;
  Node* x = node;
  // A red parent is never the root, which is black, so the grandparent is a real node.
  while (x != root && x->parent->colour == kRed) {
    Node* grand = x->parent->parent;
    if (x->parent == grand->left) {
      Node* uncle = grand->right;
      if (uncle != nullptr && uncle->colour == kRed) {
        // Red uncle: blacken both and move the red two levels up, where it may clash again.
        x->parent->colour = kBlack;
        uncle->colour = kBlack;
        grand->colour = kRed;
        x = grand;
      } else {
        // An inner grandchild is first turned into an outer one. Inserting 10, 5, 7 rotates 5 left
        // under 7, then 10 right, giving 7 with children 5 and 10.
        if (x == x->parent->right) {
          x = x->parent;
          RotateLeft(x, root);
        }
        x->parent->colour = kBlack;
        grand->colour = kRed;
        RotateRight(grand, root);
      }
    } else {
      Node* uncle = grand->left;
      if (uncle != nullptr && uncle->colour == kRed) {
        x->parent->colour = kBlack;
        uncle->colour = kBlack;
        grand->colour = kRed;
        x = grand;
      } else {
        if (x == x->parent->left) {
          x = x->parent;
          RotateRight(x, root);
        }
        x->parent->colour = kBlack;
        grand->colour = kRed;
        RotateLeft(grand, root);
      }
    }
  }
  // Recolouring may have reddened the root; blackening it adds one black to every path alike.
  root->colour = kBlack;
  ++m_count;
}

// Unlinks z and restores the balance, but neither frees z nor changes the count. x is the child
// that fills the gap and may be null, so xParent is tracked separately.
void SacRBTreeBase::FixupDelete(Node* z, Node*& root, Node*& leftmost, Node*& rightmost) {
  Node* y = z;
  Node* x = nullptr;
  Node* xParent = nullptr;
  if (y->left == nullptr) {
    x = y->right;
  } else if (y->right == nullptr) {
    x = y->left;
  } else {
    // With two children, z is replaced by its successor, which has no left child. Nodes are
    // relinked and no values copied, so other nodes keep their addresses.
    y = y->right;
    while (y->left != nullptr) y = y->left;
    x = y->right;
  }
  if (y != z) {
    // The successor y takes z's place and colour.
    z->left->parent = y;
    y->left = z->left;
    if (y != z->right) {
      xParent = y->parent;
      if (x != nullptr) x->parent = y->parent;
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
    // After the swap z carries the colour that really leaves the tree, which the test further down
    // reads through y.
    const uint32_t colour = y->colour;
    y->colour = z->colour;
    z->colour = colour;
    y = z;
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
    // A leftmost z has no left child, so its parent or the minimum of its right subtree follows.
    // For the last node that parent is the header, as after Init.
    if (leftmost == z) leftmost = z->right == nullptr ? z->parent : Node::Minimum(x);
    if (rightmost == z) rightmost = z->left == nullptr ? z->parent : Node::Maximum(x);
  }
  // Losing a red node changes no black count; losing a black one leaves x's side one short.
  if (y->colour != kRed) {
    while (x != root && (x == nullptr || x->colour == kBlack)) {
      if (x == xParent->left) {
        Node* w = xParent->right;
        // A red sibling is rotated away so that the cases below start from a black one.
        if (w->colour == kRed) {
          w->colour = kBlack;
          xParent->colour = kRed;
          RotateLeft(xParent, root);
          w = xParent->right;
        }
        // No red nephew: redden the sibling and pass the shortage up. Deleting 1 from all-black 1,
        // 2, 3 reddens 3 and stops at root 2.
        if ((w->left == nullptr || w->left->colour == kBlack) &&
            (w->right == nullptr || w->right->colour == kBlack)) {
          w->colour = kRed;
          x = xParent;
          xParent = xParent->parent;
        } else {
          // Only the near nephew is red; this rotation puts a red node on the far side, which the
          // last step needs.
          if (w->right == nullptr || w->right->colour == kBlack) {
            w->left->colour = kBlack;
            w->colour = kRed;
            RotateRight(w, root);
            w = xParent->right;
          }
          w->colour = xParent->colour;
          xParent->colour = kBlack;
          if (w->right != nullptr) w->right->colour = kBlack;
          RotateLeft(xParent, root);
          break;
        }
      } else {
        Node* w = xParent->left;
        if (w->colour == kRed) {
          w->colour = kBlack;
          xParent->colour = kRed;
          RotateRight(xParent, root);
          w = xParent->left;
        }
        if ((w->right == nullptr || w->right->colour == kBlack) &&
            (w->left == nullptr || w->left->colour == kBlack)) {
          w->colour = kRed;
          x = xParent;
          xParent = xParent->parent;
        } else {
          if (w->left == nullptr || w->left->colour == kBlack) {
            w->right->colour = kBlack;
            w->colour = kRed;
            RotateLeft(w, root);
            w = xParent->left;
          }
          w->colour = xParent->colour;
          xParent->colour = kBlack;
          if (w->left != nullptr) w->left->colour = kBlack;
          RotateRight(xParent, root);
          break;
        }
      }
    }
    // A red x makes up for the missing black by turning black.
    if (x != nullptr) x->colour = kBlack;
  }
  z->left = z->right = z->parent = nullptr;
}

}  // namespace SndQuor
