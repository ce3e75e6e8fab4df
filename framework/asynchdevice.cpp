// The asynchronous device: request pool and queues, the current request and its execution through the
// cluster cache, read completion with retries, callbacks, the device thread, and the open-file cache.
#include "framework/asynchdevice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/devicemanager.h"
#include "framework/error.h"
#include "framework/hash.h"
#include "framework/runtimeconfig.h"
#include "framework/system.h"

namespace Quor {

const char* const AsynchDevice::TYPEID = "Asynch";

namespace {

// Request ids give the block number four bits and the index within a block twelve, so 15 blocks of
// at most 4096 requests fit. Raising either limit means changing the id layout in
// ReplenishRequestPool and FindRequest too.
constexpr uint32_t kMaxRequestBlocks = 15;
constexpr uint32_t kMaxRequestsPerBlock = 4096;
constexpr uint64_t kNoPosition = ~0ull;

// An empty cluster ends at kNoPosition, beyond any real position. The sum would overflow for it,
// so it is handled apart.
uint64_t ClusterEnd(const AsynchCluster* c) {
  return c->position == kNoPosition ? kNoPosition : c->position + c->length;
}

// With an alignment of 2048, 5000 becomes 6144 and 4096 stays as it is. An alignment of zero
// leaves the value alone instead of dividing by it.
uint64_t RoundUp(uint64_t v, uint32_t alignment) {
  return alignment == 0 ? v : (v + alignment - 1) / alignment * alignment;
}

// The cluster must be in this very list: with no neighbour on one side, the list's own first or
// last pointer is changed instead.
void ListUnlink(AsynchClusterList& list, AsynchCluster* c) {
  (c->prev != nullptr ? c->prev->next : list.first) = c->next;
  (c->next != nullptr ? c->next->prev : list.last) = c->prev;
  c->next = c->prev = nullptr;
}

void ListAppend(AsynchClusterList& list, AsynchCluster* c) {
  c->next = nullptr;
  c->prev = list.last;
  (list.last != nullptr ? list.last->next : list.first) = c;
  list.last = c;
}

void ListInsertBefore(AsynchClusterList& list, AsynchCluster* c, AsynchCluster* before) {
  c->next = before;
  c->prev = before->prev;
  (before->prev != nullptr ? before->prev->next : list.first) = c;
  before->prev = c;
}

}  // namespace

// ---- Construction, start and shutdown ---------------------------------------------------------------

AsynchDevice::AsynchDevice(const char* name, MemInterface* allocator)
    : DeviceInterface(TYPEID, FileMode::Read | FileMode::Share | FileMode::Seek | FileMode::Asynch, name),
      m_Allocator(allocator),
      m_BufferPool(allocator) {}

// Takes effect once. A null allocator given to the constructor is replaced by the default one, and
// the buffer pool, built with the same pointer, has to be told of the final choice.
void AsynchDevice::ResolveAllocator() {
  if (m_AllocatorResolved) return;
  if (m_Allocator == nullptr) m_Allocator = AsynchMemory::DefaultAllocator();
  m_AllocatorResolved = true;
  m_BufferPool.SetAllocator(m_Allocator);
}

// Shutdown empties the same list, so after it nothing is left here to free. The loop covers a
// device destroyed without it.
AsynchDevice::~AsynchDevice() {
  while (m_ClusterPairs != nullptr) {
    ClusterPair* pair = m_ClusterPairs;
    m_ClusterPairs = pair->next;
    AsynchMemory::Free(m_Allocator, AsynchMemory::kPlain, pair->descriptors);
    AsynchMemory::Free(m_Allocator, AsynchMemory::kPlain, pair->memory);
    AsynchMemory::Free(m_Allocator, AsynchMemory::kPlain, pair);
  }
}

// Several arguments carry a mode as well as a count. A clusterCount of 0xFFFFFFFF starts without
// clusters and grows on demand, and 0 means no cluster cache. A bufferCount or requestCount of 0
// lets that pool grow. The thread is started last, when the pools and settings it uses are in
// place.
bool AsynchDevice::Init(uint32_t addressAlignment, uint32_t sizeAlignment, uint32_t clusterUnits,
                        uint32_t clusterCount, uint32_t bufferCount, uint32_t requestCount,
                        uint32_t spareCount, uint32_t stackSize, bool spareFlag, bool cachedOpen,
                        uint32_t retries, uint32_t pollsPerSecond) {
  m_AddressAlignment = addressAlignment;
  m_SizeAlignment = sizeAlignment;
  m_ClusterSize = clusterUnits * sizeAlignment;
  // The growing pool adds 2 clusters first, then 4, then 8, as RecycleCluster doubles this after
  // each success. Zero means the pool keeps its size.
  m_ClusterGrowth = clusterCount == 0xFFFFFFFFu ? 2 : 0;
  // The low 31 bits are the number of retries and the top bit means never give up: 0x80000003
  // retries three times quietly, then reports each further failure and goes on reading.
  m_MaxRetries = retries & 0x7FFFFFFFu;
  m_RetryForever = (retries & 0x80000000u) != 0;
  // Milliseconds between polls: 50 per second gives 20. A rate above 1000 divides down to 0, which
  // turns polling off just as a rate of 0 does.
  m_PollInterval = pollsPerSecond == 0 ? 0 : 1000 / pollsPerSecond;
  m_CachedOpen = cachedOpen;
  m_SpareCount = spareCount;
  m_SpareFlag = spareFlag;
  // In mode 2, a remainder smaller than half a cluster is read through the cache even when the
  // caller's buffer could take it directly. A threshold of 0 never diverts a read.
  m_DirectThreshold = RunTimeConfig::Get()->m_DiscCacheMode == 2 ? m_ClusterSize / 2 : 0;
  m_BufferAutoGrow = bufferCount == 0;
  if (bufferCount != 0) m_BufferPool.IncreasePool(bufferCount);
  if (requestCount == 0) {
    m_RequestGrowth = 32;
    ReplenishRequestPool(16);
  } else {
    ReplenishRequestPool(requestCount);
  }
  if (m_ClusterGrowth == 0 && clusterCount != 0) ReplenishClusterPool(clusterCount);
  if (DeviceManager::pRef != nullptr) DeviceManager::pRef->LoadDevice(*this);
  if (stackSize != 0) SetStackSize(stackSize);
  return Start();
}

void AsynchDevice::Shutdown() {
  if (DeviceManager::pRef != nullptr) DeviceManager::pRef->UnloadDevice(*this);
  // The flag is set before the event, since Run tests it on waking; the other way round the thread
  // could wake, see no stop and sleep again.
  m_StopRequested = 1;
  m_WakeEvent.SetDone();
  if (ThreadBase::GetID() != 0) BlockUntilStopped(0xFFFFFFFFu);
  // A read still in flight writes into cluster memory or a caller's buffer: cancel it and let it end
  // before that memory goes (bounded, for a medium that never answers).
  if (m_CurrentRequest != nullptr) {
    LLCancel(m_Handle);
    // The device thread has ended by now, so nobody else consumes the completion flag and it can
    // simply be watched.
    for (int i = 0; i < 5000 && m_ReadCompleted.load() == 0; ++i) System::YieldCPU();
    m_CurrentRequest = nullptr;
  }
  while (m_ClusterPairs != nullptr) {
    ClusterPair* pair = m_ClusterPairs;
    m_ClusterPairs = pair->next;
    AsynchMemory::Free(m_Allocator, AsynchMemory::kPlain, pair->descriptors);
    AsynchMemory::Free(m_Allocator, AsynchMemory::kPlain, pair->memory);
    AsynchMemory::Free(m_Allocator, AsynchMemory::kPlain, pair);
  }
  m_ClusterPairCount = 0;
  m_Clusters = AsynchClusterList{};
  m_LruFirst = m_LruLast = nullptr;
  // Entries of files left open keep no clusters once the cluster memory is gone.
  auto clear = [](FileEntry* e, auto& self) -> void {
    if (e == nullptr) return;
    e->clusters = AsynchClusterList{};
    self(e->left, self);
    self(e->right, self);
  };
  clear(m_EntryTree, clear);
  for (FileEntry* e = m_FirstCollision; e != nullptr; e = e->nextCollision) e->clusters = AsynchClusterList{};
  m_FreeList = RequestList{};
  m_NormalQueue = m_HighQueue = m_CallbackList = m_CompletedList = RequestList{};
  m_CurrentRequest = nullptr;
  for (uint32_t b = 0; b < m_RequestBlockCount; ++b) {
    for (uint32_t i = 0; i < m_RequestBlockSizes[b]; ++i) {
      // The requests were built with placement new in raw memory, so each one gives up its chain
      // and is destroyed by hand before its block is freed.
      if (m_RequestBlocks[b][i].chain != nullptr) m_RequestBlocks[b][i].chain->Free();
      m_RequestBlocks[b][i].~AsynchRequest();
    }
    AsynchMemory::Free(m_Allocator, AsynchMemory::kArray, m_RequestBlocks[b]);
    m_RequestBlocks[b] = nullptr;
    m_RequestBlockSizes[b] = 0;
  }
  m_RequestBlockCount = 0;
  m_RequestTotal = 0;
}

// ---- Request pool ------------------------------------------------------------------------------------

void AsynchDevice::Append(RequestList& list, AsynchRequest* r) {
  r->next = nullptr;
  r->prev = list.last;
  (list.last != nullptr ? list.last->next : list.first) = r;
  list.last = r;
}

// A request has a single pair of links and so is in one list at a time. It has to leave its list
// here before it is appended to another.
void AsynchDevice::Unlink(RequestList& list, AsynchRequest* r) {
  (r->prev != nullptr ? r->prev->next : list.first) = r->next;
  (r->next != nullptr ? r->next->prev : list.last) = r->prev;
  r->next = r->prev = nullptr;
}

AsynchRequest* AsynchDevice::PopFront(RequestList& list) {
  AsynchRequest* r = list.first;
  if (r != nullptr) Unlink(list, r);
  return r;
}

// Adds up to n requests in blocks of at most 4096, so 5000 become blocks of 4096 and 904. False
// means memory or the block table ran out; blocks added before that stay in use. Blocks are never
// moved, because lists and waiting threads hold pointers into them.
bool AsynchDevice::ReplenishRequestPool(uint32_t n) {
  while (n != 0 && m_RequestBlockCount < kMaxRequestBlocks) {
    const uint32_t count = std::min(n, kMaxRequestsPerBlock);
    void* memory = AsynchMemory::Alloc(m_Allocator, AsynchMemory::kArray, count * sizeof(AsynchRequest),
                                       alignof(AsynchRequest));
    if (memory == nullptr) return false;
    AsynchRequest* block = static_cast<AsynchRequest*>(memory);
    const uint32_t number = m_RequestBlockCount;
    for (uint32_t i = 0; i < count; ++i) {
      AsynchRequest* r = new (&block[i]) AsynchRequest();
      // Index in the top twelve bits, block in the next four, use counter in the low sixteen.
      // Index 3 of block 2 starts as 0x00328000. Bit 15 stays set, so no id is 0, the value Fetch
      // returns on failure.
      r->id = (i << 20) | (number << 16) | 0x8000u;
    }
    m_RequestBlocks[number] = block;
    m_RequestBlockSizes[number] = static_cast<uint16_t>(count);
    ++m_RequestBlockCount;
    for (uint32_t i = 0; i < count; ++i) Append(m_FreeList, &block[i]);
    m_RequestTotal += count;
    n -= count;
  }
  return n == 0;
}

// Decodes the id and then compares it whole. FreeRequest changes the low half, so the id of a
// finished use finds nothing even when its slot is busy again.
AsynchRequest* AsynchDevice::FindRequest(uint32_t id) {
  const uint32_t block = (id >> 16) & 0xF;
  const uint32_t index = id >> 20;
  if (block >= m_RequestBlockCount || index >= m_RequestBlockSizes[block]) return nullptr;
  AsynchRequest* r = &m_RequestBlocks[block][index];
  return r->id == id ? r : nullptr;
}

// The request must be out of its list and its chain released or handed over before this call, as
// neither is done here.
void AsynchDevice::FreeRequest(AsynchRequest* r) {
  r->state = kFree;
  // Counts the uses of the slot: 0x8000 becomes 0x8001, and 0xFFFF wraps to 0x8000. An old id
  // could match again only after 32768 uses of the same slot.
  r->id = (r->id & 0xFFFF0000u) | ((((r->id & 0xFFFFu) + 1) | 0x8000u) & 0xFFFFu);
  r->file = nullptr;
  r->callback = nullptr;
  // Appended at the end while PopFront takes from the front, so a freed slot is reused as late as
  // possible and its old ids stay distinct for longer.
  Append(m_FreeList, r);
}

// ---- Fetch, poll, cancel ----------------------------------------------------------------------------

uint32_t AsynchDevice::Fetch(AsynchFile& file, void* buffer, uint32_t bufferSize, uint32_t size,
                             uint64_t position, AsynchCallback callback, void* userData,
                             AsynchFile::PriorityLevel priority) {
  uint8_t direct = 0;
  if (!AcceptBuffer(file, buffer, bufferSize, position, &direct)) return 0;
  bool wake = false;
  uint32_t id = 0;
  {
    AutoLock<BlockingLock> guard(&m_DeviceLock);
    id = FetchLocked(file, buffer, size, position, callback, userData, priority, direct, &wake);
  }
  // Signalled after the lock is released, so the woken thread doesn't run straight into it.
  if (wake) m_WakeEvent.SetDone();
  return id;
}

// Fetches without a callback and waits without limit. A nonzero id says only that the request was
// accepted; on a failed read *data stays null.
uint32_t AsynchDevice::FetchAndWait(AsynchFile& file, void* buffer, uint32_t bufferSize, uint32_t size,
                                    uint64_t position, MBuf** data) {
  *data = nullptr;
  uint8_t direct = 0;
  if (!AcceptBuffer(file, buffer, bufferSize, position, &direct)) return 0;
  bool wake = false;
  m_DeviceLock.Lock();
  const uint32_t id =
      FetchLocked(file, buffer, size, position, nullptr, nullptr, AsynchFile::Normal, direct, &wake);
  // When callbacks are pending, the device thread has to be woken first, and that is done outside
  // the lock. Otherwise one hold of the lock covers both the fetch and the start of the wait.
  if (id != 0 && !wake) {
    // The poll follows the fetch under the same hold of the lock.
    PollDataLocked(id, data, Event::kInfinite);
    m_DeviceLock.Unlock();
    return id;
  }
  m_DeviceLock.Unlock();
  if (wake) m_WakeEvent.SetDone();
  if (id != 0) PollData(id, data, Event::kInfinite);
  return id;
}

// Decides whether the device may write straight into the caller's buffer, which needs address,
// position and buffer size all aligned. Any other buffer is filled by copying from clusters, so it
// is refused when there is no cluster and none can be added. A null buffer asks for a chain and is
// accepted with *direct left at 0.
bool AsynchDevice::AcceptBuffer(AsynchFile& file, void* buffer, uint32_t bufferSize, uint64_t position,
                                uint8_t* direct) {
  if (buffer == nullptr) return true;
  *direct = reinterpret_cast<uintptr_t>(buffer) % m_AddressAlignment == 0 &&
            position % m_SizeAlignment == 0 && bufferSize % m_SizeAlignment == 0;
  if (*direct == 0 && m_ClusterCount == 0 && m_ClusterGrowth == 0) {
    ReportFailure(ErrorList::Unsupported, &file);
    return false;
  }
  return true;
}

// Needs the device lock. The id it returns can belong to a request that is already complete, as
// one served wholly from clusters finishes inside this call.
uint32_t AsynchDevice::FetchLocked(AsynchFile& file, void* buffer, uint32_t size, uint64_t position,
                                   AsynchCallback callback, void* userData,
                                   AsynchFile::PriorityLevel priority, uint8_t direct, bool* wake) {
  AsynchRequest* r = PopFront(m_FreeList);
  // Each shortage adds 32 requests, then 64, and so on up to 4096 at a time. A device given a
  // fixed requestCount has a growth of 0 and fails here instead.
  if (r == nullptr && m_RequestGrowth != 0) {
    ReplenishRequestPool(m_RequestGrowth);
    if (m_RequestGrowth < kMaxRequestsPerBlock)
      m_RequestGrowth = std::min(m_RequestGrowth * 2, kMaxRequestsPerBlock);
    r = PopFront(m_FreeList);
  }
  if (r == nullptr) {
    ReportFailure(ErrorList::OutOfRequests, &file);
    return 0;
  }
  r->file = &file;
  r->size = size;
  r->position = position;
  r->callback = callback;
  r->userData = userData;
  r->error = 0;
  r->destination = buffer;
  r->chain = nullptr;
  r->direct = direct;
  r->done.Reset();
  // With no current request the queues are empty too, since ContinueAfterRead drains them before
  // it leaves none current. So the new request may start at once without overtaking another.
  if (m_CurrentRequest == nullptr) {
    MakeCurrent(r);
    // If no read was issued, no completion will come to wake the device thread, yet a callback may
    // already be waiting for it; *wake tells the caller to signal.
    const bool issued = ExecuteReadRequest();
    *wake = !issued && m_CallbackList.first != nullptr;
  } else if (priority == AsynchFile::High) {
    r->state = kQueuedHigh;
    Append(m_HighQueue, r);
  } else {
    r->state = kQueuedNormal;
    Append(m_NormalQueue, r);
  }
  return r->id;
}

void AsynchDevice::MakeCurrent(AsynchRequest* r) {
  m_CurrentRequest = r;
  r->state = kCurrent;
  m_ReadPosition = r->position;
  m_Remaining = r->size;
  m_CurrentCluster = nullptr;
  m_ChainTail = nullptr;
  m_Destination = static_cast<uint8_t*>(r->destination);
  AsynchFile* file = r->file;
  // With the open-file cache the file's handle is a FileEntry, which holds both the real handle
  // and a cluster list for that file. Otherwise all files share m_Clusters, sorted by position on
  // the device.
  if (m_CachedOpen) {
    FileEntry* entry = static_cast<FileEntry*>(file->m_Handle);
    m_CurrentList = &entry->clusters;
    m_Handle = entry->handle;
  } else {
    m_CurrentList = &m_Clusters;
    m_Handle = file->m_Handle;
  }
}

// Ends the current request. One that ran its course goes to the callback thread or waits to be
// polled, and so does a cancelled direct one, because its owner was told that the buffer is still
// in use. A cancelled request that was not direct has already been given up by its owner and is
// freed here.
void AsynchDevice::Complete() {
  AsynchRequest* r = m_CurrentRequest;
  // Cleared first, so that the loop in ContinueAfterRead goes on to the queues.
  m_CurrentRequest = nullptr;
  if (r == nullptr) return;
  if (r->state == kCurrent || r->direct != 0) {
    if (r->callback != nullptr) {
      r->state = kInCallbackList;
      Append(m_CallbackList, r);
    } else {
      r->state = kCompleted;
      Append(m_CompletedList, r);
      SignalDone(r);
    }
  } else {
    SignalDone(r);
    if (r->chain != nullptr) r->chain->Free();
    r->chain = nullptr;
    FreeRequest(r);
  }
}

bool AsynchDevice::PollData(uint32_t id, MBuf** data, uint32_t timeoutMs) {
  AutoLock<BlockingLock> guard(&m_DeviceLock);
  return PollDataLocked(id, data, timeoutMs);
}

// Returns false while the request is unfinished and true once it has ended or its id is unknown.
// An unknown id gives null data and the TimeOut error. With a null data pointer it only tests: a
// completed request stays in its list for a later call.
bool AsynchDevice::PollDataLocked(uint32_t id, MBuf** data, uint32_t timeoutMs) {
  // Makes progress even with a timeout of 0, so a caller that merely polls can carry the request
  // through its reads.
  TakeFinishedRead();
  AsynchRequest* r = FindRequest(id);
  if (r != nullptr && timeoutMs != 0 && r->state != kCompleted) {
    if (timeoutMs == Event::kInfinite && !m_PollerWaits.load()) {
      // Host adaptation: a thread that waits for the device without limit continues the device's
      // work itself as each low-level read finishes, instead of waiting for the device thread to be
      // given a processor. Callbacks are still delivered by the device thread.
      // A signal left from an earlier wait (this thread finishing its own read) would only wake it once
      // for nothing: no signal is meant for this wait before the flag is up.
      m_ProgressEvent.Reset();
      // The flag goes up before the completion is looked for, while SignalReadCompleted stores the
      // completion before it looks at the flag. Whichever runs second sees the other's store, so a
      // completion can't be missed between the two.
      m_PollerWaits.store(true);
      while ((r = FindRequest(id)) != nullptr && r->state != kCompleted) {
        // While this thread does the device's work itself, SignalDone must not set the event it
        // would wait on; the loop looks at the request again anyway.
        m_PollerTakes = true;
        const bool took = TakeFinishedRead();
        m_PollerTakes = false;
        if (took) continue;
        // Released for the wait, as other threads need the lock to fetch, cancel or finish
        // requests.
        m_DeviceLock.Unlock();
        m_ProgressEvent.WaitUntilDone();
        m_DeviceLock.Lock();
      }
      m_PollerWaits.store(false);
      // A read that finished as this thread stopped waiting was signalled to it: take it now.
      TakeFinishedRead();
    } else {
      m_DeviceLock.Unlock();
      // The lock is open during this wait, so the request may be freed and even reused. Its memory
      // stays, but it has to be looked up by id again afterwards.
      r->done.WaitWithTimeout(timeoutMs);
      m_DeviceLock.Lock();
    }
    r = FindRequest(id);
  }
  if (r == nullptr) {
    if (data != nullptr) *data = nullptr;
    Error::Set(ErrorList::TimeOut);
    return true;
  }
  if (r->state != kCompleted) return false;
  if (data != nullptr) {
    if (r->error != 0) {
      // Codes beyond the known range are replaced by Unknown before the caller sees them.
      Error::Set(r->error > ErrorList::Unknown ? static_cast<uint32_t>(ErrorList::Unknown) : r->error);
      *data = nullptr;
    } else {
      *data = r->chain;
      // The caller owns the chain from here; clearing the pointer keeps the release below from
      // freeing it.
      r->chain = nullptr;
    }
    Unlink(m_CompletedList, r);
    // Wakes any other thread still waiting for this request, which then finds the id gone.
    SignalDone(r);
    if (r->chain != nullptr) r->chain->Free();
    r->chain = nullptr;
    FreeRequest(r);
  }
  return true;
}

// Needs the device lock. A thread in the unlimited wait sleeps on m_ProgressEvent rather than on
// the request's own event, so both are signalled. The waiting flag changes only under this lock,
// so a relaxed load is enough.
void AsynchDevice::SignalDone(AsynchRequest* r) {
  r->done.SetDone();
  if (m_PollerWaits.load(std::memory_order_relaxed) && !m_PollerTakes) m_ProgressEvent.SetDone();
}

// Takes over a finished low-level read on the calling thread, with the lock held. The plain load
// keeps the usual case cheap, and the exchange lets just one thread have the completion.
bool AsynchDevice::TakeFinishedRead() {
  if (m_ReadCompleted.load() == 0 || m_ReadCompleted.exchange(0) == 0) return false;
  LLBlockingRead(m_ReadRequest);
  // The reports of the read belong to the device: the caller's own error code stays as it was.
  const uint32_t callerError = Error::Get();
  AsynchFile* reportFile = nullptr;
  if (ContinueAfterRead(&reportFile)) ReportSuccess(reportFile);
  Error::Set(callerError);
  // Callbacks are not run here, so the device thread is woken for any that the finished read
  // produced.
  if (m_CallbackList.first != nullptr) m_WakeEvent.SetDone();
  return true;
}

bool AsynchDevice::Cancel(uint32_t id, bool abortCurrent) {
  AutoLock<BlockingLock> guard(&m_DeviceLock);
  AsynchRequest* r = FindRequest(id);
  return r != nullptr && InternalCancel(r, abortCurrent);
}

// For a live request, true means the caller is done with it: it was freed here, or Complete will
// free it. False means it still has to be polled or called back, either because it is current and
// may not be aborted, or because the device may still be writing into the caller's buffer.
bool AsynchDevice::InternalCancel(AsynchRequest* r, bool abortCurrent) {
  switch (r->state) {
    case kQueuedNormal:
    case kQueuedHigh:
    case kCompleted:
    case kInCallbackList: {
      RequestList& list = r->state == kQueuedNormal ? m_NormalQueue
                          : r->state == kQueuedHigh ? m_HighQueue
                          : r->state == kCompleted  ? m_CompletedList
                                                    : m_CallbackList;
      // Also drops a callback not yet started, as ProcessCallBacks finds requests only through the
      // list.
      Unlink(list, r);
      SignalDone(r);
      if (r->chain != nullptr) r->chain->Free();
      r->chain = nullptr;
      FreeRequest(r);
      return true;
    }
    case kCurrent:
      if (!abortCurrent) return false;
      // The request can't be freed while its read is in flight. The state tells ContinueAfterRead
      // not to retry and ExecuteReadRequest to finish the request instead of reading on.
      r->state = kCancelled;
      r->error = ErrorList::OperationAborted;
      LLCancel(m_Handle);
      if (r->chain != nullptr) r->chain->Free();
      r->chain = nullptr;
      m_ChainTail = nullptr;
      return r->direct == 0;
    default:
      return true;
  }
}

// Walks the blocks rather than the lists and so meets requests in every state. A null file stands
// for all files. Without waiting, the result says whether the device has no current request at
// all, whichever file was named.
bool AsynchDevice::CancelAll(AsynchFile* file, bool wait, bool abortCurrent) {
  AutoLock<BlockingLock> guard(&m_DeviceLock);
  for (uint32_t b = 0; b < m_RequestBlockCount; ++b) {
    for (uint32_t i = 0; i < m_RequestBlockSizes[b]; ++i) {
      AsynchRequest* r = &m_RequestBlocks[b][i];
      if (r->state != kFree && (file == nullptr || r->file == file)) InternalCancel(r, abortCurrent);
    }
  }
  auto busy = [&] {
    return m_CurrentRequest != nullptr && (file == nullptr || m_CurrentRequest->file == file);
  };
  if (!wait) return m_CurrentRequest == nullptr;
  while (busy()) {
    // The thread that finishes the read needs the lock, so it is released on each turn.
    m_DeviceLock.Unlock();
    System::YieldCPU();
    m_DeviceLock.Lock();
  }
  return true;
}

// ---- Execution of the current request through the cache --------------------------------------------

MBuf* AsynchDevice::TakeMBuf() {
  MBuf* m = m_BufferPool.Alloc();
  if (m == nullptr && m_BufferAutoGrow && m_BufferPool.IncreasePool(16)) m = m_BufferPool.Alloc();
  return m;
}

// Ends the current request with an error and gives back what had been gathered. Afterwards the
// request is no longer current, so callers must return at once.
void AsynchDevice::FailCurrent(uint32_t code) {
  AsynchRequest* r = m_CurrentRequest;
  r->error = code;
  if (r->chain != nullptr) r->chain->Free();
  r->chain = nullptr;
  m_ChainTail = nullptr;
  ReportFailure(code, r->file);
  Complete();
}

// Reads from m_ReadRequest, which a retry leaves in place so that the same range is read again
// into the same memory.
void AsynchDevice::IssueRead() {
  ++m_LowLevelReads;
  LLRead(m_ReadRequest);
}

// Serves what it can from clusters, then starts one read for the rest. Returns true when a read
// was issued and false when the request has ended. With clusters of 0x8000 and only the first
// cached, a request for 0x2000 bytes at 0x7000 takes 0x1000 from it and issues a read of the
// cluster at 0x8000. ContinueAfterRead then calls this again, and the last 0x1000 come from that
// cluster.
bool AsynchDevice::ExecuteReadRequest() {
  AsynchRequest* r = m_CurrentRequest;
  if (r == nullptr) return false;
  if (r->state != kCurrent) {
    Complete();
    return false;
  }
  AsynchCluster* found = nullptr;
  for (AsynchCluster* c = m_CurrentList->first; c != nullptr; c = c->next) {
    // The list is in order of position, so the first cluster ending beyond the read position
    // either contains it or marks where a new one belongs.
    if (ClusterEnd(c) > m_ReadPosition) {
      found = c;
      break;
    }
  }
  AsynchCluster* c = found;
  uint64_t nextCached = kNoPosition;
  if (c != nullptr) nextCached = c->position <= m_ReadPosition ? m_ReadPosition : c->position;
  // Goes on only while the next cluster starts exactly where the last one ended; the first gap
  // leaves the loop with bytes still to read.
  while (m_Remaining != 0 && c != nullptr && nextCached == m_ReadPosition) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(m_Remaining, ClusterEnd(c) - m_ReadPosition));
    // Most recently used last.
    if (c != m_LruLast) {
      (c->lruPrev != nullptr ? c->lruPrev->lruNext : m_LruFirst) = c->lruNext;
      // The cluster isn't the last one, so it has a successor and no null test is needed on this
      // side.
      c->lruNext->lruPrev = c->lruPrev;
      c->lruPrev = m_LruLast;
      c->lruNext = nullptr;
      m_LruLast->lruNext = c;
      m_LruLast = c;
    }
    uint8_t* source = c->block.data + (m_ReadPosition - c->position);
    if (m_Destination == nullptr) {
      MBuf* m = TakeMBuf();
      if (m == nullptr) {
        FailCurrent(ErrorList::OutOfMBufs);
        return false;
      }
      // Nothing is copied: the MBuf points into the cluster's block, and RecycleCluster passes
      // over a block whose refCount isn't zero.
      m->Attach(n, &c->block, source);
      (m_ChainTail != nullptr ? m_ChainTail->m_Next : r->chain) = m;
      m_ChainTail = m;
    } else {
      std::memcpy(m_Destination, source, n);
      m_Destination += n;
    }
    m_Remaining -= n;
    m_ReadPosition += n;
    found = c->next;
    c = c->next;
    nextCached = c == nullptr ? kNoPosition : c->position;
  }
  if (m_Remaining == 0) {
    // A request with its own buffer also yields a chain, a single MBuf over the whole buffer, so
    // that pollers and callbacks get the same kind of result either way.
    if (r->destination != nullptr) {
      MBuf* m = TakeMBuf();
      if (m == nullptr) {
        FailCurrent(ErrorList::OutOfMBufs);
        return false;
      }
      m->m_Length = r->size;
      m->m_Data = static_cast<uint8_t*>(r->destination);
      r->chain = m;
    }
    Complete();
    return false;
  }
  if (r->destination == nullptr || r->direct == 0 || m_Remaining < m_DirectThreshold) {
    AsynchCluster* cluster = RecycleCluster(m_ReadPosition, found);
    if (cluster == nullptr) {
      FailCurrent(ErrorList::OutOfMemory);
      return false;
    }
    m_CurrentCluster = cluster;
    m_ReadRequest = _read_request{m_Handle, cluster->position, cluster->length, cluster->block.data, 0};
    // The read now goes into cluster memory, so a cancel no longer has to wait for the caller's
    // buffer. The rest of the request stays on the cluster path as well.
    r->direct = 0;
    IssueRead();
    return true;
  }
  m_CurrentCluster = nullptr;
  m_ReadRequest =
      _read_request{m_Handle, m_ReadPosition, static_cast<uint32_t>(RoundUp(m_Remaining, m_SizeAlignment)),
                    m_Destination, 0};
  // Counted as done before the read has ended. The next call then finds nothing remaining and
  // completes the request, while a retry takes its range from m_ReadRequest.
  m_ReadPosition += m_Remaining;
  m_Remaining = 0;
  IssueRead();
  return true;
}

