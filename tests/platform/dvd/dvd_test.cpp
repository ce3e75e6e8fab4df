/*
 * Tests the disc library against real files in a temporary folder: path lookup, reads, seeks,
 * cancelling, drive states and injected errors. The fixture builds the folder anew for each test
 * and serves it as the disc. OnRead and OnCancel record callbacks in globals under g_mutex, and
 * tests call WaitIdle before they check what an asynchronous command left there. Two tests add
 * console threads to settle which thread carries out a blocking read's transfer.
 */
#include "platform/dvd/dvd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dvd/dvd_testing.h"
#include "platform/os/os.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_mutex.h"
#include "platform/os/os_thread.h"
#include "tests/platform/dvd/test_disc.h"

namespace {

namespace fs = std::filesystem;

// Byte i is seed + 7i + (i >> 8), modulo 256. The last term keeps the pattern from repeating every
// 256 bytes, so a read from the wrong block shows: with seed 1, byte 0 is 1 but byte 256 is 1 +
// 1792 + 1, which wraps to 2.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return v;
}

// Makes the parent folders first, since an ofstream does not create them; this is also what makes
// the test's base and disc folders.
void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One OnRead call. The info pointer tells which request ended, so a test can check completion
// order as well as results.
struct Done {
  int32_t result;
  DVDFileInfo* info;
};

// Guards both lists below. It is not recursive: code that holds it must not call Completed() or
// wait for a callback, or it deadlocks.
std::mutex g_mutex;
std::vector<Done> g_done;
std::vector<int32_t> g_cancels;

void OnRead(int32_t result, DVDFileInfo* info) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_done.push_back({result, info});
}

void OnCancel(int32_t result, DVDCommandBlock*) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_cancels.push_back(result);
}

// Reads need a destination aligned to 32 bytes. The alignment also makes bytes + 1 certain to be
// misaligned, which the refusal test relies on.
struct alignas(32) Buffer {
  uint8_t bytes[4096];
};

class DvdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = disc_test::TestFolder("dvd_test_");
    disc_ = base_ / "disc";
    WriteFile(disc_ / "Data.bin", Pattern(1000, 1));
    WriteFile(disc_ / "small.bin", Pattern(70, 2));
    WriteFile(disc_ / "Sub" / "Inner.TXT", Pattern(64, 3));
    // This file and outdir lie beside the disc folder, not in it, as targets for paths and links
    // that try to leave the disc. link_in.bin is the counterpart whose target stays inside.
    WriteFile(base_ / "outside.bin", Pattern(64, 4));
    fs::create_directories(base_ / "outdir");
    WriteFile(base_ / "outdir" / "f.bin", Pattern(64, 5));
    fs::create_symlink(base_ / "outside.bin", disc_ / "link_out.bin");
    fs::create_symlink(disc_ / "Data.bin", disc_ / "link_in.bin");
    fs::create_symlink(base_ / "outdir", disc_ / "linkdir");
    disc_test::ServeDisc(disc_);
    // The lists are globals and outlive a test, so entries from an earlier test in the same
    // process must go.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_done.clear();
    g_cancels.clear();
  }
  void TearDown() override {
    dvd_testing::Reset();
    // Wait for the drive before the root is cleared and the files are removed, so that no command
    // is still using them.
    dvd_testing::WaitIdle();
    dvd_testing::SetDiscRoot("");
    fs::remove_all(base_);
  }
  // Returns a copy, so the caller can look through it without holding the lock.
  std::vector<Done> Completed() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_done;
  }
  fs::path base_, disc_;
};

