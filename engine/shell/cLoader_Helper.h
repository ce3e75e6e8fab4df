// The background world loader of speed mode: a thread that switches the super world to a new world list
// (loads the world files it needs, merges them, purges those it no longer needs) while the main thread
// keeps running frames. The two threads hand control to each other through SynchroXenon: while the loader
// is inside one of its critical sections the main thread waits at its sync points; the loader yields at
// its time checks once a retrace has passed since the last hand-over. With it, the world merge it runs
// (cLoaderMerge.cpp) and the work it hands to the main thread (cLoaderGarbage.cpp): the three call each
// other and share this header.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace host {
class Event;
}
namespace Quor {
using Event = host::Event;
class Thread;
}  // namespace Quor

struct OBJ_tdst_GameObject_;
struct OBJ_tdst_Group_;
struct TAB_tdst_PFtable_;
struct WOR_tdst_World_;
class cLoader;

class SynchroXenon {
 public:
  explicit SynchroXenon(cLoader* owner) : m_pOwner(owner) {}
  virtual ~SynchroXenon();
  SynchroXenon(const SynchroXenon&) = delete;
  SynchroXenon& operator=(const SynchroXenon&) = delete;

  // Creates the events and starts the loader thread on entry(argument); false when it cannot.
  virtual bool StartThread(void (*entry)(void*), void* argument);
  virtual bool CheckSema();
  virtual void ForceSema();
  // Loader thread: lets the main thread run and waits until it starts the loader again.
  virtual void WaitSema();
  virtual void SignalSema();
  // Main thread: lets the loader run; Sync then waits while the loader is in a critical section.
  virtual void Start();
  virtual void Sync();
  virtual bool InLoaderThread();
  virtual void StopThread();
  virtual void WakeMainThread();
  virtual void LetThreadExit();

 private:
  bool Sliced() const;

  cLoader* m_pOwner;
  Quor::Thread* m_pThread = nullptr;
  Quor::Event* m_pMainEvent = nullptr;
  Quor::Event* m_pLoaderEvent = nullptr;
  Quor::Event* m_pIdleEvent = nullptr;
};

class cLoader {
 public:
  enum LoadingState : int32_t { eStillLoading = -1, eLoaded = 0, eMerged = 1, eDying = 2, eToPurge = 3 };

  explicit cLoader(WOR_tdst_World_* super);
  ~cLoader();
  cLoader(const cLoader&) = delete;
  cLoader& operator=(const cLoader&) = delete;

  // Main thread sync points.
  void StartLoader();
  void SyncLoader();
  void WakeLoader();
  // Runs the pass asked for to its end without handing over.
  void FinishCurrentLoad();
  // Asks the loader for a world list; the pass runs through the following wake-ups.
  void RequestWOL(uint32_t key) { m_ulRequestedWOL = key; }
  // Makes the merged list the one in play; deactivateOnly only deactivates the worlds left.
  void ChangeWorld(uint32_t key, int32_t deactivateOnly);
  // The synchronous switch: the whole pass runs now; returns the list's last world.
  WOR_tdst_World_* SyncLoadWOL(uint32_t key, int32_t mode, int32_t keepPrefetch);
  void AddToLoadedMap(uint32_t key);
  WOR_tdst_World_* GetLastFetchedWorldPointer() const;

  // Loader thread services; each does nothing on another thread.
  void CheckUsedTime();
  void BeginCriticalSection();
  void EndCriticalSection();
  void WaitForData();

  // The garbage collector's entry points: a request is queued only on the loader thread while it
  // hands over; otherwise the caller does the work at once.
  static void InitializeHelpers();
  static void ShutdownHelpers();
  bool AddToGarbageCollect(uint32_t kind, void* pointer);
  void DoGarbageCollect();
  bool HasEntriesToGarbageCollect() const;

  // The clean-up passes: a closed world's objects destroyed on the loader thread (false elsewhere: the
  // world close deletes them itself), a removal told to that pass, a purged world's objects detached in
  // time slices, and the objects only a world about to go holds deactivated.
  bool DestroyWorldObjects(WOR_tdst_World_* world);
  void NotifyRemove(OBJ_tdst_GameObject_* object);
  uint32_t QueueObjectForDetach(OBJ_tdst_GameObject_* object);
  void DetachQueuedObjects(WOR_tdst_World_* world);
  void QueueWorldForDeactivate(WOR_tdst_World_* world);
  void DeactivateQueuedObjects();

  // The merge world "ParallelWorld": merged objects go into its tables on the loader thread, then join
  // the super world's in one step.
  void InitializeMergeWorld();
  void ClearMergeWorld();
  void FreeMergeWorld();
  WOR_tdst_World_* GetMergeWorld(WOR_tdst_World_* world, WOR_tdst_World_* super);
  // Appends the source's slots behind the target's and clears the source; false when the target could
  // not grow (both are then unchanged but for the target's holes).
  static bool MergePFTables(TAB_tdst_PFtable_* target, TAB_tdst_PFtable_* source);
  void MergeWorldTables(WOR_tdst_World_* super);
  WOR_tdst_World_* MergeWorld() const { return m_pMergeWorld; }

  static void ThreadEntry(void* argument);
  void MainLoop();
  void LoadWOL();
  void MergeLoadedWorlds();
  void PurgeLoadedWorlds(int32_t all);
  // Unloads from the hardware the loaded textures that no held world and not the super world uses.
  void PurgeUnUsedTextures();