// ---- Clusters ---------------------------------------------------------------------------------------

AsynchCluster* AsynchDevice::ReplenishClusterPool(uint32_t n) {
  // Makes three allocations, for the data, the records and the pair that remembers both for
  // freeing. If one fails, the others are given back and the pool is unchanged.
  if (n == 0 || m_ClusterSize == 0) return nullptr;
  void* memory =
      AsynchMemory::Alloc(m_Allocator, AsynchMemory::kPlain, n * m_ClusterSize, m_AddressAlignment);
  if (memory == nullptr) return nullptr;
  void* records = AsynchMemory::Alloc(m_Allocator, AsynchMemory::kPlain, n * sizeof(AsynchCluster),
                                      alignof(AsynchCluster));
  void* pairMemory = records == nullptr ? nullptr
                                        : AsynchMemory::Alloc(m_Allocator, AsynchMemory::kPlain,
                                                              sizeof(ClusterPair), alignof(ClusterPair));
  if (pairMemory == nullptr) {
    if (records != nullptr) AsynchMemory::Free(m_Allocator, AsynchMemory::kPlain, records);
    AsynchMemory::Free(m_Allocator, AsynchMemory::kPlain, memory);
    return nullptr;
  }
  AsynchCluster* clusters = static_cast<AsynchCluster*>(records);
  for (uint32_t i = 0; i < n; ++i) {
    AsynchCluster* c = new (&clusters[i]) AsynchCluster();
    c->block.data = static_cast<uint8_t*>(memory) + static_cast<size_t>(i) * m_ClusterSize;
    c->block.size = m_ClusterSize;
    c->owner = &m_Clusters;
    ListAppend(m_Clusters, c);
    c->lruPrev = nullptr;
    // New clusters go to the least recently used end, so RecycleCluster tries them before it gives
    // up cached data.
    c->lruNext = m_LruFirst;
    (m_LruFirst != nullptr ? m_LruFirst->lruPrev : m_LruLast) = c;
    m_LruFirst = c;
  }
  ClusterPair* pair = new (pairMemory) ClusterPair{clusters, memory, n, m_ClusterPairs};
  m_ClusterPairs = pair;
  ++m_ClusterPairCount;
  m_ClusterCount += n;
  return clusters;
}

