// The disc library over a host directory. One host I/O thread plays the drive: it takes the queued
// command of the best priority, transfers it with pread, and delivers the completion as an interrupt.
#include "platform/dvd/dvd.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dvd/dvd_internal.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/host/settings.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_thread.h"

namespace {

constexpr uint32_t kCommandRead = 1;
constexpr uint32_t kCommandSeek = 2;
constexpr int kPriorities = 4;
// The longest transfer a console thread waiting for the drive does itself (two clusters of the
// asynchronous device).
constexpr uint32_t kIdleTransferLimit = 128 * 1024;
// A command that a console thread queued is left to the console threads for this long before the I/O
// thread takes it: that thread usually blocks soon to wait for it and then runs it itself (idle work),
// which costs no wake-up of the I/O thread; on a busy host the I/O thread may wait long for a processor.
constexpr int64_t kConsoleGraceNanoseconds = 1000000;
// While commands keep coming, the I/O thread looks at the queue once per grace period rather than be
// woken for each command; it sleeps for good once none has come for this long.
constexpr int64_t kLingerNanoseconds = 20000000;

struct Entry {
  std::string host_path;
  int fd = -1;
};

// A completion as the console delivers it: at interrupt level, ahead of every thread.
struct Completion {
  DVDFileInfo* info;
  DVDCallback callback;
  int32_t result;
  DVDCommandBlock* block;
  std::vector<DVDCBCallback> cancel_callbacks;
};

int64_t NowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

constexpr int64_t kNever = INT64_MAX;

// A queued command and the time from which the I/O thread takes it.
struct Queued {
  DVDCommandBlock* block;
  int64_t due;
};

struct Library {
  std::mutex mutex;
  std::condition_variable work;     // the I/O thread waits here for commands
  std::condition_variable changed;  // callers wait here for commands to end
  std::thread io_thread;
  bool started = false;

  std::string root_override;
  bool root_overridden = false;
  std::vector<Entry> entries;
  std::map<std::string, int32_t> entry_by_path;

  std::deque<Queued> queues[kPriorities];
  int64_t io_sleeps_until = 0;      // the I/O thread waits for a command until then (kNever: untimed)
  int64_t last_queued = 0;          // when the last command was queued
  std::atomic<uint32_t> queued{0};  // commands in the queues, read without the lock
  DVDCommandBlock* running = nullptr;
  bool running_canceled = false;
  bool running_dropped = false;  // its file was closed: no callback
  std::vector<DVDCBCallback> running_cancel_callbacks;
  int delivering = 0;
  bool executing = false;  // a thread runs a command and delivers its completion

