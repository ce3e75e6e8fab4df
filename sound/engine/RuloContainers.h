// The sound engine's small containers: the fast map (an unsorted array with a one-entry look-up cache,
// searched from both ends), the pointer vector, the key tuples, the intrusive counted pointer and the
// lazily created singleton. They take their memory from the sound memory service and take no lock:
// each owner guards them with its own.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "sound/engine/rulodefaultquorallocator.h"

// The allocation policy of the containers: memory type 0, allocator 0, default alignment.
struct RuloQuorContainerInterface {
  static void* Alloc(uint32_t bytes) { return RuloExt::Memory::Alloc(bytes, 0); }
  static void Free(void* block) { RuloExt::Memory::Free(block, 0); }
  template <typename T>
  static void Destroy(T* object) {
    object->~T();
  }
};

// ---- Tuples --------------------------------------------------------------------------------------

template <typename A, typename B, typename C = void, typename D = void, typename E = void>
struct Tuple;

template <typename A, typename B>
struct Tuple<A, B, void, void, void> {
  A first;
  B second;
  bool operator==(const Tuple& other) const { return first == other.first && second == other.second; }
};

template <typename A, typename B, typename C>
struct Tuple<A, B, C, void, void> {
  A first;
  B second;
  C third;
  bool operator==(const Tuple& other) const {
    return first == other.first && second == other.second && third == other.third;
  }
};

namespace Rulo {
template <typename A, typename B>
Tuple<A, B> MakeTuple(A a, B b) {
  return Tuple<A, B>{a, b};
}
template <typename A, typename B, typename C>
Tuple<A, B, C> MakeTuple(A a, B b, C c) {
  return Tuple<A, B, C>{a, b, c};
}
}  // namespace Rulo

// ---- Fast map ----------------------------------------------------------------------------------

// Keys are unique: every insertion follows a failed Find of the same key. Erase moves the last entry
// into the hole, so the order is insertion order only until the first erase.
template <typename Key, typename Value>
class RuloFastMap {
 public:
  struct MapAsso {
    Key key;
    Value value;
  };

  explicit RuloFastMap(uint32_t capacity) : m_capacity(capacity), m_cachedKey(), m_pCached(nullptr) {
    m_pBegin = m_pEnd = capacity != 0 ? Storage(capacity) : nullptr;
    if (m_pBegin == nullptr) m_capacity = 0;
  }
  ~RuloFastMap() { Free(); }
  RuloFastMap(const RuloFastMap&) = delete;
  RuloFastMap& operator=(const RuloFastMap&) = delete;

  uint32_t Size() const { return static_cast<uint32_t>(m_pEnd - m_pBegin); }
  uint32_t Capacity() const { return m_capacity; }
  MapAsso* Begin() { return m_pBegin; }
  MapAsso* End() { return m_pEnd; }

  // The key's value or null; a repeated look-up of the same key, hit or miss, is answered by the cache.
  Value* Find(const Key& key) {
    if (!(key == m_cachedKey)) {
      m_cachedKey = key;
      m_pCached = Search(key, m_pEnd);
    }
    return m_pCached != nullptr ? &m_pCached->value : nullptr;
  }

  // Appends an entry for a key that Find has just missed; null when the storage cannot grow.
  Value* InternalInsert(const Key& key, const Value& value) {
    if (Size() >= m_capacity && !Grow()) return nullptr;
    MapAsso* entry = new (m_pEnd) MapAsso{key, value};
    ++m_pEnd;
    m_cachedKey = key;
    m_pCached = entry;
    return &entry->value;
  }

  // Removes the key's entry when present; afterwards the cache remembers the key as absent.
  void Erase(const Key& key) {
    MapAsso* hole = key == m_cachedKey ? m_pCached : Search(key, m_pEnd);
    m_cachedKey = key;
    m_pCached = nullptr;
    if (hole == nullptr) return;
    MapAsso* spare = m_pEnd - 1;
    if (hole != spare) *hole = std::move(*spare);
    spare->~MapAsso();
    m_pEnd = spare;
  }

  // Empties the map and keeps its storage.
  void Clear() {
    while (m_pEnd != m_pBegin) (--m_pEnd)->~MapAsso();
    m_pCached = nullptr;
  }

