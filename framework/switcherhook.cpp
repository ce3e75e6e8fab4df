// The memory switcher hook and the engine's user hook function.
#include "framework/switcherhook.h"

#include <cstring>
#include <new>

#include "framework/MEMdyn.h"
#include "framework/runtimeconfig.h"
#include "framework/memallocdl283.h"
#include "framework/membankcheck.h"
#include "framework/memsecondarypagealloc.h"
#include "platform/os/os_memory.h"
#include "platform/os/os_report.h"

SwitcherHook* SwitcherHook::m_pInstance = nullptr;

namespace {

alignas(SwitcherHook) unsigned char g_SwitcherBuffer[sizeof(SwitcherHook)];
bool g_HookInstalled = false;

// Host: the console told a second-bank block by address bits 31 and 28; here the OS layer knows the bank.
bool InMem2(const void* p) { return p != nullptr && OSHostIsInMEM2(p); }

bool IsDefault(Quor::MemInterface* allocator) {
  return allocator != nullptr && Quor::MemDefaultAllocator::pRef != nullptr &&
         allocator->m_Index == Quor::MemDefaultAllocator::pRef->m_Index;
}

}  // namespace

SwitcherHook* SwitcherHook::CreateInstance() {
  m_pInstance = new (g_SwitcherBuffer) SwitcherHook();
  return m_pInstance;
}

void SwitcherHook::DestroyInstance() {
  if (m_pInstance != nullptr) m_pInstance->~SwitcherHook();
  m_pInstance = nullptr;
}

void* SwitcherHook::Alloc(int32_t kind, uint32_t size, Quor::MemInterface* allocator, const void* owner,
                          const char* text1, const char* text2, int32_t line, const char* text3) {
  void* p = m_pOlder->Alloc(kind, size, allocator, owner, text1, text2, line, text3);
  if (p == nullptr && GetMEM2Allocator() != nullptr) {
    p = m_pOlder->Alloc(kind, size, GetMEM2Allocator(), owner, text1, text2, line, text3);
  }
  return p;
}

void* SwitcherHook::AllocAligned(int32_t kind, uint32_t size, uint32_t alignment,
                                 Quor::MemInterface* allocator, const void* owner, const char* text1,
                                 const char* text2, int32_t line, const char* text3) {
  void* p = m_pOlder->AllocAligned(kind, size, alignment, allocator, owner, text1, text2, line, text3);
  if (p == nullptr && GetMEM2Allocator() != nullptr) {
    p = m_pOlder->AllocAligned(kind, size, alignment, GetMEM2Allocator(), owner, text1, text2, line, text3);
  }
  return p;
}

void SwitcherHook::Free(int32_t kind, void* pointer, Quor::MemInterface* allocator, int32_t line,
                        const char* text) {
  if (InMem2(pointer) && IsDefault(allocator) && GetMEM2Allocator() != nullptr)
    allocator = GetMEM2Allocator();
  m_pOlder->Free(kind, pointer, allocator, line, text);
}

void* SwitcherHook::Realloc(void* pointer, uint32_t size, Quor::MemInterface* allocator, int32_t line,
                            const char* text) {
  if (InMem2(pointer)) {
    if (IsDefault(allocator) && GetMEM2Allocator() != nullptr) allocator = GetMEM2Allocator();
    return m_pOlder->Realloc(pointer, size, allocator, line, text);
  }
  void* p = m_pOlder->Realloc(pointer, size, allocator, line, text);
  if (p != nullptr || size == 0) return p;  // size 0 freed the block
  return ReallocToMem2(pointer, size, 0, allocator, line, text);
}

void* SwitcherHook::ReallocAligned(void* pointer, uint32_t size, uint32_t alignment,
                                   Quor::MemInterface* allocator, int32_t line, const char* text) {
  if (InMem2(pointer)) {
    if (IsDefault(allocator) && GetMEM2Allocator() != nullptr) allocator = GetMEM2Allocator();
    return m_pOlder->ReallocAligned(pointer, size, alignment, allocator, line, text);
  }
  void* p = m_pOlder->ReallocAligned(pointer, size, alignment, allocator, line, text);
  if (p != nullptr || size == 0) return p;
  return ReallocToMem2(pointer, size, alignment, allocator, line, text);
}

void* SwitcherHook::ReallocToMem2(void* pointer, uint32_t size, uint32_t alignment,
                                  Quor::MemInterface* allocator, int32_t line, const char* text) {
  Quor::MemAllocDl283* mem2 = GetMEM2Allocator();
  if (mem2 == nullptr) return nullptr;
  void* fresh = alignment == 0 ? m_pOlder->Alloc(Quor::kMemAllocPlain, size, mem2, nullptr, "ReallocMem2",
                                                 nullptr, line, text)
                               : m_pOlder->AllocAligned(Quor::kMemAllocPlain, size, alignment, mem2, nullptr,
                                                        "ReallocMEM2", nullptr, line, text);
  if (fresh == nullptr) return nullptr;  // the old block stays as it was
  if (pointer == nullptr) return fresh;
  // The console copied size bytes, reading past a smaller old block; the old block's usable size bounds it.
  uint32_t overhead = 0;
  const uint32_t allocated = m_pOlder->GetAllocatedSize(pointer, allocator, &overhead);
  uint32_t copy = allocated > overhead ? allocated - overhead : 0;
  if (copy > size) copy = size;
  // A sanitised build marks only the request of the old block: the slack after it holds nothing.
  copy = static_cast<uint32_t>(Quor::BankCheck::AddressableBytes(pointer, copy));
  const uintptr_t from = reinterpret_cast<uintptr_t>(pointer);
  const uintptr_t arenaEnd = reinterpret_cast<uintptr_t>(OSGetMEM1ArenaHi());
  if (OSHostIsInMEM1(pointer) && from + copy >= arenaEnd) {
    const uint32_t n = static_cast<uint32_t>(from + copy - arenaEnd + 1);
    for (int i = 0; i < 4; ++i)
      OSReport("!!!!!!!!!!!!!!END OF MEM1 (%d)!!!!!!!!!!!!!!!!!!!\n", static_cast<int>(n));
    copy = n < copy ? copy - n : 0;
  }
  std::memcpy(fresh, pointer, copy);
  Free(Quor::kMemFreePlain, pointer, allocator, line, text);
  return fresh;
}

void OlvoMemoryHooker(bool start) {
  if (start) {
    if (MEM2_Allocator::instanceBuffer != nullptr && Quor::MemSecondaryPageAlloc::pRef != nullptr) {
      MEM2_Allocator::sm_pMEM2Instance =
          new (MEM2_Allocator::instanceBuffer) Quor::MemAllocDl283(Quor::MemSecondaryPageAlloc::pRef);
    }
    SwitcherHook::CreateInstance()->Push(Quor::MemHook::pRef->Root());
    g_HookInstalled = true;
    return;
  }
  if (!g_HookInstalled) return;
  SwitcherHook::Instance()->Remove();
  SwitcherHook::DestroyInstance();
  g_HookInstalled = false;
  // The allocator object stays in its storage undestroyed, but its pages go with the framework: it is no
  // longer offered, so that nothing reaches it until the next start builds it again.
  MEM2_Allocator::sm_pMEM2Instance = nullptr;
}

void RegisterMemoryHook() {
  if (Quor::RunTimeConfig::g_CbLockFunction != nullptr) Quor::RunTimeConfig::g_CbLockFunction();
  Quor::RunTimeConfig::g_CurrentConfig.m_MemoryHooker = &OlvoMemoryHooker;
}
