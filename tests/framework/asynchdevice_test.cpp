#include "framework/asynchdevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/error.h"
#include "framework/initializer.h"
#include "framework/thread.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_memory.h"
#include "platform/os/os_mutex.h"
#include "platform/os/os_thread.h"
#include "tests/framework/asynchdevice_fixture.h"

namespace Quor {
namespace {

// As a time limit this means no limit, and a thread that polls with it may carry out the transfer
// itself instead of sleeping.
constexpr uint32_t kForever = 0xFFFFFFFFu;

// Collects callback deliveries in order.
struct Delivery {
  uint32_t id;
  uint32_t error;
  // A copy, so it can be compared after the callback has freed the chain; empty when the request
  // ended without data.
  std::vector<uint8_t> bytes;
};
// Passed to Fetch as the raw user pointer, so it has to outlive the requests that name it.
struct Collector {
  std::vector<Delivery> got;
  Event arrived{false, false};
  static void Callback(MBuf* data, void* user, uint32_t id, uint32_t error) {
    Collector* c = static_cast<Collector*>(user);
    // The bytes are copied before the chain is freed, and the entry is stored before the event is
    // set, so a woken waiter finds it in the list.
    c->got.push_back({id, error, ChainBytes(data)});
    if (data != nullptr) data->Free();
    c->arrived.SetDone();
  }
  // Counts entries, not wake-ups, so deliveries that came before the call are not missed. A
  // timed-out ASSERT leaves only this function, which is why callers check the size again
  // afterwards.
  void WaitFor(size_t n) {
    while (got.size() < n) ASSERT_TRUE(arrived.WaitWithTimeout(10000));
  }
};

using AsynchDeviceTest = AsynchDeviceFixture;

TEST_F(AsynchDeviceTest, SecondReadOfSameBytesComesFromTheCacheInsideFetch) {
  StartDevice();
  AsynchFile* f = OpenFile("game:Data/Big.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetFileSize(), kBigSize);
  for (int pass = 0; pass < 2; ++pass) {
    // Fetch moves the file position on, so each pass seeks back to 100. The first pass fills the
    // cluster from the drive; the second must find it there, which the single drive read at the
    // end confirms.
    ASSERT_TRUE(f->Seek(100));
    const uint32_t id = f->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
    ASSERT_NE(id, 0u);
    MBuf* chain = nullptr;
    if (pass == 1) {
      // Served within Fetch: finished before any wait.
      EXPECT_TRUE(f->PollData(id, chain, 0));
    } else {
      EXPECT_TRUE(f->PollData(id, chain, kForever));
    }
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(ChainBytes(chain), std::vector<uint8_t>(big_.begin() + 100, big_.begin() + 200));
    chain->Free();
  }
  EXPECT_EQ(dvd_testing::GetReadCount(), 1u);
  EXPECT_EQ(device_->m_LowLevelReads, 1u);
  AsynchDeviceManager::pRef->Close(f);
}

TEST_F(AsynchDeviceTest, ReadAcrossAClusterBoundaryGivesTwoDescriptors) {
  StartDevice();
  AsynchFile* f = OpenFile("disk:data/big.bin");
  ASSERT_NE(f, nullptr);
  // The read starts at 64,536 and covers 3,000 bytes: 1,000 up to the boundary at 65,536 and 2,000
  // after it. That takes two clusters, and so two descriptors and two drive reads.
  ASSERT_TRUE(f->Seek(65536 - 1000));
  const uint32_t id = f->Fetch(3000, nullptr, nullptr, AsynchFile::Normal);
  MBuf* chain = nullptr;
  ASSERT_TRUE(f->PollData(id, chain, kForever));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(ChainCount(chain), 2u);
  EXPECT_EQ(chain->m_Length, 1000u);
  EXPECT_EQ(ChainBytes(chain), std::vector<uint8_t>(big_.begin() + 64536, big_.begin() + 67536));
  chain->Free();
  EXPECT_EQ(dvd_testing::GetReadCount(), 2u);
  AsynchDeviceManager::pRef->Close(f);
}

TEST_F(AsynchDeviceTest, TailOfA70000ByteFileMovesTheRightCount) {
  StartDevice();
  // The name on the disc is f70k.bin, so this also checks that the lookup ignores case.
  AsynchFile* f = OpenFile("dvd:F70K.BIN");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->Seek(65536));
  // Asks for more than is left: 70,000 - 65,536 = 4,464 bytes, so the result is cut to the end of
  // the file and the position stops at 70,000.
  const uint32_t id = f->Fetch(65536, nullptr, nullptr, AsynchFile::Normal);
  MBuf* chain = nullptr;
  ASSERT_TRUE(f->PollData(id, chain, kForever));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->ChainLength(), 4464u);
  EXPECT_EQ(ChainBytes(chain), std::vector<uint8_t>(f70k_.begin() + 65536, f70k_.end()));
  uint64_t pos = 0;
  EXPECT_TRUE(f->GetPos(pos));
  EXPECT_EQ(pos, 70000u);
  // The cluster holds the padded tail: 65,536 to 70,016.
  AsynchCluster* cluster = nullptr;
  for (AsynchCluster* c = static_cast<AsynchDevice::FileEntry*>(f->m_Handle)->clusters.first; c != nullptr;
       c = c->next) {
    if (c->position == 65536) cluster = c;
  }
  ASSERT_NE(cluster, nullptr);
  // The drive reads in units of 32 bytes: 4,464 is 139.5 units, rounded up to 140, which is 4,480.
  // The chain still reports only the 4,464 bytes that belong to the file.
  EXPECT_EQ(cluster->length, 4480u);
  chain->Free();
  // At the end of the file no request is made at all: the identifier is 0 and the error is set at
  // once.
  EXPECT_EQ(f->Fetch(10, nullptr, nullptr, AsynchFile::Normal), 0u);
  EXPECT_EQ(Error::Get(), ErrorList::OutOfRange);
  // A blocking read of the whole file into an unaligned buffer, then into an aligned one (direct).
  std::vector<uint8_t> buffer(70016 + 33);
  for (size_t offset : {size_t{1}, size_t{0}}) {
    // Moves up to the next 32-byte boundary, then adds the offset. An address 8 past a boundary
    // moves by 24; one already on a boundary moves by 0, thanks to the outer remainder. At most 31
    // + 1 bytes are skipped, so the 33 spare bytes are enough.
    uint8_t* p = buffer.data() + ((32 - reinterpret_cast<uintptr_t>(buffer.data()) % 32) % 32) + offset;
    ASSERT_TRUE(f->Seek(File::BEGIN));
    uint32_t got = 0;
    // 70,016 is the file size rounded up to 32 bytes, yet the count returned is the true 70,000.
    ASSERT_TRUE(f->Read(p, 70016, &got));
    EXPECT_EQ(got, 70000u);
    EXPECT_EQ(0, std::memcmp(p, f70k_.data(), 70000));
    EXPECT_TRUE(f->InternalIsEof());
  }
  AsynchDeviceManager::pRef->Close(f);
}

// The retry setting counts the attempts after the first. With 2 retries, two failures still end
// well on the third read, while three failures use up all the attempts. With the top bit set, five
// failures are followed by a sixth read that succeeds.
TEST_F(AsynchDeviceTest, FailedReadsAreRetriedThenReported) {
  struct Case {
    uint32_t retries;
    int32_t failures;
    bool succeeds;
    uint32_t reads;
  } cases[] = {
      {2, 2, true, 3},
      {2, 3, false, 3},
      {0, 1, false, 1},
      {0x80000002u, 5, true, 6},  // retried for ever, reported on each failure past the limit
  };
  for (const Case& c : cases) {
    StartDevice(c.retries);
    dvd_testing::Reset();
    AsynchFile* f = OpenFile("disk:small.bin");
    ASSERT_NE(f, nullptr);
    dvd_testing::FailReadsOfFile("small.bin", c.failures);
    const uint32_t id = f->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
    ASSERT_NE(id, 0u);
    MBuf* chain = nullptr;
    // PollData returns true for a failed request too, because true means only that the request has
    // ended. Success shows in the chain, which is null after a failure.
    ASSERT_TRUE(f->PollData(id, chain, kForever));
    EXPECT_EQ(chain != nullptr, c.succeeds) << c.retries << " " << c.failures;
    if (chain != nullptr) {
      chain->Free();
    } else {
      EXPECT_EQ(Error::Get(), ErrorList::LowLevelError);
      EXPECT_EQ(device_->m_LastError, ErrorList::LowLevelError);
    }
    EXPECT_EQ(dvd_testing::GetReadCount(), c.reads) << c.retries << " " << c.failures;
    AsynchDeviceManager::pRef->Close(f);
    StopDevice();
  }
}

TEST_F(AsynchDeviceTest, HigherPriorityRequestsAreServedFirst) {
  StartDevice();
  AsynchFile* f = OpenFile("disk:data/big.bin");
  ASSERT_NE(f, nullptr);
  Collector collector;
  // With the drive paused the first request is already current when the others are queued. It
  // cannot be overtaken, so the High request goes second and the order is 0, 3, 1, 2.
  dvd_testing::PauseDrive(true);
  // Each position lies in a different cluster, so no request can be answered from the cache inside
  // Fetch and slip past the queue.
  const uint32_t positions[] = {0, 65536, 131072, 196608};
  const AsynchFile::PriorityLevel levels[] = {AsynchFile::Normal, AsynchFile::Normal, AsynchFile::Normal,
                                              AsynchFile::High};
  uint32_t ids[4];
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(f->Seek(positions[i]));
    ids[i] = f->Fetch(64, &Collector::Callback, &collector, levels[i]);
    ASSERT_NE(ids[i], 0u);
  }
  dvd_testing::PauseDrive(false);
  collector.WaitFor(4);
  ASSERT_EQ(collector.got.size(), 4u);
  const int order[] = {0, 3, 1, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(collector.got[i].id, ids[order[i]]) << i;
    EXPECT_EQ(collector.got[i].bytes, std::vector<uint8_t>(big_.begin() + positions[order[i]],
                                                           big_.begin() + positions[order[i]] + 64));
  }
  // A delivered request's identifier is stale.
  MBuf* chain = reinterpret_cast<MBuf*>(1);
  // The chain starts as a non-null dummy, so the null check below proves that PollData writes the
  // pointer even for an identifier it no longer knows.
  EXPECT_TRUE(f->PollData(ids[0], chain, 0));
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(Error::Get(), ErrorList::TimeOut);
  AsynchDeviceManager::pRef->Close(f);
}