  // Test controls.
  int32_t drive_state = DVD_STATE_END;
  std::map<int32_t, int32_t> fail_by_entry;
  uint32_t fail_nth = 0;
  uint32_t reads_started = 0;
  uint32_t reads_counted = 0;
  uint32_t delay_us = 0;
  bool paused = false;
  bool auto_fatal = true;
  bool io_held = false;
  bool virtual_time = false;  // set once at start
  int64_t grace_ns = kConsoleGraceNanoseconds;
  void (*transfer_hook)(void*) = nullptr;
  void* transfer_hook_arg = nullptr;
};

Library& Lib() {
  static Library* lib = new Library();  // lives to the end of the process; the I/O thread may outlive main
  return *lib;
}

std::string DiscRoot(Library& lib) {
  return lib.root_overridden ? lib.root_override : host::GetSettings().disc;
}

bool Held(const Library& lib) {
  switch (lib.drive_state) {
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK:
    case DVD_STATE_COVER_OPEN:
    case DVD_STATE_RETRY:
      return true;
    default:
      return false;
  }
}

bool AnyQueued(const Library& lib) {
  for (const auto& q : lib.queues) {
    if (!q.empty()) return true;
  }
  return false;
}

DVDCommandBlock* PopBest(Library& lib) {
  for (auto& q : lib.queues) {
    if (!q.empty()) {
      DVDCommandBlock* b = q.front().block;
      q.pop_front();
      lib.queued.fetch_sub(1, std::memory_order_release);
      return b;
    }
  }
  return nullptr;
}

const Queued* PeekBest(const Library& lib) {
  for (const auto& q : lib.queues) {
    if (!q.empty()) return &q.front();
  }
  return nullptr;
}

bool RemoveQueued(Library& lib, DVDCommandBlock* block) {
  for (auto& q : lib.queues) {
    auto it = std::find_if(q.begin(), q.end(), [&](const Queued& e) { return e.block == block; });
    if (it != q.end()) {
      q.erase(it);
      lib.queued.fetch_sub(1, std::memory_order_release);
      return true;
    }
  }
  return false;
}

DVDFileInfo* InfoOf(DVDCommandBlock* block) { return reinterpret_cast<DVDFileInfo*>(block); }

void RunCompletion(void* arg) {
  Completion* c = static_cast<Completion*>(arg);
  if (c->callback != nullptr) c->callback(c->result, c->info);
  for (DVDCBCallback cb : c->cancel_callbacks) {
    if (cb != nullptr) cb(0, c->block);
  }
}

void Deliver(Library& lib, std::unique_lock<std::mutex>& lock, Completion c) {
  ++lib.delivering;
  lock.unlock();
  if (c.callback != nullptr || !c.cancel_callbacks.empty()) dvd_internal::RunAsInterrupt(&RunCompletion, &c);
  lock.lock();
  --lib.delivering;
  lib.changed.notify_all();
}

int FdOf(Library& lib, uint32_t entry) {
  if (entry >= lib.entries.size()) return -1;
  Entry& e = lib.entries[entry];
  if (e.fd < 0) e.fd = open(e.host_path.c_str(), O_RDONLY | O_CLOEXEC);
  return e.fd;
}

// Transfers one read; the bytes past the file's end (fewer than 32, checked when it was queued) are zeros.
int32_t Transfer(int fd, void* addr, uint32_t length, uint32_t offset) {
  if (fd < 0) return DVD_RESULT_FATAL_ERROR;
  uint8_t* out = static_cast<uint8_t*>(addr);
  uint32_t done = 0;
  while (done < length) {
    ssize_t n = pread(fd, out + done, length - done, static_cast<off_t>(offset) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DVD_RESULT_FATAL_ERROR;
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  std::memset(out + done, 0, length - done);
  return static_cast<int32_t>(length);
}

// Wakes the I/O thread when it would otherwise look at the best queued command too late.
void KickIo(Library& lib) {
  const Queued* next = PeekBest(lib);
  if (next != nullptr && lib.io_sleeps_until > next->due) lib.work.notify_one();
}

// Whether the drive can start its next command: one at a time, from the moment it is taken to the end
// of its completion's delivery, whichever thread runs it.
bool Ready(const Library& lib) { return AnyQueued(lib) && !lib.paused && !Held(lib) && !lib.executing; }

// Whether the I/O thread may start the next command. Under virtual time it never does: a transfer then
// happens while the clock stands still, when no console thread can run.
bool ReadyForIo(const Library& lib) { return Ready(lib) && !lib.io_held && !lib.virtual_time; }

// Runs the best queued command to its end and delivers its completion; the drive is Ready.
void RunCommand(Library& lib, std::unique_lock<std::mutex>& lock) {
  lib.executing = true;
  if (lib.drive_state == DVD_STATE_FATAL_ERROR) {
    DVDCommandBlock* b = PopBest(lib);
    b->state = DVD_STATE_FATAL_ERROR;
    Deliver(lib, lock, Completion{InfoOf(b), InfoOf(b)->callback, DVD_RESULT_FATAL_ERROR, b, {}});
    lib.executing = false;
    return;
  }
  DVDCommandBlock* b = PopBest(lib);
  DVDFileInfo* info = InfoOf(b);
  lib.running = b;
  lib.running_canceled = false;
  lib.running_dropped = false;
  lib.running_cancel_callbacks.clear();
  b->state = DVD_STATE_BUSY;
  bool fail = false;
  if (b->command == kCommandRead) {
    ++lib.reads_counted;
    ++lib.reads_started;
    if (lib.fail_nth != 0 && lib.reads_started == lib.fail_nth) {
      fail = true;
      lib.fail_nth = 0;
    }
    auto it = lib.fail_by_entry.find(static_cast<int32_t>(info->startAddr));
    if (it != lib.fail_by_entry.end() && it->second != 0) {
      fail = true;
      if (it->second > 0) --it->second;
    }
  }
  const int fd = FdOf(lib, info->startAddr);
  const uint32_t delay = lib.delay_us;
  if (delay != 0) {
    lib.changed.wait_for(lock, std::chrono::microseconds(delay), [&] { return lib.running_canceled; });
  }
  int32_t result = 0;
  if (!lib.running_canceled && b->command == kCommandRead && !fail) {
    void* addr = b->addr;
    const uint32_t length = b->length;
    const uint32_t offset = b->offset;
    void (*const hook)(void*) = lib.transfer_hook;
    void* const hook_arg = lib.transfer_hook_arg;
    lock.unlock();
    if (hook != nullptr) hook(hook_arg);
    result = Transfer(fd, addr, length, offset);
    lock.lock();
  }
  if (fail) result = DVD_RESULT_FATAL_ERROR;
  if (lib.running_canceled) {
    result = DVD_RESULT_CANCELED;
    b->state = DVD_STATE_CANCELED;
  } else {
    b->state = result < 0 ? DVD_STATE_FATAL_ERROR : DVD_STATE_END;
    if (result >= 0) b->transferredSize = static_cast<uint32_t>(result);
  }
  Completion c{info, lib.running_dropped ? nullptr : info->callback, result, b,
               lib.running_dropped ? std::vector<DVDCBCallback>{} : lib.running_cancel_callbacks};
  lib.running = nullptr;
  lib.changed.notify_all();
  Deliver(lib, lock, std::move(c));
  lib.executing = false;
  KickIo(lib);
}

void IoThread() {
  pthread_setname_np(pthread_self(), "dvd-io");
  Library& lib = Lib();
  std::unique_lock<std::mutex> lock(lib.mutex);
  for (;;) {
    if (!ReadyForIo(lib)) {
      const int64_t now = NowNanoseconds();
      if (AnyQueued(lib) || now - lib.last_queued >= kLingerNanoseconds) {
        lib.io_sleeps_until = kNever;
        lib.work.wait(lock);
      } else {
        lib.io_sleeps_until = now + kConsoleGraceNanoseconds;
        lib.work.wait_for(lock, std::chrono::nanoseconds(kConsoleGraceNanoseconds));
      }
      continue;
    }
    const int64_t due = PeekBest(lib)->due;
    if (due == kNever) {
      lib.io_sleeps_until = kNever;
      lib.work.wait(lock);
      continue;
    }
    if (due > NowNanoseconds()) {
      lib.io_sleeps_until = due;
      lib.work.wait_for(lock, std::chrono::nanoseconds(due - NowNanoseconds()));
      continue;
    }
    lib.io_sleeps_until = 0;
    RunCommand(lib, lock);
  }
}

// The scheduler's idle work: a console thread that blocks while nothing else can run (typically to
// wait for this very read) runs the drive's next command itself rather than wait for the I/O thread
// to be given a processor. Commands that must take their time (an injected delay) stay with the drive.
bool RunCommandWhileIdle() {
  Library& lib = Lib();
  if (lib.queued.load(std::memory_order_acquire) == 0) return false;
  std::unique_lock<std::mutex> lock(lib.mutex);
  if (!Ready(lib) || lib.delay_us != 0) return false;
  // A long transfer stays with the drive too: the thread doing it could not run, however soon an
  // interrupt woke it (a frame that waits for the retrace, say).
  const Queued* next = PeekBest(lib);
  if (next == nullptr || (next->block->length > kIdleTransferLimit && !lib.virtual_time)) return false;
  RunCommand(lib, lock);
  return true;
}

// A console thread blocked while another runs: what was left to the console threads goes to the I/O
// thread at once, as it would have without them.
void LeaveQueuedToDrive() {
  Library& lib = Lib();
  if (lib.queued.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (lib.virtual_time) return;
  for (auto& q : lib.queues) {
    for (Queued& e : q) e.due = 0;
  }
  KickIo(lib);
}

void StartLocked(Library& lib) {
  if (lib.started) return;
  lib.started = true;
  lib.virtual_time = dvd_internal::VirtualTime();
  lib.io_thread = std::thread(&IoThread);
  lib.io_thread.detach();
  dvd_internal::SetIdleWork(&RunCommandWhileIdle);
  dvd_internal::SetBlockedElsewhere(&LeaveQueuedToDrive);
}

bool Queue(DVDFileInfo* info, uint32_t command, void* addr, uint32_t length, uint32_t offset,
           DVDCallback callback, int32_t priority) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  StartLocked(lib);
  DVDCommandBlock* b = &info->cb;
  if (b == lib.running || b->state == DVD_STATE_WAITING) return false;  // one command per block
  b->command = command;
  b->addr = addr;
  b->length = length;
  b->offset = offset;
  b->currTransferSize = 0;
  b->transferredSize = 0;
  b->state = DVD_STATE_WAITING;
  info->callback = callback;
  // Only what a waiting console thread can do itself is left to it.
  const int64_t now = NowNanoseconds();
  const bool leave = dvd_internal::OnConsoleThread() && lib.delay_us == 0 && length <= kIdleTransferLimit;
  const int64_t due = !leave ? 0 : lib.grace_ns > kNever - now ? kNever : now + lib.grace_ns;
  lib.last_queued = now;
  lib.queues[priority].push_back(Queued{b, due});
  lib.queued.fetch_add(1, std::memory_order_release);
  KickIo(lib);
  return true;
}

bool ValidPriority(int32_t priority) { return priority >= 0 && priority < kPriorities; }

}  // namespace

void DVDInit() {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  StartLocked(lib);
}

int32_t DVDConvertPathToEntrynum(const char* path) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  std::string host_path;
  if (!dvd_internal::ResolveDiscPath(DiscRoot(lib), path, &host_path)) return -1;
  auto it = lib.entry_by_path.find(host_path);
  if (it != lib.entry_by_path.end()) return it->second;
  const int32_t entry = static_cast<int32_t>(lib.entries.size());
  lib.entries.push_back(Entry{host_path, -1});
  lib.entry_by_path.emplace(host_path, entry);
  return entry;
}

bool DVDFastOpen(int32_t entrynum, DVDFileInfo* info) {
  if (info == nullptr) return false;
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (entrynum < 0 || static_cast<size_t>(entrynum) >= lib.entries.size()) return false;
  const int fd = FdOf(lib, static_cast<uint32_t>(entrynum));
  const off_t size = fd < 0 ? -1 : lseek(fd, 0, SEEK_END);
  if (size < 0 || size > INT32_MAX) return false;
  std::memset(info, 0, sizeof(*info));
  info->startAddr = static_cast<uint32_t>(entrynum);
  info->length = static_cast<uint32_t>(size);
  info->cb.state = DVD_STATE_END;
  return true;
}

bool DVDOpen(const char* path, DVDFileInfo* info) {
  const int32_t entry = DVDConvertPathToEntrynum(path);
  return entry >= 0 && DVDFastOpen(entry, info);
}

std::string DVDHostRootDirectory() {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  return DiscRoot(lib);
}

bool DVDClose(DVDFileInfo* info) {
  if (info == nullptr) return false;
  Library& lib = Lib();
  std::unique_lock<std::mutex> lock(lib.mutex);
  DVDCommandBlock* b = &info->cb;
  if (RemoveQueued(lib, b)) b->state = DVD_STATE_CANCELED;
  if (lib.running == b) {
    // The transfer may still write the caller's memory: wait for it, then forget its callback.
    lib.running_canceled = true;
    lib.running_dropped = true;
    lib.changed.notify_all();
    lib.changed.wait(lock, [&] { return lib.running != b; });
  }
  return true;
}

bool DVDReadAsyncPrio(DVDFileInfo* info, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t priority) {
  if (info == nullptr) return false;
  const bool valid = addr != nullptr && reinterpret_cast<uintptr_t>(addr) % 32 == 0 && length > 0 &&
                     length % 32 == 0 && offset >= 0 && offset % 4 == 0 && ValidPriority(priority);
  // The drive refuses (the console halts) a read that ends 32 bytes or more past the file's end.
  const bool in_file = static_cast<int64_t>(offset) + length < static_cast<int64_t>(info->length) + 32;
  if (!valid || !in_file ||
      !Queue(info, kCommandRead, addr, static_cast<uint32_t>(length), static_cast<uint32_t>(offset), callback,
             priority)) {
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (&info->cb != lib.running && info->cb.state != DVD_STATE_WAITING)
      info->cb.state = DVD_STATE_FATAL_ERROR;
    return false;
  }
  return true;
}

namespace {

OSThreadQueue* SyncQueue() {
  static OSThreadQueue* queue = [] {
    OSThreadQueue* q = new OSThreadQueue();
    OSInitThreadQueue(q);
    return q;
  }();
  return queue;
}

void SyncReadDone(int32_t, DVDFileInfo*) { OSWakeupThread(SyncQueue()); }

bool Pending(Library& lib, DVDCommandBlock* b) {
  std::lock_guard<std::mutex> lock(lib.mutex);
  return b->state == DVD_STATE_WAITING || lib.running == b;
}

}  // namespace

int32_t DVDReadPrio(DVDFileInfo* info, void* addr, int32_t length, int32_t offset, int32_t priority) {
  OSThreadQueue* queue = SyncQueue();
  if (!DVDReadAsyncPrio(info, addr, length, offset, &SyncReadDone, priority)) return DVD_RESULT_FATAL_ERROR;
  Library& lib = Lib();
  DVDCommandBlock* b = &info->cb;
  // The console way of waiting: sleep on a queue that the completion interrupt wakes.
  const bool level = OSDisableInterrupts();
  while (Pending(lib, b)) OSSleepThread(queue);
  OSRestoreInterrupts(level);
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (b->state == DVD_STATE_END) return static_cast<int32_t>(b->transferredSize);
  return b->state == DVD_STATE_CANCELED ? DVD_RESULT_CANCELED : DVD_RESULT_FATAL_ERROR;
}

bool DVDSeekAsyncPrio(DVDFileInfo* info, int32_t offset, DVDCallback callback, int32_t priority) {
  if (info == nullptr || offset < 0 || !ValidPriority(priority)) return false;
  return Queue(info, kCommandSeek, nullptr, 0, static_cast<uint32_t>(offset), callback, priority);
}

bool DVDCancelAsync(DVDCommandBlock* block, DVDCBCallback callback) {
  if (block == nullptr) return false;
  Library& lib = Lib();
  std::unique_lock<std::mutex> lock(lib.mutex);
  StartLocked(lib);
  if (lib.running == block) {
    // Ends when the transfer does; both callbacks then run in one interrupt.
    lib.running_canceled = true;
    lib.running_cancel_callbacks.push_back(callback);
    lib.changed.notify_all();
    return true;
  }
  // A queued or idle command is cancelled at once: its callback and the cancel callback run now, as
  // one interrupt, before this call returns.
  Completion c{InfoOf(block), nullptr, DVD_RESULT_CANCELED, block, {callback}};
  if (RemoveQueued(lib, block)) {
    block->state = DVD_STATE_CANCELED;
    c.callback = InfoOf(block)->callback;
  }
  Deliver(lib, lock, std::move(c));
  return true;
}

int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block) {
  if (block == nullptr) return DVD_STATE_FATAL_ERROR;
  dvd_internal::SwitchPoint();
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  const bool pending = block->state == DVD_STATE_WAITING || block == lib.running;
  if (pending && (Held(lib) || lib.drive_state == DVD_STATE_FATAL_ERROR)) return lib.drive_state;
  return block->state;
}