// Forgets the contents but leaves the cluster with its owner. It moves to the end of the list
// because the scan in ExecuteReadRequest stops at an empty cluster and would not reach data behind
// it.
void AsynchDevice::EmptyCluster(AsynchCluster* c) {
  c->position = kNoPosition;
  c->length = 0;
  c->retries = 0;
  ListUnlink(*c->owner, c);
  ListAppend(*c->owner, c);
}

// Picks the least recently used free cluster that was read without a retry, or else the one with
// the fewest retries, so data that was hard to read is kept longer. For retries of 3, 1 and 0 from
// the oldest on, the third is taken; for 3, 1 and 2, the second.
AsynchCluster* AsynchDevice::RecycleCluster(uint64_t position, AsynchCluster* next) {
  AsynchCluster* chosen = nullptr;
  for (;;) {
    for (AsynchCluster* c = m_LruFirst; c != nullptr; c = c->lruNext) {
      // A nonzero count means an MBuf still points into this memory, which must not be
      // overwritten.
      if (c->block.refCount.load(std::memory_order_acquire) != 0) continue;
      if (c->retries == 0) {
        chosen = c;
        break;
      }
      if (chosen == nullptr || c->retries < chosen->retries) chosen = c;
    }
    if (chosen != nullptr) break;
    // Every cluster is in use. A pool of fixed size fails here, while a growing one gets new
    // clusters and the search is repeated.
    if (m_ClusterGrowth == 0 || ReplenishClusterPool(m_ClusterGrowth) == nullptr) return nullptr;
    m_ClusterGrowth *= 2;
  }
  const AsynchFile* file = m_CurrentRequest != nullptr ? m_CurrentRequest->file : nullptr;
  chosen->retries = 0;
  // Starts at a multiple of the cluster size: with 0x8000, position 0x9000 gives 0x8000. The range
  // is then cut to the file, so a file based at 0x9000 gets 0x7000 bytes from 0x9000 on, and
  // nothing outside it is read.
  chosen->position = position / m_ClusterSize * m_ClusterSize;
  chosen->length = m_ClusterSize;
  if (file != nullptr) {
    if (chosen->position < file->m_Base) {
      chosen->length -= static_cast<uint32_t>(file->m_Base - chosen->position);
      chosen->position = file->m_Base;
    }
    const uint64_t end = file->m_Base + file->m_AlignedSize;
    if (chosen->position + chosen->length > end)
      chosen->length = static_cast<uint32_t>(end - chosen->position);
  }
  // If the cluster that follows the position was itself chosen, it already stands in the right
  // place.
  if (chosen != next) {
    ListUnlink(*chosen->owner, chosen);
    chosen->owner = m_CurrentList;
    if (next != nullptr && next->owner == m_CurrentList) {
      ListInsertBefore(*m_CurrentList, chosen, next);
    } else {
      ListAppend(*m_CurrentList, chosen);
    }
  }
  return chosen;
}