// A link counts only if its target is on the disc, and a folder is not found as a file. Any \"..\"
// is refused, even in \"Sub/../Data.bin\", which would end up inside the disc again.
TEST_F(DvdTest, PathsResolveWithoutCaseAndNeverLeaveTheDisc) {
  struct Case {
    const char* path;
    bool found;
  } cases[] = {
      {"Data.bin", true},
      {"/Data.bin", true},
      {"DATA.BIN", true},
      {"/sub/inner.txt", true},
      {"Sub//Inner.TXT", true},
      {"./data.bin", true},
      {"link_in.bin", true},
      {"missing.bin", false},
      {"", false},
      {"/", false},
      {"Sub", false},
      {"../outside.bin", false},
      {"/../outside.bin", false},
      {"Sub/../Data.bin", false},
      {"Sub/../../outside.bin", false},
      {"link_out.bin", false},
      {"linkdir/f.bin", false},
      {"/etc/passwd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DVDConvertPathToEntrynum(c.path) >= 0, c.found) << c.path;
    DVDFileInfo info;
    EXPECT_EQ(DVDOpen(c.path, &info), c.found) << c.path;
    if (c.found) {
      EXPECT_TRUE(DVDClose(&info));
    }
  }
  // Different spellings of one path must give the same entry number, not merely both be found.
  EXPECT_EQ(DVDConvertPathToEntrynum("data.BIN"), DVDConvertPathToEntrynum("/Data.bin"));
}

TEST_F(DvdTest, ReadDeliversBytesAsCallbackWithCount) {
  DVDFileInfo info;
  ASSERT_TRUE(DVDOpen("data.bin", &info));
  EXPECT_EQ(info.length, 1000u);
  Buffer buf;
  ASSERT_TRUE(DVDReadAsyncPrio(&info, buf.bytes, 512, 96, &OnRead, DVD_PRIO_MEDIUM));
  dvd_testing::WaitIdle();
  auto done = Completed();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].result, 512);
  EXPECT_EQ(done[0].info, &info);
  EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_END);
  auto want = Pattern(1000, 1);
  // The read began at offset 96, so the buffer's first byte must match byte 96 of the pattern.
  EXPECT_EQ(0, std::memcmp(buf.bytes, want.data() + 96, 512));
  EXPECT_EQ(dvd_testing::GetReadCount(), 1u);
  EXPECT_EQ(DVDReadPrio(&info, buf.bytes, 32, 0, DVD_PRIO_MEDIUM), 32);
  EXPECT_EQ(0, std::memcmp(buf.bytes, want.data(), 32));
  DVDClose(&info);
}

// A length must be a multiple of 32, so a 70-byte file can be read to its end only by a request
// that runs past it, here 96 bytes.
TEST_F(DvdTest, ReadPastEndPadsWithZerosBelow32BytesAndIsRefusedFrom32) {
  DVDFileInfo info;
  ASSERT_TRUE(DVDOpen("small.bin", &info));  // 70 bytes
  Buffer buf;
  // The filler differs from zero, so the checks can tell padding that was written from bytes left
  // alone; byte 96 must keep it.
  std::memset(buf.bytes, 0xEE, sizeof(buf.bytes));
  EXPECT_EQ(DVDReadPrio(&info, buf.bytes, 96, 0, DVD_PRIO_MEDIUM), 96);  // ends 26 past the end
  auto want = Pattern(70, 2);
  EXPECT_EQ(0, std::memcmp(buf.bytes, want.data(), 70));
  for (int i = 70; i < 96; ++i) EXPECT_EQ(buf.bytes[i], 0) << i;
  EXPECT_EQ(buf.bytes[96], 0xEE);
  EXPECT_FALSE(DVDReadAsyncPrio(&info, buf.bytes, 128, 0, &OnRead, DVD_PRIO_MEDIUM));  // 58 past
  // A read refused for its range also marks the command block, so the status no longer shows the
  // earlier success.
  EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_FATAL_ERROR);
  EXPECT_FALSE(DVDReadAsyncPrio(&info, buf.bytes, 32, 104, &OnRead, DVD_PRIO_MEDIUM));  // starts past
  DVDClose(&info);
}