TEST_F(AsynchDeviceTest, CancelEndsQueuedAndRunningRequests) {
  StartDevice();
  AsynchFile* f = OpenFile("disk:data/big.bin");
  ASSERT_NE(f, nullptr);
  // The pause keeps the first request current and the second waiting behind it, so the two kinds
  // of cancelling can be told apart.
  dvd_testing::PauseDrive(true);
  const uint32_t running = f->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
  const uint32_t queued = f->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
  ASSERT_NE(running, 0u);
  ASSERT_NE(queued, 0u);
  EXPECT_TRUE(f->Cancel(queued, false));
  EXPECT_FALSE(f->Cancel(running, false));  // the current request needs abortCurrent
  EXPECT_TRUE(f->Cancel(running, true));
  dvd_testing::PauseDrive(false);
  MBuf* chain = nullptr;
  EXPECT_TRUE(f->PollData(running, chain, kForever));
  EXPECT_EQ(chain, nullptr);
  EXPECT_TRUE(f->PollData(queued, chain, 0));
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(Error::Get(), ErrorList::TimeOut);
  // The device goes on serving.
  const uint32_t next = f->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
  ASSERT_TRUE(f->PollData(next, chain, kForever));
  ASSERT_NE(chain, nullptr);
  // The data starts at 200 because both cancelled requests had already moved the position by 100
  // when they were fetched; cancelling does not move it back.
  EXPECT_EQ(ChainBytes(chain), std::vector<uint8_t>(big_.begin() + 200, big_.begin() + 300));
  chain->Free();
  AsynchDeviceManager::pRef->Close(f);
}