// ---- Completion, callbacks and the device thread -----------------------------------------------------

void AsynchDevice::LLRead(const _read_request&) { SignalReadCompleted(); }
// Called when a completion is taken, before the result is asked for. As the base LLRead signals at
// once, a device that reads synchronously can do its transfer in an override of this.
void AsynchDevice::LLBlockingRead(const _read_request&) {}
void AsynchDevice::LLCancel(void*) {}
void AsynchDevice::LLPolling() {}

void AsynchDevice::SignalReadCompleted() {
  // Stored before the waiting flag is read; PollDataLocked relies on that order.
  m_ReadCompleted = 1;
  // A thread waiting in PollData takes the completion itself; else the device thread does.
  if (m_PollerWaits.load()) {
    m_ProgressEvent.SetDone();
  } else {
    m_WakeEvent.SetDone();
  }
}

bool AsynchDevice::IsReadCompleted() { return m_ReadCompleted.exchange(0) != 0; }

void AsynchDevice::InternalReadComplete() {
  AsynchFile* reportFile = nullptr;
  bool succeeded;
  {
    AutoLock<BlockingLock> guard(&m_DeviceLock);
    succeeded = ContinueAfterRead(&reportFile);
    // A thread waiting in PollData may be waiting for what this completion finished.
    if (m_PollerWaits.load()) m_ProgressEvent.SetDone();
  }
  // Reported after the lock is released, which is why ContinueAfterRead hands the file back
  // instead of reporting success itself.
  if (succeeded) ReportSuccess(reportFile);
}