TEST_F(DvdTest, MisalignedOrInvalidReadsAreRefused) {
  DVDFileInfo info;
  ASSERT_TRUE(DVDOpen("data.bin", &info));
  Buffer buf;
  struct Case {
    // Each case breaks one rule and keeps the others: address off by 1, length 31, length 0,
    // offset 2, offset below zero, priority 4.
    int addr_offset, length, offset, priority;
  } cases[] = {{1, 32, 0, 2}, {0, 31, 0, 2}, {0, 0, 0, 2}, {0, 32, 2, 2}, {0, 32, -4, 2}, {0, 32, 0, 4}};
  for (const Case& c : cases) {
    EXPECT_FALSE(DVDReadAsyncPrio(&info, buf.bytes + c.addr_offset, c.length, c.offset, &OnRead, c.priority))
        << c.addr_offset << " " << c.length << " " << c.offset << " " << c.priority;
  }
  dvd_testing::WaitIdle();
  // A refused read reports only through its return value; its callback must not come as well.
  EXPECT_TRUE(Completed().empty());
  DVDClose(&info);
}

TEST_F(DvdTest, QueuedReadsRunInPriorityOrder) {
  // The drive is paused until all six reads are queued; otherwise the first could start before the
  // more urgent ones arrive.
  dvd_testing::PauseDrive(true);
  const int32_t prios[] = {3, 2, 0, 1, 0, 2};
  DVDFileInfo infos[6];
  Buffer bufs[6];
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(DVDOpen("data.bin", &infos[i]));
    ASSERT_TRUE(DVDReadAsyncPrio(&infos[i], bufs[i].bytes, 32, 0, &OnRead, prios[i]));
  }
  EXPECT_EQ(DVDGetCommandBlockStatus(&infos[0].cb), DVD_STATE_WAITING);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
  dvd_testing::PauseDrive(false);
  dvd_testing::WaitIdle();
  auto done = Completed();
  ASSERT_EQ(done.size(), 6u);
  // Lower numbers go first and equal ones keep their queueing order: priority 0 gives reads 2 and
  // 4, priority 1 read 3, priority 2 reads 1 and 5, priority 3 read 0.
  const int order[] = {2, 4, 3, 1, 5, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(done[i].info, &infos[order[i]]) << i;
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  for (auto& info : infos) DVDClose(&info);
}

TEST_F(DvdTest, CancelEndsQueuedAndRunningReads) {
  DVDFileInfo running, queued, idle;
  ASSERT_TRUE(DVDOpen("data.bin", &running));
  ASSERT_TRUE(DVDOpen("data.bin", &queued));
  ASSERT_TRUE(DVDOpen("data.bin", &idle));
  Buffer a, b;
  // The two-second delay keeps the first read in progress while the second is queued behind it and
  // the cancels are made.
  dvd_testing::SetReadDelayMicroseconds(2000000);
  ASSERT_TRUE(DVDReadAsyncPrio(&running, a.bytes, 32, 0, &OnRead, 2));
  while (DVDGetCommandBlockStatus(&running.cb) != DVD_STATE_BUSY) std::this_thread::yield();
  ASSERT_TRUE(DVDReadAsyncPrio(&queued, b.bytes, 32, 0, &OnRead, 2));
  EXPECT_TRUE(DVDCancelAsync(&queued.cb, &OnCancel));
  EXPECT_TRUE(DVDCancelAsync(&running.cb, &OnCancel));
  EXPECT_TRUE(DVDCancelAsync(&idle.cb, &OnCancel));
  dvd_testing::WaitIdle();
  auto done = Completed();
  // The idle block had no read to end, so there are two read callbacks, though all three cancels
  // report 0.
  ASSERT_EQ(done.size(), 2u);
  for (const Done& d : done) EXPECT_EQ(d.result, DVD_RESULT_CANCELED);
  EXPECT_EQ(DVDGetCommandBlockStatus(&queued.cb), DVD_STATE_CANCELED);
  EXPECT_EQ(DVDGetCommandBlockStatus(&running.cb), DVD_STATE_CANCELED);
  std::lock_guard<std::mutex> lock(g_mutex);
  EXPECT_EQ(g_cancels, (std::vector<int32_t>{0, 0, 0}));
  DVDClose(&running);
  DVDClose(&queued);
  DVDClose(&idle);
}