int32_t DVDGetDriveStatus() {
  dvd_internal::SwitchPoint();
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  if (lib.drive_state != DVD_STATE_END) return lib.drive_state;
  return lib.running != nullptr || AnyQueued(lib) ? DVD_STATE_BUSY : DVD_STATE_END;
}

bool DVDIsDiskIdentified() {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  return lib.drive_state != DVD_STATE_NO_DISK && lib.drive_state != DVD_STATE_WRONG_DISK;
}

void DVDSetAutoFatalMessaging(bool enable) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.auto_fatal = enable;
}

namespace dvd_testing {

void SetDiscRoot(const std::string& dir) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.root_override = dir;
  lib.root_overridden = !dir.empty();
  for (Entry& e : lib.entries) {
    if (e.fd >= 0) close(e.fd);
  }
  lib.entries.clear();
  lib.entry_by_path.clear();
  lib.fail_by_entry.clear();
}

void Reset() {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.drive_state = DVD_STATE_END;
  lib.fail_by_entry.clear();
  lib.fail_nth = 0;
  lib.reads_started = 0;
  lib.reads_counted = 0;
  lib.delay_us = 0;
  lib.paused = false;
  lib.io_held = false;
  lib.grace_ns = kConsoleGraceNanoseconds;
  lib.transfer_hook = nullptr;
  lib.transfer_hook_arg = nullptr;
  lib.work.notify_all();
}

