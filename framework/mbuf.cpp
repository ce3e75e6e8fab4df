// Buffer descriptors.
#include "framework/mbuf.h"

#include "framework/mbufpool.h"

namespace Quor {

// Each descriptor holds a counted reference from Attach until Free, which drops it and returns the
// whole chain to the pool.
void MBuf::InitMBuf(MBufPool* pool, MBuf* next) {
  m_Length = 0;
  m_Block = nullptr;
  m_Data = nullptr;
  m_Pool = pool;
  m_Next = next;
}

void MBuf::Attach(uint32_t length, MBlock* block, void* data) {
  m_Block = block;
  if (block != nullptr) block->refCount.fetch_add(1, std::memory_order_acq_rel);
  // Data without a block is described but not counted; when data is null, length is ignored.
  if (data != nullptr) {
    m_Data = static_cast<uint8_t*>(data);
    m_Length = length;
  } else if (block != nullptr) {
    m_Data = block->data;
    m_Length = block->size;
  }
}

void MBuf::Free() {
  MBuf* last = this;
  uint32_t count = 0;
  for (MBuf* m = this; m != nullptr; m = m->m_Next) {
    if (m->m_Block != nullptr) {
      m->m_Block->refCount.fetch_sub(1, std::memory_order_acq_rel);
      m->m_Block = nullptr;
    }
    m->m_Data = nullptr;
    m->m_Length = 0;
    last = m;
    ++count;
  }
  // The links are still intact, so the pool can splice first to last under one lock.
  if (m_Pool != nullptr) m_Pool->AddMBufChainToFreeList(this, last, count);
}

uint32_t MBuf::ChainLength() const {
  // The sum is 32-bit and wraps past 4 GiB.
  uint32_t total = 0;
  for (const MBuf* m = this; m != nullptr; m = m->m_Next) total += m->m_Length;
  return total;
}

}  // namespace Quor
