// A small compiled-script module for the module loader's tests: its prolog fills the five entry points,
// its epilog empties them, and its one native function is found by its archive key.
#include <cstdint>

#include "engine/script/AI2C.h"

namespace {

constexpr uint32_t kFunctionKey = 0x1234;
int32_t g_initialized = 0;

int32_t Function() { return 7; }

int32_t IsLoaded() { return 1; }
void* GetFCTPointerFromKey(uint32_t key) {
  return key == kFunctionKey ? reinterpret_cast<void*>(&Function) : nullptr;
}
void Initialize() { ++g_initialized; }
void* GetVFuncDispForModel(uint32_t) { return &g_initialized; }
void Shutdown() { --g_initialized; }

}  // namespace

extern "C" __attribute__((visibility("default"))) void _prolog() {
  AI2C::pfn_IsLoaded = &IsLoaded;
  AI2C::pfn_GetFCTPointerFromKey = &GetFCTPointerFromKey;
  AI2C::pfn_Initialize = &Initialize;
  AI2C::pfn_GetVFuncDispForModel = &GetVFuncDispForModel;
  AI2C::pfn_Shutdown = &Shutdown;
}

extern "C" __attribute__((visibility("default"))) void _epilog() {
  AI2C::pfn_IsLoaded = nullptr;
  AI2C::pfn_GetFCTPointerFromKey = nullptr;
  AI2C::pfn_Initialize = nullptr;
  AI2C::pfn_GetVFuncDispForModel = nullptr;
  AI2C::pfn_Shutdown = nullptr;
}

extern "C" __attribute__((visibility("default"))) void _unresolved() {}
