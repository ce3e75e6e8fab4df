// The memory block caches and their descriptor pools.
#include "sound/engine/data/CMemoryManager.h"

#include <new>

#include "sound/engine/rulodefaultquorallocator.h"

namespace {

// A descriptor pool: segments of 64 descriptors, never given back before the pool goes.
template <typename T>
class DescriptorPool {
 public:
  // Takes the most recently released slot first, then the next fresh slot of the newest segment.
  // The slot is raw memory, so the caller must construct the descriptor in it with placement new.
  void* Allocate() {
    if (m_pFree != nullptr) {
      FreeNode* node = m_pFree;
      m_pFree = node->next;
      return node;
    }
    // The null test covers the first call, when the counter is 0 and not 64. The 64th fresh slot
    // leaves the counter at 64, so the 65th request puts a new segment at the head of the list.
    if (m_ulUsedInSegment == kPerSegment || m_pSegments == nullptr) {
      Segment* segment = static_cast<Segment*>(RuloExt::Memory::Alloc(sizeof(Segment), alignof(Segment)));
      if (segment == nullptr) return nullptr;
      segment->next = m_pSegments;
      m_pSegments = segment;
      m_ulUsedInSegment = 0;
    }
    return m_pSegments->slots[m_ulUsedInSegment++].bytes;
  }
  // The link overwrites the first bytes of the slot, so the descriptor in it must already have
  // been destroyed.
  void Release(void* slot) {
    FreeNode* node = static_cast<FreeNode*>(slot);
    node->next = m_pFree;
    m_pFree = node;
  }
  // Gives the segments back without running any descriptor's destructor, so the descriptors must
  // have been destroyed before the pool goes.
  ~DescriptorPool() {
    while (m_pSegments != nullptr) {
      Segment* next = m_pSegments->next;
      RuloExt::Memory::Free(m_pSegments, alignof(Segment));
      m_pSegments = next;
    }
  }

 private:
  static constexpr uint32_t kPerSegment = 64;
  struct FreeNode {
    FreeNode* next;
  };
  struct Slot {
    // At least as large as a FreeNode, because a released slot holds the free list's link in its
    // own bytes.
    alignas(T) unsigned char bytes[sizeof(T) > sizeof(FreeNode) ? sizeof(T) : sizeof(FreeNode)];
  };
  struct Segment {
    Segment* next;
    Slot slots[kPerSegment];
  };
  Segment* m_pSegments = nullptr;
  uint32_t m_ulUsedInSegment = 0;
  FreeNode* m_pFree = nullptr;
};

DescriptorPool<CBlockMemory>* ms_BlockMemoryPool = nullptr;
DescriptorPool<CDataBlockMemory>* ms_DataBlockMemoryPool = nullptr;

template <typename P>
bool CreatePool(P*& pool) {
  if (pool != nullptr) return true;
  void* memory = RuloExt::Memory::Alloc(sizeof(P), 4);
  if (memory == nullptr) return false;
  pool = new (memory) P();
  return true;
}

// Setting the pointer to null makes a second call do nothing, lets CreatePool build a new pool,
// and makes GetBlockMemory fail cleanly when it needs a new descriptor.
template <typename P>
void DestroyPool(P*& pool) {
  if (pool == nullptr) return;
  pool->~P();
  RuloExt::Memory::Free(pool, 4);
  pool = nullptr;
}

}  // namespace

CBlockMemory::CBlockMemory(uint32_t size, int32_t key) : m_lKey(key) {
  if (key == -1) {
    // A request of 0 bytes still allocates 1, so a null m_pData here means a failed allocation and
    // not an empty block.
    m_pData = static_cast<uint8_t*>(RuloExt::Memory::Alloc(size != 0 ? size : 1, 0));
    m_ulSize = m_pData != nullptr ? size : 0;
  }
}

CBlockMemory::~CBlockMemory() {
  // Key -1 marks ownership: an area that belongs to a block with another key is left alone.
  if (m_lKey == -1) RuloExt::Memory::Free(m_pData, 0);
  m_pData = nullptr;
}

void CBlockMemory::SetIsUsed(int32_t used) {
  m_lUsed = used;
  if (used != 0) m_ulCleared = 0;
}

// The counters restart both when the block is taken and when it is freed, so whoever needs them
// must read them before marking the block free.
void CDataBlockMemory::SetIsUsed(int32_t used) {
  CBlockMemory::SetIsUsed(used);
  m_ulRead = 0;
  m_ulFilled = 0;
}

