// The memory hook chain: every allocation and free of the system runs from the newest hook down to
// the default hook, which calls the allocator it was given, under one process-wide lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "framework/runtimeconfig.h"
#include "framework/meminterface.h"
#include "framework/system.h"

namespace Quor {

class MemAllocDl283;

// Request kinds passed along the chain; no hook of this system treats them differently.
enum MemRequestKind : int32_t {
  kMemAllocPlain = 1,
  kMemAllocObject = 2,
  kMemAllocArray = 3,
  kMemFreePlain = 4,
  kMemFreeObject = 5,
  kMemFreeArray = 6,
};

// One link of the chain. The base forwards every request unchanged to its older hook. The trailing
// owner, text and line arguments are debugging information that no hook reads.
class MemoryHook {
 public:
  MemoryHook() = default;
  virtual ~MemoryHook() {}

  virtual void* Alloc(int32_t kind, uint32_t size, MemInterface* allocator, const void* owner,
                      const char* text1, const char* text2, int32_t line, const char* text3);
  virtual void* AllocAligned(int32_t kind, uint32_t size, uint32_t alignment, MemInterface* allocator,
                             const void* owner, const char* text1, const char* text2, int32_t line,
                             const char* text3);
  virtual void* Realloc(void* pointer, uint32_t size, MemInterface* allocator, int32_t line,
                        const char* text);
  virtual void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment, MemInterface* allocator,
                               int32_t line, const char* text);
  virtual void Free(int32_t kind, void* pointer, MemInterface* allocator, int32_t line, const char* text);
  virtual uintptr_t GetMarker(MemStackInterface* stack, int32_t line, const char* text);
  virtual void FreeMarker(uintptr_t marker, MemStackInterface* stack, int32_t line, const char* text);
  virtual uint32_t GetAllocatedSize(const void* pointer, MemInterface* allocator, uint32_t* overhead);
  virtual uint32_t GetDebugOverHead(uint32_t size);
  virtual void PushTagContext(const char* text);
  virtual void PopTagContext();
  virtual void LogSnapshot(const char* text);
  virtual void AllocatorDestruction(MemInterface* allocator);
  virtual uint32_t GetWastedMemory(const void* pointer);
  virtual uint32_t GetAllocationNumber(const void* pointer);

  // Links this hook above the newest hook of the chain whose root is *root.
  void Push(MemoryHook** root);
  // Unlinks this hook; its older hook becomes the newest when this one was.
  void Remove();

  MemoryHook* Newer() const { return m_pNewer; }
  MemoryHook* Older() const { return m_pOlder; }

  MemoryHook(const MemoryHook&) = delete;
  MemoryHook& operator=(const MemoryHook&) = delete;

 protected:
  MemoryHook* m_pNewer = nullptr;
  MemoryHook* m_pOlder = nullptr;
  MemoryHook** m_ppRoot = nullptr;
};

// The bottom hook: performs each request on the allocator it names.
class MemoryHookDefault : public MemoryHook {
 public:
  void* Alloc(int32_t kind, uint32_t size, MemInterface* allocator, const void* owner, const char* text1,
              const char* text2, int32_t line, const char* text3) override;
  void* AllocAligned(int32_t kind, uint32_t size, uint32_t alignment, MemInterface* allocator,
                     const void* owner, const char* text1, const char* text2, int32_t line,
                     const char* text3) override;
  void* Realloc(void* pointer, uint32_t size, MemInterface* allocator, int32_t line,
                const char* text) override;
  void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment, MemInterface* allocator,
                       int32_t line, const char* text) override;
  void Free(int32_t kind, void* pointer, MemInterface* allocator, int32_t line, const char* text) override;
  uintptr_t GetMarker(MemStackInterface* stack, int32_t line, const char* text) override;
  void FreeMarker(uintptr_t marker, MemStackInterface* stack, int32_t line, const char* text) override;
  uint32_t GetAllocatedSize(const void* pointer, MemInterface* allocator, uint32_t* overhead) override;
  uint32_t GetDebugOverHead(uint32_t size) override;
  void PushTagContext(const char* text) override;
  void PopTagContext() override;
  void LogSnapshot(const char* text) override;
  void AllocatorDestruction(MemInterface* allocator) override;
  uint32_t GetWastedMemory(const void* pointer) override;
  uint32_t GetAllocationNumber(const void* pointer) override;
};

template <class Hook>
class BaseHookMgr {
 public:
  Hook* GetTopHook() const { return m_pTop; }
  Hook** Root() { return &m_pTop; }

 protected:
  Hook* m_pTop = nullptr;
};

// The chain root: the newest hook, and the default hook that is always the oldest.
class MemHook : public BaseHookMgr<MemoryHook> {
 public:
  void Constructor();
  void Destructor();
  static MemHook* Instance() { return pRef; }
  // True when no hook stands above the default one.
  bool OnlyDefault() const { return m_pTop == &m_Default; }
  static MemHook* pRef;