// Settles the read that just ended and starts the next, with the lock held. Returns true only when
// that read succeeded; a retry, a failure or a missing current request gives false.
bool AsynchDevice::ContinueAfterRead(AsynchFile** reportFile) {
  AsynchRequest* r = m_CurrentRequest;
  uint32_t code = LLGetReadResult(&m_ReadRequest);
  if (r == nullptr) return false;
  bool succeeded = false;
  bool retry = false;
  if (code == 0) {
    // Remembered so that RecycleCluster can spare data that took several tries.
    if (m_CurrentCluster != nullptr) m_CurrentCluster->retries = m_ReadRequest.retries;
    succeeded = true;
    *reportFile = r->file;
  } else if (r->state == kCancelled) {
    code = ErrorList::OperationAborted;
  } else {
    ++m_ReadRequest.retries;
    // With a limit of 3 the read is issued again after the first three failures, and the fourth
    // ends the request unless retries are unlimited.
    if (m_ReadRequest.retries <= m_MaxRetries) {
      retry = true;
    } else if (m_RetryForever) {
      ReportFailure(code, r->file);
      retry = true;
    }
  }
  if (retry) {
    IssueRead();
    return false;
  }
  if (!succeeded) {
    // The cluster has claimed its position since it was recycled. Left so, later requests would
    // take bytes that were never read for cached data.
    if (m_CurrentCluster != nullptr) EmptyCluster(m_CurrentCluster);
    m_CurrentCluster = nullptr;
    r->error = code;
    if (r->chain != nullptr) r->chain->Free();
    r->chain = nullptr;
    m_ChainTail = nullptr;
    if (code != ErrorList::OperationAborted) ReportFailure(code, r->file);
    Complete();
  }
  m_CurrentCluster = nullptr;
  // Runs until a read is in flight or nothing is left to do. Requests served entirely from
  // clusters finish within the loop, and the high queue is emptied before the normal one is
  // touched.
  for (;;) {
    if (m_CurrentRequest != nullptr) {
      if (ExecuteReadRequest()) break;
      continue;
    }
    AsynchRequest* next = PopFront(m_HighQueue);
    if (next == nullptr) next = PopFront(m_NormalQueue);
    if (next == nullptr) break;
    MakeCurrent(next);
  }
  return succeeded;
}

