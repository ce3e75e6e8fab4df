// The asynchronous device: reads a slow medium without blocking the game. Requests come from any
// thread; one is served at a time, high priority before normal, through a cache of aligned clusters
// or, for large aligned caller buffers, directly. The device is also a thread that continues requests
// after each low-level read and delivers callbacks. The medium itself is reached through the low-level
// operations of a platform class.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/asynchfile.h"
#include "framework/deviceinterface.h"
#include "framework/mbuf.h"
#include "framework/mbufpool.h"
#include "framework/thread.h"
#include "platform/os/os_alarm.h"

namespace Quor {

class MemInterface;
struct AsynchCluster;

// A cluster list: clusters holding data follow each other by position; emptied ones are at the end.
struct AsynchClusterList {
  AsynchCluster* first = nullptr;
  AsynchCluster* last = nullptr;
};

struct AsynchCluster {
  AsynchCluster* lruNext = nullptr;
  AsynchCluster* lruPrev = nullptr;
  AsynchCluster* next = nullptr;
  AsynchCluster* prev = nullptr;
  MBlock block;
  uint64_t position = ~0ull;  // all bits set: holds nothing
  uint32_t length = 0;
  uint32_t retries = 0;  // failed attempts its last fill needed
  AsynchClusterList* owner = nullptr;
};

struct AsynchRequest {
  AsynchRequest* next = nullptr;
  AsynchRequest* prev = nullptr;
  uint64_t position = 0;
  uint32_t id = 0;
  AsynchFile* file = nullptr;
  AsynchCallback callback = nullptr;
  void* userData = nullptr;
  void* destination = nullptr;
  MBuf* chain = nullptr;
  uint32_t state = 0;
  uint8_t direct = 0;
  uint32_t error = 0;
  uint32_t size = 0;
  Event done{false, false};
};

class AsynchDevice : public DeviceInterface, public Thread {
 public:
  static const char* const TYPEID;

  // Request states.
  enum : uint32_t {
    kFree = 0,
    kQueuedNormal = 1,
    kQueuedHigh = 2,
    kCurrent = 3,
    kCompleted = 4,
    kInCallbackList = 5,
    kCancelled = 6,
  };

  struct _read_request {
    void* handle = nullptr;
    uint64_t position = 0;
    uint32_t size = 0;
    void* destination = nullptr;
    uint32_t retries = 0;
  };

  // One entry per distinct open path of the open-file cache.
  struct FileEntry {
    FileEntry* left = nullptr;
    FileEntry* right = nullptr;
    FileEntry* nextCollision = nullptr;
    AsynchClusterList clusters;
    uint64_t base = 0;
    uint64_t size = 0;
    void* handle = nullptr;
    uint32_t refCount = 0;
    uint32_t hash = 0;
    int32_t height = 0;
    char name[255];
  };

  struct ClusterPair {
    AsynchCluster* descriptors;
    void* memory;
    uint32_t count;
    ClusterPair* next;
  };

  AsynchDevice(const char* name, MemInterface* allocator);
  ~AsynchDevice() override;

  bool Init(uint32_t addressAlignment, uint32_t sizeAlignment, uint32_t clusterUnits, uint32_t clusterCount,
            uint32_t bufferCount, uint32_t requestCount, uint32_t spareCount, uint32_t stackSize,
            bool spareFlag, bool cachedOpen, uint32_t retries, uint32_t pollsPerSecond);
  void Shutdown();

  AsynchFile* Open(const char* path, uint32_t driveLength);
  File* Open(const char* path, uint32_t driveLength, int32_t mode) override;
  void Close(File* file) override;
  bool GetSupportedFileMode(const char* path, uint32_t driveLength, int32_t& modes) override;
  File* GetFileByNo(uint32_t n) override;

  uint32_t Fetch(AsynchFile& file, void* buffer, uint32_t bufferSize, uint32_t size, uint64_t position,
                 AsynchCallback callback, void* userData, AsynchFile::PriorityLevel priority);
  bool PollData(uint32_t id, MBuf** data, uint32_t timeoutMs);
  // A fetch without callback at normal priority followed by PollData without limit: the blocking read
  // of a file. Returns the identifier (0 when the fetch failed) with the chain, or null, in *data.
  uint32_t FetchAndWait(AsynchFile& file, void* buffer, uint32_t bufferSize, uint32_t size, uint64_t position,
                        MBuf** data);
  bool Cancel(uint32_t id, bool abortCurrent);
  bool CancelAll(AsynchFile* file, bool wait, bool abortCurrent);

  // Low-level operations of the medium.
  virtual bool LLOpen(const char* path, uint32_t driveLength, uint64_t& base, uint64_t& size,
                      void*& handle) = 0;
  virtual void LLClose(void* handle) = 0;
  virtual void LLRead(const _read_request& request);
  virtual void LLBlockingRead(const _read_request& request);
  virtual void LLCancel(void* handle);
  virtual uint32_t LLGetReadResult(_read_request* request) = 0;
  virtual void LLPolling();
  virtual void ProcessCallBacks();
  virtual bool IsReadCompleted();
  void Run() override;

  // Called from the medium's completion context: only marks the read finished and wakes the thread.
  void SignalReadCompleted();

  // Cache internals, public for the back end and tests.
  AsynchCluster* ReplenishClusterPool(uint32_t n);
  AsynchCluster* RecycleCluster(uint64_t position, AsynchCluster* next);
  bool ExecuteReadRequest();
  bool LLCachedOpen(const char* path, uint32_t driveLength, uint64_t& base, uint64_t& size, void*& handle);
  void LLCachedClose(AsynchFile* file);
  // Whether the entry tree is height-balanced and ordered (tests).
  bool CheckFileEntryTree();

