// The engine's twenty numbered critical sections. Only section 1 (object and world tables) and section 12
// (the background loader) hold a lock, a framework blocking lock shared by the main thread and the loader
// thread; entering any other section does nothing and excludes no one.
#pragma once

#include <cstdint>

namespace host {
class BlockingLock;
}
namespace Quor {
using BlockingLock = host::BlockingLock;
}

class CriticalSections {
 public:
  enum CriticalSectionType : int32_t {
    eCS_Scripts = 0,
    eCS_ObjectsAndWorlds = 1,  // locks
    eCS_ArchiveMaps = 2,
    eCS_LoaderHandles = 3,
    eCS_AlphaOccluders = 5,
    eCS_Visibility = 6,
    eCS_LoaderGarbage = 7,
    eCS_Interface = 10,
    eCS_Timers = 11,
    eCS_BackgroundLoader = 12,  // locks
    eCS_SoundEvents = 13,
    eCS_BroadPhase = 14,
    eCS_BeamsAndSoftBodies = 15,
    eCS_Count = 20,
  };

  class LockWrapper {
   public:
    enum LockType : int32_t { eNoLock = 0, eBlockingLock = 1 };
    // For a blocking lock allocates it; when that fails the wrapper does not lock.
    explicit LockWrapper(LockType type);
    Quor::BlockingLock* lock;
    LockType type;
  };

  // The sections that hold a lock; entering any other does nothing.
  static constexpr bool Locks(CriticalSectionType n) {
    return n == eCS_ObjectsAndWorlds || n == eCS_BackgroundLoader;
  }

  // Creates the twenty wrappers; before the modules start.
  static void Initialize();
  // Frees the locks and wrappers and forgets them, so that a late Enter or Leave does nothing.
  static void Shutdown();
  // A section without a wrapper (before Initialize, after Shutdown, or when its allocation failed) does
  // nothing.
  static void Enter(CriticalSectionType n);
  static void Leave(CriticalSectionType n);

  class AutoSection {
   public:
    // A section that holds no lock costs nothing to enter.
    explicit AutoSection(CriticalSectionType n) : m_Type(n) {
      if (Locks(n)) Enter(n);
    }
    ~AutoSection() {
      if (Locks(m_Type)) Leave(m_Type);
    }
    AutoSection(const AutoSection&) = delete;
    AutoSection& operator=(const AutoSection&) = delete;

   private:
    CriticalSectionType m_Type;
  };

  static LockWrapper* s_astAllCriticalSections[eCS_Count];
};
