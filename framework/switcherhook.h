// The engine's memory switcher hook: an allocation that the first bank cannot serve is served by the
// second bank, and blocks that lie in the second bank are freed and reallocated there even when the
// caller names the default allocator. The engine's user hook function installs it at framework start.
#pragma once

#include <cstdint>

#include "framework/memhook.h"

class SwitcherHook : public Quor::MemoryHook {
 public:
  static SwitcherHook* CreateInstance();
  static void DestroyInstance();
  static SwitcherHook* Instance() { return m_pInstance; }
  static SwitcherHook* m_pInstance;

  void* Alloc(int32_t kind, uint32_t size, Quor::MemInterface* allocator, const void* owner,
              const char* text1, const char* text2, int32_t line, const char* text3) override;
  void* AllocAligned(int32_t kind, uint32_t size, uint32_t alignment, Quor::MemInterface* allocator,
                     const void* owner, const char* text1, const char* text2, int32_t line,
                     const char* text3) override;
  void* Realloc(void* pointer, uint32_t size, Quor::MemInterface* allocator, int32_t line,
                const char* text) override;
  void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment, Quor::MemInterface* allocator,
                       int32_t line, const char* text) override;
  void Free(int32_t kind, void* pointer, Quor::MemInterface* allocator, int32_t line,
            const char* text) override;

 private:
  void* ReallocToMem2(void* pointer, uint32_t size, uint32_t alignment, Quor::MemInterface* allocator,
                      int32_t line, const char* text);

  // Two flag bytes of the record that nothing reads.
  [[maybe_unused]] uint8_t m_Byte0 = 0;
  [[maybe_unused]] uint8_t m_Byte1 = 0;
};

// The engine's user hook function: with true builds the second-bank allocator and pushes the switcher
// hook; with false unlinks and destroys the hook (the allocator object stays, no longer offered).
void OlvoMemoryHooker(bool start);
// Stores OlvoMemoryHooker as the configuration's user hook; before the framework starts.
void RegisterMemoryHook();
