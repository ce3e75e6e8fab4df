// Buffer descriptors: a result of the asynchronous device is a chain of them, each pointing into a
// cache cluster (or the caller's buffer) without copying. A cluster referred to by any descriptor is
// never reused.
#pragma once

#include <atomic>
#include <cstdint>

namespace Quor {

class MBufPool;

// A block of memory that descriptors refer to; `refCount` changes only atomically, because descriptors
// are freed on the consumer's thread without the device's lock.
struct MBlock {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  std::atomic<uint32_t> refCount{0};
};

class MBuf {
 public:
  void InitMBuf(MBufPool* pool, MBuf* next);
  // Refers to `block` (counted); with `data` null the whole block is described.
  void Attach(uint32_t length, MBlock* block, void* data);
  // Frees the whole chain that starts here and returns it to its pool.
  void Free();

  // Total bytes of the chain that starts here.
  uint32_t ChainLength() const;

  uint32_t m_Length = 0;
  MBlock* m_Block = nullptr;
  MBufPool* m_Pool = nullptr;
  uint8_t* m_Data = nullptr;
  MBuf* m_Next = nullptr;
};

}  // namespace Quor