// Takes one request at a time under the lock and calls back without it, so a callback can call
// Fetch or Cancel on this device.
void AsynchDevice::ProcessCallBacks() {
  for (;;) {
    MBuf* chain;
    void* userData;
    AsynchCallback callback;
    uint32_t id, error;
    {
      AutoLock<BlockingLock> guard(&m_DeviceLock);
      AsynchRequest* r = PopFront(m_CallbackList);
      if (r == nullptr) return;
      chain = r->chain;
      userData = r->userData;
      callback = r->callback;
      id = r->id;
      error = r->error;
      r->chain = nullptr;
      SignalDone(r);
      // Freed before the callback runs, so the id passed to it is only a label by then and no
      // longer finds a request.
      FreeRequest(r);
    }
    if (callback != nullptr) {
      // The callback owns the chain, which is null when error is set.
      callback(chain, userData, id, error);
    } else if (chain != nullptr) {
      chain->Free();
    }
  }
}

void AsynchDevice::PollAlarmHandler(OSAlarm* alarm, OSContext*) {
  AsynchDevice* device = static_cast<AsynchDevice*>(OSGetAlarmUserData(alarm));
  // The alarm only leaves a mark; the polling itself is done by the device thread.
  device->m_PollDue = 1;
  device->m_WakeEvent.SetDone();
}