// Ends the process should a test wait for ever.
class Watchdog {
 public:
  // The wait tests done_ rather than the wake-up itself, so a spurious wake-up does not end it,
  // nor is a destructor that runs first missed. After 30 seconds it aborts the process, since a
  // thread stuck in a wait cannot be failed by an assertion.
  explicit Watchdog(const char* what)
      : thread_([this, what] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
            std::fprintf(stderr, "hung: %s\n", what);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      // The flag is set under the lock, so the change cannot fall between the thread's test and
      // its sleep. The join then keeps the members alive until the thread has stopped using them.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  // Declared last so that the mutex, the condition variable and the flag exist before the thread
  // starts to use them.
  std::thread thread_;
};

// Notes which thread runs the callback, and at what priority, before handing over to the
// collector. The order matters: the collector wakes the test, which then reads both fields.
struct ThreadSeen {
  OSThread* thread = nullptr;
  int32_t priority = -1;
  Collector collector;
  static void Callback(MBuf* data, void* user, uint32_t id, uint32_t error) {
    static_cast<ThreadSeen*>(user)->thread = OSGetCurrentThread();
    static_cast<ThreadSeen*>(user)->priority = OSGetThreadPriority(OSGetCurrentThread());
    Collector::Callback(data, &static_cast<ThreadSeen*>(user)->collector, id, error);
  }
};

TEST_F(AsynchDeviceTest, AThreadWaitingWithoutLimitCarriesTheDevicesWorkOnItself) {
  StartDevice();
  AsynchFile* f = OpenFile("disk:data/big.bin");
  ASSERT_NE(f, nullptr);
  Watchdog watchdog("a poll waiting for the paused device thread");
  // The device thread cannot run: the waiting thread continues the request cluster by cluster, and
  // the device's reports leave its own error code alone.
  device_->Pause();
  ASSERT_TRUE(f->Seek(1000));
  // Bytes 1,000 to 197,608 touch four clusters: 64,536 bytes of the first, two whole ones and
  // 1,000 bytes of the fourth. This gives the four descriptors and four reads expected below.
  const uint32_t id = f->Fetch(3 * 65536, nullptr, nullptr, AsynchFile::Normal);
  ASSERT_NE(id, 0u);
  Error::Set(ErrorList::Conflict);
  MBuf* chain = nullptr;
  ASSERT_TRUE(f->PollData(id, chain, kForever));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(Error::Get(), ErrorList::Conflict);
  EXPECT_EQ(ChainCount(chain), 4u);
  EXPECT_EQ(ChainBytes(chain), std::vector<uint8_t>(big_.begin() + 1000, big_.begin() + 1000 + 3 * 65536));
  chain->Free();
  EXPECT_EQ(dvd_testing::GetReadCount(), 4u);
  // From here the device thread is needed again, because callbacks are delivered on it and not on
  // the polling thread.
  device_->Resume(true);

  // A request with a callback queued behind the polled one is still delivered by the device thread.
  ThreadSeen seen;
  // This read covers clusters 6 to 8 and the one at 700,000 lies in cluster 10. The first part of
  // the test cached only 0 to 3, so both requests really go to the drive.
  ASSERT_TRUE(f->Seek(400000));
  const uint32_t polled = f->Fetch(2 * 65536, nullptr, nullptr, AsynchFile::Normal);
  ASSERT_TRUE(f->Seek(700000));
  const uint32_t called = f->Fetch(100, &ThreadSeen::Callback, &seen, AsynchFile::Normal);
  ASSERT_NE(called, 0u);
  ASSERT_TRUE(f->PollData(polled, chain, kForever));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(ChainBytes(chain),
            std::vector<uint8_t>(big_.begin() + 400000, big_.begin() + 400000 + 2 * 65536));
  chain->Free();
  seen.collector.WaitFor(1);
  ASSERT_EQ(seen.collector.got.size(), 1u);
  EXPECT_EQ(seen.collector.got[0].bytes, std::vector<uint8_t>(big_.begin() + 700000, big_.begin() + 700100));
  EXPECT_NE(seen.thread, OSGetCurrentThread());
  EXPECT_EQ(seen.priority, device_->GetPriority());
  AsynchDeviceManager::pRef->Close(f);
}

// A request cancelled by another thread while the thread that waits for it transfers it itself.
struct CancelWhileWaiting {
  // The state is static because the hook and the thread body are plain functions. It survives the
  // test, so the flags and the semaphore are set again before each use.
  static inline AsynchFile* file;
  static inline uint32_t id;
  static inline OSSemaphore go;
  static inline OSThread canceller;
  alignas(16) static inline unsigned char stack[32768];
  static inline std::atomic<bool> cancelled{false};
  static inline std::atomic<bool> transferredHere{false};
  static inline std::thread::id waiter;
  // Runs during a transfer and holds it open until the request has been cancelled. Once that has
  // happened it returns at once, so later transfers are not delayed.
  static void Hook(void*) {
    if (cancelled) return;
    transferredHere = std::this_thread::get_id() == waiter;
    OSHostRaiseInterrupt([](void*) { OSSignalSemaphore(&go); }, nullptr);
    // Bounded: 200,000 sleeps of at least 50 microseconds make 10 seconds or more, after which the
    // transfer goes on even without the cancel.
    for (int i = 0; i < 200000 && !cancelled; ++i) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  static void* Cancel(void*) {
    OSWaitSemaphore(&go);
    // The request is the current one, so the abort flag is needed. The cancelled flag is set only
    // after Cancel returns, which keeps the transfer held for the whole call.
    EXPECT_TRUE(file->Cancel(id, true));
    cancelled = true;
    return nullptr;
  }
};

TEST_F(AsynchDeviceTest, ARequestCancelledWhileItsWaiterTransfersItEndsWithoutData) {
  using C = CancelWhileWaiting;
  StartDevice();
  C::file = OpenFile("disk:data/big.bin");
  ASSERT_NE(C::file, nullptr);
  Watchdog watchdog("a poll of a request cancelled during its transfer");
  OSInitSemaphore(&C::go, 0);
  C::cancelled = false;
  C::transferredHere = false;
  C::waiter = std::this_thread::get_id();
  // The OS takes the high end of the stack, since stacks grow downwards, and creates the thread
  // suspended, so it needs the resume below. It is not detached, so it can be joined.
  ASSERT_TRUE(OSCreateThread(&C::canceller, &C::Cancel, nullptr, C::stack + sizeof(C::stack),
                             sizeof(C::stack), 10, 0));
  OSResumeThread(&C::canceller);
  // Holding the drive thread leaves the transfer to the polling thread, which transferredHere
  // confirms. The hook is in place before Fetch, so the first transfer is caught.
  dvd_testing::HoldDriveThread(true);
  dvd_testing::SetTransferHook(&C::Hook, nullptr);
  C::id = C::file->Fetch(2 * 65536, nullptr, nullptr, AsynchFile::Normal);
  ASSERT_NE(C::id, 0u);
  MBuf* chain = reinterpret_cast<MBuf*>(1);
  EXPECT_TRUE(C::file->PollData(C::id, chain, kForever));
  EXPECT_EQ(chain, nullptr);
  EXPECT_TRUE(C::cancelled);
  EXPECT_TRUE(C::transferredHere);
  // The canceller has to be finished before the hook is removed and the shared file is used again.
  EXPECT_TRUE(OSJoinThread(&C::canceller, nullptr));
  dvd_testing::SetTransferHook(nullptr, nullptr);
  dvd_testing::HoldDriveThread(false);
  // The device goes on serving.
  const uint32_t next = C::file->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
  ASSERT_TRUE(C::file->PollData(next, chain, kForever));
  ASSERT_NE(chain, nullptr);
  // The cancelled request had already moved the position past its two clusters, so the next read
  // starts at 131,072.
  EXPECT_EQ(ChainBytes(chain),
            std::vector<uint8_t>(big_.begin() + 2 * 65536, big_.begin() + 2 * 65536 + 100));
  chain->Free();
  AsynchDeviceManager::pRef->Close(C::file);
}

TEST_F(AsynchDeviceTest, PollWithoutDataPointerLeavesTheRequestFinished) {
  StartDevice();
  AsynchFile* f = OpenFile("disk:small.bin");
  ASSERT_NE(f, nullptr);
  const uint32_t id = f->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
  // Polling without a place for the chain only asks whether the request has ended. It does not
  // hand over the data or retire the identifier, so the later poll with a pointer still gets all
  // 100 bytes.
  while (!device_->PollData(id, nullptr, 1)) {
  }
  EXPECT_TRUE(device_->PollData(id, nullptr, 0));
  MBuf* chain = nullptr;
  ASSERT_TRUE(f->PollData(id, chain, 0));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->ChainLength(), 100u);
  chain->Free();
  AsynchDeviceManager::pRef->Close(f);
}

TEST_F(AsynchDeviceTest, ClustersHeldByChainsStopTheCacheUntilFreed) {
  StartDevice(2, 2);
  AsynchFile* f = OpenFile("disk:data/big.bin");
  ASSERT_NE(f, nullptr);
  MBuf* held[2] = {};
  // Bound by reference so that PollData stores each chain in the array. The two whole-cluster
  // reads take both clusters of the cache, and an unfreed chain keeps its cluster from being
  // reused.
  for (MBuf*& chain : held) {
    const uint32_t id = f->Fetch(65536, nullptr, nullptr, AsynchFile::Normal);
    ASSERT_TRUE(f->PollData(id, chain, kForever));
    ASSERT_NE(chain, nullptr);
  }
  // The request is accepted, but its data lies in a third cluster and none can be given up, so the
  // failure appears only when it is polled.
  uint32_t id = f->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
  MBuf* chain = nullptr;
  EXPECT_TRUE(f->PollData(id, chain, kForever));
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(Error::Get(), ErrorList::OutOfMemory);
  for (MBuf* h : held) h->Free();
  // Goes back to 2 * 65,536, the place of the failed read, to show that the same bytes can be read
  // once the chains are freed.
  ASSERT_TRUE(f->Seek(131072));
  id = f->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
  ASSERT_TRUE(f->PollData(id, chain, kForever));
  ASSERT_NE(chain, nullptr);
  chain->Free();
  AsynchDeviceManager::pRef->Close(f);
}

TEST_F(AsynchDeviceTest, OpenFileCacheSharesOneHandlePerPath) {
  StartDevice();
  AsynchFile* a = OpenFile("disk:small.bin");
  AsynchFile* b = OpenFile("game:small.bin");
  AsynchFile* c = OpenFile("disk:f70k.bin");
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  // Two drive names lead to the same file, so both opens share one entry with a count of 2, while
  // a different file gets its own.
  EXPECT_EQ(a->m_Handle, b->m_Handle);
  EXPECT_NE(a->m_Handle, c->m_Handle);
  auto* entry = static_cast<AsynchDevice::FileEntry*>(a->m_Handle);
  EXPECT_EQ(entry->refCount, 2u);
  // Of the three open files b is the middle one, so it has number 1 whether counting starts from
  // the oldest or the newest.
  EXPECT_EQ(device_->GetFileByNo(1), b);
  AsynchDeviceManager::pRef->Close(a);
  // The other file still reads through the shared handle.
  const uint32_t id = b->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
  MBuf* chain = nullptr;
  ASSERT_TRUE(b->PollData(id, chain, kForever));
  ASSERT_NE(chain, nullptr);
  chain->Free();
  AsynchDeviceManager::pRef->Close(b);
  AsynchDeviceManager::pRef->Close(c);
  EXPECT_EQ(device_->GetFileByNo(0), nullptr);
  EXPECT_TRUE(device_->CheckFileEntryTree());
}

// "<prefix>f<i>.bin", formatted: chained std::string additions here make GCC 12 at -O3 warn falsely of
// overlapping copies.
std::string NumberedFile(const char* prefix, int i) {
  char text[64];
  std::snprintf(text, sizeof text, "%sf%d.bin", prefix, i);
  return text;
}

TEST_F(AsynchDeviceTest, FileEntryTreeStaysBalancedThroughOpensAndCloses) {
  StartDevice();
  std::vector<AsynchFile*> files;
  for (int i = 0; i < 40; ++i) {
    const std::string name = NumberedFile("", i);
    Write(disc_ / name, DiscPattern(64, static_cast<uint32_t>(i)));
    AsynchFile* f = OpenFile(("disk:" + name).c_str());
    ASSERT_NE(f, nullptr);
    files.push_back(f);
    EXPECT_TRUE(device_->CheckFileEntryTree()) << i;
  }
  // Closing every second file takes entries out from all over the tree, not just from one end, so
  // removal has to rebalance it.
  for (size_t i = 0; i < files.size(); i += 2) AsynchDeviceManager::pRef->Close(files[i]);
  EXPECT_TRUE(device_->CheckFileEntryTree());
  for (size_t i = 1; i < files.size(); i += 2) {
    AsynchFile* again = OpenFile(NumberedFile("disk:", static_cast<int>(i)).c_str());
    ASSERT_NE(again, nullptr);
    // The file is still open, so opening it again must find its entry in the thinned tree. The
    // first close then only lowers the count; the second removes the entry.
    EXPECT_EQ(again->m_Handle, files[i]->m_Handle);
    AsynchDeviceManager::pRef->Close(again);
    AsynchDeviceManager::pRef->Close(files[i]);
    EXPECT_TRUE(device_->CheckFileEntryTree());
  }
}

TEST_F(AsynchDeviceTest, FactoryAliasesReloadWithoutDuplicates) {
  StartDevice();
  // StartDevice has already set the aliases, so these are repeated calls; the list must still hold
  // three.
  factory_->SetAliases();
  factory_->SetAliases();
  int aliases = 0;
  for (DeviceAlias* a = manager_->m_FirstAlias; a != nullptr; a = a->m_Next) ++aliases;
  EXPECT_EQ(aliases, 3);
  EXPECT_EQ(device_->GetDriveName(0), std::string("gcdvd:"));
  EXPECT_EQ(device_->GetDriveName(1), std::string("disk:"));
  EXPECT_EQ(AsynchPlatformSpecific::m_pInstance, device_);
  AsynchFile* f = OpenFile("host:small.bin");
  ASSERT_NE(f, nullptr);
  AsynchDeviceManager::pRef->Close(f);
}

TEST_F(AsynchDeviceTest, PathsThatLeaveTheDiscAreRefused) {
  StartDevice();
  // The first three climb out of the disc root in different ways: directly, after a leading slash,
  // and by going down one folder and up two. The last stays inside but does not exist, and gets
  // the same error.
  const char* paths[] = {"disk:../outside.bin", "game:/../outside.bin", "dvd:Data/../../outside.bin",
                         "disk:missing.bin"};
  for (const char* p : paths) {
    EXPECT_EQ(OpenFile(p), nullptr) << p;
    EXPECT_EQ(Error::Get(), ErrorList::FileNotFound) << p;
    // The same path goes through the general device manager too, so neither way of opening lets it
    // out.
    EXPECT_EQ(manager_->Open(p, 0x29), nullptr) << p;
    EXPECT_EQ(device_->m_LastError, ErrorList::FileNotFound) << p;
  }
  int32_t modes = 0;
  EXPECT_FALSE(device_->GetSupportedFileMode("disk:missing.bin", 5, modes));
  // The modes are filled in even though the call reports failure for the missing file.
  EXPECT_EQ(modes, 0xA9);
  EXPECT_TRUE(device_->GetSupportedFileMode("disk:small.bin", 5, modes));
}

TEST_F(AsynchDeviceTest, PoolsGrowOnlyWhenAskedAndRunOutCleanly) {
  struct Case {
    uint32_t clusters, buffers, requests;
  };
  // Builds a device directly, without the factory, so that each block can choose its own pool
  // sizes.
  auto start = [](const Case& c) {
    auto device = std::make_unique<AsynchPlatformSpecific>("AsynchDevice", nullptr);
    EXPECT_TRUE(device->SetDriveName("disk:\0"));
    EXPECT_TRUE(device->Initialize(2, c.clusters, c.buffers, c.requests, 150, 2));
    return device;
  };
  // While the drive is paused requests cannot finish, so each one keeps its place in the pool and
  // the limits are reached in a predictable way.
  dvd_testing::PauseDrive(true);
  {
    // No request count: 16 requests, then 32 more when they run out.
    auto device = start({16, 32, 0});
    AsynchFile* f = device->Open("disk:data/big.bin", 5);
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 40; ++i) EXPECT_NE(f->Fetch(64, nullptr, nullptr, AsynchFile::Normal), 0u) << i;
    // The 17th request finds the first 16 in use and adds 32, making 48, which is enough for all
    // 40.
    EXPECT_EQ(device->m_RequestTotal, 48u);
    // The drive runs again before Close because requests are still outstanding, and is paused once
    // more for the next block.
    dvd_testing::PauseDrive(false);
    device->Close(f);
    dvd_testing::PauseDrive(true);
  }
  {
    auto device = start({16, 32, 2});
    AsynchFile* f = device->Open("disk:data/big.bin", 5);
    EXPECT_NE(f->Fetch(64, nullptr, nullptr, AsynchFile::Normal), 0u);
    EXPECT_NE(f->Fetch(64, nullptr, nullptr, AsynchFile::Normal), 0u);
    // A pool given an explicit count does not grow, so the third request is refused with
    // identifier 0.
    EXPECT_EQ(f->Fetch(64, nullptr, nullptr, AsynchFile::Normal), 0u);
    EXPECT_EQ(Error::Get(), ErrorList::OutOfRequests);
    dvd_testing::PauseDrive(false);
    device->Close(f);
  }
  {
    // One descriptor cannot carry a result that spans two clusters.
    auto device = start({16, 1, 32});
    AsynchFile* f = device->Open("disk:data/big.bin", 5);
    // Bytes 65,000 to 66,000 split into 536 in the first cluster and 464 in the second, so the
    // result needs two descriptors and only one exists. Fetch accepts the request; the poll
    // reports the error.
    ASSERT_TRUE(f->Seek(65000));
    const uint32_t id = f->Fetch(1000, nullptr, nullptr, AsynchFile::Normal);
    MBuf* chain = nullptr;
    ASSERT_TRUE(f->PollData(id, chain, kForever));
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(Error::Get(), ErrorList::OutOfMBufs);
    device->Close(f);
  }
  {
    // No cache: a misaligned caller buffer is refused; a large aligned one is read directly.
    auto device = start({0, 32, 32});
    AsynchFile* f = device->Open("disk:data/big.bin", 5);
    std::vector<uint8_t> storage(65536 + 64);
    uint8_t* buffer = storage.data() + (32 - reinterpret_cast<uintptr_t>(storage.data()) % 32) % 32;
    uint32_t got = 0;
    EXPECT_FALSE(f->Read(buffer + 1, 65536, &got));
    EXPECT_EQ(Error::Get(), ErrorList::Unsupported);
    // The refused read above left the position at 0, so this one gets the start of the file.
    ASSERT_TRUE(f->Read(buffer, 65536, &got));
    EXPECT_EQ(got, 65536u);
    EXPECT_EQ(0, std::memcmp(buffer, big_.data(), 65536));
    device->Close(f);
  }
  {
    // A growing cache starts empty.
    auto device = start({0xFFFFFFFFu, 32, 32});
    EXPECT_EQ(device->m_ClusterCount, 0u);
    AsynchFile* f = device->Open("disk:small.bin", 5);
    const uint32_t id = f->Fetch(100, nullptr, nullptr, AsynchFile::Normal);
    MBuf* chain = nullptr;
    ASSERT_TRUE(f->PollData(id, chain, kForever));
    ASSERT_NE(chain, nullptr);
    chain->Free();
    // The first read made the cache grow from nothing to two clusters.
    EXPECT_EQ(device->m_ClusterCount, 2u);
    device->Close(f);
  }
}

