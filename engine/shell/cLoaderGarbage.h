// Work on game objects that the background loader hands to the main thread: the garbage collector keeps
// requests and runs them later, deleting at most a budget of objects per run.
#pragma once

#include <cstdint>
#include <vector>

struct OBJ_tdst_GameObject_;

enum cLoaderGCType : uint32_t {
  cLoaderGC_ReleaseGraphic = 0,
  cLoaderGC_Personalities = 2,
  cLoaderGC_SystemContext = 3,
  cLoaderGC_AudioObject = 4,
  cLoaderGC_DestroyObject = 5,
  cLoaderGC_DeleteObject = 6,
};

class GarbageCollector {
 public:
  struct Entry {
    uint32_t kind;
    void* pointer;
  };
  static constexpr uint32_t kBudget = 16;
  static constexpr uint32_t kAnimatedCost = 4;
  static constexpr uint32_t kTemporaryEntries = 32;

  static GarbageCollector* sm_pInstance;
  static void Initialize();
  static void Shutdown();

  // True when the request was queued; false when the caller must do the work at once.
  bool AddObject(uint32_t kind, void* pointer);
  bool DoAddObject(uint32_t kind, void* pointer);
  void DoFlushTemporaryRequests();
  // Runs the requests; destructions and deletions beyond the budget wait for the next run.
  void DoGarbageCollect();
  uint32_t Count() const { return static_cast<uint32_t>(m_Entries.size()); }

 private:
  std::vector<Entry> m_Entries;
  Entry m_aTemporary[kTemporaryEntries] = {};
  uint32_t m_ulTemporary = 0;
};