 private:
  MemoryHookDefault m_Default;
};

// The lock held around every hook call. Host: a recursive spin lock rather than the framework's
// blocking lock, because it is taken from host threads that are not console threads (static
// initialisation, the test runner, a library's own threads) and re-entered when a hook's report
// allocates. Its state lives for the whole process: a host thread may still be inside or waiting
// while the framework stops and starts again, so a restart must not build the lock anew.
//
// Nearly every request comes from one thread, so the lock is biased to the first thread that takes
// it: that thread enters with a plain store and load, no atomic read-modify-write. Any other thread
// takes an inner lock, raises its claim and makes the system's process-wide memory barrier before it
// looks whether the biased thread is inside, which orders the two threads' store-then-load as a
// fence on the biased side would (Dekker's scheme with an asymmetric barrier). Where that barrier is
// not available, every thread takes the inner lock.
class MemLock {
 public:
  void Lock() { Enter(); }
  void Unlock() {
    // Only the biased thread changes its depth; it holds the lock one way or the other, never both.
    if (Token() == m_Bias.load(std::memory_order_relaxed)) {
      const uint32_t depth = m_BiasHeld.load(std::memory_order_relaxed);
      if (depth != 0) {
        m_BiasHeld.store(depth - 1, std::memory_order_release);
        return;
      }
    }
    LeaveOther();
  }
  // Lock and Unlock for a scope: Enter tells how it entered (the biased thread's depth before, or
  // kEnteredOther), so that Leave needs neither the thread's token nor a read of the depth.
  static constexpr uint32_t kEnteredOther = ~0u;
  uint32_t Enter() {
    const uintptr_t me = Token();
    if (me == m_Bias.load(std::memory_order_relaxed)) {
      // The biased thread's depth is the word the other threads look at: one store to enter.
      const uint32_t depth = m_BiasHeld.load(std::memory_order_relaxed);
      if (depth != 0) {
        m_BiasHeld.store(depth + 1, std::memory_order_relaxed);
        return depth;
      }
      m_BiasHeld.store(1, std::memory_order_relaxed);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      if (m_Claim.load(std::memory_order_acquire) == 0) return 0;
      m_BiasHeld.store(0, std::memory_order_release);
      LockBiasedSlow();
      return 0;
    }
    // The biased thread may be chosen just now (the first lock of the process).
    return LockOther(me) ? 0 : kEnteredOther;
  }
  void Leave(uint32_t entered) {
    if (entered != kEnteredOther) {
      m_BiasHeld.store(entered, std::memory_order_release);
      return;
    }
    LeaveOther();
  }
  // Threads waiting for the lock (tests).
  uint32_t Waiters() const { return m_Waiters.load(std::memory_order_acquire); }

 private:
  static constexpr uintptr_t kNoBias = 1;  // no thread's token: biasing is off

  static uintptr_t Token() { return reinterpret_cast<uintptr_t>(&t_Token); }
  // True when it made this thread the biased one and entered as that.
  bool LockOther(uintptr_t me);
  void LockBiasedSlow();
  void LeaveOther() {
    if (--m_Depth == 0) {
      m_Claim.store(0, std::memory_order_release);
      m_Owner.store(0, std::memory_order_release);
    }
  }
  // Its address tells the threads apart.
  static inline thread_local char t_Token = 0;

  std::atomic<uintptr_t> m_Bias{0};     // the biased thread's token; 0 until the first lock
  std::atomic<uint32_t> m_BiasHeld{0};  // the biased thread's depth inside; 0 when outside
  std::atomic<uint32_t> m_Claim{0};     // an other thread holds, or waits to enter after, the inner lock
  std::atomic<uintptr_t> m_Owner{0};    // the inner lock among the other threads
  uint32_t m_Depth = 0;
  std::atomic<uint32_t> m_Waiters{0};
};

class SingleAccessMemoryLocker {
 public:
  void Constructor() {}
  void Destructor() {}
  void Lock() { Global().Lock(); }
  void Unlock() { Global().Unlock(); }
  static SingleAccessMemoryLocker* Instance() { return pRef; }
  static SingleAccessMemoryLocker* pRef;
  // The one lock of every instance, usable before the framework starts and after it stops.
  static MemLock& Global() { return s_Lock; }

 private:
  static constinit inline MemLock s_Lock;
};

// Scope guard of the memory lock.
class MemAutoLock {
 public:
  MemAutoLock() : m_Entered(SingleAccessMemoryLocker::Global().Enter()) {}
  ~MemAutoLock() { SingleAccessMemoryLocker::Global().Leave(m_Entered); }
  MemAutoLock(const MemAutoLock&) = delete;
  MemAutoLock& operator=(const MemAutoLock&) = delete;

 private:
  const uint32_t m_Entered;
};

