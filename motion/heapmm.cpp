// Motion-recognition runtime base library: the heap over the host's allocation callbacks.
#include "motion/heapmm.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "motion/cleanupObject.h"
#include "motion/consoleMsg.h"

namespace VeVeza {

// Counts up with each heap built and is not lowered when one is destroyed, so a number is not
// reused.
int32_t heapmm::globalHeapNum = 0;
heapmm* __defaultHeap = nullptr;

heapmm::heapmm(uint32_t alignment)
    : heapNumber(globalHeapNum++),
      chunkHeadSize(0),
      arrayChunkHeadSize(0),
      chunkHeadOffset(0),
      arrayChunkHeadOffset(0),
      alignment(alignment) {
  // A power of two shares no bit with the number below it: 4 & 3 is 0, but 6 & 5 is 4. Zero would
  // pass that test, so it is checked separately.
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
    // The logarithm serves the message only: 6 gives about 2.585, split into 2 and 0.585.
    const float quotient = std::log(static_cast<float>(alignment)) / std::log(2.0f);
    float integerPart = 0.0f;
    const float fractionalPart = std::modf(quotient, &integerPart);
    ikPrintF("Expected byte aligment to be a power of 2\n");
    ikPrintF("result = %f\tinteger part = %f\tfractional part = %f\n", static_cast<double>(quotient),
             static_cast<double>(integerPart), static_cast<double>(fractionalPart));
    VEVEZA_FATAL("Assertion failed (heapmm.cxx, 42)");
  }
}

heapmm::~heapmm() = default;

void* heapmm::allocate(const chunkHead&) { return nullptr; }
void* heapmm::allocateArray(const arrayChunkHead&, elementCallback) { return nullptr; }
void heapmm::deallocate(void*, elementCallback) {}
void heapmm::deallocateArray(void*, elementCallback) {}
void heapmm::show(std::FILE*) {}

void heapmm::writeChunkHead(const chunkHead& head, void* address) {
  std::memcpy(address, &head.size, sizeof(uint32_t));
}

// Element size at offset 0, count at offset 4; deallocateArray reads them back from the same
// places.
void heapmm::writeArrayChunkHead(const arrayChunkHead& head, void* address) {
  std::memcpy(address, &head.elementSize, sizeof(uint32_t));
  std::memcpy(static_cast<char*>(address) + 4, &head.count, sizeof(uint32_t));
}

void heapmm::allocateElements(const arrayChunkHead& head, void* first, elementCallback constructor) {
  if (constructor == nullptr) return;
  char* element = static_cast<char*>(first);
  for (uint32_t i = 0; i < head.count; ++i, element += head.elementSize) constructor(element);
}

genericmm::genericmm(uint32_t alignment, allocateFunction allocateCallback, freeFunction freeCallback)
    : heapmm(alignment), allocateCallback(allocateCallback), freeCallback(freeCallback) {
  chunkHeadSize = kHeaderSize;
  arrayChunkHeadSize = kHeaderSize;
  chunkHeadOffset = 0;
  arrayChunkHeadOffset = 0;
}

genericmm::~genericmm() = default;

// The console wrote the header without checking the host's answer; here a refused block gives null.
void* genericmm::allocate(const chunkHead& head) {
  // The largest size accepted is 4294967279; one more would wrap to 0 once the header is added.
  if (head.size > UINT32_MAX - kHeaderSize) return nullptr;
  char* block = static_cast<char*>(allocateCallback(head.size + kHeaderSize));
  if (block == nullptr) return nullptr;
  writeChunkHead(head, block);
  // Callers get the address past the header: a request for 24 bytes takes 40 from the host and
  // returns block + 16.
  return block + kHeaderSize;
}

void* genericmm::allocateArray(const arrayChunkHead& head, elementCallback constructor) {
  // Multiplied in 64 bits, because 65536 elements of 65536 bytes would come to 0 in 32.
  const uint64_t bytes = static_cast<uint64_t>(head.elementSize) * head.count;
  if (bytes > UINT32_MAX - kHeaderSize) return nullptr;
  char* block = static_cast<char*>(allocateCallback(static_cast<uint32_t>(bytes) + kHeaderSize));
  if (block == nullptr) return nullptr;
  writeArrayChunkHead(head, block);
  allocateElements(head, block + kHeaderSize, constructor);
  return block + kHeaderSize;
}

// The pointer must be exactly the one allocate returned, since the block is found by stepping back
// over the header. This is why heapDelete passes the address of the complete object.
void genericmm::deallocate(void* pointer, elementCallback destructor) {
  if (pointer == nullptr) return;
  if (destructor != nullptr) destructor(pointer);
  freeCallback(static_cast<char*>(pointer) - kHeaderSize);
}

void genericmm::deallocateArray(void* pointer, elementCallback destructor) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - kHeaderSize;
  uint32_t elementSize = 0;
  uint32_t count = 0;
  std::memcpy(&elementSize, block, 4);
  std::memcpy(&count, block + 4, 4);
  if (destructor != nullptr) {
    // Elements are destroyed in reverse of their construction: three of 8 bytes go at offsets 16,
    // 8, 0.
    for (uint32_t i = count; i > 0; --i) destructor(static_cast<char*>(pointer) + (i - 1) * elementSize);
  }
  freeCallback(block);
}

void genericmm::show(std::FILE*) {}

void* VeVezaMalloc(uint32_t size) {
  if (__defaultHeap == nullptr) return nullptr;
  return __defaultHeap->allocate(chunkHead{size});
}

void outOfLibraryMemory() {
  VEVEZA_FATAL("Out of library memory");
  // The function is declared noreturn, so it must end here even if the fatal message returns.
  std::abort();
}

namespace {
// Kept outside the heap object, which is already destroyed when its own block is freed.
freeFunction heapBlockFree = nullptr;
}

bool openLibraryHeap(allocateFunction allocateCallback, freeFunction freeCallback) {
  if (__defaultHeap != nullptr || allocateCallback == nullptr || freeCallback == nullptr) return false;
  // Taken straight from the host, without a header, so closeLibraryHeap has to free it with the
  // raw callback and not through deallocate.
  void* block = allocateCallback(sizeof(genericmm));
  if (block == nullptr) return false;
  heapBlockFree = freeCallback;
  __defaultHeap = ::new (block) genericmm(4, allocateCallback, freeCallback);
  return true;
}

void closeLibraryHeap() {
  // Clean-up runs while the heap is still set, because heapDelete uses it without a null check.
  cleanupObject::runAll();
  if (__defaultHeap == nullptr) return;
  heapmm* heap = __defaultHeap;
  // From here on heapNew returns null and stlAllocator skips its frees, so containers destroyed
  // later do not touch the dead heap.
  __defaultHeap = nullptr;
  heap->~heapmm();
  heapBlockFree(heap);
}

}  // namespace VeVeza