void SetDriveState(int32_t state) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.drive_state = state;
  lib.work.notify_all();
}

void FailReadsOfFile(const char* path, int32_t count) {
  const int32_t entry = DVDConvertPathToEntrynum(path);
  if (entry < 0) return;
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.fail_by_entry[entry] = count;
}

void FailNthRead(uint32_t n) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.fail_nth = n == 0 ? 0 : lib.reads_started + n;
}

void SetReadDelayMicroseconds(uint32_t us) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.delay_us = us;
}

void PauseDrive(bool paused) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.paused = paused;
  lib.work.notify_all();
}

void SetConsoleGraceMicroseconds(int64_t us) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.grace_ns = us < 0 ? kNever : us * 1000;
  if (us >= 0) {
    for (auto& q : lib.queues) {
      for (Queued& e : q) {
        if (e.due != 0) e.due = NowNanoseconds() + lib.grace_ns;
      }
    }
    KickIo(lib);
  }
}

void HoldDriveThread(bool held) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.io_held = held;
  lib.work.notify_all();
}

void SetTransferHook(void (*hook)(void*), void* arg) {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  lib.transfer_hook = hook;
  lib.transfer_hook_arg = arg;
}

uint32_t GetReadCount() {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  return lib.reads_counted;
}

void WaitIdle() {
  // Completions need the run token: a console thread waits at switch points, never in a host wait.
  Library& lib = Lib();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(lib.mutex);
      if (lib.running == nullptr && lib.delivering == 0 && (!AnyQueued(lib) || lib.paused || Held(lib))) {
        return;
      }
    }
    dvd_internal::SwitchPoint();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

bool GetAutoFatalMessaging() {
  Library& lib = Lib();
  std::lock_guard<std::mutex> lock(lib.mutex);
  return lib.auto_fatal;
}

}  // namespace dvd_testing