  // Destroys every entry and frees the storage; the map is not used afterwards.
  void Free() {
    if (m_pBegin == nullptr) return;
    Clear();
    RuloQuorContainerInterface::Free(m_pBegin);
    m_pBegin = m_pEnd = nullptr;
  }

 private:
  static MapAsso* Storage(uint32_t capacity) {
    const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(MapAsso);
    if (bytes > 0xFFFFFFFFu) return nullptr;
    return static_cast<MapAsso*>(RuloQuorContainerInterface::Alloc(static_cast<uint32_t>(bytes)));
  }

  MapAsso* Search(const Key& key, MapAsso* end) {
    if (m_pBegin == end) return nullptr;
    MapAsso* front = m_pBegin;
    MapAsso* back = end - 1;
    while (front <= back) {
      if (front->key == key) return front;
      if (back->key == key) return back;
      --back;
      ++front;
    }
    return nullptr;
  }

  bool Grow() {
    const uint32_t grown = static_cast<uint32_t>(static_cast<float>(m_capacity) * 1.618f) + 1;
    MapAsso* storage = Storage(grown);
    if (storage == nullptr) return false;
    MapAsso* out = storage;
    for (MapAsso* in = m_pBegin; in != m_pEnd; ++in, ++out) {
      new (out) MapAsso{std::move(*in)};
      in->~MapAsso();
    }
    if (m_pCached != nullptr) m_pCached = storage + (m_pCached - m_pBegin);
    if (m_pBegin != nullptr) RuloQuorContainerInterface::Free(m_pBegin);
    m_pBegin = storage;
    m_pEnd = out;
    m_capacity = grown;
    return true;
  }

  uint32_t m_capacity;
  MapAsso* m_pBegin;
  MapAsso* m_pEnd;
  Key m_cachedKey;
  MapAsso* m_pCached;  // the cached key's entry, null for a remembered miss
};

// ---- Pointer vector --------------------------------------------------------------------------------

// A vector of trivially copyable elements (pointers, words); it owns its storage, never the objects.
template <typename T>
class RuloVector {
  static_assert(std::is_trivially_copyable_v<T>, "RuloVector holds plain elements");

 public:
  RuloVector() = default;
  ~RuloVector() { Resize(0); }
  RuloVector(const RuloVector& other) { *this = other; }
  RuloVector& operator=(const RuloVector& other) {
    if (this == &other) return *this;
    if (m_capacity < other.m_size) {
      T* storage = Storage(other.m_capacity);
      if (storage == nullptr) return *this;
      RuloQuorContainerInterface::Free(m_pData);
      m_pData = storage;
      m_capacity = other.m_capacity;
    }
    RuloExt::Memory::MemCopy(m_pData, other.m_pData, other.m_size * sizeof(T));
    m_size = other.m_size;
    return *this;
  }

  uint32_t Size() const { return m_size; }
  uint32_t Capacity() const { return m_capacity; }
  T& operator[](uint32_t i) { return m_pData[i]; }
  const T& operator[](uint32_t i) const { return m_pData[i]; }
  T* Begin() { return m_pData; }
  T* End() { return m_pData + m_size; }

  // Makes room for newSize - size elements at index; false when the storage cannot grow. The size is
  // left to the caller.
  bool Grow(uint32_t newSize, uint32_t index, bool exact) {
    const uint32_t added = newSize - m_size;
    if (m_capacity < newSize) {
      uint32_t capacity = exact ? newSize : m_capacity + m_capacity / 2;
      if (capacity < newSize) capacity = newSize;
      T* storage = Storage(capacity);
      if (storage == nullptr) return false;
      RuloExt::Memory::MemCopy(storage, m_pData, index * sizeof(T));
      RuloExt::Memory::MemCopy(storage + index + added, m_pData + index, (m_size - index) * sizeof(T));
      RuloQuorContainerInterface::Free(m_pData);
      m_pData = storage;
      m_capacity = capacity;
    } else if (index != m_size) {
      RuloExt::Memory::MemMove(m_pData + index + added, m_pData + index, (m_size - index) * sizeof(T));
    }
    return true;
  }