// A console thread that waits for its read transfers it itself; another thread that cancels the read
// meanwhile ends it as cancelled, with the read's and the cancel's callbacks in one interrupt.
struct CancelDuringTransfer {
  static inline DVDFileInfo info;
  static inline OSSemaphore go;
  static inline OSThread canceller;
  alignas(16) static inline unsigned char stack[16384];
  static inline std::atomic<bool> cancelled{false};
  static inline std::thread::id transferredOn;
  // Runs in the middle of the transfer. It wakes the canceller through an interrupt, then holds
  // the transfer open until the cancel is in. The wait is bounded, 200,000 sleeps of at least 50
  // microseconds or about 10 seconds, so a cancel that never comes fails the test instead of
  // hanging it.
  static void Hook(void*) {
    transferredOn = std::this_thread::get_id();
    OSHostRaiseInterrupt([](void*) { OSSignalSemaphore(&go); }, nullptr);
    for (int i = 0; i < 200000 && !cancelled; ++i) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  static void* Cancel(void*) {
    OSWaitSemaphore(&go);
    EXPECT_TRUE(DVDCancelAsync(&info.cb, &OnCancel));
    // Set only after the cancel call has returned, because the hook lets the transfer go on as
    // soon as it sees this.
    cancelled = true;
    return nullptr;
  }
};

TEST_F(DvdTest, ACancelWhileTheWaitingThreadTransfersItsReadEndsTheRead) {
  using C = CancelDuringTransfer;
  ASSERT_TRUE(DVDOpen("data.bin", &C::info));
  OSInitSemaphore(&C::go, 0);
  C::cancelled = false;
  // Higher than this thread: it waits for its signal before the read starts.
  ASSERT_TRUE(OSCreateThread(&C::canceller, &C::Cancel, nullptr, C::stack + sizeof(C::stack),
                             sizeof(C::stack), 10, 0));
  OSResumeThread(&C::canceller);
  // With the drive thread held back, the transfer falls to the thread waiting in DVDReadPrio; the
  // thread id check below confirms it.
  dvd_testing::HoldDriveThread(true);
  dvd_testing::SetTransferHook(&C::Hook, nullptr);
  Buffer buf;
  EXPECT_EQ(DVDReadPrio(&C::info, buf.bytes, 1024 - 32, 0, 2), DVD_RESULT_CANCELED);
  EXPECT_TRUE(C::cancelled);
  EXPECT_EQ(C::transferredOn, std::this_thread::get_id());
  EXPECT_EQ(DVDGetCommandBlockStatus(&C::info.cb), DVD_STATE_CANCELED);
  EXPECT_TRUE(OSJoinThread(&C::canceller, nullptr));
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    EXPECT_EQ(g_cancels, (std::vector<int32_t>{0}));
  }
  // The drive goes on: the next read is whole.
  dvd_testing::SetTransferHook(nullptr, nullptr);
  // The same command block is used again, which shows that a cancelled read leaves it fit for
  // another. 992 is the largest multiple of 32 within the 1,000 bytes, so no padding comes in.
  EXPECT_EQ(DVDReadPrio(&C::info, buf.bytes, 992, 0, 2), 992);
  const std::vector<uint8_t> data = Pattern(1000, 1);
  EXPECT_EQ(std::vector<uint8_t>(buf.bytes, buf.bytes + 992),
            std::vector<uint8_t>(data.begin(), data.begin() + 992));
  DVDClose(&C::info);
}