  // The allocator given, or the default one: resolved once, when the device starts (the device may be
  // built before the default allocator exists), and kept for the device's life.
  void ResolveAllocator();
  MemInterface* m_Allocator;
  bool m_AllocatorResolved = false;
  Event m_WakeEvent{false, true};
  uint32_t m_MaxRetries = 0;
  bool m_RetryForever = false;
  AsynchFile* m_FirstFile = nullptr;
  AsynchFile* m_LastFile = nullptr;
  FileEntry* m_EntryTree = nullptr;
  FileEntry* m_FirstCollision = nullptr;
  FileEntry* m_LastCollision = nullptr;
  bool m_CachedOpen = false;
  BlockingLock m_DeviceLock;
  std::atomic<uint8_t> m_StopRequested{0};
  uint32_t m_PollInterval = 0;
  uint32_t m_AddressAlignment = 32;
  uint32_t m_SizeAlignment = 32;
  uint32_t m_DirectThreshold = 0;
  uint32_t m_SpareCount = 0;
  bool m_SpareFlag = false;
  MBufPool m_BufferPool;
  bool m_BufferAutoGrow = false;

  struct RequestList {
    AsynchRequest* first = nullptr;
    AsynchRequest* last = nullptr;
  };
  RequestList m_FreeList, m_NormalQueue, m_HighQueue, m_CallbackList, m_CompletedList;
  AsynchRequest* m_RequestBlocks[16] = {};
  uint16_t m_RequestBlockSizes[16] = {};
  uint32_t m_RequestBlockCount = 0;
  uint32_t m_RequestGrowth = 0;
  uint32_t m_RequestTotal = 0;

  AsynchClusterList m_Clusters;
  AsynchCluster* m_LruFirst = nullptr;
  AsynchCluster* m_LruLast = nullptr;
  ClusterPair* m_ClusterPairs = nullptr;
  uint32_t m_ClusterPairCount = 0;
  uint32_t m_ClusterSize = 0;
  uint32_t m_ClusterGrowth = 0;
  uint32_t m_ClusterCount = 0;

  uint64_t m_ReadPosition = 0;
  AsynchRequest* m_CurrentRequest = nullptr;
  AsynchClusterList* m_CurrentList = nullptr;
  AsynchCluster* m_CurrentCluster = nullptr;
  MBuf* m_ChainTail = nullptr;
  uint8_t* m_Destination = nullptr;
  void* m_Handle = nullptr;
  uint32_t m_Remaining = 0;
  std::atomic<uint8_t> m_ReadCompleted{0};
  _read_request m_ReadRequest;

  // Host adaptation: one thread at a time waiting in PollData without limit takes finished reads
  // itself (m_PollerWaits); completions and finished requests then signal m_ProgressEvent instead of
  // waking the device thread.
  std::atomic<bool> m_PollerWaits{false};
  Event m_ProgressEvent{false, true};
  // Set under the lock while that thread continues the device's work itself: what it finishes then
  // needs no signal to it.
  bool m_PollerTakes = false;

  // Host adaptation: the idle poll is timed by a periodic alarm while the thread waits for its event
  // without a timeout. A framework timed wait polls in one-millisecond sleeps, which would hold every
  // read completion back by up to a millisecond.
  OSAlarm m_PollAlarm;
  std::atomic<uint8_t> m_PollDue{0};
  static void PollAlarmHandler(OSAlarm* alarm, OSContext* context);

  // Statistics for tests and benchmarks: low-level reads issued.
  uint32_t m_LowLevelReads = 0;

 protected:
  bool ReplenishRequestPool(uint32_t n);
  // Whether Fetch takes a caller's buffer (*direct: it qualifies for direct reads); reports it if not.
  bool AcceptBuffer(AsynchFile& file, void* buffer, uint32_t bufferSize, uint64_t position, uint8_t* direct);
  // Fetch and PollData under the lock; *wake: the device thread is to be woken once the lock is let go.
  uint32_t FetchLocked(AsynchFile& file, void* buffer, uint32_t size, uint64_t position,
                       AsynchCallback callback, void* userData, AsynchFile::PriorityLevel priority,
                       uint8_t direct, bool* wake);
  bool PollDataLocked(uint32_t id, MBuf** data, uint32_t timeoutMs);
  AsynchRequest* FindRequest(uint32_t id);
  void MakeCurrent(AsynchRequest* request);
  void Complete();
  void FreeRequest(AsynchRequest* request);
  bool InternalCancel(AsynchRequest* request, bool abortCurrent);
  void InternalReadComplete();
  // Under the lock: handles the finished low-level read and continues the device's work; true when the
  // read succeeded (its success report, with *reportFile, is then due).
  bool ContinueAfterRead(AsynchFile** reportFile);
  // Under the lock: handles a finished read that no thread has taken yet; true when there was one.
  bool TakeFinishedRead();
  // Under the lock: signals a request's done event (and a thread waiting in PollData).
  void SignalDone(AsynchRequest* request);
  void FailCurrent(uint32_t code);
  MBuf* TakeMBuf();
  void EmptyCluster(AsynchCluster* cluster);
  void IssueRead();
  void ReleaseFileEntry(FileEntry* entry);

  static void Append(RequestList& list, AsynchRequest* request);
  static void Unlink(RequestList& list, AsynchRequest* request);
  static AsynchRequest* PopFront(RequestList& list);
};

}  // namespace Quor