  // Removes size - newSize elements at index, keeping the order of the others.
  void Shrink(uint32_t newSize, uint32_t index) {
    if (newSize >= m_size || newSize == index) return;
    const uint32_t removed = m_size - newSize;
    RuloExt::Memory::MemMove(m_pData + index, m_pData + index + removed,
                             (m_size - index - removed) * sizeof(T));
  }

  bool Resize(uint32_t n) {
    if (n == 0) {
      RuloQuorContainerInterface::Free(m_pData);
      m_pData = nullptr;
      m_capacity = m_size = 0;
      return true;
    }
    if (n > m_size) {
      if (!Grow(n, m_size, true)) return false;
      RuloExt::Memory::MemSet(m_pData + m_size, 0, (n - m_size) * sizeof(T));
    }
    m_size = n;
    return true;
  }

  bool PushBack(const T& value) {
    if (!Grow(m_size + 1, m_size, false)) return false;
    m_pData[m_size++] = value;
    return true;
  }

  void Erase(uint32_t index) {
    if (index >= m_size) return;
    Shrink(m_size - 1, index);
    --m_size;
  }

  void Clear() { m_size = 0; }

 private:
  static T* Storage(uint32_t capacity) {
    const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(T);
    if (bytes > 0xFFFFFFFFu) return nullptr;
    return static_cast<T*>(RuloQuorContainerInterface::Alloc(static_cast<uint32_t>(bytes)));
  }

  uint32_t m_capacity = 0;
  uint32_t m_size = 0;
  T* m_pData = nullptr;
};

// ---- Counted pointer and singleton -------------------------------------------------------------------

namespace SndQuor {

// Holds a counted object (one whose class gives AddRefCounted, ReleaseRefCounted returning the new
// count, and DeleteRefCounted). The release that reaches 0 destroys the object.
template <typename T>
class RefCountedPtr {
 public:
  RefCountedPtr() = default;
  RefCountedPtr(T* object) : m_p(object) {  // NOLINT: converting like the raw pointer it holds
    if (m_p != nullptr) m_p->AddRefCounted();
  }
  RefCountedPtr(const RefCountedPtr& other) : RefCountedPtr(other.m_p) {}
  RefCountedPtr(RefCountedPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
  ~RefCountedPtr() { ReleaseHeld(); }
  RefCountedPtr& operator=(const RefCountedPtr& other) {
    if (m_p == other.m_p) return *this;
    ReleaseHeld();
    m_p = other.m_p;
    if (m_p != nullptr) m_p->AddRefCounted();
    return *this;
  }
  RefCountedPtr& operator=(RefCountedPtr&& other) noexcept {
    if (this != &other) {
      ReleaseHeld();
      m_p = other.m_p;
      other.m_p = nullptr;
    }
    return *this;
  }
  T* GetPtr() const { return m_p; }
  T* operator->() const { return m_p; }
  bool operator!() const { return m_p == nullptr; }
  bool operator==(const RefCountedPtr& other) const { return m_p == other.m_p; }

 private:
  void ReleaseHeld() {
    T* held = m_p;
    m_p = nullptr;
    if (held != nullptr && held->ReleaseRefCounted() == 0) held->DeleteRefCounted();
  }

  T* m_p = nullptr;
};

}  // namespace SndQuor

// Created on first use from the sound memory service; a failed allocation leaves it null and the next
// Instance() tries again. Not guarded: the first call for a class is made by one thread.
template <typename T>
class CDynamicSingleton {
 public:
  static inline T* instance = nullptr;

  static T* Instance() {
    if (instance == nullptr) {
      void* memory = RuloExt::Memory::Alloc(sizeof(T), alignof(T));
      instance = memory != nullptr ? new (memory) T() : nullptr;
    }
    return instance;
  }

  // Destroys the instance and gives its memory back; the next Instance() builds a fresh one.
  static void Destroy() {
    if (instance == nullptr) return;
    instance->~T();
    RuloExt::Memory::Free(instance, alignof(T));
    instance = nullptr;
  }
};

// ---- Client containers -------------------------------------------------------------------------

struct McMapTag {};
struct McArrayTag {};

template <typename Key, typename Value, typename Tag, int Size>
class MetamorphicAssociativeContainer;

// Objects addressed by key: a fast map with value semantics whose entries are never removed (a null
// value stays in place).
template <typename Key, typename Value>
class MetamorphicAssociativeContainer<Key, Value, McMapTag, 0> {
 public:
  using Entry = typename RuloFastMap<Key, Value>::MapAsso;