// A thread that waits for its read while another thread runs cannot transfer it itself: the drive
// thread takes it, though reads of console threads are otherwise left to them without limit here.
struct BlockedWhileAnotherRuns {
  static inline OSThread spinner;
  alignas(16) static inline unsigned char stack[16384];
  static inline std::atomic<bool> done{false};
  static inline std::atomic<bool> spun{false};
  static inline std::atomic<bool> gaveUp{false};
  // Keeps a console thread busy so that the waiting reader cannot run. If the read is still
  // pending after 20 seconds, it notes this in gaveUp and lifts the limit, so the test fails but
  // still ends.
  static void* Spin(void*) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done) {
      spun = true;
      OSGetTime();  // a switch point: the read's completion interrupt comes in here
      if (!gaveUp && std::chrono::steady_clock::now() > limit) {
        gaveUp = true;  // the read was left waiting: let the drive thread have it after all
        dvd_testing::SetConsoleGraceMicroseconds(0);
      }
    }
    return nullptr;
  }
};

TEST_F(DvdTest, AReadWhoseWaiterCannotTransferItGoesToTheDriveThread) {
  using B = BlockedWhileAnotherRuns;
  DVDFileInfo info;
  ASSERT_TRUE(DVDOpen("data.bin", &info));
  dvd_testing::SetConsoleGraceMicroseconds(-1);
  // The flags are static, so they are set back before the thread starts, in case the test runs
  // more than once in a process.
  B::done = false;
  B::spun = false;
  B::gaveUp = false;
  ASSERT_TRUE(
      OSCreateThread(&B::spinner, &B::Spin, nullptr, B::stack + sizeof(B::stack), sizeof(B::stack), 20, 0));
  OSResumeThread(&B::spinner);  // lower than this thread: it runs once this thread waits
  Buffer buf;
  EXPECT_EQ(DVDReadPrio(&info, buf.bytes, 992, 0, 2), 992);
  EXPECT_TRUE(B::spun);
  // The right bytes alone prove little, as the fallback in Spin would deliver them too; this shows
  // that the drive thread took the read unprompted.
  EXPECT_FALSE(B::gaveUp);
  // Must come before the join, since Spin loops until it sees this flag.
  B::done = true;
  EXPECT_TRUE(OSJoinThread(&B::spinner, nullptr));
  const std::vector<uint8_t> data = Pattern(1000, 1);
  EXPECT_EQ(std::vector<uint8_t>(buf.bytes, buf.bytes + 992),
            std::vector<uint8_t>(data.begin(), data.begin() + 992));
  DVDClose(&info);
}

TEST_F(DvdTest, DriveProblemsHoldReadsAndFatalFailsThem) {
  DVDFileInfo info;
  ASSERT_TRUE(DVDOpen("data.bin", &info));
  Buffer buf;
  const int32_t held[] = {DVD_STATE_NO_DISK, DVD_STATE_WRONG_DISK, DVD_STATE_RETRY, DVD_STATE_COVER_OPEN};
  for (int32_t state : held) {
    dvd_testing::SetDriveState(state);
    EXPECT_EQ(DVDGetDriveStatus(), state);
    // Only a missing or wrong disc counts as not identified; a retry or an open cover does not
    // change the answer.
    EXPECT_EQ(DVDIsDiskIdentified(), state != DVD_STATE_NO_DISK && state != DVD_STATE_WRONG_DISK);
    // The read is accepted despite the problem and stays pending: its block shows the drive's
    // state and no callback comes until the state returns to DVD_STATE_END.
    ASSERT_TRUE(DVDReadAsyncPrio(&info, buf.bytes, 32, 0, &OnRead, 2));
    dvd_testing::WaitIdle();
    EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), state);
    EXPECT_TRUE(Completed().empty());
    dvd_testing::SetDriveState(DVD_STATE_END);
    dvd_testing::WaitIdle();
    ASSERT_EQ(Completed().size(), 1u);
    EXPECT_EQ(Completed()[0].result, 32);
    std::lock_guard<std::mutex> lock(g_mutex);
    // Emptied so that the next state again starts from no completions. The lock ends with this
    // pass of the loop, before Completed() takes it again.
    g_done.clear();
  }
  dvd_testing::SetDriveState(DVD_STATE_FATAL_ERROR);
  // A fatal error does not refuse the read at the call either, but unlike the states above it ends
  // the read at once, through the callback.
  ASSERT_TRUE(DVDReadAsyncPrio(&info, buf.bytes, 32, 0, &OnRead, 2));
  dvd_testing::WaitIdle();
  ASSERT_EQ(Completed().size(), 1u);
  EXPECT_EQ(Completed()[0].result, DVD_RESULT_FATAL_ERROR);
  EXPECT_EQ(DVDGetCommandBlockStatus(&info.cb), DVD_STATE_FATAL_ERROR);
  DVDClose(&info);
}

