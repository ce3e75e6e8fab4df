// Motion-recognition runtime base library: the one heap of the runtime, drawn from the host game's
// allocation callbacks, the object helpers built on it and the allocator of every runtime container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace VeVeza {

// The request for one block.
struct chunkHead {
  uint32_t size;
};

// The request for an array of elements.
struct arrayChunkHead {
  uint32_t elementSize;
  uint32_t count;
};

// Constructor or destructor run on one element or object.
using elementCallback = void (*)(void* object);

// The abstract heap manager.
class heapmm {
 public:
  explicit heapmm(uint32_t alignment);
  virtual ~heapmm();

  virtual void* allocate(const chunkHead& head);
  virtual void* allocateArray(const arrayChunkHead& head, elementCallback constructor);
  virtual void deallocate(void* pointer, elementCallback destructor);
  virtual void deallocateArray(void* pointer, elementCallback destructor);
  virtual void show(std::FILE* file);

  static void writeChunkHead(const chunkHead& head, void* address);
  static void writeArrayChunkHead(const arrayChunkHead& head, void* address);
  static void allocateElements(const arrayChunkHead& head, void* first, elementCallback constructor);

  int32_t getHeapNumber() const { return heapNumber; }
  uint32_t getAlignment() const { return alignment; }
  uint32_t getChunkHeadSize() const { return chunkHeadSize; }
  uint32_t getArrayChunkHeadSize() const { return arrayChunkHeadSize; }

  static int32_t globalHeapNum;

 protected:
  int32_t heapNumber;
  uint32_t chunkHeadSize;
  uint32_t arrayChunkHeadSize;
  uint32_t chunkHeadOffset;
  uint32_t arrayChunkHeadOffset;
  uint32_t alignment;
};

using allocateFunction = void* (*)(uint32_t size);
using freeFunction = void (*)(void* block);

// The heap over the host's two callbacks. The console kept a 4-byte header (8 for arrays); on this host
// both headers take 16 bytes so that an object keeps the 16-byte alignment of the host's blocks.
class genericmm : public heapmm {
 public:
  genericmm(uint32_t alignment, allocateFunction allocateCallback, freeFunction freeCallback);
  ~genericmm() override;

  void* allocate(const chunkHead& head) override;
  void* allocateArray(const arrayChunkHead& head, elementCallback constructor) override;
  void deallocate(void* pointer, elementCallback destructor) override;
  void deallocateArray(void* pointer, elementCallback destructor) override;
  void show(std::FILE* file) override;

  static constexpr uint32_t kHeaderSize = 16;

 private:
  allocateFunction allocateCallback;
  freeFunction freeCallback;
};

// The heap every allocation of the runtime uses; null while the runtime's memory is closed.
extern heapmm* __defaultHeap;

void* VeVezaMalloc(uint32_t size);

// Installs a library heap over the host's callbacks (placed in a block of the host's own) and makes it
// the default heap; false when a heap is already set or the host refuses the block.
bool openLibraryHeap(allocateFunction allocateCallback, freeFunction freeCallback);
// Runs the static clean-up list, then destroys the library heap and clears the default heap.
void closeLibraryHeap();

template <class T>
struct heapConstructor {
  static void make(void* where) {
    if (where != nullptr) ::new (where) T;
  }
};

template <class T>
struct heapDestructor {
  static void destroy(void* object) {
    if constexpr (!std::is_trivially_destructible_v<T>)
      static_cast<T*>(object)->~T();
    else
      (void)object;
  }
};

// One object of T from the library heap, constructed with the arguments; null when the heap refuses.
template <class T, class... Args>
T* heapNew(Args&&... args) {
  if (__defaultHeap == nullptr) return nullptr;
  void* block = __defaultHeap->allocate(chunkHead{static_cast<uint32_t>(sizeof(T))});
  if (block == nullptr) return nullptr;
  return ::new (block) T(std::forward<Args>(args)...);
}

// Destroys an object made by heapNew (through its virtual destructor) and frees its block.
template <class T>
void heapDelete(T* object) {
  if (object == nullptr) return;
  void* start;
  if constexpr (std::is_polymorphic_v<T>) {
    start = dynamic_cast<void*>(object);
  } else {
    start = object;
  }
  object->~T();
  __defaultHeap->deallocate(start, nullptr);
}

// An array of count default-constructed elements; null when the heap refuses or count is 0 and the
// caller asked for none.
template <class T>
T* heapNewArray(uint32_t count) {
  if (__defaultHeap == nullptr) return nullptr;
  return static_cast<T*>(__defaultHeap->allocateArray(arrayChunkHead{static_cast<uint32_t>(sizeof(T)), count},
                                                      &heapConstructor<T>::make));
}

template <class T>
void heapDeleteArray(T* array) {
  if (array == nullptr) return;
  __defaultHeap->deallocateArray(array, &heapDestructor<T>::destroy);
}

[[noreturn]] void outOfLibraryMemory();

// The allocator of all of the runtime's containers.
template <class T>
struct stlAllocator {
  using value_type = T;
  stlAllocator() noexcept = default;
  template <class U>
  stlAllocator(const stlAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (n > (UINT32_MAX - genericmm::kHeaderSize) / sizeof(T)) outOfLibraryMemory();
    void* block = VeVezaMalloc(static_cast<uint32_t>(bytes));
    if (block == nullptr) outOfLibraryMemory();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t) noexcept {
    if (p != nullptr && __defaultHeap != nullptr) __defaultHeap->deallocate(p, nullptr);
  }
  template <class U>
  bool operator==(const stlAllocator<U>&) const noexcept {
    return true;
  }
};

// The runtime's growable array, string and ordered map, all on the library heap.
template <class T>
using consoleList = std::vector<T, stlAllocator<T>>;
using string = std::basic_string<char, std::char_traits<char>, stlAllocator<char>>;
template <class K, class V>
using consoleMap = std::map<K, V, std::less<K>, stlAllocator<std::pair<const K, V>>>;

}  // namespace VeVeza
