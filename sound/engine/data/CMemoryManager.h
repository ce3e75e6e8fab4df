// Memory block caches of streamed multitrack data: a consumed block is marked free and handed out
// again for a later chunk of the same key and a size that fits. The plain cache hands out CBlockMemory,
// the data cache CDataBlockMemory with read and fill counters and resumes its search where the last one
// succeeded. Descriptors come from two shared pools; nothing here takes a lock.
#pragma once

#include <cstdint>

#include "sound/engine/RuloContainers.h"

class CBlockMemory {
 public:
  // A block of key -1 allocates its own data area of size bytes (none for any other key).
  CBlockMemory(uint32_t size, int32_t key);
  virtual void SetIsUsed(int32_t used);
  virtual ~CBlockMemory();

  uint8_t* GetData() const { return m_pData; }
  uint32_t GetSize() const { return m_ulSize; }
  int32_t IsUsed() const { return m_lUsed; }
  int32_t GetKey() const { return m_lKey; }

 protected:
  uint8_t* m_pData = nullptr;
  uint32_t m_ulSize = 0;
  int32_t m_lUsed = 0;
  uint32_t m_ulCleared = 0;
  int32_t m_lKey;
};

class CDataBlockMemory : public CBlockMemory {
 public:
  CDataBlockMemory(uint32_t size, int32_t key) : CBlockMemory(size, key) {}
  void SetIsUsed(int32_t used) override;
  ~CDataBlockMemory() override = default;
  uint32_t m_ulRead = 0;
  uint32_t m_ulFilled = 0;
};

class CMemoryManager {
 public:
  CMemoryManager();
  virtual ~CMemoryManager();
  virtual CBlockMemory* GetBlockMemory(uint32_t size, int32_t key);
  virtual void AddMemoryBlock(CBlockMemory* block);

  static bool InitializeBlockMemoryPool();
  static void TerminateBlockMemoryPool();

  uint32_t GetBlockCount() const { return m_blocks.Size(); }
  uint32_t GetTotal() const { return m_ulTotal; }
  CBlockMemory* GetBlock(uint32_t index) { return m_blocks[index]; }

 protected:
  RuloVector<CBlockMemory*> m_blocks;
  uint32_t m_ulTotal = 0;
};

class CDataMemoryManager : public CMemoryManager {
 public:
  ~CDataMemoryManager() override = default;
  CBlockMemory* GetBlockMemory(uint32_t size, int32_t key) override;
  virtual CDataBlockMemory* GetUnusedBlockMemory(uint32_t size, int32_t key);
  virtual void SetMemoryBlockFree(CDataBlockMemory* block) { block->SetIsUsed(0); }

  static bool InitializeDataBlockMemoryPool();
  static void TerminateDataBlockMemoryPool();
  int32_t GetLastIndex() const { return m_lLastIndex; }

 private:
  int32_t m_lLastIndex = -1;
};