// Calls the configured user hook function with true when built and with false when destroyed.
class UserMemoryHookManager {
 public:
  typedef void (*HookerFn)(bool install);
  void Constructor();
  void Destructor();
  static UserMemoryHookManager* pRef;

 private:
  HookerFn m_Hooker = nullptr;
};

namespace Private {
extern std::atomic<bool> g_MemSystemUp;
extern uintptr_t g_BankRange[4];
// The default allocator while the system is up and no hook stands above the default one, else null:
// the engine's functions then call it without the chain. Read and changed under the memory lock only.
extern MemAllocDl283* g_pDirectDefault;
}  // namespace Private

// True from the moment the default allocator is built until it is destroyed: only then do the
// engine's functions and the global operators reach the hook chain. Read outside the memory lock it
// is only a hint: the framework may stop before the lock is taken, so callers check it again under
// the lock (MemSystemIsUpLocked).
inline bool MemSystemIsUp() { return Private::g_MemSystemUp.load(std::memory_order_relaxed); }
inline bool MemSystemIsUpLocked() { return Private::g_MemSystemUp.load(std::memory_order_relaxed); }
// Changes the state under the memory lock, so that no thread is inside the hook chain when it turns
// false and every later request sees it.
void MemSetSystemUp(bool up);
// True for an address inside either bank. The ranges are recorded at the first framework start, so
// that the free path asks nothing of the OS layer (it may run during static initialisation).
inline bool MemIsInBanks(const void* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return (a >= Private::g_BankRange[0] && a < Private::g_BankRange[1]) ||
         (a >= Private::g_BankRange[2] && a < Private::g_BankRange[3]);
}
void MemRecordBanks();

namespace Private {
// Allocation under the lock: AllocAligned when the alignment exceeds the allocator's natural one.
void* MemHelperAlloc(int32_t kind, uint32_t size, uint32_t alignment, MemInterface* allocator,
                     const void* owner = nullptr, const char* text1 = nullptr, const char* text2 = nullptr,
                     int32_t line = 0, const char* text3 = nullptr);
}  // namespace Private

template <class T>
void* MemHelperAlloc(int32_t kind, uint32_t size, MemInterface* allocator, const void* owner = nullptr,
                     const char* text1 = nullptr, const char* text2 = nullptr, int32_t line = 0,
                     const char* text3 = nullptr, uint32_t extra = 0) {
  void* p = nullptr;
  {
    MemAutoLock lock;
    p = MemHook::pRef->GetTopHook()->Alloc(kind, size + extra, allocator, owner, text1, text2, line, text3);
  }
  // Places where a debugger may stop: after every allocation, and once more after a failed one.
  EmptyStatement();
  if (p == nullptr && (RunTimeConfig::g_CurrentConfig.m_MemDebugFlags & 1) != 0) EmptyStatement();
  return p;
}

void MemHelperFastFree(int32_t kind, void* pointer, MemInterface* allocator, int32_t line = 0,
                       const char* text = nullptr);
// Frees a block whose allocator is found in the page map.
void MemHelperFree(int32_t kind, void* pointer, int32_t line = 0, const char* text = nullptr);

template <class T>
void MemHelperFastDelete(T* object, MemInterface* allocator, int32_t line = 0, const char* text = nullptr) {
  if (object == nullptr) return;
  object->~T();
  MemHelperFastFree(kMemFreeObject, object, allocator, line, text);
}

// The allocator of the framework's containers: every block comes from and returns to the
// allocator that the type names (Allocator::Instance()).
// The fatal stop of a request that must not fail (a container's, or the throwing forms of global new):
// a line naming the request, then the program ends as the console's fatal stop does (exit code 85). A
// container would otherwise write through the null the banks give.
[[noreturn]] void MemOutOfMemoryStop(size_t bytes, const char* what);

template <class T, class Tag, class Allocator>
class MemStdAllocator {
 public:
  typedef T value_type;
  template <class U>
  struct rebind {
    typedef MemStdAllocator<U, Tag, Allocator> other;
  };
  MemStdAllocator() = default;
  template <class U>
  MemStdAllocator(const MemStdAllocator<U, Tag, Allocator>&) {}

  // A container cannot take a null: a request the banks refuse, or one beyond 32 bits, stops the program.
  T* allocate(size_t n) {
    if (n == 0) return nullptr;
    if (n > 0xFFFFFFFFu / sizeof(T)) MemOutOfMemoryStop(n * sizeof(T), "a container of the framework");
    void* p = Private::MemHelperAlloc(kMemAllocPlain, static_cast<uint32_t>(n * sizeof(T)), alignof(T),
                                      Allocator::Instance());
    if (p == nullptr) MemOutOfMemoryStop(n * sizeof(T), "a container of the framework");
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) {
    if (p == nullptr) return;
    MemHelperFastFree(kMemFreePlain, p, Allocator::Instance());
  }
  template <class U>
  bool operator==(const MemStdAllocator<U, Tag, Allocator>&) const {
    return true;
  }
};

}  // namespace Quor
