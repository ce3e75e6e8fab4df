/*
 * Checks the untyped red-black tree base, which links and rebalances nodes but knows nothing of
 * keys. A small multimap finds the insertion place, owns the nodes and hands them to the base. Its
 * Check walks the whole tree after changes, testing colours, parent links, black heights and the
 * cached ends, and returns the keys so that tests can compare them with an expected order.
 */
#include "framework/rbtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

using Quor::SacRBTreeBase;
using Node = SacRBTreeBase::TreeNodeBase;

struct KeyNode : Node {
  int key = 0;
};

// A minimal multimap over the base, as the typed containers use it: the container finds the place,
// the base links and rebalances.
class Tree {
 public:
  // Init has to run before the first insertion: until then the leftmost link is null and the
  // header black, as the first test shows.
  Tree() { base.Init(); }

  KeyNode* Insert(int key) {
    auto node = std::make_unique<KeyNode>();
    node->key = key;
    // In an empty tree the loop does not run, so the node is linked as the left child of the
    // header.
    Node* parent = base.Header();
    bool asLeft = true;
    for (Node* at = base.Root(); at != nullptr;) {
      parent = at;
      // Equal keys go to the right, so duplicates keep their order of insertion.
      asLeft = key < static_cast<KeyNode*>(at)->key;
      at = asLeft ? at->left : at->right;
    }
    base.InternalInsertBase(node.get(), parent, asLeft);
    // Taken before the move empties the pointer. The node itself does not move, so the links made
    // by the base stay good.
    KeyNode* raw = node.get();
    nodes.push_back(std::move(node));
    return raw;
  }

  void Erase(KeyNode* node) {
    // Unlinking comes first, because the next line destroys the node whose links the base still
    // needs.
    base.Erase(node);
    nodes.erase(std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n.get() == node; }));
  }

  // Checks every rule and returns the keys in order.
  std::vector<int> Check() {
    Node* header = base.Header();
    Node* root = base.Root();
    EXPECT_EQ(header->colour, uint32_t{SacRBTreeBase::Red});
    EXPECT_EQ(base.Count(), nodes.size());
    if (root == nullptr) {
      // In an empty tree both ends must point back at the header, also after the last node is
      // erased.
      EXPECT_EQ(base.Leftmost(), header);
      EXPECT_EQ(base.Rightmost(), header);
      return {};
    }
    EXPECT_EQ(root->parent, header);
    EXPECT_EQ(root->colour, uint32_t{SacRBTreeBase::Black});
    Node* lo = root;
    while (lo->left != nullptr) lo = lo->left;
    Node* hi = root;
    while (hi->right != nullptr) hi = hi->right;
    EXPECT_EQ(base.Leftmost(), lo);
    EXPECT_EQ(base.Rightmost(), hi);
    BlackHeight(root);

    std::vector<int> forward;
    for (Node* n = base.Leftmost(); n != header; n = Node::Successor(n)) {
      forward.push_back(static_cast<KeyNode*>(n)->key);
      // Stops a walk over damaged links, which could otherwise go round for ever.
      if (forward.size() > nodes.size()) break;
    }
    std::vector<int> backward;
    // The predecessor of the header is the rightmost node, so the backward walk starts there and
    // ends at the leftmost.
    for (Node* n = Node::Predecessor(header); n != header && backward.size() <= nodes.size();) {
      backward.push_back(static_cast<KeyNode*>(n)->key);
      if (n == base.Leftmost()) break;
      n = Node::Predecessor(n);
    }
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    EXPECT_TRUE(std::is_sorted(forward.begin(), forward.end()));
    return forward;
  }

  SacRBTreeBase base;
  std::vector<std::unique_ptr<KeyNode>> nodes;

 private:
  // Returns the number of black nodes on the way down, counting a null child as 1. For a black
  // root with two red leaves each leaf gives 1 and the root 2. Both sides must agree at every
  // node, and a red node may not have a red child.
  int BlackHeight(Node* n) {
    if (n == nullptr) return 1;
    EXPECT_TRUE(n->left == nullptr || n->left->parent == n);
    EXPECT_TRUE(n->right == nullptr || n->right->parent == n);
    if (n->colour == SacRBTreeBase::Red) {
      EXPECT_TRUE(n->left == nullptr || n->left->colour == SacRBTreeBase::Black);
      EXPECT_TRUE(n->right == nullptr || n->right->colour == SacRBTreeBase::Black);
    }
    const int left = BlackHeight(n->left);
    EXPECT_EQ(left, BlackHeight(n->right));
    return left + (n->colour == SacRBTreeBase::Black ? 1 : 0);
  }
};

