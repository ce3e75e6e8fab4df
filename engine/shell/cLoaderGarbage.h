// Work on game objects that the background loader hands to the main thread: the garbage collector keeps
// requests and runs them later, deleting at most a budget of objects per run.
#pragma once

#include <cstdint>
#include <vector>

struct OBJ_tdst_GameObject_;
struct OBJ_tdst_Group_;
struct WOR_tdst_World_;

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

// Destroys the objects of a closed world on the loader thread: children before their fathers, generated
// hierarchies before loaded ones, skeleton bones with the skeleton's last user.
class ObjectDestroyHelper {
 public:
  struct Entry {
    OBJ_tdst_GameObject_* pst_Object;
    WOR_tdst_World_* pst_World;  // the world to detach it from, or null
    int32_t l_Order;
    // Descending removal order (the second entry's order minus the first's).
    static int32_t Sort(const Entry& a, const Entry& b) { return b.l_Order - a.l_Order; }
  };
  static ObjectDestroyHelper* sm_pInstance;

  // True when done.
  bool DestroyWorldObjects(WOR_tdst_World_* world);
  void ExtractObjects();
  void QueueObject(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
  void ExtractSkeleton(OBJ_tdst_GameObject_* object);
  void FreeSkeleton(OBJ_tdst_Group_* group);
  void AddObject(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);
  int32_t ComputeRemoveOrder(OBJ_tdst_GameObject_* object) const;
  // An object removed elsewhere while the helper works is not deleted again.
  void OnRemoveObject(OBJ_tdst_GameObject_* object);
  void DestroyObjects();

  WOR_tdst_World_* World() const { return m_pWorld; }
  uint32_t Count() const { return static_cast<uint32_t>(m_Entries.size()); }

 private:
  WOR_tdst_World_* m_pWorld = nullptr;
  std::vector<Entry> m_Entries;
  uint32_t m_ulPosition = 0;
};

// Detaches the objects of a purged world from the super world, in time slices.
class ObjectDetachHelper {
 public:
  static ObjectDetachHelper* sm_pInstance;
  // The object's index in the list.
  uint32_t AddObject(OBJ_tdst_GameObject_* object);
  void DetachAllObjects(WOR_tdst_World_* world);
  uint32_t Count() const { return static_cast<uint32_t>(m_Objects.size()); }

 private:
  std::vector<OBJ_tdst_GameObject_*> m_Objects;
};

// Deactivates the objects that only a world about to be purged holds.
class ObjectDeactivateHelper {
 public:
  static ObjectDeactivateHelper* sm_pInstance;
  static constexpr uint32_t kMaxAudioObjects = 512;
  void AddWorld(WOR_tdst_World_* world);
  void AddObject(OBJ_tdst_GameObject_* object);
  void DeactivateAllObjects();
  uint32_t Count() const { return static_cast<uint32_t>(m_Objects.size()); }

 private:
  std::vector<OBJ_tdst_GameObject_*> m_Objects;
};
