// Intrusive singly linked queue and unbalanced binary search tree over records with `left` and `right`
// links and a `key`, as the framework's thread-local storage keeps its records.
#pragma once

namespace Quor {
namespace BinaryTree {

// A queue chained through the records' `left` link (Link 0).
template <class T, int Link>
class BinaryTreeStackRoot {
  static_assert(Link == 0, "the queue is chained through the left link");

 public:
  BinaryTreeStackRoot() = default;
  BinaryTreeStackRoot(const BinaryTreeStackRoot&) = delete;
  BinaryTreeStackRoot& operator=(const BinaryTreeStackRoot&) = delete;
  virtual ~BinaryTreeStackRoot() = default;

  virtual void PushFront(T& record) {
    record.left = m_first;
    m_first = &record;
    if (m_last == nullptr) m_last = &record;
  }
  virtual void PushBack(T& record) {
    record.left = nullptr;
    if (m_last != nullptr) {
      m_last->left = &record;
    } else {
      m_first = &record;
    }
    m_last = &record;
  }
  // The first record, unlinked; null when empty.
  virtual T* PopFront() {
    T* record = m_first;
    if (record == nullptr) return nullptr;
    m_first = record->left;
    if (m_first == nullptr) m_last = nullptr;
    record->left = nullptr;
    record->right = nullptr;
    return record;
  }

  T* First() const { return m_first; }

 private:
  T* m_first = nullptr;
  T* m_last = nullptr;
};

// Ordered by key, equal keys to the right.
template <class T, class Key>
class BinaryTreeRoot {
 public:
  BinaryTreeRoot() = default;
  BinaryTreeRoot(const BinaryTreeRoot&) = delete;
  BinaryTreeRoot& operator=(const BinaryTreeRoot&) = delete;
  virtual ~BinaryTreeRoot() = default;

  T* Root() const { return m_root; }

  T* Find(Key key) const {
    T* at = m_root;
    while (at != nullptr && at->key != key) at = key < at->key ? at->left : at->right;
    return at;
  }

  void Insert(T* record) {
    record->left = nullptr;
    record->right = nullptr;
    T** link = &m_root;
    while (*link != nullptr) link = record->key < (*link)->key ? &(*link)->left : &(*link)->right;
    *link = record;
  }

  // Plain deletion: a record with two children gives way to the rightmost record of its left subtree.
  // False when the record is not in the tree.
  bool Remove(T* record) {
    T** link = FindLink(record);
    if (link == nullptr) return false;
    T* replacement;
    if (record->left == nullptr) {
      replacement = record->right;
    } else if (record->right == nullptr) {
      replacement = record->left;
    } else {
      T** rightmost = &record->left;
      while ((*rightmost)->right != nullptr) rightmost = &(*rightmost)->right;
      replacement = *rightmost;
      *rightmost = replacement->left;
      replacement->left = record->left;
      replacement->right = record->right;
    }
    *link = replacement;
    record->left = nullptr;
    record->right = nullptr;
    return true;
  }

  void Clear() { m_root = nullptr; }

  // Calls fn(record) in key order; fn must not change the tree.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    Walk(m_root, fn);
  }

 private:
  // The link that points at record, following its key and, should equal keys have been rearranged by a
  // deletion, searching the whole tree.
  T** FindLink(T* record) {
    T** link = &m_root;
    while (*link != nullptr && *link != record) {
      link = record->key < (*link)->key ? &(*link)->left : &(*link)->right;
    }
    if (*link == record) return link;
    return SearchLink(&m_root, record);
  }

  static T** SearchLink(T** link, T* record) {
    if (*link == nullptr) return nullptr;
    if (*link == record) return link;
    T** found = SearchLink(&(*link)->left, record);
    return found != nullptr ? found : SearchLink(&(*link)->right, record);
  }

  template <class Fn>
  static void Walk(T* at, Fn& fn) {
    if (at == nullptr) return;
    Walk(at->left, fn);
    T* right = at->right;
    fn(at);
    Walk(right, fn);
  }

  T* m_root = nullptr;
};

}  // namespace BinaryTree
}  // namespace Quor