CMemoryManager::CMemoryManager() { m_blocks.Grow(64, 0, true); }

// Blocks are destroyed in place; their descriptors stay in the pool until the pool itself goes.
CMemoryManager::~CMemoryManager() {
  // The virtual destructor runs inside pool memory, so the manager must be destroyed before its
  // descriptor pool is terminated.
  for (uint32_t i = 0; i < m_blocks.Size(); ++i) m_blocks[i]->~CBlockMemory();
  m_blocks.Resize(0);
  m_ulTotal = 0;
}

// The manager destroys the block in place later, so the caller must not delete it. The total
// counts used and free blocks alike, and a block whose data area failed adds 0.
void CMemoryManager::AddMemoryBlock(CBlockMemory* block) {
  m_ulTotal += block->GetSize();
  m_blocks.PushBack(block);
}

// First fit in list order: with free blocks of 4096 and 1024 bytes in that order, a request for
// 1000 gets the 4096 one. The block keeps its full size, so GetSize can exceed the request.
CBlockMemory* CMemoryManager::GetBlockMemory(uint32_t size, int32_t key) {
  for (uint32_t i = 0; i < m_blocks.Size(); ++i) {
    CBlockMemory* block = m_blocks[i];
    if (block->IsUsed() == 0 && block->GetSize() >= size && block->GetKey() == key && block->GetData() != nullptr) {
      block->SetIsUsed(1);
      return block;
    }
  }
  if (ms_BlockMemoryPool == nullptr) return nullptr;
  void* memory = ms_BlockMemoryPool->Allocate();
  if (memory == nullptr) return nullptr;
  CBlockMemory* block = new (memory) CBlockMemory(size, key);
  AddMemoryBlock(block);
  // A block whose data area failed stays (size 0, never found) and is not handed out.
  if (block->GetData() == nullptr) return nullptr;
  block->SetIsUsed(1);
  return block;
}

// Searches in a ring from the last hit: with 5 blocks and last index 3 it tries 3, 4, 0, 1, 2. The
// block is not marked used here, so a second equal call before SetIsUsed(1) returns the same one.
CDataBlockMemory* CDataMemoryManager::GetUnusedBlockMemory(uint32_t size, int32_t key) {
  const uint32_t count = m_blocks.Size();
  if (count == 0) return nullptr;
  const uint32_t start = m_lLastIndex < 0 || static_cast<uint32_t>(m_lLastIndex) >= count ? 0 : static_cast<uint32_t>(m_lLastIndex);
  for (uint32_t step = 0; step < count; ++step) {
    const uint32_t index = (start + step) % count;
    CBlockMemory* block = m_blocks[index];
    if (block->IsUsed() == 0 && block->GetSize() >= size && block->GetKey() == key && block->GetData() != nullptr) {
      m_lLastIndex = static_cast<int32_t>(index);
      // The cast holds only while each block in this manager is a CDataBlockMemory, a rule that
      // callers of AddMemoryBlock must keep too.
      return static_cast<CDataBlockMemory*>(block);
    }
  }
  return nullptr;
}

CBlockMemory* CDataMemoryManager::GetBlockMemory(uint32_t size, int32_t key) {
  CDataBlockMemory* block = GetUnusedBlockMemory(size, key);
  if (block == nullptr) {
    if (ms_DataBlockMemoryPool == nullptr) return nullptr;
    void* memory = ms_DataBlockMemoryPool->Allocate();
    if (memory == nullptr) return nullptr;
    block = new (memory) CDataBlockMemory(size, key);
    AddMemoryBlock(block);
    if (block->GetData() == nullptr) return nullptr;
  }
  // The virtual call also zeroes the read and fill counters, so a reused block starts like a new
  // one.
  block->SetIsUsed(1);
  return block;
}

// The pools are shared by all managers and not counted: a repeated initialization returns true and
// keeps the pool, and a single terminate ends it for everyone.
bool CMemoryManager::InitializeBlockMemoryPool() { return CreatePool(ms_BlockMemoryPool); }
void CMemoryManager::TerminateBlockMemoryPool() { DestroyPool(ms_BlockMemoryPool); }
bool CDataMemoryManager::InitializeDataBlockMemoryPool() { return CreatePool(ms_DataBlockMemoryPool); }
void CDataMemoryManager::TerminateDataBlockMemoryPool() { DestroyPool(ms_DataBlockMemoryPool); }