TEST_F(DvdTest, InjectedReadErrorsHitTheNamedFileOrTheNthRead) {
  DVDFileInfo data, small;
  ASSERT_TRUE(DVDOpen("data.bin", &data));
  ASSERT_TRUE(DVDOpen("small.bin", &small));
  Buffer buf;
  // The name is matched like a disc path, without case or leading slash. Reads of other files do
  // not use up the two failures, so the read of small.bin succeeds and the next two of data.bin
  // fail.
  dvd_testing::FailReadsOfFile("/DATA.bin", 2);
  EXPECT_EQ(DVDReadPrio(&small, buf.bytes, 32, 0, 2), 32);
  EXPECT_EQ(DVDReadPrio(&data, buf.bytes, 32, 0, 2), DVD_RESULT_FATAL_ERROR);
  EXPECT_EQ(DVDReadPrio(&data, buf.bytes, 32, 0, 2), DVD_RESULT_FATAL_ERROR);
  EXPECT_EQ(DVDReadPrio(&data, buf.bytes, 32, 0, 2), 32);
  // Counting starts at this call and ignores the file: the next read passes, the second fails and
  // the third passes.
  dvd_testing::FailNthRead(2);
  EXPECT_EQ(DVDReadPrio(&data, buf.bytes, 32, 0, 2), 32);
  EXPECT_EQ(DVDReadPrio(&small, buf.bytes, 32, 0, 2), DVD_RESULT_FATAL_ERROR);
  EXPECT_EQ(DVDReadPrio(&small, buf.bytes, 32, 0, 2), 32);
  // Four reads before FailNthRead and three after it; the three that failed are counted too.
  EXPECT_EQ(dvd_testing::GetReadCount(), 7u);
  DVDClose(&data);
  DVDClose(&small);
}

TEST_F(DvdTest, SeekCompletesAndCloseDropsQueuedCommands) {
  DVDFileInfo info;
  ASSERT_TRUE(DVDOpen("data.bin", &info));
  ASSERT_TRUE(DVDSeekAsyncPrio(&info, 32, &OnRead, 2));
  dvd_testing::WaitIdle();
  ASSERT_EQ(Completed().size(), 1u);
  EXPECT_EQ(Completed()[0].result, 0);
  // A seek completes through the same callback, with result 0, but is not counted as a read.
  EXPECT_EQ(dvd_testing::GetReadCount(), 0u);
  dvd_testing::PauseDrive(true);
  Buffer buf;
  ASSERT_TRUE(DVDReadAsyncPrio(&info, buf.bytes, 32, 0, &OnRead, 2));
  EXPECT_FALSE(DVDReadAsyncPrio(&info, buf.bytes, 32, 0, &OnRead, 2));  // one command per block
  EXPECT_TRUE(DVDClose(&info));
  dvd_testing::PauseDrive(false);
  dvd_testing::WaitIdle();
  // The one completion is still the seek's: closing dropped the queued read without a callback,
  // and the drive never ran it.
  EXPECT_EQ(Completed().size(), 1u);
  EXPECT_EQ(dvd_testing::GetReadCount(), 0u);
}

TEST_F(DvdTest, AutoFatalMessagingIsRemembered) {
  // Both values are set and read back, so the test does not depend on the initial setting.
  DVDSetAutoFatalMessaging(false);
  EXPECT_FALSE(dvd_testing::GetAutoFatalMessaging());
  DVDSetAutoFatalMessaging(true);
  EXPECT_TRUE(dvd_testing::GetAutoFatalMessaging());
}

}  // namespace
