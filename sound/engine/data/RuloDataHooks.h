// What data loading needs of the playback side, the output and the public layer, as a table of hooks
// that those layers fill at their start-up. Until then each call does the least thing: nothing plays
// an object that is unloaded, the output accepts its configuration, and the tool lock is not taken.
#pragma once

#include <cstdint>

struct _tdstBlockResourceMem;
struct SndData;

namespace Rulo {
namespace Private {

struct DataLoadHooks {
  // Stops everything that plays the object (reload 1 when a hard reload drops the old copy).
  void (*stopOnAtomicUnload)(uint32_t id, uint32_t type, int32_t reload) = nullptr;
  void (*unloadResource)(_tdstBlockResourceMem* resource) = nullptr;
  void (*unloadSndData)(SndData* data) = nullptr;
  // 1 when the output accepts the project's engine configuration.
  int32_t (*postInitEngineConf)() = nullptr;
  void (*postDesInitEngineConf)() = nullptr;
  void (*resetEffect)() = nullptr;
  void (*toolLock)() = nullptr;
  void (*toolUnlock)() = nullptr;
  // Called with (id, data) after a notified load or reload when set.
  void (*atomicObjectLoaded)(uint32_t id, const void* data) = nullptr;
  // The engine's version (major, minor, patch), which a package or a project must have been built for:
  // the public layer's own query, filled at its start-up.
  void (*engineVersion)(int32_t* major, int32_t* minor, int32_t* patch) = nullptr;
  // The playback side's converter of a resource kind (1..9) from its disk head to its memory head, over
  // the data part copied behind it; a kind without one is built in the loader's least form.
  bool (*loadResourceKind[10])(const uint8_t* diskHead, uint8_t* memory, uint8_t* data, uint32_t dataSize) = {};
};

DataLoadHooks& GetDataLoadHooks();
// Installs a table; a default table restores the least behaviour.
void SetDataLoadHooks(const DataLoadHooks& hooks);

// The major and minor version that packages and projects are checked against: the public layer's, once
// it has started; before (the data layer used alone, as the tools use it) the values passed in are kept:
// the callers pass the version this layer was built with.
void DataEngineVersion(uint32_t* major, uint32_t* minor);

void DataToolLock();
void DataToolUnlock();

}  // namespace Private
}  // namespace Rulo
