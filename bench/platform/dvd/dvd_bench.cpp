// Throughput of the asynchronous disc device over the disc stand-in against plain pread of the same
// file from the page cache: whole-file reads, a sequential prefetching stream, and the cache-hit path.
// The 4 KB sequential cases run on a quiet host, with every processor kept busy by a load generator,
// and with the whole process pinned to one processor, each beside pread under the same conditions.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/asynchdevicemanager.h"
#include "framework/asynchplatformspecific.h"
#include "framework/asynchstream.h"
#include "framework/devicemanager.h"
#include "framework/mbuf.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os.h"

namespace {

constexpr size_t kFileSize = 16u << 20;

struct Disc {
  std::filesystem::path dir;
  std::string file;
  Quor::DeviceManager manager;
  Quor::AsynchDeviceManager asynchManager;
  std::unique_ptr<Quor::AsynchPlatformSpecific> device;

  Disc() {
    OSInit();
    dir = std::filesystem::temp_directory_path() / ("dvd_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    file = (dir / "stream.bin").string();
    std::vector<char> bytes(kFileSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + (i >> 12));
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    dvd_testing::SetDiscRoot(dir.string());
    Quor::DeviceManager::pRef = &manager;
    manager.Constructor();
    Quor::AsynchDeviceManager::pRef = &asynchManager;
    device = std::make_unique<Quor::AsynchPlatformSpecific>("AsynchDevice", nullptr);
    device->SetName("Quor::AsynchDevice");
    device->SetPriority(15);
    device->SetDriveName("gcdvd:\0disk:\0");
    device->Initialize(2, 16, 32, 32, 150, 2);
  }
  ~Disc() {
    device.reset();
    std::filesystem::remove_all(dir);
  }
};

Disc& TheDisc() {
  static Disc* disc = new Disc();
  return *disc;
}

// Context switches so far, voluntary or not, of the whole process or of the calling thread.
int64_t ContextSwitches(int who = RUSAGE_SELF) {
  struct rusage usage;
  getrusage(who, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}
int64_t ThreadSwitches() { return ContextSwitches(RUSAGE_THREAD); }

// The process's processor time so far in user space and in the kernel, in nanoseconds.
struct CpuSplit {
  double user = 0;
  double system = 0;
};
CpuSplit ProcessCpu() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  auto ns = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_usec) * 1e3;
  };
  return CpuSplit{ns(usage.ru_utime), ns(usage.ru_stime)};
}

// Per read: the user-space time is the host layer's and the framework's, the kernel time mostly the copy.
void CountCpuSplit(benchmark::State& state, const CpuSplit& before) {
  const CpuSplit after = ProcessCpu();
  const double reads = static_cast<double>(state.iterations());
  state.counters["user_ns"] = (after.user - before.user) / reads;
  state.counters["system_ns"] = (after.system - before.system) / reads;
}

// The conditions a sequential case runs under.
enum Host : int64_t { kQuiet = 0, kBusy = 1, kPinned = 2 };

// Sets the affinity of every thread of the process (those the bench, the OS stand-in and the disc
// stand-in have started so far).
void SetProcessAffinity(const cpu_set_t& set) {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return;
  while (dirent* e = readdir(tasks)) {
    const int tid = atoi(e->d_name);
    if (tid > 0) sched_setaffinity(tid, sizeof(set), &set);
  }
  closedir(tasks);
}

// Keeps the host in one of the conditions for its lifetime. Busy: one busy-looping thread per
// processor the process may use, at the process's own nice level. Pinned: every thread on the first
// of those processors.
class HostCondition {
 public:
  explicit HostCondition(int64_t host) {
    sched_getaffinity(0, sizeof(saved_), &saved_);
    if (host == kBusy) {
      const int n = CPU_COUNT(&saved_);
      for (int i = 0; i < n; ++i) {
        loopers_.emplace_back([this] {
          const int64_t before = ThreadSwitches();
          uint64_t x = 0;
          while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(++x);
          looperSwitches_ += ThreadSwitches() - before;
        });
      }
    } else if (host == kPinned) {
      cpu_set_t one;
      CPU_ZERO(&one);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved_)) {
          CPU_SET(cpu, &one);
          break;
        }
      }
      SetProcessAffinity(one);
      pinned_ = true;
    }
  }
  ~HostCondition() { Stop(); }

  // Ends the condition; returns the context switches the loopers had, which are not the process's own.
  int64_t Stop() {
    stop_ = true;
    for (std::thread& t : loopers_) t.join();
    loopers_.clear();
    if (pinned_) SetProcessAffinity(saved_);
    pinned_ = false;
    return looperSwitches_.exchange(0);
  }

 private:
  cpu_set_t saved_;
  std::vector<std::thread> loopers_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> looperSwitches_{0};
  bool pinned_ = false;
};

uint8_t* Aligned(std::vector<uint8_t>& v) {
  return v.data() + (32 - reinterpret_cast<uintptr_t>(v.data()) % 32) % 32;
}

