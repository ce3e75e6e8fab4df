// The framework's bound callables: a target object with a function, or a free function, stored by
// value. A functor is empty when both its object word and its function word are zero, and an empty one
// is never called. MultiFunctor2 calls a list of functors in order. QuorArray is the growable array of
// plain records that holds such lists: it grows to the needed size, or by half of its capacity when that
// is more, through the memory hook on the default allocator, and takes no memory while empty.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/memallocdl283.h"
#include "framework/memhook.h"

namespace Quor {

template <class T>
class QuorArray {
  static_assert(std::is_trivially_copyable_v<T>, "elements are moved as bytes");

 public:
  QuorArray() = default;
  ~QuorArray() { Free(); }
  QuorArray(const QuorArray&) = delete;
  QuorArray& operator=(const QuorArray&) = delete;

  uint32_t Size() const { return m_Count; }
  bool Empty() const { return m_Count == 0; }
  T& operator[](uint32_t i) { return m_pData[i]; }
  const T& operator[](uint32_t i) const { return m_pData[i]; }
  T* begin() { return m_pData; }
  T* end() { return m_pData + m_Count; }

  // Appends; returns the new element's index, or -1 when the memory could not be had.
  int32_t PushBack(const T& value) {
    if (!Reserve(m_Count + 1)) return -1;
    m_pData[m_Count] = value;
    return static_cast<int32_t>(m_Count++);
  }
  // Grows to newCount elements; new elements are copies of fill.
  bool Resize(uint32_t newCount, const T& fill, bool exact) {
    if (newCount > m_Capacity && !Grow(newCount, exact)) return false;
    for (uint32_t i = m_Count; i < newCount; ++i) m_pData[i] = fill;
    m_Count = newCount;
    return true;
  }
  void Erase(uint32_t i) {
    if (i >= m_Count) return;
    std::memmove(m_pData + i, m_pData + i + 1, (m_Count - i - 1) * sizeof(T));
    --m_Count;
  }
  void Clear() { m_Count = 0; }
  // Empties the array and gives its memory back.
  void Free() {
    if (m_pData != nullptr) MemHelperFastFree(kMemFreePlain, m_pData, m_pAllocator);
    m_pData = nullptr;
    m_Count = m_Capacity = 0;
  }
  bool Reserve(uint32_t needed) { return needed <= m_Capacity || Grow(needed, false); }

 private:
  bool Grow(uint32_t needed, bool exact) {
    uint32_t capacity = needed;
    if (!exact && m_Capacity + m_Capacity / 2 > needed) capacity = m_Capacity + m_Capacity / 2;
    if (m_pAllocator == nullptr) m_pAllocator = MemDefaultAllocator::pRef;
    if (m_pAllocator == nullptr) return false;
    T* data = static_cast<T*>(Private::MemHelperAlloc(
        kMemAllocPlain, capacity * static_cast<uint32_t>(sizeof(T)), alignof(T), m_pAllocator));
    if (data == nullptr) return false;
    if (m_Count != 0) std::memcpy(data, m_pData, m_Count * sizeof(T));
    if (m_pData != nullptr) MemHelperFastFree(kMemFreePlain, m_pData, m_pAllocator);
    m_pData = data;
    m_Capacity = capacity;
    return true;
  }

  MemInterface* m_pAllocator = nullptr;
  uint32_t m_Capacity = 0;
  uint32_t m_Count = 0;
  T* m_pData = nullptr;
};

// A callable taking one argument.
template <class A>
class Functor1 {
 public:
  typedef void (*Function)(void* object, A a);
  Functor1() = default;
  Functor1(void* object, Function function) : m_pObject(object), m_pFunction(function) {}
  // A member function of an object.
  template <class T, void (T::*Method)(A)>
  static Functor1 Bind(T* object) {
    return Functor1(object, [](void* o, A a) { (static_cast<T*>(o)->*Method)(a); });
  }
  // A free function.
  template <void (*Free)(A)>
  static Functor1 Bind() {
    return Functor1(nullptr, [](void*, A a) { Free(a); });
  }
  bool IsEmpty() const { return m_pObject == nullptr && m_pFunction == nullptr; }
  void operator()(A a) const {
    if (m_pFunction != nullptr) m_pFunction(m_pObject, a);
  }
  bool operator==(const Functor1& o) const {
    return m_pObject == o.m_pObject && m_pFunction == o.m_pFunction;
  }

 private:
  void* m_pObject = nullptr;
  Function m_pFunction = nullptr;
};

// A callable taking two arguments.
template <class A, class B>
class Functor2 {
 public:
  typedef void (*Function)(void* object, A a, B b);
  Functor2() = default;
  Functor2(void* object, Function function) : m_pObject(object), m_pFunction(function) {}
  template <class T, void (T::*Method)(A, B)>
  static Functor2 Bind(T* object) {
    return Functor2(object, [](void* o, A a, B b) { (static_cast<T*>(o)->*Method)(a, b); });
  }
  template <void (*Free)(A, B)>
  static Functor2 Bind() {
    return Functor2(nullptr, [](void*, A a, B b) { Free(a, b); });
  }
  bool IsEmpty() const { return m_pObject == nullptr && m_pFunction == nullptr; }
  void operator()(A a, B b) const {
    if (m_pFunction != nullptr) m_pFunction(m_pObject, a, b);
  }
  bool operator==(const Functor2& o) const {
    return m_pObject == o.m_pObject && m_pFunction == o.m_pFunction;
  }

 private:
  void* m_pObject = nullptr;
  Function m_pFunction = nullptr;
};

// A list of two-argument callables, called in order; empty ones are skipped.
template <class A, class B>
class MultiFunctor2 {
 public:
  void Add(const Functor2<A, B>& f) { m_List.PushBack(f); }
  // Removes every entry equal to f, keeping the order of the rest.
  void Remove(const Functor2<A, B>& f) {
    for (uint32_t i = m_List.Size(); i-- > 0;) {
      if (m_List[i] == f) m_List.Erase(i);
    }
  }
  void Clear() { m_List.Free(); }
  uint32_t Size() const { return m_List.Size(); }
  void operator()(A a, B b) const {
    for (uint32_t i = 0; i < m_List.Size(); ++i) {
      if (!m_List[i].IsEmpty()) m_List[i](a, b);
    }
  }

 private:
  QuorArray<Functor2<A, B>> m_List;
};

}  // namespace Quor