  explicit MetamorphicAssociativeContainer(uint32_t capacity) : m_Map(capacity) {}

  // The key's slot, added with a default value when absent; null only when the map cannot grow.
  Value* Get(const Key& key) {
    Value* slot = m_Map.Find(key);
    return slot != nullptr ? slot : m_Map.InternalInsert(key, Value());
  }
  bool Set(const Key& key, const Value& value) {
    Value* slot = Get(key);
    if (slot == nullptr) return false;
    *slot = value;
    return true;
  }
  Entry* Begin() { return m_Map.Begin(); }
  Entry* End() { return m_Map.End(); }
  uint32_t Size() const { return m_Map.Size(); }

 private:
  RuloFastMap<Key, Value> m_Map;
};

// ---- Chained hash map --------------------------------------------------------------------------

// A chained hash map over unsigned keys: bucket = key modulo the bucket count, new nodes at the front
// of their chain, no rehashing. The bucket array is taken at the first insertion.
template <typename Key, typename Value>
class RuloHashMap {
 public:
  explicit RuloHashMap(uint32_t bucketCount) : m_bucketCount(bucketCount != 0 ? bucketCount : 1) {}
  ~RuloHashMap() { Free(); }
  RuloHashMap(const RuloHashMap&) = delete;
  RuloHashMap& operator=(const RuloHashMap&) = delete;

  uint32_t Size() const { return m_count; }
  uint32_t Capacity() const { return m_bucketCount; }

  Value* Find(const Key& key) {
    if (m_pBuckets == nullptr) return nullptr;
    for (Node* node = m_pBuckets[Bucket(key)]; node != nullptr; node = node->next) {
      if (node->key == key) return &node->value;
    }
    return nullptr;
  }

  // Adds a node for a key that Find has just missed; null when memory runs out.
  Value* InternalInsert(const Key& key, const Value& value) {
    if (m_pBuckets == nullptr) {
      const uint64_t bytes = static_cast<uint64_t>(m_bucketCount) * sizeof(Node*);
      if (bytes > 0xFFFFFFFFu) return nullptr;
      m_pBuckets = static_cast<Node**>(RuloQuorContainerInterface::Alloc(static_cast<uint32_t>(bytes)));
      if (m_pBuckets == nullptr) return nullptr;
      for (uint32_t i = 0; i < m_bucketCount; ++i) m_pBuckets[i] = nullptr;
    }
    void* memory = RuloQuorContainerInterface::Alloc(sizeof(Node));
    if (memory == nullptr) return nullptr;
    Node*& head = m_pBuckets[Bucket(key)];
    head = new (memory) Node{key, value, head};
    ++m_count;
    return &head->value;
  }

  void Erase(const Key& key) {
    if (m_pBuckets == nullptr) return;
    for (Node** link = &m_pBuckets[Bucket(key)]; *link != nullptr; link = &(*link)->next) {
      if ((*link)->key == key) {
        Node* node = *link;
        *link = node->next;
        Destroy(node);
        --m_count;
        return;
      }
    }
  }

  void Clear() {
    if (m_pBuckets == nullptr) return;
    for (uint32_t i = 0; i < m_bucketCount; ++i) {
      while (Node* node = m_pBuckets[i]) {
        m_pBuckets[i] = node->next;
        Destroy(node);
      }
    }
    m_count = 0;
  }

  void Free() {
    Clear();
    RuloQuorContainerInterface::Free(m_pBuckets);
    m_pBuckets = nullptr;
  }

 private:
  struct Node {
    Key key;
    Value value;
    Node* next;
  };
  uint32_t Bucket(const Key& key) const { return static_cast<uint32_t>(key) % m_bucketCount; }
  static void Destroy(Node* node) {
    node->~Node();
    RuloQuorContainerInterface::Free(node);
  }

  uint32_t m_count = 0;
  uint32_t m_bucketCount;
  Node** m_pBuckets = nullptr;
};