// One wake can stand for several events, so each turn looks at the completed read, the callbacks
// and the poll mark in turn.
void AsynchDevice::Run() {
  if (m_PollInterval != 0) {
    OSCreateAlarm(&m_PollAlarm);
    OSSetAlarmUserData(&m_PollAlarm, this);
    const OSTime period = OSMillisecondsToTicks(m_PollInterval);
    OSSetPeriodicAlarm(&m_PollAlarm, OSGetTime() + period, period, &PollAlarmHandler);
  }
  while (m_StopRequested == 0) {
    m_WakeEvent.WaitUntilDone();
    if (m_StopRequested != 0) break;
    if (IsReadCompleted()) {
      LLBlockingRead(m_ReadRequest);
      InternalReadComplete();
    }
    ProcessCallBacks();
    if (m_PollDue.exchange(0) != 0) {
      bool idle;
      {
        AutoLock<BlockingLock> guard(&m_DeviceLock);
        idle = m_CurrentRequest == nullptr;
      }
      // Skipped while a request is current, and called without the lock.
      if (idle) LLPolling();
    }
  }
  // The alarm carries a pointer to this device, so it is stopped before the thread ends.
  if (m_PollInterval != 0) OSCancelAlarm(&m_PollAlarm);
}

// ---- Files ------------------------------------------------------------------------------------------

AsynchFile* AsynchDevice::Open(const char* path, uint32_t driveLength) {
  AutoLock<BlockingLock> guard(&m_DeviceLock);
  uint64_t base = 0, size = 0;
  void* handle = nullptr;
  const bool opened = m_CachedOpen ? LLCachedOpen(path, driveLength, base, size, handle)
                                   : LLOpen(path, driveLength, base, size, handle);
  if (!opened) return nullptr;
  void* memory =
      AsynchMemory::Alloc(m_Allocator, AsynchMemory::kObject, sizeof(AsynchFile), alignof(AsynchFile));
  if (memory == nullptr) {
    // The handle is a FileEntry in one mode and the device's own in the other, so each is undone
    // in its own way. An entry shared with another open file only loses one reference.
    if (m_CachedOpen) {
      ReleaseFileEntry(static_cast<FileEntry*>(handle));
    } else {
      LLClose(handle);
    }
    ReportFailure(ErrorList::OutOfMemory, nullptr);
    return nullptr;
  }
  AsynchFile* file = new (memory) AsynchFile(this, handle, base, size);
  file->SetFilenameHash(path);
  file->m_Next = nullptr;
  file->m_Prev = m_LastFile;
  (m_LastFile != nullptr ? m_LastFile->m_Next : m_FirstFile) = file;
  m_LastFile = file;
  return file;
}

File* AsynchDevice::Open(const char* path, uint32_t driveLength, int32_t mode) {
  // Refuses any mode bit above the low eight, such as 0x100. The low bits are not examined.
  if ((static_cast<uint32_t>(mode) & ~0xFFu) != 0) {
    ReportFailure(ErrorList::Unsupported, nullptr);
    return nullptr;
  }
  return Open(path, driveLength);
}

void AsynchDevice::Close(File* f) {
  if (f == nullptr) return;
  AsynchFile* file = static_cast<AsynchFile*>(f);
  // Comes before the lock is taken, as CancelAll locks for itself. It returns once no request of
  // this file is current, so the handle isn't closed under a running read.
  CancelAll(file, true, true);
  AutoLock<BlockingLock> guard(&m_DeviceLock);
  (file->m_Prev != nullptr ? file->m_Prev->m_Next : m_FirstFile) = file->m_Next;
  (file->m_Next != nullptr ? file->m_Next->m_Prev : m_LastFile) = file->m_Prev;
  if (m_CachedOpen) {
    LLCachedClose(file);
  } else {
    LLClose(file->m_Handle);
  }
  file->~AsynchFile();
  AsynchMemory::Free(m_Allocator, AsynchMemory::kObject, file);
}

bool AsynchDevice::GetSupportedFileMode(const char*, uint32_t, int32_t& modes) {
  modes = static_cast<int32_t>(m_SupportedModes);
  return true;
}

// Counts from 0 in the order of opening and gives null past the end. The file may be closed as
// soon as the lock is released, so the caller has to prevent that.
File* AsynchDevice::GetFileByNo(uint32_t n) {
  AutoLock<BlockingLock> guard(&m_DeviceLock);
  AsynchFile* f = m_FirstFile;
  for (uint32_t i = 0; f != nullptr && i < n; ++i) f = f->m_Next;
  return f;
}

// ---- Open-file cache ----------------------------------------------------------------------------------