  // Read by the synchroniser from both threads.
  std::atomic<int32_t> m_iCriticalDepth{0};
  std::atomic<uint32_t> m_bFinishing{0};
  std::atomic<uint32_t> m_bTimeSlicing{1};
  std::atomic<uintptr_t> m_ulThreadId{0};
  std::atomic<uint32_t> m_bExit{0};  // host: lets the thread loop end when the loader goes

  std::atomic<uint32_t> m_ulCurrentWOL{0};
  std::atomic<uint32_t> m_ulMergedWOL{0};
  std::atomic<uint32_t> m_ulRequestedWOL{0};
  uint32_t m_ulLastFetchedWOW = 0;
  uint32_t m_ulShownWOL = 0xFFFFFFFFu;
  std::set<uint32_t> m_ToLoad;
  std::set<uint32_t>* m_pActiveSet;
  std::set<uint32_t>* m_pWantedSet;
  WOR_tdst_World_* m_pSuperWorld;
  SynchroXenon* m_pSynchro = nullptr;
  std::atomic<int32_t> m_iIdle{1};
  std::atomic<uint32_t> m_ulLastVBlank{0};
  uint32_t m_bEnabled = 1;
  std::set<uint32_t> m_Prefetch;
  uint32_t m_bKeepGenerated = 0;
  uint32_t m_bUpdatePrefetch = 0;
  uint32_t m_ulBackgroundColor = 0;
  // Host: set once a merge has kept a colour in m_ulBackgroundColor. Until then a world change leaves the
  // screen's colour as the worlds merged so far made it (the start list's, loaded without the loader).
  bool m_bKeptBackgroundColor = false;
  std::map<uint32_t, int32_t> m_LoadedMap;
  WOR_tdst_World_* m_pMergeWorld = nullptr;

  // After a pass without hand-overs asked to keep the prefetched worlds: the held worlds that the list's
  // pre-built information does not name move from the wanted set to the active set.
  void UpdatePrefetchSet();

 private:
  bool OnLoaderThread() const;
  void ManageLists();
  void LoadWorlds();
  void MarkForPurge(std::map<uint32_t, int32_t>::iterator it);
};

// Brackets a change of shared world data; does nothing without a loader.
class cLoaderAutoCriticalSection {
 public:
  cLoaderAutoCriticalSection();
  ~cLoaderAutoCriticalSection();
  cLoaderAutoCriticalSection(const cLoaderAutoCriticalSection&) = delete;
  cLoaderAutoCriticalSection& operator=(const cLoaderAutoCriticalSection&) = delete;
};

// Creates the universe's loader on the super world.
void StartStreamingThread(WOR_tdst_World_* super);
// Destroys it.
void StopStreamingThread();

// The universe's background loader; null outside speed mode or before the super world exists.
extern cLoader* gpLoader;
// Vertical blanks so far, advanced at each retrace while a loader exists.
extern std::atomic<uint32_t> VBlankCounter;
// Hand-overs at time checks and while waiting for disc data, counted from the start of each pass.
extern uint32_t g_CPTWait;
extern uint32_t g_CPTData;
// When the loader thread next calls the tables manager, in seconds of engine time.
extern int64_t gs64NextTableCall;

// ---- The world merge (cLoaderMerge.cpp) ------------------------------------------------------------
// Merging a loaded world into the super world and removing it again, and the deferred list of group
// members that the removals free once the purge is over.

// Merges a loaded world into the super world: its objects join the super world's tables (through the
// loader's merge world on the loader thread), the last world merged gives its colour, byte value and
// matrix, and its waypoint networks and grids join the super world's. The int has no effect.
void WOR_MergeWorld(WOR_tdst_World_* super, WOR_tdst_World_* world, int32_t unused,
                    WOR_tdst_World_* mergeWorld);
// Takes a merged world out of the super world: objects no other held world keeps are detached (queued
// with a loader, detached at the end unless keepQueued), its networks leave the super world's array.
void WOR_RemoveWorld(WOR_tdst_World_* super, WOR_tdst_World_* world, int32_t keepQueued);

// The members of groups whose owners went: freed once, after the purge. Each entry keeps a use count;
// an entry whose count was cleared stays cleared. The list grows as needed.
class RObjList {
 public:
  struct Entry {
    OBJ_tdst_GameObject_* pst_Object;
    uint32_t ul_Count;
    uint32_t ul_Index;
  };
  static constexpr uint32_t kInitialCapacity = 256;

  RObjList() = default;
  ~RObjList();
  RObjList(const RObjList&) = delete;
  RObjList& operator=(const RObjList&) = delete;

  // False when the list had to grow and could not (the object is then not listed).
  bool AddObject(OBJ_tdst_GameObject_* object);
  void SubObject(OBJ_tdst_GameObject_* object);
  // Removes every counted object and empties the list.
  void FreeObjects();
  // Lists the members of the object's group, each member's own group members before it.
  void ParseGroups(OBJ_tdst_GameObject_* object);

  uint32_t Count() const { return m_ulCount; }
  const Entry* Entries() const { return m_pEntries; }
  // Drops every entry without removing anything (tests and the program's end).
  void Reset();

 private:
  void Parse(OBJ_tdst_GameObject_* object, uint32_t depth);

  Entry* m_pEntries = nullptr;
  uint32_t m_ulCount = 0;
  uint32_t m_ulCapacity = 0;
  bool m_bBusy = false;
};

extern RObjList GroupObjList;

// Frees every string of the script library's string registry.
void FreeAllStrings();

// ---- The main thread's work for the loader (cLoaderGarbage.cpp) --------------------------------------
// Work on game objects that the background loader hands to the main thread: the garbage collector keeps
// requests and runs them later, deleting at most a budget of objects per run.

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
