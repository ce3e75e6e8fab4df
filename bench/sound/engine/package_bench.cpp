// Loading a package of 500 objects against reading the package file's bytes alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os.h"
#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/data/RuloExtStream.h"
#include "sound/engine/data/SND_PackageManager.h"
#include "tools/sound/soundwriter.h"

namespace {

// The 500 objects of 1024 bytes put 512,000 bytes of payload in the package, before any headers.
constexpr uint32_t kObjects = 500;
constexpr uint32_t kObjectBytes = 1024;

// The disc with one package file "bench.pk"; its size.
uint32_t Prepare() {
  // The static's initialiser runs once, in whichever benchmark comes first, and ahead of that
  // benchmark's timed loop. Later calls just return the stored size, so calling this again for the
  // number costs almost nothing.
  static uint32_t size = [] {
    OSInit();
    SndQuor::StartEngine();
    Rulo::Private::DualScheduler()->SetExecutionMode(SND_ExecutionModeSynchronous);
    SND_fn_vSetUseASyncLoadingThread(0);
    // The process id in the directory name keeps two runs on one machine from overwriting each
    // other's package.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("sound_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    soundtool::PackageDesc desc;
    for (uint32_t i = 0; i < kObjects; ++i) {
      // Ids run from 0x1000 to 0x11F3. The fill byte is the index cut to 8 bits, so object 256 has
      // the same contents as object 0 and only the ids are unique.
      desc.objects.emplace_back(0x1000 + i, soundtool::SoundDataObject(soundtool::Bytes(kObjectBytes, static_cast<uint8_t>(i))));
    }
    const soundtool::Bytes file = soundtool::PackageFile(desc);
    soundtool::WriteFile((root / "bench.pk").string(), file);
    DVDInit();
    dvd_testing::SetDiscRoot(root.string());
    return static_cast<uint32_t>(file.size());
  }();
  return size;
}

void BM_LoadPackageOf500Objects(benchmark::State& state) {
  Prepare();
  SND_PackageManager* manager = SND_PackageManager::Instance();
  RuloVector<uint32_t> ids;
  RuloVector<uint32_t> streamed;
  SND_PackageDebugInfo debug("bench");
  for (auto _ : state) {
    // A result of 0 counts as a failed load.
    if (manager->LoadPackageFile("bench.pk", ids, streamed, debug, 0) == 0) state.SkipWithError("load failed");
    state.PauseTiming();
    // Unloading with the lists passed to the load lets the next pass load the package again. It
    // happens with the clock stopped, so only loading is measured.
    manager->UnloadPackage(ids, streamed, 0);
    state.ResumeTiming();
  }
  // Both benchmarks count the whole file's size per pass, so their bytes per second compare
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Prepare());
}
BENCHMARK(BM_LoadPackageOf500Objects)->Unit(benchmark::kMillisecond);

void BM_ReadPackageBytesAlone(benchmark::State& state) {
  const uint32_t size = Prepare();
  std::vector<uint8_t> buffer(size);
  for (auto _ : state) {
    // The stream is opened and destroyed inside the timing, so this baseline is open, one read of
    // the whole file and close.
    const SndStreamHandle stream = SND_fn_hCreateStreamAsyncSnd("bench.pk", -2);
    if (!SND_PackageManager::StreamFromFile(stream, 0, size, buffer.data(), false)) state.SkipWithError("read failed");
    SND_fn_vDestroyStreamAsyncSnd(stream);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_ReadPackageBytesAlone)->Unit(benchmark::kMillisecond);

}  // namespace