namespace {

using Entry = AsynchDevice::FileEntry;

// An empty subtree counts as -1, which makes the height of a leaf 0.
int32_t Height(const Entry* e) { return e == nullptr ? -1 : e->height; }

void Update(Entry* e) { e->height = 1 + std::max(Height(e->left), Height(e->right)); }

Entry* RotateRight(Entry* e) {
  Entry* l = e->left;
  e->left = l->right;
  l->right = e;
  // The old root is now the child, so its height must be computed first.
  Update(e);
  Update(l);
  return l;
}

Entry* RotateLeft(Entry* e) {
  Entry* r = e->right;
  e->right = r->left;
  r->left = e;
  Update(e);
  Update(r);
  return r;
}

Entry* Balance(Entry* e) {
  Update(e);
  const int32_t diff = Height(e->left) - Height(e->right);
  if (diff > 1) {
    // When the inner grandchild is the taller one, a single rotation would only move the excess to
    // the other side, so the child is rotated first.
    if (Height(e->left->right) > Height(e->left->left)) e->left = RotateLeft(e->left);
    return RotateRight(e);
  }
  if (diff < -1) {
    if (Height(e->right->left) > Height(e->right->right)) e->right = RotateRight(e->right);
    return RotateLeft(e);
  }
  return e;
}

// Returns the new root of the subtree, which the caller must store, since balancing can change it.
// Equal hashes would go right, but LLCachedOpen puts those in the collision list.
Entry* Insert(Entry* root, Entry* e) {
  if (root == nullptr) {
    e->left = e->right = nullptr;
    e->height = 0;
    return e;
  }
  if (e->hash < root->hash) {
    root->left = Insert(root->left, e);
  } else {
    root->right = Insert(root->right, e);
  }
  return Balance(root);
}

// Removes the rightmost entry of a subtree into `out`.
Entry* RemoveRightmost(Entry* root, Entry** out) {
  if (root->right == nullptr) {
    *out = root;
    return root->left;
  }
  root->right = RemoveRightmost(root->right, out);
  return Balance(root);
}

Entry* Remove(Entry* root, Entry* e) {
  if (root == nullptr) return nullptr;
  if (root == e) {
    if (e->left == nullptr) return e->right;
    if (e->right == nullptr) return e->left;
    Entry* predecessor = nullptr;
    Entry* left = RemoveRightmost(e->left, &predecessor);
    // The entry just before it in order takes its place. Entries are relinked rather than copied,
    // because open files hold pointers to them.
    predecessor->left = left;
    predecessor->right = e->right;
    return Balance(predecessor);
  }
  if (e->hash < root->hash) {
    root->left = Remove(root->left, e);
  } else {
    root->right = Remove(root->right, e);
  }
  return Balance(root);
}

// Verifies order, balance and stored heights. Hashes on the left must be smaller, and those on the
// right may be equal.
bool Check(const Entry* e, uint64_t low, uint64_t high, int32_t* height) {
  if (e == nullptr) {
    *height = -1;
    return true;
  }
  if (e->hash < low || e->hash > high) return false;
  int32_t hl = 0, hr = 0;
  // Hash 0 is kept from wrapping in the subtraction; a left child below it can't be valid and is
  // rejected further down.
  if (!Check(e->left, low, e->hash == 0 ? 0 : e->hash - 1ull, &hl) || !Check(e->right, e->hash, high, &hr)) {
    return false;
  }
  if (e->left != nullptr && e->hash == 0) return false;
  *height = 1 + std::max(hl, hr);
  return hl - hr <= 1 && hr - hl <= 1 && *height == e->height;
}

}  // namespace

bool AsynchDevice::CheckFileEntryTree() {
  AutoLock<BlockingLock> guard(&m_DeviceLock);
  int32_t height = 0;
  return Check(m_EntryTree, 0, 0xFFFFFFFFull, &height);
}

// Finds or creates the entry for a path and returns it as the handle. A second open of the same
// path shares the device handle and the cached clusters. The caller holds the device lock.
bool AsynchDevice::LLCachedOpen(const char* path, uint32_t driveLength, uint64_t& base, uint64_t& size,
                                void*& handle) {
  const uint32_t length = static_cast<uint32_t>(std::strlen(path));
  const uint32_t hash = Hash::Fast(reinterpret_cast<const unsigned char*>(path), length);
  FileEntry* found = nullptr;
  bool collides = false;
  for (FileEntry* e = m_EntryTree; e != nullptr; e = hash < e->hash ? e->left : e->right) {
    if (e->hash == hash) {
      if (CompareFileName(e->name, path, 0) == 0) {
        found = e;
      } else {
        collides = true;
      }
      // The tree has one entry per hash, so there is no point in looking further down. Others with
      // the same hash are in the collision list.
      break;
    }
  }
  if (found == nullptr) {
    for (FileEntry* e = m_FirstCollision; e != nullptr; e = e->nextCollision) {
      if (e->hash == hash && CompareFileName(e->name, path, 0) == 0) {
        found = e;
        break;
      }
    }
  }
  if (found != nullptr) {
    ++found->refCount;
  } else {
    void* h = nullptr;
    uint64_t b = 0, s = 0;
    if (!LLOpen(path, driveLength, b, s, h)) return false;
    void* memory =
        AsynchMemory::Alloc(m_Allocator, AsynchMemory::kObject, sizeof(FileEntry), alignof(FileEntry));
    if (memory == nullptr) {
      LLClose(h);
      ReportFailure(ErrorList::OutOfMemory, nullptr);
      return false;
    }
    found = new (memory) FileEntry();
    found->base = b;
    found->size = s;
    found->handle = h;
    found->refCount = 1;
    found->hash = hash;
    std::strncpy(found->name, path, sizeof(found->name) - 1);
    // strncpy leaves no terminator when the path fills the field.
    found->name[sizeof(found->name) - 1] = '\0';
    if (collides) {
      (m_LastCollision != nullptr ? m_LastCollision->nextCollision : m_FirstCollision) = found;
      m_LastCollision = found;
    } else {
      m_EntryTree = Insert(m_EntryTree, found);
    }
  }
  base = found->base;
  size = found->size;
  handle = found;
  return true;
}

void AsynchDevice::LLCachedClose(AsynchFile* file) {
  ReleaseFileEntry(static_cast<FileEntry*>(file->m_Handle));
}

// Drops one reference, and the last one closes the device handle and removes the entry.
void AsynchDevice::ReleaseFileEntry(FileEntry* entry) {
  if (entry == nullptr || --entry->refCount != 0) return;
  LLClose(entry->handle);
  bool inTree = false;
  for (FileEntry* e = m_EntryTree; e != nullptr; e = entry->hash < e->hash ? e->left : e->right) {
    if (e->hash == entry->hash) {
      // Finding the hash isn't enough: the tree may hold another path with the same hash while
      // this entry is in the collision list.
      inTree = e == entry;
      break;
    }
  }
  if (inTree) {
    m_EntryTree = Remove(m_EntryTree, entry);
  } else {
    FileEntry* prev = nullptr;
    for (FileEntry* e = m_FirstCollision; e != nullptr; prev = e, e = e->nextCollision) {
      if (e != entry) continue;
      (prev != nullptr ? prev->nextCollision : m_FirstCollision) = e->nextCollision;
      if (m_LastCollision == e) m_LastCollision = prev;
      break;
    }
  }
  // The clusters point to the list inside the entry as their owner, so they return to the shared
  // list before the entry is destroyed. Their contents are forgotten, as they belong to the closed
  // file.
  while (AsynchCluster* c = entry->clusters.first) {
    ListUnlink(entry->clusters, c);
    c->position = kNoPosition;
    c->length = 0;
    c->retries = 0;
    c->owner = &m_Clusters;
    ListAppend(m_Clusters, c);
  }
  entry->~FileEntry();
  AsynchMemory::Free(m_Allocator, AsynchMemory::kObject, entry);
}

}  // namespace Quor
