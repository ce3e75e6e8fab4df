// Throughput of the asynchronous disc device over the disc stand-in against plain pread of the same
// file from the page cache: whole-file reads, a sequential prefetching stream, and the cache-hit path.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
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

// One blocking read of the whole file into an aligned buffer: direct reads past the cache.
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
BENCHMARK(BM_AsynchWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 64 KB direct read at a time: the round trip through the drive thread, the interrupt and the
// device thread.
void BM_AsynchRead64K(benchmark::State& state) {
  TheDisc();
  Quor::AsynchFile* f = Quor::AsynchDeviceManager::pRef->Open("disk:stream.bin");
  std::vector<uint8_t> buffer(65536 + 32);
  uint64_t position = 0;
  for (auto _ : state) {
    f->Seek(position);
    uint32_t got = 0;
    f->Read(Aligned(buffer), 65536, &got);
    position = (position + 65536) % kFileSize;
  }
  Quor::AsynchDeviceManager::pRef->Close(f);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 65536));
}
BENCHMARK(BM_AsynchRead64K)->UseRealTime();

void BM_PreadSequential4K(benchmark::State& state) {
  Disc& disc = TheDisc();
  const int fd = open(disc.file.c_str(), O_RDONLY);
  std::vector<uint8_t> buffer(4096);
  for (auto _ : state) {
    for (size_t done = 0; done < kFileSize; done += buffer.size()) {
      if (pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(done)) <= 0) break;
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_PreadSequential4K)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Context switches of the whole process so far, voluntary or not.
int64_t ContextSwitches() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

// A prefetching stream read in 4 KB pieces, polling (never blocking) when nothing has arrived. The
// context switches per 64 KB cluster count the hand-offs between the reader, the device thread and
// the drive.
void BM_AsynchStream4K(benchmark::State& state) {
  TheDisc();
  std::vector<uint8_t> buffer(4096);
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
  const double clusters = static_cast<double>(state.iterations()) * (kFileSize / 65536);
  state.counters["switches_per_cluster"] = static_cast<double>(ContextSwitches() - switchesBefore) / clusters;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
// The archive's prefetch sizes: 0x20000 for the archive, 0x40000 for its load streams.
BENCHMARK(BM_AsynchStream4K)
    ->Arg(0x20000)
    ->Arg(0x40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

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