TEST_F(AsynchDeviceTest, ShutdownWithAReadInFlightWaitsForIt) {
  StartDevice();
  AsynchFile* f = OpenFile("disk:data/big.bin");
  ASSERT_NE(f, nullptr);
  // The delay of 20 milliseconds keeps the read running when Shutdown is called.
  dvd_testing::SetReadDelayMicroseconds(20000);
  ASSERT_NE(f->Fetch(65536, nullptr, nullptr, AsynchFile::Normal), 0u);
  device_->Shutdown();  // with the file still open, as the framework's shutdown leaves it
  dvd_testing::WaitIdle();
  EXPECT_EQ(device_->m_CurrentRequest, nullptr);
  // Closing must still work on a device that has been shut down.
  AsynchDeviceManager::pRef->Close(f);
}

TEST_F(AsynchDeviceTest, TheDiscDeviceRunsOnTheFrameworkAllocator) {
  // The framework's start builds the device services and the disc device itself.
  Quor::StartEngine();
  // Ends the engine even when an ASSERT leaves the test early.
  struct Stop {
    ~Stop() { Quor::ShutDownEngine(); }
  } stop;
  ASSERT_NE(DeviceFactory::pRef, nullptr);
  // This device belongs to the framework's own factory. The fixture's factory stays null, so
  // TearDown only clears the pointer.
  device_ = &DeviceFactory::pRef->GetDiscDevice();
  ASSERT_STREQ(device_->GetName(), "Quor::AsynchDevice");
  ASSERT_EQ(device_->m_Allocator, AsynchMemory::DefaultAllocator());
  ASSERT_NE(device_->m_Allocator, nullptr);
  AsynchFile* f = OpenFile("game:Data/Big.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(OSHostIsInMEM1(f) || OSHostIsInMEM2(f));
  ASSERT_TRUE(f->Seek(70000));
  const uint32_t id = f->Fetch(100000, nullptr, nullptr, AsynchFile::Normal);
  MBuf* chain = nullptr;
  ASSERT_TRUE(f->PollData(id, chain, kForever));
  ASSERT_NE(chain, nullptr);
  EXPECT_TRUE(OSHostIsInMEM1(chain->m_Data) || OSHostIsInMEM2(chain->m_Data));
  // The alignment is checked on the block, where the drive writes, and not on m_Data: the data
  // starts 70,000 - 65,536 = 4,464 bytes into its cluster, which is not a multiple of 32.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(chain->m_Block->data) % 32, 0u);
  // Compared into a flag first, so a mismatch does not print 100,000 bytes.
  bool same = ChainBytes(chain) == std::vector<uint8_t>(big_.begin() + 70000, big_.begin() + 170000);
  EXPECT_TRUE(same);
  chain->Free();
  AsynchDeviceManager::pRef->Close(f);
}

// Covers the run from -1 to 11 and one value beyond each end, 12 and -2, which must give Unknown,
// as 3 and 7 do inside the run.
TEST_F(AsynchDeviceTest, DriveStatesTranslateToFrameworkCodes) {
  struct Case {
    int32_t state;
    uint32_t code;
  } cases[] = {{-1, ErrorList::LowLevelError}, {0, ErrorList::Ok},
               {1, ErrorList::Processing},     {2, ErrorList::BadParameter},
               {3, ErrorList::Unknown},        {4, ErrorList::DeviceNotReady},
               {5, ErrorList::DeviceNotReady}, {6, ErrorList::DeviceNotReady},
               {7, ErrorList::Unknown},        {8, ErrorList::Processing},
               {9, ErrorList::Processing},     {10, ErrorList::OperationAborted},
               {11, ErrorList::InputError},    {12, ErrorList::Unknown},
               {-2, ErrorList::Unknown}};
  for (const Case& c : cases) EXPECT_EQ(AsynchPlatformSpecific::AnalyzeError(c.state), c.code) << c.state;
}

}  // namespace
}  // namespace Quor
