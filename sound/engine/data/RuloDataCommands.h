// The pooled commands of data loading: atomic object loads and unloads, public-handle reference
// counts, and package loads and unloads. Each runs its private function on the command path.
#pragma once

#include <cstdint>

#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/data/sndCString.h"

enum _SND_PackageLoadResult : int32_t {
  SND_PackageLoadFailed = 0,
  SND_PackageLoaded = 1,
  SND_PackageAlreadyLoaded = 2,
};
using SND_tdpfnPackageLoadCallback = void (*)(void* handle, _SND_PackageLoadResult result);

namespace Rulo {
namespace Private {

class LoadAtomicObjectCommand : public PooledCommand<LoadAtomicObjectCommand> {
 public:
  LoadAtomicObjectCommand() = default;
  // Without the notify flag the data is copied and the copy freed with the command.
  LoadAtomicObjectCommand(uint32_t notify, uint32_t operation, uint32_t id, const void* data, uint32_t size);
  ~LoadAtomicObjectCommand() override;
  int32_t Execute() override;
  bool HasData() const { return m_pData != nullptr || m_ulSize == 0; }
  static PoolType PoolInstance;

 private:
  uint32_t m_ulNotify = 0;
  uint32_t m_ulOperation = 0;
  uint32_t m_ulId = 0xFFFFFFFFu;
  void* m_pData = nullptr;
  uint32_t m_ulSize = 0;
  bool m_bOwnsCopy = false;
};

class UnloadAtomicObjectCommand : public PooledCommand<UnloadAtomicObjectCommand> {
 public:
  UnloadAtomicObjectCommand() = default;
  explicit UnloadAtomicObjectCommand(uint32_t id) : m_ulId(id) {}
  int32_t Execute() override;
  static PoolType PoolInstance;

 private:
  uint32_t m_ulId = 0xFFFFFFFFu;
};

class ModifyObjectRefCountCommand : public PooledCommand<ModifyObjectRefCountCommand> {
 public:
  ModifyObjectRefCountCommand() = default;
  ModifyObjectRefCountCommand(uint32_t operation, uint32_t id) : m_ulOperation(operation), m_ulId(id) {}
  int32_t Execute() override;
  static PoolType PoolInstance;

 private:
  uint32_t m_ulOperation = 0;
  uint32_t m_ulId = 0xFFFFFFFFu;
};

class LoadUnloadPackageCommand : public PooledCommand<LoadUnloadPackageCommand> {
 public:
  LoadUnloadPackageCommand() = default;
  LoadUnloadPackageCommand(int32_t operation, void* handle, const char* name, SND_tdpfnPackageLoadCallback callback)
      : m_lOperation(operation), m_hHandle(handle), m_csName(name), m_pfnCallback(callback) {}
  int32_t Execute() override;
  static PoolType PoolInstance;

 private:
  int32_t m_lOperation = 0;
  void* m_hHandle = nullptr;
  sndCString m_csName;
  SND_tdpfnPackageLoadCallback m_pfnCallback = nullptr;
};

}  // namespace Private
}  // namespace Rulo