void BM_PreadWholeFile(benchmark::State& state) {
  Disc& disc = TheDisc();
  const int fd = open(disc.file.c_str(), O_RDONLY);
  std::vector<uint8_t> buffer(kFileSize + 32);
  for (auto _ : state) {
    size_t done = 0;
    while (done < kFileSize) {
      const ssize_t n = pread(fd, Aligned(buffer) + done, kFileSize - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_PreadWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// One blocking read of the whole file into an aligned buffer: direct reads past the cache. The calling
// thread sleeps while the drive thread reads, so the processor time is the whole process's.
void BM_AsynchWholeFile(benchmark::State& state) {
  TheDisc();
  Quor::AsynchFile* f = Quor::AsynchDeviceManager::pRef->Open("disk:stream.bin");
  std::vector<uint8_t> buffer(kFileSize + 32);
  for (auto _ : state) {
    f->Seek(0);
    uint32_t got = 0;
    if (!f->Read(Aligned(buffer), static_cast<uint32_t>(kFileSize), &got) || got != kFileSize) {
      state.SkipWithError("read failed");
      break;
    }
  }
  Quor::AsynchDeviceManager::pRef->Close(f);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_AsynchWholeFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One 64 KB read at a time with pread, and as a direct read of the disc device: the round trip through
// the drive thread, the interrupt and the device thread. On a quiet host and pinned to one processor.
// The processor time per read is split into user space and kernel: the copy, which dominates and
// varies with the host's load, is kernel time alike in both.
void BM_PreadRead64K(benchmark::State& state) {
  Disc& disc = TheDisc();
  const int fd = open(disc.file.c_str(), O_RDONLY);
  std::vector<uint8_t> buffer(65536 + 32);
  HostCondition host(state.range(0));
  uint64_t position = 0;
  const CpuSplit before = ProcessCpu();
  for (auto _ : state) {
    if (pread(fd, Aligned(buffer), 65536, static_cast<off_t>(position)) != 65536) {
      state.SkipWithError("read failed");
      break;
    }
    position = (position + 65536) % kFileSize;
  }
  CountCpuSplit(state, before);
  close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 65536));
}
BENCHMARK(BM_PreadRead64K)
    ->ArgName("host")
    ->Arg(kQuiet)
    ->Arg(kPinned)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_AsynchRead64K(benchmark::State& state) {
  TheDisc();
  Quor::AsynchFile* f = Quor::AsynchDeviceManager::pRef->Open("disk:stream.bin");
  std::vector<uint8_t> buffer(65536 + 32);
  HostCondition host(state.range(0));
  uint64_t position = 0;
  const CpuSplit before = ProcessCpu();
  for (auto _ : state) {
    f->Seek(position);
    uint32_t got = 0;
    if (!f->Read(Aligned(buffer), 65536, &got) || got != 65536) {
      state.SkipWithError("read failed");
      break;
    }
    position = (position + 65536) % kFileSize;
  }
  CountCpuSplit(state, before);
  Quor::AsynchDeviceManager::pRef->Close(f);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 65536));
}
BENCHMARK(BM_AsynchRead64K)
    ->ArgName("host")
    ->Arg(kQuiet)
    ->Arg(kPinned)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_PreadSequential4K(benchmark::State& state) {
  Disc& disc = TheDisc();
  const int fd = open(disc.file.c_str(), O_RDONLY);
  std::vector<uint8_t> buffer(4096);
  HostCondition host(state.range(0));
  for (auto _ : state) {
    for (size_t done = 0; done < kFileSize; done += buffer.size()) {
      if (pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(done)) <= 0) break;
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_PreadSequential4K)
    ->ArgName("host")
    ->Arg(kQuiet)
    ->Arg(kBusy)
    ->Arg(kPinned)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A prefetching stream read in 4 KB pieces, polling (never blocking) when nothing has arrived. The
// context switches per 64 KB cluster count the hand-offs between the reader, the device thread and
// the drive.
void BM_AsynchStream4K(benchmark::State& state) {
  TheDisc();
  std::vector<uint8_t> buffer(4096);
  HostCondition host(state.range(1));
  const int64_t switchesBefore = ContextSwitches();
  for (auto _ : state) {
    Quor::AsynchStream stream(static_cast<uint32_t>(state.range(0)), 0, ~0ull, false);
    stream.SetFile("disk:stream.bin");
    stream.InitStream(0, kFileSize);
    size_t done = 0;
    while (done < kFileSize) {
      const uint32_t got = stream.Read(buffer.data(), static_cast<uint32_t>(buffer.size()));
      if (got == 0) stream.PollData(0xFFFFFFFFu);  // nothing else to do: wait for the fetch in flight
      done += got;
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  const int64_t switches = ContextSwitches() - switchesBefore - host.Stop();
  const double clusters = static_cast<double>(state.iterations()) * (kFileSize / 65536);
  state.counters["switches_per_cluster"] = static_cast<double>(switches) / clusters;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
// The archive's prefetch sizes: 0x20000 for the archive, 0x40000 for its load streams.
BENCHMARK(BM_AsynchStream4K)
    ->ArgNames({"prefetch", "host"})
    ->ArgsProduct({{0x20000, 0x40000}, {kQuiet, kBusy, kPinned}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Bytes already in a cluster: served inside Fetch without a disc read.
void BM_AsynchCacheHit(benchmark::State& state) {
  TheDisc();
  Quor::AsynchFile* f = Quor::AsynchDeviceManager::pRef->Open("disk:stream.bin");
  for (auto _ : state) {
    f->Seek(100);
    const uint32_t id = f->Fetch(100, nullptr, nullptr, Quor::AsynchFile::Normal);
    Quor::MBuf* chain = nullptr;
    f->PollData(id, chain, 0xFFFFFFFFu);
    if (chain == nullptr) {
      state.SkipWithError("no data");
      break;
    }
    chain->Free();
  }
  Quor::AsynchDeviceManager::pRef->Close(f);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_AsynchCacheHit)->UseRealTime();

}  // namespace