TEST(SacRBTreeBase, EmptyTreeStepsNowhere) {
  SacRBTreeBase fresh;
  EXPECT_EQ(fresh.Root(), nullptr);
  EXPECT_EQ(fresh.Leftmost(), nullptr);
  EXPECT_EQ(fresh.Header()->colour, uint32_t{SacRBTreeBase::Black});
  Tree tree;
  Node* header = tree.base.Header();
  EXPECT_EQ(tree.base.Leftmost(), header);
  EXPECT_EQ(tree.base.Rightmost(), header);
  // Stepping from an empty tree's header, or from a node that was never linked, returns the same
  // node.
  EXPECT_EQ(Node::Successor(header), header);
  EXPECT_EQ(Node::Predecessor(header), header);
  KeyNode loose;
  EXPECT_EQ(Node::Successor(&loose), &loose);
  EXPECT_EQ(Node::Predecessor(&loose), &loose);
}

TEST(SacRBTreeBase, IncreasingInsertsStayBalanced) {
  Tree tree;
  for (int k = 1; k <= 7; ++k) {
    // Each key as the right child of the current rightmost node, as an ordered container appends.
    auto node = std::make_unique<KeyNode>();
    node->key = k;
    Node* parent = tree.base.Root() == nullptr ? tree.base.Header() : tree.base.Rightmost();
    tree.base.InternalInsertBase(node.get(), parent, tree.base.Root() == nullptr);
    tree.nodes.push_back(std::move(node));
  }
  EXPECT_EQ(tree.Check(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(static_cast<KeyNode*>(tree.base.Leftmost())->key, 1);
  EXPECT_EQ(static_cast<KeyNode*>(tree.base.Rightmost())->key, 7);
  EXPECT_EQ(tree.base.Count(), 7u);
  EXPECT_EQ(Node::Successor(tree.base.Rightmost()), tree.base.Header());
}

TEST(SacRBTreeBase, RemovingRootOrOnlyNodeKeepsEnds) {
  Tree tree;
  tree.Insert(2);
  tree.Insert(1);
  tree.Insert(3);
  // The root here is 2 with a child on each side. The later erasures cover removing an end and
  // then the only node left.
  tree.Erase(static_cast<KeyNode*>(tree.base.Root()));
  EXPECT_EQ(tree.Check(), (std::vector<int>{1, 3}));
  tree.Erase(static_cast<KeyNode*>(tree.base.Leftmost()));
  tree.Erase(static_cast<KeyNode*>(tree.base.Root()));
  EXPECT_EQ(tree.Check(), std::vector<int>{});
  EXPECT_EQ(tree.base.Root(), nullptr);
}

TEST(SacRBTreeBase, RandomInsertsAndErasesKeepTheRules) {
  std::mt19937 rng(12345);
  Tree tree;
  std::multiset<int> model;
  for (int step = 0; step < 3000; ++step) {
    // Two steps in three insert, so the tree grows to about 1000 nodes over the 3000 steps.
    if (tree.nodes.empty() || rng() % 3 != 0) {
      const int key = static_cast<int>(rng() % 200);  // duplicates on purpose
      tree.Insert(key);
      model.insert(key);
    } else {
      KeyNode* victim = tree.nodes[rng() % tree.nodes.size()].get();
      // Erasing through find removes one copy, where erasing by key would drop every duplicate.
      // The key is read before Erase destroys the node.
      model.erase(model.find(victim->key));
      tree.Erase(victim);
    }
    // A full check visits every node, so it runs on every 97th step and on each of the last 49.
    if (step % 97 == 0 || step > 2950) {
      ASSERT_EQ(tree.Check(), std::vector<int>(model.begin(), model.end())) << "step " << step;
    }
  }
  while (!tree.nodes.empty()) tree.Erase(tree.nodes.back().get());
  tree.Check();
}

}  // namespace
